#include "game/util/fileio.hpp"

#include <filesystem>
#include <vector>

#include "engine/os.hpp"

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

engine::Result<void> WriteWholeFile(const std::string& path, std::string_view data) {
  if (data.size() > kMaxFileBytes) {
    return engine::Fail(engine::Errorf("write {}: {} bytes, more than the {} a read takes", path, data.size(), kMaxFileBytes));
  }
  return engine::WriteFileAtomic(path, data);
}

engine::Error DamagedFileError(const std::string& path, std::string_view bytes, const engine::Error& cause,
                               std::string_view remedy) {
  // What a write cut off by a power loss may leave: the parser's words for it
  // would tell the player nothing.
  if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return engine::Errorf("{} is empty and was left as it is; {}", path, remedy);
  }
  return engine::Wrapf(cause, "{} is damaged and was left as it is; {}", path, remedy);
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
