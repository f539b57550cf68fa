// A throw-away configuration folder: the game's configuration folder
// (XDG_CONFIG_HOME on Linux, APPDATA on Windows) points into a fresh
// temporary folder for the life of the fixture, and the settings name the
// given language.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/settings/settings.hpp"
#include "support/portable.hpp"

namespace testing_support {

class TempConfig {
 public:
  explicit TempConfig(const std::string& lang = "en") : root_(dir_.Str()), config_(dir_.Path()) {
    saved_ = game::settings::Current();
    game::settings::Current() = game::settings::Defaults();
    game::settings::Current().Lang = lang;
  }
  ~TempConfig() { game::settings::Current() = saved_; }
  TempConfig(const TempConfig&) = delete;
  TempConfig& operator=(const TempConfig&) = delete;

  const std::string& Root() const { return root_; }
  std::string Oriha() const { return Utf8(dir_.Path() / "ORIHA"); }

 private:
  TempDir dir_;  // removed last, after the variable is put back
  std::string root_;
  ConfigFolderOverride config_;
  game::settings::Settings saved_;
};

inline void WriteFile(const std::string& path, const std::string& data) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << data;
}

}  // namespace testing_support
