/*
 * Reads the manifests in turn and hands each line to the generator registered under its first
 * word. Generators enter the shared registry during static initialisation, so main names none of
 * them. A failing line is counted and later lines still run.
 */
#include <fstream>
#include <iostream>
#include <sstream>

#include "assetgen.hpp"

namespace fs = std::filesystem;

namespace assetgen {
std::map<std::string, Generator>& Registry() {
  // Built on first call, since registrars in other source files may run before this file's own
  // statics.
  static std::map<std::string, Generator> r;
  return r;
}
}  // namespace assetgen

int main(int argc, char** argv) {
  fs::path out, tree;
  std::vector<fs::path> manifests;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--tree" && i + 1 < argc) {
      tree = argv[++i];
    } else {
      manifests.emplace_back(a);
    }
  }
  if (out.empty()) {
    std::cerr << "usage: assetgen --out DIR [--tree DIR] MANIFEST...\n";
    return 2;
  }
  fs::path root = out / "full_cmp";
  fs::create_directories(root);
  int failures = 0;
  for (const auto& m : manifests) {
    std::ifstream in(m);
    if (!in) {
      std::cerr << "assetgen: cannot read " << m << "\n";
      return 1;
    }
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      std::istringstream words(text);
      assetgen::Line line;
      line.manifest = m.filename().string();
      line.number = number;
      line.text = text;
      line.tree = tree;
      // A blank line fails the read; otherwise kind has at least one character, so kind[0] exists.
      if (!(words >> line.kind) || line.kind[0] == '#') continue;
      words >> line.path;
      for (std::string w; words >> w;) line.args.push_back(w);
      auto it = assetgen::Registry().find(line.kind);
      if (it == assetgen::Registry().end()) {
        std::cerr << line.manifest << ":" << number << ": unknown kind " << line.kind << "\n";
        ++failures;
        continue;
      }
      // For ogg, an empty result may only mean the encoding is queued; a later failure sets the
      // exit code when the pool is destroyed, not through failures.
      std::string err = it->second(line, root);
      if (!err.empty()) {
        std::cerr << line.manifest << ":" << number << ": " << err << "\n";
        ++failures;
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
