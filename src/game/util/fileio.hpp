// Plain file access for the game's own files outside the asset tree.
#pragma once

#include <string>

#include "engine/error.hpp"

namespace game::util {

// Makes the folder and its parents when missing (permissions 0755).
engine::Result<void> MakeDirs(const std::string& path);

// The whole file; a missing file is an error of kind NotExist.
engine::Result<std::string> ReadWholeFile(const std::string& path);

// Whether the path names something; a failed check other than "missing" is an error.
engine::Result<bool> PathExists(const std::string& path);

}  // namespace game::util
