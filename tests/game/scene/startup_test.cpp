// The real executable, run in an empty folder with the offscreen video
// driver and its own configuration folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/scene/game.hpp"
#include "game/scene/scene_fixture.hpp"
#include "support/program.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

void WriteAll(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct GameRun {
  int code = -1;         // exit code; -1 when stopped by the test or killed
  bool stopped = false;  // still running when the awaited line came, then stopped
  std::string output;    // standard output and error
  std::string log;       // main.log
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The error box's text as the game gives it where no box can be shown: on
// standard error after the title, unlike the log's copy of the same line.
std::string Boxed(const std::string& message) { return std::string(game::scene::TITLE) + ": " + message; }

// Runs the game in dir with the given extra environment ("NAME=value ...").
// When until is not empty the game is stopped as soon as main.log holds it;
// otherwise the run must end by itself. Either way the deadline is generous:
// the test waits for the event, not for a guess of how fast the machine is.
GameRun RunGame(const fs::path& dir, const std::vector<std::string>& env, const std::string& until) {
  std::vector<std::string> vars = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                   std::string(testing_support::kConfigVar) + "=" + testing_support::Utf8(dir / "cfg")};
  vars.insert(vars.end(), env.begin(), env.end());
  const fs::path out = dir / "out.txt";
  std::function<bool()> reached;
  if (!until.empty()) reached = [&] { return Has(ReadFile(dir / "main.log"), until); };
  const auto run = testing_support::RunProgram(testing_support::BuiltProgram("oriha"), dir, vars,
                                               {"DEBUG", "INITIAL", "HIDE_CURSOR"}, out, reached);
  EXPECT_TRUE(run.started);
  GameRun r;
  r.code = run.ended ? run.code : -1;
  r.stopped = run.stopped;
  r.output = ReadFile(out);
  // A pipe in the log's place would stand a read of it still.
  if (fs::is_regular_file(dir / "main.log")) r.log = ReadFile(dir / "main.log");
  return r;
}

TEST(Startup, EdgeCases) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> prepare;
    std::vector<std::string> env;
    std::function<void(const fs::path&, const GameRun&)> check;
    // A run that reaches the language menu keeps going: it is stopped once
    // the log holds this line. Empty: the run must end by itself.
    std::string until;
    // A file of the folder another program holds open while the game runs.
    fs::path held = {};
  };
  using testing_support::kWindows;
  const std::string menu_reached = " scene changed: launch \n";
  const fs::path saves = fs::path("cfg") / "ORIHA" / "SavesDir" / "ja";
  const std::vector<Case> cases = {
      {"empty folder",
       [](const fs::path&) {},
       {},
       [&](const fs::path& dir, const GameRun& r) {
         EXPECT_TRUE(r.stopped);  // still on the language menu
         EXPECT_TRUE(Has(r.log, " Starting game... (V1.0.2)\n")) << r.log;
         EXPECT_FALSE(Has(r.log, ".env")) << r.log;
         EXPECT_FALSE(Has(r.log, "failed to set icon")) << r.log;
         EXPECT_TRUE(Has(r.log, " scene changed: launch \n")) << r.log;
         EXPECT_FALSE(Has(r.log, "panic")) << r.log;
         EXPECT_TRUE(fs::exists(dir / "cfg" / "ORIHA" / "settings.json"));
         EXPECT_TRUE(fs::exists(dir / saves / "global.json"));
         EXPECT_FALSE(fs::exists(dir / saves / "abnormal_end"));
       },
       menu_reached},
      {".env loaded",
       [](const fs::path& dir) { WriteAll(dir / ".env", "DEBUG=1\nINITIAL=day_2\n"); },
       {},
       [&](const fs::path&, const GameRun& r) {
         EXPECT_TRUE(r.stopped);
         EXPECT_TRUE(Has(r.log, " .env file loaded\n")) << r.log;
         EXPECT_TRUE(Has(r.log, " scene changed: day 2\n")) << r.log;
       },
       " scene changed: day 2\n"},
      {".env never overrides",
       [](const fs::path& dir) { WriteAll(dir / ".env", "DEBUG=1\nINITIAL=day_2\n"); },
       {"DEBUG=0"},
       [](const fs::path&, const GameRun& r) {
         EXPECT_TRUE(r.stopped);
         EXPECT_TRUE(Has(r.log, " .env file loaded\n")) << r.log;
         EXPECT_TRUE(Has(r.log, " scene changed: launch \n")) << r.log;
         EXPECT_FALSE(Has(r.log, "day 2")) << r.log;
       },
       menu_reached},
      {"settings not JSON",
       [](const fs::path& dir) { WriteAll(dir / "cfg" / "ORIHA" / "settings.json", "{\"Fullscreen\": tru"); },
       {},
       [&](const fs::path& dir, const GameRun& r) {
         EXPECT_EQ(r.code, 1);
         const std::string said = "failed to load settings: " + (dir / "cfg" / "ORIHA" / "settings.json").string() +
                                  " is damaged and was left as it is; mend it, or delete it to start with the default "
                                  "settings: [json.exception.parse_error";
         EXPECT_TRUE(Has(r.log, " " + said)) << r.log;
         EXPECT_TRUE(Has(r.output, Boxed(said))) << r.output;
         EXPECT_FALSE(Has(r.log, "Starting game")) << r.log;
         // No language is known, so nothing to note, and no word of failing to.
         EXPECT_FALSE(Has(r.log, "failed to note error")) << r.log;
         EXPECT_FALSE(fs::exists(dir / "cfg" / "ORIHA" / "SavesDir" / "abnormal_end"));
         EXPECT_EQ(ReadFile(dir / "cfg" / "ORIHA" / "settings.json"), "{\"Fullscreen\": tru");
       },
       ""},
      // Making a link takes a privilege on Windows (and Wine says it made one
      // where there is none): the nearest there is a settings file that is
      // there but cannot be opened, held by another program that shares it
      // with nobody.
      kWindows ? Case{"settings held by another program",
                      [](const fs::path& dir) { WriteAll(dir / "cfg" / "ORIHA" / "settings.json", R"({"Lang":"ja"})"); },
                      {},
                      [](const fs::path& dir, const GameRun& r) {
                        EXPECT_EQ(r.code, 1);
                        // The open failed, not a write of defaults over it.
                        EXPECT_TRUE(Has(r.log, " failed to load settings: open ")) << r.log;
                        EXPECT_EQ(ReadFile(dir / "cfg" / "ORIHA" / "settings.json"), R"({"Lang":"ja"})");
                      },
                      "",
                      fs::path("cfg") / "ORIHA" / "settings.json"}
               : Case{"settings a dangling link",
                      [](const fs::path& dir) {
                        fs::create_directories(dir / "cfg" / "ORIHA");
                        fs::create_symlink(dir / "gone.json", dir / "cfg" / "ORIHA" / "settings.json");
                      },
                      {},
                      [](const fs::path& dir, const GameRun& r) {
                        EXPECT_EQ(r.code, 1);
                        EXPECT_TRUE(Has(r.log, " failed to load settings: open ")) << r.log;
                        EXPECT_TRUE(fs::is_symlink(dir / "cfg" / "ORIHA" / "settings.json"));  // not replaced by defaults
                        EXPECT_FALSE(fs::exists(dir / "gone.json"));
                      },
                      ""},
      // No named pipe can be in a folder on Windows: there MakeNonRegularFile
      // makes a folder, which cannot be read as a file either.
      {".env a pipe",
       [](const fs::path& dir) { ASSERT_TRUE(testing_support::MakeNonRegularFile(dir / ".env")); },
       {},
       [](const fs::path&, const GameRun& r) {
         EXPECT_TRUE(r.stopped);  // the pipe did not hold up the start
         EXPECT_FALSE(Has(r.log, ".env file loaded")) << r.log;
       },
       menu_reached},
      {"global progress empty",
       [&](const fs::path& dir) {
         WriteAll(dir / "cfg" / "ORIHA" / "settings.json", R"({"Lang":"ja"})");
         WriteAll(dir / saves / "global.json", "");
       },
       {},
       [&](const fs::path& dir, const GameRun& r) {
         EXPECT_EQ(r.code, 1);
         const std::string said = "failed to load global data: failed to decode json: " +
                                  (dir / saves / "global.json").string() + " is empty and was left as it is; ";
         EXPECT_TRUE(Has(r.output, Boxed(said))) << r.output;
         EXPECT_TRUE(fs::exists(dir / saves / "global.json"));
         EXPECT_EQ(ReadFile(dir / saves / "global.json"), "");
       },
       ""},
      {"global progress a pipe",
       [&](const fs::path& dir) {
         fs::create_directories(dir / saves);
         WriteAll(dir / "cfg" / "ORIHA" / "settings.json", R"({"Lang":"ja"})");
         ASSERT_TRUE(testing_support::MakeNonRegularFile(dir / saves / "global.json"));
       },
       {},
       [&](const fs::path& dir, const GameRun& r) {
         EXPECT_EQ(r.code, 1);
         // Refused before a read: a read of the pipe would find it empty.
         EXPECT_TRUE(Has(r.log, " failed to load global data: read " + (dir / saves / "global.json").string() +
                                    ": not a regular file\n"))
             << r.log;
         EXPECT_FALSE(fs::is_regular_file(dir / saves / "global.json"));  // left as it was
       },
       ""},
      // No link on Windows (see above): there the log is a file another
      // program holds, which the game must neither write into nor run without.
      kWindows ? Case{"log held by another program",
                      [](const fs::path& dir) { WriteAll(dir / "main.log", "keep"); },
                      {},
                      [](const fs::path& dir, const GameRun& r) {
                        EXPECT_EQ(r.code, 1);
                        EXPECT_TRUE(Has(r.output, "cannot open logfile:")) << r.output;
                        EXPECT_FALSE(Has(r.output, "Starting game")) << r.output;
                        EXPECT_EQ(ReadFile(dir / "main.log"), "keep");
                      },
                      "",
                      "main.log"}
               : Case{"log a link",
                      [](const fs::path& dir) {
                        WriteAll(dir / "other.txt", "keep");
                        fs::create_symlink(dir / "other.txt", dir / "main.log");
                      },
                      {},
                      [](const fs::path& dir, const GameRun& r) {
                        EXPECT_EQ(r.code, 1);
                        EXPECT_TRUE(Has(r.output, "cannot open logfile:")) << r.output;
                        EXPECT_EQ(ReadFile(dir / "other.txt"), "keep");
                      },
                      ""},
      {"log a pipe",
       // Refused at once: an open for writing would wait for a reader.
       [](const fs::path& dir) { ASSERT_TRUE(testing_support::MakeNonRegularFile(dir / "main.log")); },
       {},
       [](const fs::path& dir, const GameRun& r) {
         EXPECT_EQ(r.code, 1);
         EXPECT_TRUE(Has(r.output, "cannot open logfile:open ./main.log: not a regular file")) << r.output;
         EXPECT_FALSE(fs::is_regular_file(dir / "main.log"));
         EXPECT_FALSE(fs::exists(dir / "cfg"));
       },
       ""},
      {"log cannot be opened",
       // A folder in the log's place cannot be opened for appending (even by root).
       [](const fs::path& dir) { fs::create_directories(dir / "main.log"); },
       {},
       [](const fs::path& dir, const GameRun& r) {
         EXPECT_EQ(r.code, 1);
         EXPECT_TRUE(Has(r.output, "cannot open logfile:")) << r.output;
         EXPECT_FALSE(Has(r.output, "Starting game")) << r.output;
         EXPECT_FALSE(fs::exists(dir / "cfg"));  // nothing else happened
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir tmp("oriha-start");
    const fs::path dir = tmp.Path();
    c.prepare(dir);
    std::optional<testing_support::FileHeldAlone> hold;
    if (!c.held.empty()) hold.emplace(dir / c.held);
    const GameRun r = RunGame(dir, c.env, c.until);
    hold.reset();
    c.check(dir, r);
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
