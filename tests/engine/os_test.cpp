#include "engine/os.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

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
  for (auto& e : fs::directory_iterator(dir.path)) entries += 1, (void)e;
  EXPECT_EQ(entries, 1);  // no temporary file remains
  auto missing_folder = engine::WriteFileAtomic(dir.path + "/no/such/dir/x", "x");
  EXPECT_FALSE(missing_folder);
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
