// The real game object driven headless along the stand-in story with
// scripted input, scene after scene: a day player, a night player and the
// phone's "next". At every scene change the log line, the automatic save's
// progress and the global record are checked; a screenshot of each scene is
// written for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/log.hpp"
#include "game/layout/day/day.hpp"
#include "game/resource/resource.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/scene/basic.hpp"
#include "game/scene/day.hpp"
#include "game/scene/endroll.hpp"
#include "game/scene/frontend_fixture.hpp"
#include "game/scene/midnight.hpp"
#include "game/scene/night.hpp"
#include "game/scene/title.hpp"

namespace frontendtest {
namespace {

namespace sn = game::state::night;

std::pair<double, double> Centre(const game::layout::day::Box& b) { return {double(b.Cx().ToInt()), double(b.Cy().ToInt())}; }
std::pair<double, double> FaceCentre(const std::string& face) {
  return Centre(game::resource::AllFaces().at(face).Position);
}
std::pair<double, double> ItemCentre(const std::string& item) {
  return Centre(game::resource::AllItems().at(item).Position);
}

// A point of the candidate's box that no earlier box covers, or none.
std::optional<std::pair<double, double>> Target(const sn::Night& s, const std::string& id) {
  const auto& cs = s.Scripter.Candidates;
  const std::size_t n = std::min(cs.size(), s.CandidatePositions.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (cs[i].ID != id) continue;
    const auto& b = s.CandidatePositions[i].Box;
    for (double fx : {0.5, 0.2, 0.8}) {
      for (double fy : {0.5, 0.25, 0.75}) {
        const double x = std::floor(b.Left + fx * b.Width()), y = std::floor(b.Top + fy * b.Height());
        if (!b.Contains(std::int64_t(x), std::int64_t(y))) continue;
        bool covered = false;
        for (std::size_t j = 0; j < i; ++j) {
          if (cs[j].ID != "nop" && s.CandidatePositions[j].Box.Contains(std::int64_t(x), std::int64_t(y))) covered = true;
        }
        if (!covered) return std::make_pair(x, y);
      }
    }
  }
  return std::nullopt;
}

class RoutePlay : public FrontendTest {
 protected:
  RoutePlay() : FrontendTest(game::scene::MakeScene) {}
  void SetUp() override {
    FrontendTest::SetUp();
    ASSERT_TRUE(game::resource::Load("en"));
    logPath = (dir / "route.log").string();
    ASSERT_TRUE(engine::OpenLogFile(logPath));
    Step();  // makes the scene manager
  }
  void TearDown() override {
    engine::CloseLogFile();
    FrontendTest::TearDown();
  }

  // Starts a new game at a start-of-day record of the data folder.
  void Begin(const std::string& data, const game::savedata::Progress& at) {
    auto [record, made] = game::savedata::New(data);
    ASSERT_TRUE(made) << made.error().Message();
    sm().SaveData = record;
    sm().SaveData.Progress = at;
    sm().GoTo(at.SceneName, at.SceneID, at.Variant);
    scene = sm().Current();
    Step(true);
  }

  bool Left() { return sm().Current() != scene; }
  // Steps until the scene changes or n ticks have passed.
  void Steps(int n, double x, double y, bool press = false) {
    raw = engine::RawInput{};
    raw.cursor_x = x;
    raw.cursor_y = y;
    raw.mouse[int(engine::MouseButton::Left)] = press;
    for (int i = 0; i < n && !Left(); ++i) Step();
  }
  void Press(std::pair<double, double> p) {
    Steps(1, p.first, p.second, true);
    Steps(1, p.first, p.second, false);
  }

