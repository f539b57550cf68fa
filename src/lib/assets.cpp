/*
 * Serves files out of a packed blob linked into the program. The blob's entry table is parsed on
 * first use into parallel lists of paths and contents, both of them views into the blob, so a
 * result stays valid for the whole run. Single lookups, folder listings and globs all start with a
 * binary search over the paths, and the last two then walk on while a prefix still matches. This
 * works only while the packer keeps the entries sorted bytewise by path.
 */
#include "lib/assets.hpp"

#include <algorithm>
#include <cstring>

#include "lib/packformat.hpp"

extern "C" {
// Only the address of an end symbol matters: a blob's size is its end minus its begin.
extern const std::uint8_t oriha_assets_begin[];
extern const std::uint8_t oriha_assets_end[];
extern const std::uint8_t oriha_font_begin[];
extern const std::uint8_t oriha_font_end[];
extern const std::uint8_t oriha_font_sc_begin[];
extern const std::uint8_t oriha_font_sc_end[];
extern const std::uint8_t oriha_font_tc_begin[];
extern const std::uint8_t oriha_font_tc_end[];
}

namespace lib {
namespace {

using engine::Error;
using engine::ErrorKind;
using engine::Fail;

// paths[i] names data[i]; the two vectors are filled together and must stay the same length.
struct Index {
  const std::uint8_t* base = nullptr;
  std::size_t size = 0;
  std::vector<std::string_view> paths;
  std::vector<Bytes> data;
};

// Builds the number from the highest byte down, so it reads little-endian on any host and from any
// alignment.
std::uint64_t ReadU64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

std::uint32_t ReadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

// Parsed once; a damaged blob is a build fault, so the index is simply empty.
const Index& TheIndex() {
  static const Index index = [] {
    Index ix;
    ix.base = oriha_assets_begin;
    ix.size = std::size_t(oriha_assets_end - oriha_assets_begin);
    // The size test must come first, or the magic and the count could be read beyond a short blob.
    if (ix.size < pack::kHeaderSize || std::memcmp(ix.base, pack::kMagic, 8) != 0) return ix;
    // Held in 64 bits so that the multiplication below cannot wrap for any 32-bit count. With 3
    // entries the table ends at 16 + 3 * 32 = 112.
    std::uint64_t count = ReadU32(ix.base + 8);
    if (pack::kHeaderSize + count * pack::kEntrySize > ix.size) return ix;
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::uint8_t* e = ix.base + pack::kHeaderSize + i * pack::kEntrySize;
      std::uint64_t po = ReadU64(e), ps = ReadU64(e + 8), dof = ReadU64(e + 16), ds = ReadU64(e + 24);
      // Returns a fresh Index, not ix, so entries already added are dropped too and no half-filled
      // tree is served.
      if (po + ps > ix.size || dof + ds > ix.size) return Index{};
      ix.paths.emplace_back(reinterpret_cast<const char*>(ix.base + po), ps);
      ix.data.emplace_back(ix.base + dof, ds);
    }
    return ix;
  }();
  return index;
}

// Checks the path element by element. "/a", "a//b" and "a/" are refused alike, since each yields
// an empty element.
bool ValidPath(std::string_view path) {
  if (path.empty()) return false;
  if (path.find('\\') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t end = path.find('/', start);
    std::string_view elem = path.substr(start, end == std::string_view::npos ? path.size() - start : end - start);
    if (elem.empty() || elem == "." || elem == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

// Index of the first path not less than key.
std::size_t LowerBound(std::string_view key) {
  const auto& paths = TheIndex().paths;
  return std::size_t(std::lower_bound(paths.begin(), paths.end(), key) - paths.begin());
}

// Remembers the last star and, on a mismatch, lets it take one more character. For "a*c" against
// "abbc" the star first takes nothing, then "b", then "bb", after which "c" matches.
bool Match(std::string_view pattern, std::string_view name) {
  // Iterative wildcard match where '*' and '?' never cross '/'.
  std::size_t p = 0, n = 0, star_p = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star_p = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == name[n] || (pattern[p] == '?' && name[n] != '/'))) {
      ++p;
      ++n;
    } else if (star_p != std::string_view::npos && name[star_n] != '/') {
      // name[star_n] is the character the star takes now; the test above has made sure that it is
      // not '/'.
      p = star_p + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The name is used up here, so only trailing stars may remain: "a*" matches "a".
  return p == pattern.size();
}

}  // namespace

// The order of the two tests matters: "full/full_cmp/x" becomes "full_cmp/x", while "fx/a.ogg"
// becomes "full_cmp/fx/a.ogg".
std::string FsPath(std::string_view path) {
  if (path.substr(0, 5) == "full/") path.remove_prefix(5);
  if (path.substr(0, 9) == "full_cmp/") return std::string(path);
  return "full_cmp/" + std::string(path);
}

engine::Result<Bytes> ReadFile(std::string_view path) {
  if (!ValidPath(path)) return Fail(Error(fmt::format("open {}: invalid argument", path), ErrorKind::Invalid));
  const Index& ix = TheIndex();
  std::size_t i = LowerBound(path);
  // The lower bound may be the end or just the next greater path, so both tests are needed.
  if (i < ix.paths.size() && ix.paths[i] == path) return ix.data[i];
  return Fail(Error(fmt::format("open {}: file does not exist", path), ErrorKind::NotExist));
}

bool Exists(std::string_view path) { return ReadFile(path).has_value(); }

// Folders are not looked up as entries but derived from the paths below them, so a folder without
// files counts as missing.
engine::Result<std::vector<DirEntry>> ReadDir(std::string_view path) {
  if (!ValidPath(path)) return Fail(Error(fmt::format("open {}: invalid argument", path), ErrorKind::Invalid));
  // The slash keeps "ab/x" out of the listing of "a".
  std::string prefix = std::string(path) + "/";
  const auto& paths = TheIndex().paths;
  std::vector<DirEntry> out;
  for (std::size_t i = LowerBound(prefix); i < paths.size() && paths[i].substr(0, prefix.size()) == prefix; ++i) {
    std::string_view rest = paths[i].substr(prefix.size());
    std::size_t slash = rest.find('/');
    std::string name(rest.substr(0, slash));
    bool is_dir = slash != std::string_view::npos;
    // Files below the same subfolder are neighbours, so "a/b/x" and "a/b/y" add "b" once.
    if (!out.empty() && out.back().name == name) continue;
    out.push_back({std::move(name), is_dir});
  }
  if (out.empty()) return Fail(Error(fmt::format("open {}: file does not exist", path), ErrorKind::NotExist));
  // Bytewise order of full paths can differ from name order ("a/b" vs "a-b");
  // entries are reported by name.
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  // The loop compares neighbours only. "a/b", "a/b-c", "a/b/x" would yield "b", "b-c", "b", and
  // the repeat is adjacent only after sorting.
  out.erase(std::unique(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name == b.name; }),
            out.end());
  return out;
}

std::vector<std::string> Glob(std::string_view pattern) {
  // Only the part before the first wildcard narrows the search.
  std::size_t wild = pattern.find_first_of("*?");
  // Without a wildcard this is the whole pattern; with a leading one it is empty and every path is
  // tried.
  std::string_view fixed = pattern.substr(0, wild);
  const auto& paths = TheIndex().paths;
  std::vector<std::string> out;
  for (std::size_t i = LowerBound(fixed); i < paths.size() && paths[i].substr(0, fixed.size()) == fixed; ++i) {
    if (Match(pattern, paths[i])) out.emplace_back(paths[i]);
  }
  return out;
}

std::vector<std::string> AllFiles() {
  const auto& paths = TheIndex().paths;
  return {paths.begin(), paths.end()};
}

Bytes FontFile() { return Bytes(oriha_font_begin, std::size_t(oriha_font_end - oriha_font_begin)); }
Bytes SimplifiedChineseFontFile() {
  return Bytes(oriha_font_sc_begin, std::size_t(oriha_font_sc_end - oriha_font_sc_begin));
}
Bytes TraditionalChineseFontFile() {
  return Bytes(oriha_font_tc_begin, std::size_t(oriha_font_tc_end - oriha_font_tc_begin));
}

}  // namespace lib
