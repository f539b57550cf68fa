#pragma once

// The five language folders every stand-in text is written in.
namespace gametest {

inline constexpr const char* kLangs[] = {"en", "ja", "ko", "zh-cn", "zh-tw"};

}  // namespace gametest