  // What every scene change leaves behind: the log line, the autosave at the
  // new scene, the global record holding every owned object.
  // The end roll and the front-end screens leave without a save, so the
  // record still names the last saved scene.
  // (The old scene is gone by now: only its address is compared.)
  void ExpectChangedTo(const game::savedata::Progress& to, bool wasSaved = true) {
    SCOPED_TRACE(to.SceneName + " " + to.SceneID + " " + to.Variant);
    ASSERT_TRUE(Left()) << "the scene never left";
    scene = sm().Current();
    const auto log = ReadAll(logPath);
    EXPECT_NE(log.find("scene changed: " + to.SceneName + " " + to.SceneID), std::string::npos);
    if (!wasSaved) {
      EXPECT_EQ(sm().SaveData.Progress, unsavedProgress);
      Step(true);
      ASSERT_NE(sm().Current(), nullptr);
      Screenshot(ShotName() + std::to_string(++shots) + "_" + to.SceneName + "_" + to.SceneID);
      return;
    }
    EXPECT_EQ(sm().SaveData.Progress, to);
    game::savedata::Data saved;
    auto r = saved.Load("auto");
    ASSERT_TRUE(r) << r.error().Message();
    EXPECT_EQ(saved.Progress, to);
    const auto& objects = game::savedata::global::ObjectMap();
    for (const auto& [key, count] : saved.ObjectMap) {
      if (count != 0) EXPECT_TRUE(objects.count(key.String()) > 0) << key.String();
    }
    // The next scene must load from what was saved.
    Step(true);
    ASSERT_NE(sm().Current(), nullptr);
    Screenshot(ShotName() + std::to_string(++shots) + "_" + to.SceneName + "_" + to.SceneID + to.Variant);
  }

  // Clicks through lines, talks to whoever can be talked to, gives the best
  // food to the present survivor with the most Appeal and says yes.
  void PlayDay(int rounds = 600) {
    auto* day = dynamic_cast<game::scene::Day*>(sm().Current());
    ASSERT_NE(day, nullptr);
    for (int round = 0; round < rounds && !Left(); ++round) {
      const auto& st = day->State();
      const auto branch = st.Scripter.BranchState;
      bool acted = false;
      if (branch == 1 && st.ShouldMessageFullyShown) {
        for (const auto& s : st.Survivors) {
          if (s.IsPresent && st.Scripter.IsTalkable(s.ID)) {
            Press(FaceCentre(s.ID));
            Steps(100, 1, 1);
            acted = true;
            break;
          }
        }
      } else if (branch == 2 && st.ShouldMessageFullyShown) {
        ASSERT_NO_FATAL_FAILURE(Give(*day));
        acted = true;
      }
      if (!acted) {
        Press({1, 1});
        Steps(100, 1, 1);
      }
    }
  }
  void Give(game::scene::Day& day) {
    const auto& st = day.State();
    std::string face, item;
    int best = -1;
    for (const auto& s : st.Survivors) {
      if (s.IsPresent && s.ID != st.PlayerCharacter && s.Appeal > best) best = s.Appeal, face = s.ID;
    }
    int appeal = -1;
    for (const auto& it : st.Inventory) {
      const int a = game::resource::GetItem(it.ID).Effect.Appeal;
      if (it.IsPresent && a > appeal) appeal = a, item = it.ID;
    }
    ASSERT_FALSE(face.empty());
    ASSERT_FALSE(item.empty());
    const bool faceFirst = st.Scripter.PickOption == "face-first";
    auto from = faceFirst ? FaceCentre(face) : ItemCentre(item);
    auto to = faceFirst ? ItemCentre(item) : FaceCentre(face);
    Steps(1, from.first, from.second);
    Steps(1, from.first, from.second, true);
    Steps(1, (from.first + to.first) / 2, (from.second + to.second) / 2, true);
    Steps(1, to.first, to.second, true);
    Steps(1, to.first, to.second, false);
    if (!Left() && st.PickStatus() == 3) Press(Centre(game::layout::day::ConfirmOptions().at("yes")));
    Steps(60, 1, 1);
  }

  // Answers every question with the first allowed word once it is fully shown.
  void PlayNight() {
    auto* night = dynamic_cast<game::scene::Night*>(sm().Current());
    ASSERT_NE(night, nullptr);
    double x = 960, y = 540;
    bool pressed = false;
    for (int ticks = 0; ticks < 60000 && !Left(); ++ticks) {
      const auto& s = night->State();
      ASSERT_EQ(s.Death.Status, sn::DeathStatusAlive) << "died of " << s.Death.Reason << " at " << s.Whisper.FullMsg;
      bool wantPress = false;
      if (s.IsIntro) {
        x = 960, y = 540;
        wantPress = s.IntroTick.GetState().empty() && s.IntroTick.Elapsed() >= 2;
      } else if (s.Answer.ID.empty() && s.Whisper.Status == sn::FullyVisible && s.Scripter.IsQuestion) {
        for (const auto& c : s.Scripter.Candidates) {
          if (!c.IsAllowed || c.ID == "nop") continue;
          if (auto t = Target(s, c.ID)) x = t->first, y = t->second, wantPress = true;
          break;
        }
      }
      const bool press = wantPress && !pressed;
      Steps(1, x, y, press);
      pressed = press;
    }
  }

