// A throw-away configuration folder: XDG_CONFIG_HOME points into a fresh
// temporary folder for the life of the fixture, and the settings name the
// given language.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/settings/settings.hpp"

namespace testing_support {

class TempConfig {
 public:
  explicit TempConfig(const std::string& lang = "en") {
    std::string tmpl = (std::filesystem::temp_directory_path() / "oriha-test-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    const char* old = getenv("XDG_CONFIG_HOME");
    if (old) old_ = old, had_old_ = true;
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    saved_ = game::settings::Current();
    game::settings::Current() = game::settings::Defaults();
    game::settings::Current().Lang = lang;
  }
  ~TempConfig() {
    game::settings::Current() = saved_;
    if (had_old_) {
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(root_, ec);
  }
  const std::string& Root() const { return root_; }
  std::string Oriha() const { return root_ + "/ORIHA"; }

 private:
  std::string root_;
  std::string old_;
  bool had_old_ = false;
  game::settings::Settings saved_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << data;
}

}  // namespace testing_support
