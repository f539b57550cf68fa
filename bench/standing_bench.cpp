// Cost of a standing screen: the game process left alone on its first screen
// (the executable itself, language menu), on the title (the title driver:
// the same start-up and run loop with scripted clicks to get there) and on
// a screen of every mode (BM_Standing/NAME: the debug start points, the
// night's conversation after the driver clicked its intro away), at
// 1920x1080. Reported: process CPU time per second of wall time, all threads
// (the software GL's workers included), and peak resident memory (VmHWM);
// for the title run also the peaks when the prologue, day 1 and the whole
// first day (night and phone included) are over, played by the driver.
// ORIHA_STANDING_SECONDS sets the measured span (default 10 s).
// ORIHA_STANDING_DISPLAY=:N runs the game on that X display (e.g. an Xvfb)
// instead of the offscreen video driver; ORIHA_STANDING_FULLSCREEN=1 asks
// for full screen instead of a window (offscreen, whose desktop is not 1920
// wide, that scales a 1920x1080 screen into the window).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/settings/settings.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double Seconds() {
  const char* v = std::getenv("ORIHA_STANDING_SECONDS");
  const double s = v != nullptr ? std::atof(v) : 0;
  return s > 0 ? s : 10;
}

// utime + stime of every thread of the process, in seconds.
double ProcessCPU(pid_t pid) {
  std::string stat = Slurp(fs::path("/proc") / std::to_string(pid) / "stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream in(stat.substr(close + 2));
  std::string field;
  unsigned long long ut = 0, st = 0;
  // Fields from the state (3rd) on; utime and stime are the 14th and 15th.
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) ut = std::stoull(field);
    if (i == 15) st = std::stoull(field);
  }
  return double(ut + st) / double(sysconf(_SC_CLK_TCK));
}

