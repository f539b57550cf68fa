#include "game/util/fileio.hpp"

#include <fmt/format.h>
#include <utf8proc.h>

#include <filesystem>
#include <vector>

#include "engine/os.hpp"
#include "game/util/textwidth.hpp"

namespace game::util {

namespace fs = std::filesystem;

engine::Result<void> MakeDirs(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return {};
  // The missing folders, innermost first.
  std::vector<fs::path> missing;
  fs::path p = fs::path(path).lexically_normal();
  if (!p.has_filename()) p = p.parent_path();
  while (!p.empty() && fs::symlink_status(p, ec).type() == fs::file_type::not_found) {
    missing.push_back(p);
    if (p.parent_path() == p) break;
    p = p.parent_path();
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    fs::create_directory(*it, ec);
    if (ec) return engine::Fail(engine::Errorf("mkdir {}: {}", path, ec.message()));
    fs::permissions(*it, fs::perms(0755), fs::perm_options::replace, ec);
    // A first start's folders must outlast a power cut with the files written
    // in them: each is made durable in its parent (nothing to do on Windows).
    const fs::path parent = it->has_parent_path() ? it->parent_path() : fs::path(".");
    if (auto synced = engine::SyncFolder(parent.string()); !synced) {
      return engine::Fail(engine::Wrapf(synced.error(), "mkdir {}", path));
    }
  }
  // Something else in its place, or in a parent's.
  fs::create_directories(path, ec);
  if (ec) return engine::Fail(engine::Errorf("mkdir {}: {}", path, ec.message()));
  return {};
}

engine::Result<std::string> ReadWholeFile(const std::string& path) { return engine::ReadRegularFile(path, kMaxFileBytes); }

namespace {
engine::Error TooLarge(const std::string& path, std::size_t size) {
  return engine::Errorf("write {}: {} bytes, more than the {} a read takes", path, size, kMaxFileBytes);
}
}  // namespace

engine::Result<void> WriteWholeFile(const std::string& path, std::string_view data) {
  if (data.size() > kMaxFileBytes) return engine::Fail(TooLarge(path, data.size()));
  return engine::WriteFileAtomic(path, data);
}

engine::Result<void> ChangeWholeFile(const std::string& path, const engine::FileChange& change) {
  return engine::ChangeFileLocked(path, kMaxFileBytes, [&](const std::optional<std::string>& current) -> engine::Result<std::string> {
    auto next = change(current);
    if (next && next->size() > kMaxFileBytes) return engine::Fail(TooLarge(path, next->size()));
    return next;
  });
}

engine::Error DamagedFileError(const std::string& path, std::string_view bytes, const engine::Error& cause,
                               std::string_view remedy) {
  // What a write cut off by a power loss may leave: the parser's words for it
  // would tell the player nothing.
  if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return engine::Errorf("{} is empty and was left as it is; {}", path, remedy);
  }
  return engine::Wrapf(engine::Error(Excerpt(cause.Message())), "{} is damaged and was left as it is; {}", path, remedy);
}

namespace {

// Characters that would move or hide text around them in a log or a box:
// controls, line and paragraph separators, and every format character (the
// direction marks, embeddings and isolates among them).
bool IsControl(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string Excerpt(std::string_view bytes, std::size_t max) {
  constexpr std::string_view kCut = "...";
  std::string out;
  std::size_t keep = 0;  // what of out stays when the cut mark follows it
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    const std::size_t n = DecodeOneUTF8(bytes.substr(at), &c);
    std::string piece;
    if (n == 0) {
      piece = fmt::format("\\x{:02x}", static_cast<unsigned char>(bytes[at]));
    } else if (c == '\n') {
      piece = "\\n";
    } else if (c == '\t') {
      piece = "\\t";
    } else if (c == '\r') {
      piece = "\\r";
    } else if (IsControl(c)) {
      piece = c < 0x80 ? fmt::format("\\x{:02x}", unsigned(c)) : fmt::format("\\u{:04x}", unsigned(c));
    } else {
      piece = std::string(bytes.substr(at, n));
    }
    if (out.size() + piece.size() > max) {
      out.resize(keep);
      return out + std::string(kCut.substr(0, max - keep));
    }
    out += piece;
    if (out.size() + kCut.size() <= max) keep = out.size();
    at += n == 0 ? 1 : n;
  }
  return out;
}

engine::Result<bool> PathExists(const std::string& path) {
  std::error_code ec;
  // The name itself counts, even as a dangling link.
  auto st = fs::symlink_status(path, ec);
  if (st.type() == fs::file_type::not_found) return false;
  if (ec) return engine::Fail(engine::Errorf("stat {}: {}", path, ec.message()));
  return true;
}

}  // namespace game::util
