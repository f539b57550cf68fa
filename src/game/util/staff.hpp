// The credits rows of a language (staffs.csv: title, name; no header). A row
// with an empty title continues the names under the title above; a row of
// two empty fields is an empty line of the credits.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"

namespace game::util {

struct Staff {
  std::string Title;
  std::string Name;
  bool operator==(const Staff&) const = default;
};

engine::Result<std::vector<Staff>> LoadStaffs(std::string_view lang);

}  // namespace game::util
