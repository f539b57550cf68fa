#include "engine/os.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

#include "engine/dotenv.hpp"
#include "game/util/debug.hpp"

namespace {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "oriha-os-XXXXXX").string();
    path = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

std::string Slurp(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Os, WriteFileAtomicReplacesWhole) {
  TempDir dir;
  const std::string target = dir.path + "/a.json";
  ASSERT_TRUE(engine::WriteFileAtomic(target, "first version, long"));
  ASSERT_TRUE(engine::WriteFileAtomic(target, "second"));
  EXPECT_EQ(Slurp(target), "second");
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir.path)) entries += e.path().filename() != engine::kFolderLockName;
  EXPECT_EQ(entries, 1);  // no temporary file remains
  auto missing_folder = engine::WriteFileAtomic(dir.path + "/no/such/dir/x", "x");
  EXPECT_FALSE(missing_folder);
}

// What a starting copy of the game finds while another copy writes: the
// write's temporary file in the folder, about to be renamed.
struct InFlight {
  static inline std::string folder;
  static inline bool temp_survived = false;
  static inline bool leftover_survived = false;
  static void StartAnotherCopy(const std::string& temp) {
    engine::RemoveStaleTempFiles(folder);
    temp_survived = fs::exists(temp);
    leftover_survived = fs::exists(folder + "/.b.json.tmp-OLD123");
  }
};

TEST(Os, ACopyStartingWhileAnotherWritesLeavesItsFilesAlone) {
  TempDir dir;
  InFlight::folder = dir.path;
  std::ofstream(dir.path + "/.b.json.tmp-OLD123") << "left by a crash";
  auto old = engine::detail::SetBeforeRenameForTest(InFlight::StartAnotherCopy);
  auto written = engine::WriteFileAtomic(dir.path + "/a.json", "saved");
  engine::detail::SetBeforeRenameForTest(old);
  ASSERT_TRUE(written) << written.error().Message();
  EXPECT_TRUE(InFlight::temp_survived);
  EXPECT_TRUE(InFlight::leftover_survived);
  EXPECT_EQ(Slurp(dir.path + "/a.json"), "saved");
  // With no write going on, the leftover goes.
  engine::RemoveStaleTempFiles(dir.path);
  EXPECT_FALSE(fs::exists(dir.path + "/.b.json.tmp-OLD123"));
  EXPECT_EQ(Slurp(dir.path + "/a.json"), "saved");
}

bool WholeIfMarked(const std::string& name, std::string_view bytes) {
  return name.size() > 5 && name.substr(name.size() - 5) == ".json" && bytes.substr(0, 5) == "whole";
}

TEST(Os, LeftoverOfAMissingFileIsTakenWhenWhole) {
  struct Leftover {
    std::string name, bytes;
    int age;  // hours before now
  };
  struct Case {
    std::string name;
    std::vector<Leftover> leftovers;
    std::string target;  // the file before the cleanup; "" for missing
    engine::LeftoverCheck check;
    std::string want;  // the file after it; "" for missing
  };
  const std::vector<Case> cases = {
      {"missing file, whole leftover", {{".s.json.tmp-aaaaaa", "whole one", 1}}, "", WholeIfMarked, "whole one"},
      {"the file is there", {{".s.json.tmp-aaaaaa", "whole one", 1}}, "current", WholeIfMarked, "current"},
      {"cut short", {{".s.json.tmp-aaaaaa", "who", 1}}, "", WholeIfMarked, ""},
      {"no check given", {{".s.json.tmp-aaaaaa", "whole one", 1}}, "", nullptr, ""},
      {"not a name the check takes", {{".s.txt.tmp-aaaaaa", "whole one", 1}}, "", WholeIfMarked, ""},
      {"larger than a read takes", {{".s.json.tmp-aaaaaa", "whole " + std::string(64, 'x'), 1}}, "", WholeIfMarked, ""},
      {"the newest whole one wins",
       {{".s.json.tmp-aaaaaa", "whole old", 3}, {".s.json.tmp-bbbbbb", "whole new", 1}, {".s.json.tmp-cccccc", "cut", 0}},
       "",
       WholeIfMarked,
       "whole new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string target = dir.path + "/" + c.leftovers[0].name.substr(1, c.leftovers[0].name.find(".tmp-") - 1);
    if (!c.target.empty()) std::ofstream(target, std::ios::binary) << c.target;
    for (const Leftover& l : c.leftovers) {
      const std::string path = dir.path + "/" + l.name;
      std::ofstream(path, std::ios::binary) << l.bytes;
      fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(l.age));
    }
    engine::RemoveStaleTempFiles(dir.path, c.check, 32);
    EXPECT_EQ(fs::exists(target) ? Slurp(target) : std::string(), c.want);
    for (const Leftover& l : c.leftovers) EXPECT_FALSE(fs::exists(dir.path + "/" + l.name)) << l.name;
  }
}

