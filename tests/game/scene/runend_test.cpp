// Ends of the real executable that the game cannot see (killed), beside a
// second copy running, and a clean end: what the next start makes of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/scene/scene_fixture.hpp"
#include "support/program.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

const std::string kAtDay2 = " scene changed: day 2\n";
const std::string kAtMenu = " scene changed: launch \n";
const std::string kOffered = " a run ended unseen (killed, or the power was cut): the automatic save in ";

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Copies of the game sharing one configuration folder, each in a working
// folder (and so a log) of its own.
class Copies {
 public:
  Copies() {
    Write(cfg() / "ORIHA" / "settings.json", R"({"Lang":"ja"})");
    // What a scene change before the end wrote.
    Write(saves() / "auto.json", "{}");
  }
  fs::path cfg() const { return root.Path() / "cfg"; }
  fs::path saves() const { return cfg() / "ORIHA" / "SavesDir" / "ja"; }
  fs::path work(const std::string& copy) const { return root.Path() / copy; }
  std::string Log(const std::string& copy) const {
    const fs::path log = work(copy) / "main.log";
    return fs::is_regular_file(log) ? ReadFile(log) : std::string();
  }
  // Runs the copy until stop holds (given its log so far): killed then, or
  // asked to close. A start at day 2 (a development start point) passes
  // the language menu, so its run is marked.
  testing_support::ProgramRun Run(const std::string& copy, bool at_day2,
                                  const std::function<bool(const std::string& log)>& stop, bool ask_to_close = false) {
    fs::create_directories(work(copy));
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    std::string(testing_support::kConfigVar) + "=" + testing_support::Utf8(cfg())};
    if (at_day2) {
      env.push_back("DEBUG=1");
      env.push_back("INITIAL=day_2");
    }
    const auto run = testing_support::RunProgram(
        testing_support::BuiltProgram("oriha"), work(copy), env, {"DEBUG", "INITIAL", "HIDE_CURSOR"},
        work(copy) / "out.txt", [&] { return stop(Log(copy)); }, std::chrono::seconds(120), ask_to_close);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.stopped) << copy << ": " << Log(copy);
    return run;
  }
  std::vector<std::string> RunMarks() const {
    std::vector<std::string> marks;
    for (const auto& e : fs::directory_iterator(saves())) {
      if (e.path().filename().string().starts_with(".run-")) marks.push_back(e.path().filename().string());
    }
    return marks;
  }

 private:
  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  testing_support::TempDir root{"oriha-runend"};
};

TEST(RunEnd, AKilledRunIsOfferedAtTheNextStartButNotWhileItRuns) {
  Copies copies;
  // The first copy plays; while it does, a second one starts and reaches
  // the language menu; then the first is killed.
  bool second_ran = false;
  copies.Run("first", true, [&](const std::string& log) {
    if (!Has(log, kAtDay2)) return false;
    EXPECT_EQ(copies.RunMarks().size(), 1u);
    copies.Run("second", false, [](const std::string& second) { return Has(second, kAtMenu); });
    second_ran = true;
    return true;
  });
  ASSERT_TRUE(second_ran);
  EXPECT_FALSE(Has(copies.Log("second"), "ended unseen")) << copies.Log("second");
  EXPECT_FALSE(fs::exists(copies.saves() / "abnormal_end"));
  // The kill left the first copy's mark, now held by no one.
  EXPECT_EQ(copies.RunMarks().size(), 1u);

  copies.Run("third", false, [](const std::string& log) { return Has(log, kAtMenu); });
  const std::string log = copies.Log("third");
  EXPECT_TRUE(Has(log, kOffered)) << log;
  EXPECT_EQ(fs::file_size(copies.saves() / "abnormal_end"), 19u);
  EXPECT_TRUE(copies.RunMarks().empty());
}

// Where the marker cannot be written (here a folder in its place), the
// killed run's mark itself keeps the end: a later start that is killed at
// its language menu loses nothing, and the one after finds it still.
TEST(RunEnd, AKilledRunWhoseMarkerCannotBeWrittenIsKeptThroughStartsThatEndAtTheirMenu) {
  Copies copies;
  fs::create_directories(copies.saves() / "abnormal_end" / "kept");
  copies.Run("first", true, [](const std::string& log) { return Has(log, kAtDay2); });
  for (const std::string copy : {"second", "third"}) {
    SCOPED_TRACE(copy);
    copies.Run(copy, false, [](const std::string& log) { return Has(log, kAtMenu); });
    const std::string log = copies.Log(copy);
    EXPECT_TRUE(Has(log, " is offered by its run's mark, kept there until a preface in that language asks (")) << log;
    EXPECT_EQ(copies.RunMarks().size(), 1u);
  }
  EXPECT_TRUE(fs::is_directory(copies.saves() / "abnormal_end" / "kept"));
}

TEST(RunEnd, ACleanEndAsksNothingNextTime) {
#ifdef _WIN32
  GTEST_SKIP() << "a program without a window (the offscreen driver) cannot be asked to close on Windows";
#else
  Copies copies;
  const auto run = copies.Run(
      "first", true, [](const std::string& log) { return Has(log, kAtDay2); }, true);
  ASSERT_TRUE(run.closed);
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(copies.RunMarks().empty());
  copies.Run("second", false, [](const std::string& log) { return Has(log, kAtMenu); });
  EXPECT_FALSE(Has(copies.Log("second"), "ended unseen")) << copies.Log("second");
  EXPECT_FALSE(fs::exists(copies.saves() / "abnormal_end"));
#endif
}

}  // namespace
