// The developer overlay: lines gathered during a tick.
#pragma once

#include <string>
#include <vector>

namespace game::util::debugprint {

// Appends one line to this tick's overlay.
void Add(const std::string& line);

// This tick's lines, and the start of a new tick.
const std::vector<std::string>& Lines();
void Reset();

}  // namespace game::util::debugprint