TEST(Os, UserConfigBaseDir) {
  const char* xdg = getenv("XDG_CONFIG_HOME");
  const char* home = getenv("HOME");
  std::string old_xdg = xdg ? xdg : "", old_home = home ? home : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(engine::UserConfigBaseDir(), "/cfg");
  setenv("XDG_CONFIG_HOME", "", 1);
  setenv("HOME", "/home/p", 1);
  EXPECT_EQ(engine::UserConfigBaseDir(), "/home/p/.config");
  unsetenv("HOME");
  EXPECT_EQ(engine::UserConfigBaseDir(), std::nullopt);
  if (xdg) setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
  if (home) setenv("HOME", old_home.c_str(), 1);
}

TEST(Os, SharedLibraryNeedsAnAbsolutePath) {
  EXPECT_FALSE(engine::OpenSharedLibrary("libc.so.6"));
  auto dir = engine::ExecutableDir();
  ASSERT_TRUE(dir);
  EXPECT_TRUE(fs::is_directory(*dir));
  EXPECT_FALSE(engine::OpenSharedLibrary(*dir + "/libsteam_api.so"));
}

TEST(DotEnv, Parse) {
  auto vars = engine::ParseEnvFile(
      "# comment\n\nDEBUG=1\nexport INITIAL = day_7p \nQUOTED=\"a \\\"b\\\"\\nc\"\nSINGLE='x # y'\nTRAIL=v # note\nEMPTY=\r\n");
  ASSERT_TRUE(vars) << vars.error().Message();
  EXPECT_EQ(*vars, (std::map<std::string, std::string>{
                       {"DEBUG", "1"}, {"INITIAL", "day_7p"}, {"QUOTED", "a \"b\"\nc"}, {"SINGLE", "x # y"}, {"TRAIL", "v"}, {"EMPTY", ""}}));
  EXPECT_FALSE(engine::ParseEnvFile("JUSTANAME\n"));
  EXPECT_FALSE(engine::ParseEnvFile("A=\"open\n"));
}

TEST(DotEnv, SetVariablesWin) {
  TempDir dir;
  const std::string path = dir.path + "/.env";
  std::ofstream(path) << "ORIHA_TEST_A=from_file\nORIHA_TEST_B=from_file\n";
  setenv("ORIHA_TEST_A", "from_env", 1);
  unsetenv("ORIHA_TEST_B");
  ASSERT_TRUE(engine::LoadEnvFile(path, {"ORIHA_TEST_A", "ORIHA_TEST_B"}));
  EXPECT_STREQ(getenv("ORIHA_TEST_A"), "from_env");
  EXPECT_STREQ(getenv("ORIHA_TEST_B"), "from_file");
  auto missing = engine::LoadEnvFile(dir.path + "/none", {});
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(engine::ErrorKind::NotExist));
}

std::set<std::string> Environment() {
  std::set<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) vars.insert(*e);
  return vars;
}

TEST(DotEnv, OnlyTheGameSwitchesReachTheEnvironment) {
  TempDir dir;
  const std::string path = dir.path + "/.env";
  // Names that would load a library, move the saves or change the search
  // paths if a working folder could set them.
  std::ofstream(path) << "SDL_DYNAMIC_API=" << dir.path << "/evil.so\nXDG_CONFIG_HOME=here\nLD_PRELOAD=/tmp/x.so\n"
                      << "HOME=/nowhere\nSDL_VIDEODRIVER=x11\nHIDE_CURSOR=1\n";
  unsetenv("HIDE_CURSOR");
  unsetenv("SDL_DYNAMIC_API");
  const auto before = Environment();
  ASSERT_TRUE(engine::LoadEnvFile(path, game::util::kEnvSwitches));
  auto after = Environment();
  EXPECT_EQ(after.erase("HIDE_CURSOR=1"), 1u);  // the one switch, newly set
  EXPECT_EQ(after, before);
  unsetenv("HIDE_CURSOR");
}

TEST(DotEnv, SpecialFilesAreRefusedWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir.path + "/.env";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {{"pipe", fifo}, {"device", "/dev/zero"}, {"folder", dir.path}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = engine::LoadEnvFile(c.path, game::util::kEnvSwitches);  // returns at once: no reader blocks
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().Is(engine::ErrorKind::NotExist)) << r.error().Message();
  }
  const std::string big = dir.path + "/big.env";
  std::ofstream(big) << std::string(engine::kMaxEnvFileBytes + 1, '#');
  auto r = engine::LoadEnvFile(big, game::util::kEnvSwitches);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Message().find("too large"), std::string::npos) << r.error().Message();
}

}  // namespace
