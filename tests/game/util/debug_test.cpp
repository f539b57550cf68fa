#include "game/util/debug.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "game/savedata/savedata.hpp"
#include "game/util/debugprint/debugprint.hpp"

namespace {

using namespace game::util;

struct EnvGuard {
  explicit EnvGuard(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      const char* v = getenv(n);
      saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  ~EnvGuard() {
    for (auto& [n, v] : saved) v ? setenv(n.c_str(), v->c_str(), 1) : unsetenv(n.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST(Debug, Switch) {
  EnvGuard g({"DEBUG"});
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{"1", true}, {"TRUE", true}, {"true", true}, {"noprint", true}, {"True", false}, {"yes", false}, {"", false}, {"0", false}};
  for (const auto& c : cases) {
    setenv("DEBUG", c.value, 1);
    EXPECT_EQ(IsDebug(), c.on) << c.value;
  }
  unsetenv("DEBUG");
  EXPECT_FALSE(IsDebug());
}

TEST(Debug, StartPoints) {
  EnvGuard g({"DEBUG", "INITIAL"});
  setenv("INITIAL", "day_7p", 1);
  unsetenv("DEBUG");
  EXPECT_EQ(Initial(), (StartEntry{"launch", "", "", "initial"}));
  setenv("DEBUG", "1", 1);
  EXPECT_EQ(Initial(), (StartEntry{"day", "7", "7p", "day7_p"}));
  setenv("INITIAL", "day_8", 1);
  EXPECT_EQ(Initial(), (StartEntry{"launch", "", "", "initial"}));
  EXPECT_EQ(StartPoints().size(), 24u);
}

TEST(Debug, EveryStartDataLoads) {
  for (const auto& [name, entry] : StartPoints()) {
    auto [data, err] = game::savedata::New(entry.InitialData);
    ASSERT_TRUE(err) << name << ": " << err.error().Message();
    EXPECT_FALSE(data.Survivors.empty()) << name;
    if (entry.SceneName == "day" || (entry.SceneName == "night" && entry.InitialData == "night6")) {
      EXPECT_EQ(data.Progress.SceneID, entry.ID) << name;
      EXPECT_EQ(data.Progress.Variant, entry.Variant) << name;
    }
    if (entry.SceneName == "day") EXPECT_EQ(data.Progress.SceneName, "day") << name;
  }
  auto [p, err] = game::savedata::New("day7_p");
  ASSERT_TRUE(err);
  EXPECT_EQ(p.Progress, (game::savedata::Progress{"day", "7", "7p"}));
}

TEST(DebugPrint, LinesAndModes) {
  namespace dp = game::util::debugprint;
  dp::UpdateWith(12.7, 30.2, 29.97, false);
  dp::Add("objects", 3, std::string("x"));
  EXPECT_EQ(dp::Lines(), (std::vector<std::string>{"12 30", "FPS: 29.970", "objects 3 x"}));
  EXPECT_EQ(dp::Mode(), dp::DebugPrintModeProduction);
  dp::UpdateWith(0, 0, 30, true);
  EXPECT_EQ(dp::Mode(), dp::DebugPrintModePrint);
  EXPECT_FALSE(dp::ShouldHideSpoiler());
  dp::UpdateWith(0, 0, 30, true);
  EXPECT_TRUE(dp::ShouldHideSpoiler());
  dp::UpdateWith(0, 0, 30, true);
  EXPECT_EQ(dp::Mode(), dp::DebugPrintModeProduction);
  EXPECT_EQ(dp::Lines().size(), 2u);
}

}  // namespace
