// The ID types of the game data tables: plain texts.
#pragma once

#include <string>

namespace game::resource {

using FaceID = std::string;
using ItemID = std::string;
using ObjectID = std::string;
using CandidateID = std::string;
using ScoldReason = std::string;

}  // namespace game::resource
