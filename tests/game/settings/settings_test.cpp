/*
 * Checks how the settings are loaded, changed and written, using a temporary config folder so that
 * each case starts without a file. Load fills the process-wide Current from settings.json, or
 * writes the defaults when there is no file. Change alters one row of Current and saves the
 * result, unless the change is refused. Since Current outlives a test, the tests that depend on
 * its starting value set it first.
 */
#include "game/settings/settings.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/platform/fake_client.hpp"
#include "game/savedata/global/global.hpp"
#include "game/tempconfig.hpp"

namespace {

using namespace game::settings;
using testing_support::FakeStore;
using testing_support::ReadFile;
using testing_support::TempConfig;
using testing_support::WriteFile;

// Compared byte for byte with the written file, so the key order, the two-space indent and the
// missing final newline all matter.
const char* kDefaultsFile = R"({
  "Fullscreen": true,
  "Lang": "ja",
  "FXVolume": 5,
  "MusicVolume": 5,
  "Resolution": "1920x1080",
  "WindowedResolution": "1920x1080",
  "AnswerSpeed": "speed_normal"
})";

TEST(Settings, FirstStartWritesDefaultsAndGlobalProgress) {
  TempConfig cfg;
  // Clears what an earlier test may have left, so that the defaults seen below must come from
  // Load.
  Current() = Settings{};
  ASSERT_TRUE(Load());
  EXPECT_EQ(Current(), Defaults());
  EXPECT_EQ(std::filesystem::path(UserConfigDir()), std::filesystem::path(cfg.Oriha()));
  EXPECT_EQ(ReadFile(cfg.Oriha() + "/settings.json"), kDefaultsFile);

  game::platform::Reset();
  ASSERT_TRUE(game::savedata::global::Load());
  // The progress file lies in a folder named after the current language, here the default ja.
  EXPECT_TRUE(std::filesystem::exists(cfg.Oriha() + "/SavesDir/ja/global.json"));
}

TEST(Settings, LoadCases) {
  struct Case {
    const char* name;
    const char* file;
    bool ok;
    Settings want;
  } cases[] = {
      {"only Fullscreen", R"({"Fullscreen":false})", true, Settings{false, "ja", 0, 0, "", "", ""}},
      {"unknown language replaced", R"({"Lang":"../../etc","MusicVolume":3})", true, Settings{false, "ja", 0, 3, "", "", ""}},
      {"korean kept", R"({"Lang":"ko"})", true, Settings{false, "ko", 0, 0, "", "", ""}},
      {"wrong type", R"({"FXVolume":"loud"})", false, {}},
  };
  for (const auto& c : cases) {
    TempConfig cfg;
    WriteFile(cfg.Oriha() + "/settings.json", c.file);
    auto r = Load();
    EXPECT_EQ(bool(r), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(Current(), c.want) << c.name;
    }
    // Loading never rewrites a file that exists, even when Lang was replaced in memory or the load
    // failed.
    EXPECT_EQ(ReadFile(cfg.Oriha() + "/settings.json"), c.file) << c.name;
  }
}

TEST(Settings, InvalidFileIsAnErrorAndStaysUntouched) {
  TempConfig cfg;
  WriteFile(cfg.Oriha() + "/settings.json", "{oops");
  EXPECT_FALSE(Load());
  EXPECT_EQ(ReadFile(cfg.Oriha() + "/settings.json"), "{oops");
}

TEST(Settings, UnreadableFileIsAnErrorAndStaysUntouched) {
  TempConfig cfg;
  // A folder where the file should be cannot be read.
  std::filesystem::create_directories(cfg.Oriha() + "/settings.json");
  // Only a missing file leads to the defaults being written; one that exists but cannot be read is
  // an error.
  EXPECT_FALSE(Load());
  EXPECT_TRUE(std::filesystem::is_directory(cfg.Oriha() + "/settings.json"));
}

TEST(Settings, NoConfigFolderUsesTheWorkingFolder) {
  using testing_support::kConfigVar;
  using testing_support::ScopedEnv;
  ScopedEnv home("HOME", std::nullopt);  // the Linux fallback
  {
    ScopedEnv config(kConfigVar, std::nullopt);
    EXPECT_EQ(UserConfigDir(), ".");
  }
  for (const char* relative : {"relative/dir", "relative"}) {
    // A relative path is not accepted as a config folder, and with HOME unset there is nothing
    // else to fall back on.
    ScopedEnv config(kConfigVar, relative);
    EXPECT_EQ(UserConfigDir(), ".") << relative;
  }
}

