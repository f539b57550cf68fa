// The save folder's own rules, shared by the slots and the progress record
// kept beside them: which leftovers of interrupted writes are whole files of
// it, the clearing of those leftovers at a start, and the size a record read
// may take to be written back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/error.hpp"

namespace game::savedata {

// The progress record's file, kept in the save folder beside the slots.
inline constexpr std::string_view RecordFile = "global.json";

// Whether the bytes are a whole progress record (its module decodes them).
using RecordCheck = bool (*)(std::string_view bytes);

// Whether a leftover of an interrupted write is a whole file of the save
// folder (name: the file it was written for): a slot's file that decodes,
// or the progress record's that record_whole accepts.
bool IsWholeSaveFile(const std::string& name, std::string_view bytes, RecordCheck record_whole);

// engine::RemoveStaleTempFiles over the save folder, with whole as its check
// of a leftover (see CleanDir, which gives it).
void RemoveLeftovers(bool (*whole)(const std::string& name, std::string_view bytes));

// Clears what interrupted writes left in the save folder
// (engine::RemoveStaleTempFiles): a lost file comes back from a leftover
// that IsWholeSaveFile accepts, the record told by RecordWhole.
template <RecordCheck RecordWhole>
void CleanDir() {
  RemoveLeftovers([](const std::string& name, std::string_view bytes) { return IsWholeSaveFile(name, bytes, RecordWhole); });
}

// Fails when a record just read from path would take more than a file may
// hold once encoded again (encoded_size bytes): its own next write would
// fail. The file is left as it is; remedy says what the player can do.
engine::Result<void> CheckWritesBack(const std::string& path, std::size_t encoded_size, std::string_view remedy);

}  // namespace game::savedata
