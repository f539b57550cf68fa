// The languages the language menu offers, in menu order. The tree also holds
// Korean, used when the settings name it.
#pragma once

#include <array>
#include <string_view>

namespace game::constant {

struct Language {
  std::string_view ID;
  std::string_view LocalizedName;
};

inline constexpr std::array<Language, 4> AllLanguages = {{
    {"ja", "日本語"},
    {"en", "English"},
    {"zh-cn", "简体中文"},
    {"zh-tw", "繁體中文"},
}};

}  // namespace game::constant
