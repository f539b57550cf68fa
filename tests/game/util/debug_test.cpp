/*
 * Checks the debug switch, the start points with the save data they name, and the debug overlay
 * with its keys. The switch and the start point come from environment variables, which the whole
 * process shares, so the tests that change them hold a guard that restores the old values. The key
 * tests step a small headless game one tick at a time with scripted input, so a press or release
 * is seen as a change between two ticks.
 */
#include "game/util/debug.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "engine/input.hpp"
#include "engine/run.hpp"
#include "game/savedata/savedata.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "support/portable.hpp"

namespace {

using namespace game::util;

// Saves the named variables when built and puts them back when destroyed. One that was unset is
// unset again, not left empty. Only the names given here are restored, so a test must list each
// variable it changes.
struct EnvGuard {
  explicit EnvGuard(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      const char* v = getenv(n);
      // The value is copied at once, because a later change to the environment may invalidate the
      // pointer from getenv.
      saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~EnvGuard() {
    for (auto& [n, v] : saved) v ? testing_support::SetEnv(n.c_str(), v->c_str()) : testing_support::UnsetEnv(n.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST(Debug, Switch) {
  EnvGuard g({"DEBUG"});
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{"1", true}, {"TRUE", true}, {"true", true}, {"noprint", true}, {"True", false}, {"yes", false}, {"", false}, {"0", false}};
  // Spelling matters: TRUE and true turn the switch on but True does not, and noprint counts as
  // on.
  for (const auto& c : cases) {
    testing_support::SetEnv("DEBUG", c.value);
    EXPECT_EQ(IsDebug(), c.on) << c.value;
  }
  testing_support::UnsetEnv("DEBUG");
  EXPECT_FALSE(IsDebug());
}

TEST(Debug, StartPoints) {
  EnvGuard g({"DEBUG", "INITIAL"});
  testing_support::SetEnv("INITIAL", "day_7p");
  testing_support::UnsetEnv("DEBUG");
  // INITIAL is ignored while the switch is off, even though it names a known start point.
  EXPECT_EQ(Initial(), (StartEntry{"launch", "", "", "initial"}));
  testing_support::SetEnv("DEBUG", "1");
  EXPECT_EQ(Initial(), (StartEntry{"day", "7", "7p", "day7_p"}));
  testing_support::SetEnv("INITIAL", "day_8");
  // The switch is still on here, but day_8 is not a known start point, so the launch entry comes
  // back.
  EXPECT_EQ(Initial(), (StartEntry{"launch", "", "", "initial"}));
  EXPECT_EQ(StartPoints().size(), 24u);
}

TEST(Debug, EveryStartDataLoads) {
  for (const auto& [name, entry] : StartPoints()) {
    auto [data, err] = game::savedata::New(entry.InitialData);
    // Despite its name, err is true on success.
    ASSERT_TRUE(err) << name << ": " << err.error().Message();
    EXPECT_FALSE(data.Survivors.empty()) << name;
    // Saved progress has to agree with the entry for days and for the night that starts from
    // night6. Other entries only need data that loads and has survivors.
    if (entry.SceneName == "day" || (entry.SceneName == "night" && entry.InitialData == "night6")) {
      EXPECT_EQ(data.Progress.SceneID, entry.ID) << name;
      EXPECT_EQ(data.Progress.Variant, entry.Variant) << name;
    }
    if (entry.SceneName == "day") {
      EXPECT_EQ(data.Progress.SceneName, "day") << name;
    }
  }
  auto [p, err] = game::savedata::New("day7_p");
  ASSERT_TRUE(err);
  EXPECT_EQ(p.Progress, (game::savedata::Progress{"day", "7", "7p"}));
}

TEST(DebugPrint, LinesAndModes) {
  namespace dp = game::util::debugprint;
  dp::UpdateWith(12.7, 30.2, 29.97, false);
  dp::Add("objects", 3, std::string("x"));
  // The first two values lose their fractions, 12.7 becoming 12, and the rate is shown with three
  // decimals.
  EXPECT_EQ(dp::Lines(), (std::vector<std::string>{"12 30", "FPS: 29.970", "objects 3 x"}));
  EXPECT_EQ(dp::Mode(), dp::DebugPrintModeProduction);
  // A true last argument moves the mode on by one. Three such calls go from production to print,
  // then to the mode that hides spoilers, and back to production.
  dp::UpdateWith(0, 0, 30, true);
  EXPECT_EQ(dp::Mode(), dp::DebugPrintModePrint);
  EXPECT_FALSE(dp::ShouldHideSpoiler());
  dp::UpdateWith(0, 0, 30, true);
  EXPECT_TRUE(dp::ShouldHideSpoiler());
  dp::UpdateWith(0, 0, 30, true);
  EXPECT_EQ(dp::Mode(), dp::DebugPrintModeProduction);
  // The objects line is gone, since an update starts the list afresh with its own two lines.
  EXPECT_EQ(dp::Lines().size(), 2u);
}

// A game whose tick runs the overlay's update and asks for the skip key.
class KeyProbe : public engine::Game {
 public:
  std::vector<bool> skips;
  engine::Result<void> Update() override {
    debugprint::Update();
    skips.push_back(DebugSkipToNextScene());
    return {};
  }
  void Draw(engine::Image&) override {}
  void Layout(int, int, int* w, int* h) override { *w = 320, *h = 180; }
};

class DebugKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine::InitHeadless());
    testing_support::SetEnv("DEBUG", "1");
    Tick(engine::RawInput{});  // nothing held from an earlier test
    // Drops the answer from the settling tick, so that index 0 belongs to the first tick of the
    // test.
    probe.skips.clear();
  }
  void TearDown() override { engine::ClearScriptedInput(); }
  void Tick(const engine::RawInput& raw) {
    // The input has to be in place before the step, whose Update reads the keys.
    engine::SetScriptedInput(raw);
    ASSERT_TRUE(engine::StepGame(probe, false));
  }
  static engine::RawInput Holding(engine::Key k) {
    engine::RawInput raw;
    raw.keys[static_cast<int>(k)] = true;
    return raw;
  }

