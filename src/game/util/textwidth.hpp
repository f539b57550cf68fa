// Display widths of text in terminal-style columns: wide and full-width East
// Asian characters take two, zero-width ones none, everything else one
// (ambiguous-width characters included). The bitmap font draws a column as 6
// pixels at scale 1, so these widths are also text widths.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace game::util {

// The length of the UTF-8 sequence at the start of s, its code point in *c;
// 0 when it is not one (a stray, overlong, surrogate or cut-off sequence).
std::size_t DecodeOneUTF8(std::string_view s, char32_t* c);
// The code points of a UTF-8 text; a malformed byte reads as U+FFFD.
std::u32string DecodeUTF8(std::string_view s);
std::string EncodeUTF8(std::u32string_view s);
void AppendUTF8(std::string& out, char32_t c);
// Each code point of a UTF-8 text as its own byte string, bytes kept as they
// are (a malformed lead byte stands alone), for typing a line out.
std::vector<std::string> SplitUTF8(std::string_view s);

int RuneWidth(char32_t c);
int StringWidth(std::string_view s);

// The longest prefix whose width does not pass limit, followed by tail when
// the text had to be cut (the tail's width counts towards the limit).
std::string TruncateWidth(std::string_view s, int limit, std::string_view tail);

// Inserts a line feed before each character that would make its line wider
// than limit; existing line feeds stay and restart the count.
std::string WrapWidth(std::string_view s, int limit);

// Unicode white space (as the word splitting of the wrappers sees it).
bool IsSpace(char32_t c);

}  // namespace game::util
