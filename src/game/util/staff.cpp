/*
 * Reads a language's staffs.csv row by row into title and name pairs in file order, and stops at
 * the end of input or at the first read error.
 */
#include "game/util/staff.hpp"

#include <fmt/ranges.h>

#include "engine/fault.hpp"
#include "game/util/csv.hpp"
#include "lib/assets.hpp"

namespace game::util {

engine::Result<std::vector<Staff>> LoadStaffs(std::string_view lang) {
  auto opened = OpenCSV(lib::FsPath(ScriptPath("staffs.csv", StoryModeProduction, lang)), false);
  if (!opened) return engine::Fail(engine::Wrapf(opened.error(), "failed to open staffs.csv"));
  std::vector<Staff> staffs;
  while (true) {
    auto record = opened->reader.Read();
    if (!record) {
      // End of input arrives as an error kind, so this is the normal way out.
      if (record.error().Is(engine::ErrorKind::EndOfInput)) return staffs;
      return engine::Fail(engine::Wrapf(record.error(), "failed to read staffs.csv"));
    }
    // Fields 0 and 1 are indexed below; extra fields are ignored.
    if (record->size() < 2) engine::Fault(fmt::format("staffs.csv record with {} fields: [{}]", record->size(), fmt::join(*record, " ")));
    staffs.push_back(Staff{(*record)[0], (*record)[1]});
  }
}

}  // namespace game::util
