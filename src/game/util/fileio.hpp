// Plain file access for the game's own files outside the asset tree.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "engine/os.hpp"

namespace game::util {

// Makes the folder and its parents when missing (permissions 0755).
engine::Result<void> MakeDirs(const std::string& path);

// The largest save, settings or progress file read. The game's own are a few
// kilobytes; the limit keeps a huge or endless file from exhausting memory.
inline constexpr std::size_t kMaxFileBytes = std::size_t(4) << 20;

// The whole of a regular file of at most kMaxFileBytes. Only a name that does
// not exist is an error of kind NotExist; a dangling link, folder, device or
// pipe in its place is another error (never a blocking read).
engine::Result<std::string> ReadWholeFile(const std::string& path);

// Replaces the file whole in one step (engine::WriteFileAtomic). Bytes that
// ReadWholeFile would refuse are not written: the file stays as it was.
engine::Result<void> WriteWholeFile(const std::string& path, std::string_view data);

// Replaces the file with what change makes of its content, under the file's
// own lock (engine::ChangeFileLocked): a file ReadWholeFile would refuse is an
// error, and so are bytes it would refuse; the file then stays as it was.
engine::Result<void> ChangeWholeFile(const std::string& path, const engine::FileChange& change);

// The error for a file of the game's own that reads but cannot be used. The
// game leaves such a file as it is, so the message gives its whole path and
// what the player can do (remedy); an empty file is said to be empty. The
// cause's words, which quote the file, are given as Excerpt gives them.
engine::Error DamagedFileError(const std::string& path, std::string_view bytes, const engine::Error& cause,
                               std::string_view remedy);

// How much of a file's bytes a message quotes.
inline constexpr std::size_t kMaxExcerptBytes = 300;

// Bytes read from a file as a message may quote them to the log and the error
// box: valid UTF-8 of at most max bytes (cut after a whole character, "..."
// added), with control and layout characters and bytes that are not UTF-8
// written as escapes (\n, \x01, \u202e).
std::string Excerpt(std::string_view bytes, std::size_t max = kMaxExcerptBytes);

// Whether the path names something; a failed check other than "missing" is an error.
engine::Result<bool> PathExists(const std::string& path);

}  // namespace game::util