TEST(Settings, ChangeRows) {
  struct Case {
    const char* name;
    Settings start;
    Row row;
    // True for a step to the left. The volumes follow the direction; the other rows change the
    // same way for both.
    bool decrement;
    bool on_deck;
    Settings want;
    // Whether settings.json exists afterwards. A volume already at its limit is still saved, while
    // a refused change writes nothing, though Change reports success for both.
    bool written;
  } cases[] = {
      {"music up at 10 stays", {false, "en", 5, 10, "", "1920x1080", "speed_normal"}, RowMusicVolume, false, false,
       {false, "en", 5, 10, "", "1920x1080", "speed_normal"}, true},
      {"music down at 0 stays", {false, "en", 5, 0, "", "1920x1080", "speed_normal"}, RowMusicVolume, true, false,
       {false, "en", 5, 0, "", "1920x1080", "speed_normal"}, true},
      {"fx down", {false, "en", 5, 5, "", "1920x1080", "speed_normal"}, RowFxVolume, true, false,
       {false, "en", 4, 5, "", "1920x1080", "speed_normal"}, true},
      {"screen type in a window", {false, "en", 5, 5, "", "1920x1080", ""}, RowScreenType, true, true,
       {true, "en", 5, 5, "", "1920x1080", ""}, true},
      {"screen type on the handheld in full screen", {true, "en", 5, 5, "", "1920x1080", ""}, RowScreenType, false, true,
       {true, "en", 5, 5, "", "1920x1080", ""}, false},
      {"screen type on the handheld in full screen, left", {true, "en", 5, 5, "", "1920x1080", ""}, RowScreenType, true, true,
       {true, "en", 5, 5, "", "1920x1080", ""}, false},
      {"screen type in full screen elsewhere", {true, "en", 5, 5, "", "1920x1080", ""}, RowScreenType, false, false,
       {false, "en", 5, 5, "", "1920x1080", ""}, true},
      {"window resolution in full screen refused", {true, "en", 5, 5, "", "1920x1080", ""}, RowWindowedResolution, false, false,
       {true, "en", 5, 5, "", "1920x1080", ""}, false},
      {"window resolution toggles", {false, "en", 5, 5, "", "1920x1080", ""}, RowWindowedResolution, true, false,
       {false, "en", 5, 5, "", "1280x720", ""}, true},
      {"window resolution 2560 stays", {false, "en", 5, 5, "", "2560x1440", ""}, RowWindowedResolution, false, false,
       {false, "en", 5, 5, "", "2560x1440", ""}, true},
      {"answer speed empty", {false, "en", 5, 5, "", "", ""}, RowAnswerSpeed, true, false, {false, "en", 5, 5, "", "", "speed_normal"}, true},
      {"answer speed empty, right", {false, "en", 5, 5, "", "", ""}, RowAnswerSpeed, false, false,
       {false, "en", 5, 5, "", "", "speed_normal"}, true},
      {"answer speed slow", {false, "en", 5, 5, "", "", "speed_slow"}, RowAnswerSpeed, true, false,
       {false, "en", 5, 5, "", "", "speed_normal"}, true},
      {"answer speed normal", {false, "en", 5, 5, "", "", "speed_normal"}, RowAnswerSpeed, false, false,
       {false, "en", 5, 5, "", "", "speed_slow"}, true},
      {"other row", {false, "en", 5, 5, "", "", ""}, RowNone, false, false, {false, "en", 5, 5, "", "", ""}, true},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that a file found afterwards can only come from this Change.
    TempConfig cfg;
    FakeStore::Start();
    // On the handheld the screen type can go from window to full screen but not back.
    FakeStore::on_deck = c.on_deck;
    Current() = c.start;
    ASSERT_TRUE(Change(c.row, c.decrement)) << c.name;
    EXPECT_EQ(Current(), c.want) << c.name;
    EXPECT_EQ(std::filesystem::exists(cfg.Oriha() + "/settings.json"), c.written) << c.name;
    if (c.written) {
      EXPECT_EQ(ReadFile(cfg.Oriha() + "/settings.json"), Encode(c.want)) << c.name;
    }
  }
  // Takes the fake store away again, so that later tests do not run with it.
  game::platform::Reset();
}

TEST(Settings, ResolutionSizes) {
  EXPECT_EQ(Width("1280x720"), 1280);
  EXPECT_EQ(Height("1280x720"), 720);
  EXPECT_EQ(Width("2560x1440"), 2560);
  EXPECT_EQ(Height("2560x1440"), 1440);
  // The text must match exactly: a capital X is not recognised and gives the width of 1920x1080,
  // just as an empty text gives its height.
  EXPECT_EQ(Width("1280X720"), 1920);
  EXPECT_EQ(Height(""), 1080);
}

}  // namespace