  // The phone's home screen: down twice, right twice to "next", Z.
  void PlayMidnightNext() {
    ASSERT_NE(dynamic_cast<game::scene::Midnight*>(sm().Current()), nullptr);
    raw = engine::RawInput{};
    Idle(40);
    for (auto key : {engine::Key::ArrowDown, engine::Key::ArrowDown, engine::Key::ArrowRight, engine::Key::ArrowRight,
                     engine::Key::Z}) {
      raw.keys[int(key)] = true;
      Step();
      raw.keys[int(key)] = false;
      Step();
    }
    for (int i = 0; i < 400 && !Left(); ++i) Step();
  }

  // A story scene: clicks through its lines, touches the glass where it is
  // asked and holds the hand through a squeeze.
  void PlayBasic() {
    auto* basic = dynamic_cast<game::scene::Basic*>(sm().Current());
    ASSERT_NE(basic, nullptr);
    using game::constant::pixel::NightPixel;
    const double fx = double(NightPixel(152).ToInt()), fy = double(NightPixel(78).ToInt());
    for (int round = 0; round < 3000 && !Left(); ++round) {
      const auto& st = basic->State();
      if (!st.IsInitialExecuted) {
        Steps(1, fx, fy);
      } else if (!st.SqueezeStep.empty() || std::holds_alternative<game::script::Squeeze>(st.Scripter.Current())) {
        Steps(1, fx, fy, true);
      } else if (std::holds_alternative<game::script::Finger>(st.Scripter.Current())) {
        Steps(40, fx, fy);
        Press({fx, fy});
      } else {
        Press({fx, fy});
        Steps(30, fx, fy);
      }
    }
  }

  // Plays from the current scene along the expected chain of scenes.
  void PlayChain(const std::vector<game::savedata::Progress>& chain) {
    for (const auto& to : chain) {
      SCOPED_TRACE("towards " + to.SceneName + " " + to.SceneID + " " + to.Variant);
      ASSERT_NO_FATAL_FAILURE(PlayScene());
      ASSERT_NO_FATAL_FAILURE(ExpectChangedTo(to, lastSaves));
    }
  }
  // Plays the current scene until it leaves.
  void PlayScene() {
    {
      auto* cur = sm().Current();
      const bool saves = dynamic_cast<game::scene::Savable*>(cur) != nullptr;
      unsavedProgress = sm().SaveData.Progress;
      if (dynamic_cast<game::scene::Day*>(sm().Current())) {
        ASSERT_NO_FATAL_FAILURE(PlayDay());
      } else if (dynamic_cast<game::scene::Night*>(sm().Current())) {
        ASSERT_NO_FATAL_FAILURE(PlayNight());
      } else if (dynamic_cast<game::scene::Midnight*>(sm().Current())) {
        ASSERT_NO_FATAL_FAILURE(PlayMidnightNext());
      } else if (dynamic_cast<game::scene::Basic*>(sm().Current())) {
        ASSERT_NO_FATAL_FAILURE(PlayBasic());
      } else if (dynamic_cast<game::scene::Endroll*>(sm().Current())) {
        for (int i = 0; i < 40000 && !Left(); i += 20) {
          Press({10, 10});
          Steps(18, 10, 10);
        }
      } else {
        // The front-end screens between an ending and the title: click on.
        for (int i = 0; i < 4000 && !Left(); i += 20) {
          Press({10, 10});
          Steps(18, 10, 10);
        }
      }
      lastSaves = saves;
    }
  }
  bool lastSaves = true;

