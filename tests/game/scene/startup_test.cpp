// The real executable, run in an empty folder with the offscreen video
// driver and its own configuration folder.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/scene/game.hpp"
#include "game/scene/scene_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using scenetest::ReadAll;

#ifdef _WIN32
TEST(Startup, EdgeCases) {
  GTEST_SKIP() << "runs the game as a child through fork and exec; on Windows scripts/windows starts oriha.exe "
                  "under Wine to the language menu and checks its files under %APPDATA%\\ORIHA";
}
#else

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

// Runs the game in dir with the given extra environment ("NAME=value ...").
// When until is not empty the game is stopped as soon as main.log holds it;
// otherwise the run must end by itself. Either way the deadline is generous:
// the test waits for the event, not for a guess of how fast the machine is.
GameRun RunGame(const fs::path& dir, const std::vector<std::string>& env, const std::string& until) {
  constexpr auto kDeadline = std::chrono::seconds(120);
  const fs::path out = dir / "out.txt";
  std::vector<std::string> vars = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                   "XDG_CONFIG_HOME=" + (dir / "cfg").string()};
  vars.insert(vars.end(), env.begin(), env.end());
  // The child's environment is made before the fork: after it only
  // async-signal-safe calls are allowed (the test process has threads).
  auto name_of = [](const std::string& v) { return v.substr(0, v.find('=')); };
  std::set<std::string> replaced = {"DEBUG", "INITIAL", "HIDE_CURSOR"};
  for (const auto& v : vars) replaced.insert(name_of(v));
  for (char** e = environ; *e != nullptr; ++e) {
    if (!replaced.count(name_of(*e))) vars.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  const std::string exe = ORIHA_BINARY_DIR "/oriha";
  char* argv[] = {const_cast<char*>("oriha"), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(fd, 1);
    dup2(fd, 2);
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  GameRun r;
  if (pid < 0) return r;
  const auto deadline = std::chrono::steady_clock::now() + kDeadline;
  int status = 0;
  bool ended = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    if (!until.empty() && Has(ReadAll(dir / "main.log"), until)) {
      r.stopped = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polling interval, not a wait for the game
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  r.code = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.output = ReadAll(out);
  r.log = ReadAll(dir / "main.log");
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
  };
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
         EXPECT_TRUE(Has(r.output, said)) << r.output;  // the error box's text
         EXPECT_FALSE(Has(r.log, "Starting game")) << r.log;
         // No language is known, so nothing to note, and no word of failing to.
         EXPECT_FALSE(Has(r.log, "failed to note error")) << r.log;
         EXPECT_FALSE(fs::exists(dir / "cfg" / "ORIHA" / "SavesDir" / "abnormal_end"));
         EXPECT_EQ(ReadAll(dir / "cfg" / "ORIHA" / "settings.json"), "{\"Fullscreen\": tru");
       },
       ""},
      {"settings a dangling link",
       [](const fs::path& dir) {
         fs::create_directories(dir / "cfg" / "ORIHA");
         fs::create_symlink(dir / "gone.json", dir / "cfg" / "ORIHA" / "settings.json");
       },
       {},
       [&](const fs::path& dir, const GameRun& r) {
         EXPECT_EQ(r.code, 1);
         EXPECT_TRUE(Has(r.log, " failed to load settings: ")) << r.log;
         EXPECT_TRUE(fs::is_symlink(dir / "cfg" / "ORIHA" / "settings.json"));  // not replaced by defaults
         EXPECT_FALSE(fs::exists(dir / "gone.json"));
       },
       ""},
      {".env a pipe",
       [](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / ".env").c_str(), 0600), 0); },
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
         EXPECT_TRUE(Has(r.output, said)) << r.output;  // the error box's text
         EXPECT_TRUE(fs::exists(dir / saves / "global.json"));
         EXPECT_EQ(ReadAll(dir / saves / "global.json"), "");
       },
       ""},
      {"global progress a pipe",
       [&](const fs::path& dir) {
         fs::create_directories(dir / saves);
         WriteAll(dir / "cfg" / "ORIHA" / "settings.json", R"({"Lang":"ja"})");
         ASSERT_EQ(mkfifo((dir / saves / "global.json").c_str(), 0600), 0);
       },
       {},
       [&](const fs::path& dir, const GameRun& r) {
         EXPECT_EQ(r.code, 1);
         EXPECT_TRUE(Has(r.log, " failed to load global data: ")) << r.log;
         EXPECT_TRUE(fs::is_fifo(dir / saves / "global.json"));
       },
       ""},
      {"log a link",
       [](const fs::path& dir) {
         WriteAll(dir / "other.txt", "keep");
         fs::create_symlink(dir / "other.txt", dir / "main.log");
       },
       {},
       [](const fs::path& dir, const GameRun& r) {
         EXPECT_EQ(r.code, 1);
         EXPECT_TRUE(Has(r.output, "cannot open logfile:")) << r.output;
         EXPECT_EQ(ReadAll(dir / "other.txt"), "keep");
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
    const GameRun r = RunGame(dir, c.env, c.until);
    c.check(dir, r);
  }
}

#endif

TEST(Startup, MissingIconSetsNone) {
  // Four frames of the mouse-up cursor exist, the fifth does not.
  auto r = game::scene::setIcon("images/ui/cursor/mouseup/mouseup_{:04}.png");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to load icon 4: ", 0), 0u) << r.error().Message();
  EXPECT_TRUE(game::scene::setIcon());
}

}  // namespace
