// The embedded read-only asset tree. Files are served straight from the blob
// linked into the executable; nothing is unpacked or copied.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"

namespace lib {

using Bytes = std::span<const std::uint8_t>;

// Adds the tree's root: a leading "full/" is dropped once, then "full_cmp/" is
// put in front unless the path already starts with it. Never fails.
std::string FsPath(std::string_view path);

// The contents of a file of the tree (path as returned by FsPath). A missing
// file gives "open <path>: file does not exist" (kind NotExist); a path with an
// empty element, "..", ".", a leading "/" or a backslash is refused with
// "open <path>: invalid argument" (kind Invalid, which also counts as NotExist
// for callers that only ask whether the file is there).
engine::Result<Bytes> ReadFile(std::string_view path);

bool Exists(std::string_view path);

struct DirEntry {
  std::string name;  // the last element only
  bool is_dir = false;
};
// The entries of a folder of the tree in lexical order.
engine::Result<std::vector<DirEntry>> ReadDir(std::string_view path);

// Files matching a pattern where "*" matches any run of characters but "/",
// "?" one character but "/"; in lexical order. Bad patterns match nothing.
std::vector<std::string> Glob(std::string_view pattern);

// Every file path of the tree in lexical order (for tests and tools).
std::vector<std::string> AllFiles();

// The embedded bitmap font file (gzip-compressed PCF).
Bytes FontFile();
// The wide glyphs of the simplified and traditional Chinese faces
// (gzip-compressed BDF).
Bytes SimplifiedChineseFontFile();
Bytes TraditionalChineseFontFile();

}  // namespace lib
