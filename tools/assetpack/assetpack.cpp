// Packs one or more folder trees into the asset blob read by lib/assets.cpp.
//   assetpack --out BLOB ROOT...
// Each ROOT is a folder named full_cmp (its files are packed under
// "full_cmp/..."); a file present in two roots is an error.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "../../src/lib/packformat.hpp"

namespace fs = std::filesystem;

// Shifts the value out low byte first, so the blob is little-endian whatever the host's byte
// order; 0x0102 becomes 02 01 and then six zero bytes.
static void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}
static void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

int main(int argc, char** argv) {
  std::string out_path;
  std::vector<fs::path> roots;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--out" && i + 1 < argc) {
      out_path = argv[++i];
    } else {
      roots.emplace_back(a);
    }
  }
  if (out_path.empty()) {
    std::cerr << "usage: assetpack --out BLOB ROOT...\n";
    return 2;
  }
  std::map<std::string, fs::path> files;  // sorted bytewise
  for (const auto& root : roots) {
    if (!fs::exists(root)) continue;
    std::string top = root.filename().string();
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      // generic_string() gives forward slashes on every platform, so a packed name doesn't depend
      // on where the tool runs.
      std::string rel = top + "/" + fs::relative(e.path(), root).generic_string();
      if (e.path().filename().string().front() == '.') continue;  // stamps, editor files
      if (!files.emplace(rel, e.path()).second) {
        std::cerr << "assetpack: " << rel << " is in two roots\n";
        return 1;
      }
    }
  }
  // The explicit length copies exactly 8 bytes; with the two 32-bit fields below, the header comes
  // to 16 bytes.
  std::string header(lib::pack::kMagic, 8);
  PutU32(header, std::uint32_t(files.size()));
  PutU32(header, 0);
  // Offsets count from the start of the blob. The names begin here, right after the entry table.
  std::uint64_t cursor = lib::pack::kHeaderSize + files.size() * lib::pack::kEntrySize;
  std::string names;
  for (const auto& [rel, _] : files) names += rel;
  // Rounds up to a multiple of 16: an end of names at 100 gives 112, and 112 stays 112.
  std::uint64_t data_start = (cursor + names.size() + 15) / 16 * 16;

  std::string entries, data;
  std::uint64_t name_off = cursor, data_off = data_start;
  for (const auto& [rel, path] : files) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets failbit but not eofbit, so it stops here rather than packing an empty
    // file.
    if (!in.good() && !in.eof()) {
      std::cerr << "assetpack: cannot read " << path << "\n";
      return 1;
    }
    // Names are stored back to back without terminators, so a reader needs both offset and length.
    // This loop must visit files in the same order as the one that built names.
    PutU64(entries, name_off);
    PutU64(entries, rel.size());
    PutU64(entries, data_off);
    PutU64(entries, bytes.size());
    name_off += rel.size();
    data += bytes;
    data_off += bytes.size();
    // 20 bytes get 12 of padding; the outer % 16 turns 16 into 0 when the size already fits.
    std::size_t pad = (16 - data.size() % 16) % 16;
    data.append(pad, '\0');
    data_off += pad;
  }
  std::string blob = header + entries + names;
  blob.append(data_start - blob.size(), '\0');
  blob += data;
  std::string tmp = out_path + ".tmp";
  {
    // The enclosing block closes the stream before the rename, which then replaces the old blob
    // only after the write check passed.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(blob.data(), std::streamsize(blob.size()));
    if (!out) {
      std::cerr << "assetpack: cannot write " << tmp << "\n";
      return 1;
    }
  }
  fs::rename(tmp, out_path);
  return 0;
}
