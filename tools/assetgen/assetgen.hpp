// The stand-in asset generator: reads manifest lines and writes pictures and
// sounds under OUT/full_cmp/. One line per file (or frame folder):
//   <kind> <path> <args...>     e.g.  png images/icons/icon-0.png 32 32
// Blank lines and lines starting with '#' are skipped. Each kind is served by
// a generator registered with ORIHA_GENERATOR below.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace assetgen {

struct Line {
  std::string manifest;  // file name, for messages
  int number = 0;        // line number, for messages
  std::string kind;
  std::string path;      // relative to full_cmp/
  std::vector<std::string> args;
  std::string text;      // the whole line, used to skip unchanged outputs
  std::filesystem::path tree;  // the hand-written tree (--tree), for lines that read its tables
};

// Writes the file(s) of one line under root (the OUT/full_cmp folder).
// Returns an error message, empty on success.
using Generator = std::function<std::string(const Line&, const std::filesystem::path& root)>;

std::map<std::string, Generator>& Registry();

// True for a path every generator may write: relative, slash-separated, no
// empty, ".", ".." or dot-led parts (dotfiles are stamps and never packed).
inline bool SafePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/' || path.find('\\') != std::string::npos) return false;
  for (std::size_t i = 0, j; i <= path.size(); i = j + 1) {
    j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part.empty() || part == "." || part == ".." || part[0] == '.') return false;
  }
  return true;
}

struct Registrar {
  Registrar(const std::string& kind, Generator g) { Registry()[kind] = std::move(g); }
};

}  // namespace assetgen

#define ORIHA_GEN_CAT2(a, b) a##b
#define ORIHA_GEN_CAT(a, b) ORIHA_GEN_CAT2(a, b)
#define ORIHA_GENERATOR(kind, fn) static ::assetgen::Registrar ORIHA_GEN_CAT(registrar_, __LINE__)(kind, fn)
