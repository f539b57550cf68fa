// The real executable, run in an empty folder with the offscreen video
// driver and its own configuration folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/scene/game.hpp"
#include "game/scene/scene_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using scenetest::ReadAll;

void WriteAll(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct GameRun {
  int code = -1;
  std::string output;  // standard output and error
  std::string log;     // main.log
};

// Runs the game in dir with the given extra environment ("NAME=value ..."),
// stopping it after the given seconds (exit code 124) if it is still running.
GameRun RunGame(const fs::path& dir, const std::string& env, int seconds) {
  const fs::path out = dir / "out.txt";
  const std::string cmd = "cd '" + dir.string() + "' && env -u DEBUG -u INITIAL -u HIDE_CURSOR " +
                          "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME='" +
                          (dir / "cfg").string() + "' " + env + " timeout " + std::to_string(seconds) + " '" ORIHA_BINARY_DIR "/oriha' >'" +
                          out.string() + "' 2>&1";
  const int status = std::system(cmd.c_str());
  GameRun r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.output = ReadAll(out);
  r.log = ReadAll(dir / "main.log");
  return r;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Startup, EdgeCases) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> prepare;
    std::string env;
    std::function<void(const fs::path&, const GameRun&)> check;
    // A run that reaches the language menu keeps going until stopped.
    int seconds = 20;
  };
  const fs::path saves = fs::path("cfg") / "ORIHA" / "SavesDir" / "ja";
  const std::vector<Case> cases = {
      {"empty folder",
       [](const fs::path&) {},
       "",
       [&](const fs::path& dir, const GameRun& r) {
         EXPECT_EQ(r.code, 124);  // still on the language menu when stopped
         EXPECT_TRUE(Has(r.log, " Starting game... (V1.0.2)\n")) << r.log;
         EXPECT_FALSE(Has(r.log, ".env")) << r.log;
         EXPECT_FALSE(Has(r.log, "failed to set icon")) << r.log;
         EXPECT_TRUE(Has(r.log, " scene changed: launch \n")) << r.log;
         EXPECT_FALSE(Has(r.log, "panic")) << r.log;
         EXPECT_TRUE(fs::exists(dir / "cfg" / "ORIHA" / "settings.json"));
         EXPECT_TRUE(fs::exists(dir / saves / "global.json"));
         EXPECT_FALSE(fs::exists(dir / saves / "abnormal_end"));
       },
       3},
      {".env loaded",
       [](const fs::path& dir) { WriteAll(dir / ".env", "DEBUG=1\nINITIAL=day_2\n"); },
       "",
       [&](const fs::path&, const GameRun& r) {
         EXPECT_TRUE(Has(r.log, " .env file loaded\n")) << r.log;
         EXPECT_TRUE(Has(r.log, " scene changed: day 2\n")) << r.log;
       },
       3},
      {".env never overrides",
       [](const fs::path& dir) { WriteAll(dir / ".env", "DEBUG=1\nINITIAL=day_2\n"); },
       "DEBUG=0",
       [](const fs::path&, const GameRun& r) {
         EXPECT_TRUE(Has(r.log, " .env file loaded\n")) << r.log;
         EXPECT_TRUE(Has(r.log, " scene changed: launch \n")) << r.log;
         EXPECT_FALSE(Has(r.log, "day 2")) << r.log;
       },
       3},
      {"settings not JSON",
       [](const fs::path& dir) { WriteAll(dir / "cfg" / "ORIHA" / "settings.json", "{\"Fullscreen\": tru"); },
       "",
       [&](const fs::path& dir, const GameRun& r) {
         EXPECT_EQ(r.code, 1);
         EXPECT_TRUE(Has(r.log, " failed to load settings: ")) << r.log;
         EXPECT_TRUE(Has(r.output, "failed to load settings: ")) << r.output;  // the error box's text
         EXPECT_FALSE(Has(r.log, "Starting game")) << r.log;
       }},
      {"log cannot be opened",
       // A folder in the log's place cannot be opened for appending (even by root).
       [](const fs::path& dir) { fs::create_directories(dir / "main.log"); },
       "",
       [](const fs::path& dir, const GameRun& r) {
         EXPECT_EQ(r.code, 1);
         EXPECT_TRUE(Has(r.output, "cannot open logfile:")) << r.output;
         EXPECT_FALSE(Has(r.output, "Starting game")) << r.output;
         EXPECT_FALSE(fs::exists(dir / "cfg"));  // nothing else happened
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char tmpl[] = "/tmp/oriha-start-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dir = tmpl;
    c.prepare(dir);
    const GameRun r = RunGame(dir, c.env, c.seconds);
    c.check(dir, r);
    fs::remove_all(dir);
  }
}

TEST(Startup, MissingIconSetsNone) {
  // Four frames of the mouse-up cursor exist, the fifth does not.
  auto r = game::scene::setIcon("images/ui/cursor/mouseup/mouseup_{:04}.png");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to load icon 4: ", 0), 0u) << r.error().Message();
  EXPECT_TRUE(game::scene::setIcon());
}

}  // namespace
