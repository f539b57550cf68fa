// Line wrapping of the texts of every language. Widths are display columns
// (see textwidth.hpp). Japanese and Chinese wrap at any character, then pull a
// closing mark that would start a line back onto the line before; the other
// languages wrap between words.
#pragma once

#include <string>
#include <string_view>

namespace game::util {

// The text with line feeds inserted so that no line passes width columns
// (Japanese and Chinese lines may pass it by one closing mark). lang is a
// language code such as "ja", "en", "zh-cn"; one shorter than two characters
// is a fault.
std::string WrapText(std::string_view text, int width, std::string_view lang);

// The simpler wrap of a few screens: Japanese and Chinese by width alone,
// Korean as WrapText, the rest at white space counting characters.
std::string PrimitiveWrapText(std::string_view text, int width, std::string_view lang);

// The closing mark at the start of line that must move to the line before,
// or empty.
std::string getKinsokuCode(std::string_view line);

// Breaks at white space only, counting characters; a word longer than the
// limit stays whole on its own line.
std::string PlainWordWrap(std::string_view text, int limit);

}  // namespace game::util
