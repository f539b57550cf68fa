#include "game/util/fileio.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace game::util {

namespace fs = std::filesystem;

engine::Result<void> MakeDirs(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return {};
  fs::create_directories(path, ec);
  if (ec) return engine::Fail(engine::Errorf("mkdir {}: {}", path, ec.message()));
  fs::permissions(path, fs::perms(0755), fs::perm_options::replace, ec);
  return {};
}

engine::Result<std::string> ReadWholeFile(const std::string& path) {
  std::error_code ec;
  auto st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) {
    return engine::Fail(engine::Error(fmt::format("open {}: no such file or directory", path), engine::ErrorKind::NotExist));
  }
  if (ec) return engine::Fail(engine::Errorf("open {}: {}", path, ec.message()));
  if (fs::is_directory(st)) return engine::Fail(engine::Errorf("read {}: is a directory", path));
  std::ifstream in(path, std::ios::binary);
  if (!in) return engine::Fail(engine::Errorf("open {}: cannot be opened", path));
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return engine::Fail(engine::Errorf("read {}: read failed", path));
  return data;
}

engine::Result<bool> PathExists(const std::string& path) {
  std::error_code ec;
  auto st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found) return false;
  if (ec) return engine::Fail(engine::Errorf("stat {}: {}", path, ec.message()));
  return true;
}

}  // namespace game::util