  static std::string ShotName() {
    return std::string("route_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_";
  }

  std::string logPath;
  game::savedata::Progress unsavedProgress;
  game::scene::Scene* scene = nullptr;
  int shots = 0;
};

// A new game from the first day to the title: this player keeps Yui alive
// and never finds the conch, so it takes the g route.
TEST_F(RoutePlay, NewGameFromDayOneToTheGEndingAndTheTitle) {
  ASSERT_NO_FATAL_FAILURE(Begin("initial", {"day", "1", ""}));
  ASSERT_NO_FATAL_FAILURE(PlayChain({{"night", "1", ""},
                                     {"midnight", "1", ""},
                                     {"day", "2", ""},
                                     {"night", "2", ""},
                                     {"midnight", "2", ""},
                                     {"day", "3", ""},
                                     {"night", "3", ""},
                                     {"midnight", "3", ""},
                                     {"basic", "chapter2", ""},
                                     {"day", "4", ""},
                                     {"night", "4", "yui"},
                                     {"midnight", "4", ""},
                                     {"day", "5", ""},
                                     {"night", "5", "yui"},
                                     {"midnight", "5", ""},
                                     {"day", "6", ""},
                                     {"night", "6", ""},
                                     {"midnight", "6", ""},
                                     {"basic", "chapter3", ""},
                                     {"day", "7", "7g"},
                                     {"night", "7", "7g"},
                                     {"midnight", "7", ""},
                                     {"basic", "ending_g", ""},
                                     {"basic", "ending_g2", ""},
                                     {"endroll", "g", ""},
                                     {"preface", "", ""},
                                     {"intro", "", ""},
                                     {"title", "", ""}}));
  EXPECT_EQ(game::savedata::global::GetLastClearedRoute(), "g");
  Idle(30);
}

TEST_F(RoutePlay, LastDayOfTheGRouteThroughTheEndRollToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(Begin("day7_g", {"day", "7", "7g"}));
  ASSERT_NO_FATAL_FAILURE(PlayChain({{"night", "7", "7g"},
                                     {"midnight", "7", ""},  // the phone takes no variant
                                     {"basic", "ending_g", ""},
                                     {"basic", "ending_g2", ""},
                                     {"endroll", "g", ""},
                                     {"preface", "", ""},
                                     {"intro", "", ""},
                                     {"title", "", ""}}));
  // The title shows the picture of the route just cleared.
  EXPECT_EQ(game::savedata::global::GetLastClearedRoute(), "g");
  Idle(30);
}

// A slot saved mid-day, loaded after the run has reached the title, plays
// to the same end again.
TEST_F(RoutePlay, SlotSavedMidDayLoadsAndReachesTheSameEnd) {
  const std::vector<game::savedata::Progress> chain = {{"night", "7", "7g"},      {"midnight", "7", ""},
                                                       {"basic", "ending_g", ""}, {"basic", "ending_g2", ""},
                                                       {"endroll", "g", ""},      {"preface", "", ""},
                                                       {"intro", "", ""},         {"title", "", ""}};
  ASSERT_NO_FATAL_FAILURE(Begin("day7_g", {"day", "7", "7g"}));
  ASSERT_NO_FATAL_FAILURE(PlayDay(4));
  ASSERT_FALSE(Left());
  auto saved = sm().SaveToSlot("1");
  ASSERT_TRUE(saved) << saved.error().Message();
  ASSERT_NO_FATAL_FAILURE(PlayChain(chain));
  ASSERT_EQ(game::savedata::global::GetLastClearedRoute(), "g");

  unsavedProgress = {"day", "7", "7g"};  // a load writes no autosave
  auto loaded = sm().LoadFromSlot("1");
  ASSERT_TRUE(loaded) << loaded.error().Message();
  ASSERT_NO_FATAL_FAILURE(ExpectChangedTo({"day", "7", "7g"}, false));
  ASSERT_NE(dynamic_cast<game::scene::Day*>(sm().Current()), nullptr);
  ASSERT_NO_FATAL_FAILURE(PlayChain(chain));
  EXPECT_EQ(game::savedata::global::GetLastClearedRoute(), "g");
}

// The hand mirror decides the squeeze and the scene after the end roll.
TEST_F(RoutePlay, LastDayOfThePRouteToEachPostEnding) {
  for (const bool mirror : {true, false}) {
    SCOPED_TRACE(mirror ? "with the mirror" : "without the mirror");
    ASSERT_NO_FATAL_FAILURE(Begin("day7_p", {"day", "7", "7p"}));
    ASSERT_EQ(sm().SaveData.ObjectMap.count({"handmirror", "atonement"}), 1u);
    if (!mirror) sm().SaveData.ObjectMap.erase({"handmirror", "atonement"});
    const std::string post = mirror ? "postend_atonement" : "postend_suicide";
    ASSERT_NO_FATAL_FAILURE(PlayChain({{"night", "7", "7p"},
                                       {"midnight", "7", ""},
                                       {"basic", "ending_p", ""},
                                       {"endroll", "p", ""},
                                       {"basic", post, ""},
                                       {"preface", "", ""},
                                       {"intro", "", ""},
                                       {"title", "", ""}}));
    EXPECT_EQ(game::savedata::global::GetLastClearedRoute(), mirror ? "p_atonement" : "p_suicide");
    Idle(30);
  }
}

}  // namespace
}  // namespace frontendtest
