// The interface texts of the current language (ui.csv: section, key, text),
// looked up as "section.key", with ${name} placeholders filled on request.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/error.hpp"

namespace game::util {

using Variables = std::map<std::string, std::string>;

// Replaces the table with the language's ui.csv. A file that cannot be
// opened leaves the table as it was.
engine::Result<void> LoadUIText(std::string_view lang);

// The text, or the empty text when the table has none.
std::string GetLocalizedText(std::string_view section, std::string_view key);

// The text with its placeholders filled. In Korean, a placeholder followed by
// the object particle 를 gets 을 instead when its value ends in a syllable
// with a final consonant (first such occurrence per name).
engine::Result<std::string> GetLocalizedTextWithInterpolation(std::string_view section, std::string_view key,
                                                              const Variables& variables);

// The Korean rule alone: for each value ending in a final consonant, the
// first "${name}를" of the template becomes "${name}을".
std::string ApplyKoreanObjectParticle(std::string text, const Variables& variables);

// Replaces each ${name} by its value; a name without a value or a "${" that
// is never closed is an error. A "$" not followed by "{" stays as it is.
engine::Result<std::string> Interpolate(std::string_view text, const Variables& variables);

// The last character is a precomposed Hangul syllable with a final consonant.
bool IsKoreanWordEndsWithBatchim(std::string_view text);

}  // namespace game::util