  // Built with the fixture, before SetUp sets DEBUG, and destroyed after TearDown, so it restores
  // the value from before the test even when the test unsets the variable.
  EnvGuard env{"DEBUG"};
  KeyProbe probe;
};

TEST_F(DebugKeys, HoldingQSkipsOnce) {
  for (int i = 0; i < 30; ++i) Tick(Holding(engine::Key::Q));
  // Releasing Q here makes the later press a new one. Were it still held, the false seen without
  // DEBUG would prove nothing.
  Tick(engine::RawInput{});
  EXPECT_EQ(std::count(probe.skips.begin(), probe.skips.end(), true), 1);
  EXPECT_TRUE(probe.skips[0]);

  testing_support::UnsetEnv("DEBUG");
  probe.skips.clear();
  Tick(Holding(engine::Key::Q));
  EXPECT_EQ(probe.skips, std::vector<bool>{false});
}

TEST_F(DebugKeys, PReleasesCycleTheOverlay) {
  const debugprint::DebugPrintMode start = debugprint::Mode();
  // The mode outlives a single test, so the expected values are taken relative to wherever it
  // stands now.
  const debugprint::DebugPrintMode want[] = {(start + 1) % 3, (start + 2) % 3, start};
  for (auto mode : want) {
    Tick(Holding(engine::Key::P));
    // Adding 2 modulo 3 is one step back, which is the mode before this release.
    EXPECT_EQ(debugprint::Mode(), (mode + 2) % 3);  // a press alone changes nothing
    Tick(engine::RawInput{});
    EXPECT_EQ(debugprint::Mode(), mode);
  }
  // Without the switch a release does nothing.
  testing_support::UnsetEnv("DEBUG");
  Tick(Holding(engine::Key::P));
  Tick(engine::RawInput{});
  EXPECT_EQ(debugprint::Mode(), start);
}

}  // namespace
