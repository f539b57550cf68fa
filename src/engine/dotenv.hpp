// The optional environment file: lines of NAME=VALUE, of which only the names
// the caller allows reach the process environment (a working folder must not
// be able to steer libraries or move the user's files). Variables already set
// in the environment keep their values.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/error.hpp"

namespace engine {

// Blank lines and lines starting with "#" are skipped; "export " in front of
// a name is allowed; spaces around names and values are dropped; a value may
// be quoted ('...' taken as written, "..." with \n, \", \\ escapes), and an
// unquoted value ends at " #". A line without "=" is an error.
Result<std::map<std::string, std::string>> ParseEnvFile(std::string_view text);

// The largest environment file read.
inline constexpr std::size_t kMaxEnvFileBytes = 64 * 1024;

// Reads the file and sets the allowed names it holds that the environment
// lacks; other names are ignored. A missing file is an error of kind
// NotExist; the file must be a regular one of at most kMaxEnvFileBytes.
// Nothing is applied when the file does not parse.
Result<void> LoadEnvFile(const std::string& path, const std::set<std::string, std::less<>>& allowed);

}  // namespace engine
