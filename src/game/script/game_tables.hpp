// The script loaders' table lookups over the loaded game data tables.
#pragma once

#include "game/script/row.hpp"

namespace game::script {

// Reads the tables of package resource as they stand at each lookup.
const Tables& GameTables();

}  // namespace game::script
