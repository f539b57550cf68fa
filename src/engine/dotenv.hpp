// The optional environment file: lines of NAME=VALUE loaded into the process
// environment. Variables already set in the environment keep their values.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/error.hpp"

namespace engine {

// Blank lines and lines starting with "#" are skipped; "export " in front of
// a name is allowed; spaces around names and values are dropped; a value may
// be quoted ('...' taken as written, "..." with \n, \", \\ escapes), and an
// unquoted value ends at " #". A line without "=" is an error.
Result<std::map<std::string, std::string>> ParseEnvFile(std::string_view text);

// Reads and applies the file; a missing file is an error of kind NotExist.
// Nothing is applied when the file does not parse.
Result<void> LoadEnvFile(const std::string& path);

}  // namespace engine