// VmHWM in MB.
double PeakMB(pid_t pid) {
  std::istringstream in(Slurp(fs::path("/proc") / std::to_string(pid) / "status"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return -1;
}

// A fresh folder whose settings ask for a 1920x1080 window.
fs::path Folder() {
  char tmpl[] = "/tmp/oriha-standing-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) std::abort();
  const fs::path dir = tmpl;
  setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  if (!game::settings::Load()) std::abort();
  auto& s = game::settings::Current();
  const char* full = std::getenv("ORIHA_STANDING_FULLSCREEN");
  s.Fullscreen = full != nullptr && std::string(full) == "1";
  s.Resolution = s.WindowedResolution = "1920x1080";
  if (!game::settings::Save()) std::abort();
  return dir;
}

using Env = std::vector<std::pair<std::string, std::string>>;

pid_t Launch(const fs::path& dir, const std::string& exe, const Env& env = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const char* display = std::getenv("ORIHA_STANDING_DISPLAY");
    if (display != nullptr && *display != 0) {
      setenv("SDL_VIDEODRIVER", "x11", 1);
      setenv("DISPLAY", display, 1);
    } else {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    if (freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

bool WaitForLog(pid_t pid, const fs::path& log, const std::string& needle, std::chrono::seconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    if (Slurp(log).find(needle) != std::string::npos) return true;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// CPU per second over the measured span, after a short settling time.
double StandingCPU(pid_t pid) {
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double c0 = ProcessCPU(pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(Seconds()));
  const double c1 = ProcessCPU(pid);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  return (c1 - c0) / wall;
}

void BM_StandingFirstScreen(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path dir = Folder();
    const pid_t pid = Launch(dir, ORIHA_BINARY_DIR "/oriha");
    if (!WaitForLog(pid, dir / "main.log", "scene changed: launch", std::chrono::seconds(60))) {
      state.SkipWithError("the game did not reach its first screen");
    } else {
      state.counters["cpu_per_s"] = StandingCPU(pid);
      state.counters["peak_MB"] = PeakMB(pid);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    fs::remove_all(dir);
  }
}
BENCHMARK(BM_StandingFirstScreen)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A screen of one mode, reached through a debug start point.
struct Stand {
  const char* name;
  const char* initial;  // INITIAL
  bool driver;          // run by the driver (which clicks a night's intro away)
  const char* reached;  // the main.log line that says the screen is up
};
const Stand kStands[] = {
    {"prologue", "prologue", false, "scene changed: basic prologue"},
    {"day_2", "day_2", false, "scene changed: day 2"},
    {"night_3_intro", "night_3", false, "scene changed: night 3"},
    {"night_3_conversation", "night_3", true, "driver: standing"},
    {"midnight_1", "midnight_1", false, "scene changed: midnight 1"},
    {"midnight_3", "midnight_3", false, "scene changed: midnight 3"},
};

void BM_Standing(benchmark::State& state, const Stand& stand) {
  for (auto _ : state) {
    const fs::path dir = Folder();
    const Env env = {{"DEBUG", "noprint"}, {"INITIAL", stand.initial}, {"ORIHA_DRIVER_STAND", "1"}};
    const pid_t pid = Launch(dir, ORIHA_BINARY_DIR + std::string(stand.driver ? "/oriha_title_driver" : "/oriha"), env);
    if (!WaitForLog(pid, dir / "main.log", stand.reached, std::chrono::seconds(120))) {
      state.SkipWithError("the game did not reach the screen");
    } else {
      state.counters["cpu_per_s"] = StandingCPU(pid);
      state.counters["peak_MB"] = PeakMB(pid);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    fs::remove_all(dir);
  }
}

[[maybe_unused]] const bool kRegistered = [] {
  for (const Stand& s : kStands) {
    benchmark::RegisterBenchmark((std::string("BM_Standing/") + s.name).c_str(), BM_Standing, s)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
  }
  return true;
}();

// The driver's "driver peak: N MB" line that follows the game's own line of
// the change into the given scene; -1 when the run never got there.
double PeakAtChange(const std::string& log, const std::string& scene) {
  const auto at = log.find("scene changed: " + scene + "\n");
  if (at == std::string::npos) return -1;
  const std::string mark = "driver peak: ";
  const auto peak = log.find(mark, at);
  if (peak == std::string::npos) return -1;
  return std::atof(log.c_str() + peak + mark.size());
}

void BM_StandingTitleThenADay(benchmark::State& state) {
  for (auto _ : state) {
    const fs::path dir = Folder();
    const pid_t pid = Launch(dir, ORIHA_BINARY_DIR "/oriha_title_driver");
    if (!WaitForLog(pid, dir / "main.log", "scene changed: title", std::chrono::seconds(120))) {
      state.SkipWithError("the game did not reach the title");
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    } else {
      state.counters["cpu_per_s"] = StandingCPU(pid);
      state.counters["peak_MB"] = PeakMB(pid);
      std::ofstream(dir / "go") << "go\n";
      // The driver ends the run when day 2 begins.
      const auto deadline = Clock::now() + std::chrono::seconds(900);
      int status = 0;
      struct rusage use {};
      pid_t done = 0;
      while (done != pid && Clock::now() < deadline) {
        done = wait4(pid, &status, WNOHANG, &use);
        if (done != pid) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (done != pid) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
      const std::string log = Slurp(dir / "main.log");
      // Peaks so far when the prologue, day 1 and the whole day (its night
      // and phone too) are over; see main.log when one reads -1.
      state.counters["prologue_peak_MB"] = PeakAtChange(log, "day 1");
      state.counters["day1_peak_MB"] = PeakAtChange(log, "night 1");
      const bool whole = done == pid && log.find("driver: the day is over") != std::string::npos;
      state.counters["whole_day_peak_MB"] = whole ? double(use.ru_maxrss) / 1024.0 : -1;
    }
    fs::remove_all(dir);
  }
}
BENCHMARK(BM_StandingTitleThenADay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
