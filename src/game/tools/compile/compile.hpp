// The frame note written beside each variant folder of a layered animation:
// the frames in playing order (a name may repeat to hold a picture longer) and
// each file's position within the picture, in night-grid pixels.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"

namespace game::tools::compile {

struct Note {
  std::vector<std::string> Frames;
  std::map<std::string, std::array<int, 2>> Offsets;  // file name to [left, top]
};

// Decodes a note.json; absent fields stay empty.
engine::Result<Note> DecodeNote(std::string_view json);

}  // namespace game::tools::compile
