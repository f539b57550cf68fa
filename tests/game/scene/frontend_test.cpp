// The front-end chain played through the whole game object with scripted
// input: language menu, preface, opening narration, title screen, credits.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/layout/day/day.hpp"
#include "game/layout/title/title.hpp"
#include "engine/os.hpp"
#include "game/savedata/runs.hpp"
#include "game/savedata/savedata.hpp"
#include "game/scene/basic.hpp"
#include "game/scene/demoend.hpp"
#include "game/scene/endroll.hpp"
#include "game/scene/frontend_fixture.hpp"
#include "game/scene/intro.hpp"
#include "game/scene/launch.hpp"
#include "game/scene/play_points.hpp"
#include "game/scene/preface.hpp"
#include "game/scene/title.hpp"
#include "game/tempconfig.hpp"

namespace frontendtest {
namespace {

using game::savedata::ObjectMapKey;

// Screen pixels of the language rows' centres at 1920x1080.
constexpr double kRowX = 960;
double RowY(int row) { return (205 + 80 * row) * 2.0; }

using playpoints::Centre;

class Frontend : public FrontendTest {
 protected:
  explicit Frontend(game::scene::SceneFactory make = MakeFrontendScene) : FrontendTest(std::move(make)) {}

  // The manager exists and the named scene is current.
  void Open(const std::string& name) {
    if (!g.SceneManager) Step();
    sm().GoTo(name, "", "");
  }
  void ClickMenuItem(const std::string& item) {
    auto [x, y] = Centre(game::layout::title::LaunchMenu().at(item));
    ClickAt(x, y);
  }
  // Clicks an option of the open question; the answer lands on the release.
  void Answer(const std::string& option) {
    const auto box = game::layout::day::ConfirmOptions().at(option);
    Move(double(box.Cx().ToInt()), double(box.Cy().ToInt()));
    Click();
  }
  void WriteSlot(const std::string& slot, const std::string& scene, const std::string& id) {
    auto [data, made] = game::savedata::New("initial");
    ASSERT_TRUE(made);
    data.Progress = {scene, id, ""};
    ASSERT_TRUE(data.Save(slot));
  }
};

TEST_F(Frontend, NewcomerGoesFromLanguageMenuToThePrologue) {
  const std::string settingsBefore = testing_support::ReadFile(game::settings::UserConfigDir() + "/settings.json");
  Step(true);
  ASSERT_NE(current<game::scene::Launch>(), nullptr);
  Move(kRowX, RowY(1));
  Step(true);
  Screenshot("launch");

  // The release is the pick's first tick; the preface comes on its tenth.
  Click();
  EXPECT_EQ(game::settings::Current().Lang, "en");
  Idle(8);
  ASSERT_NE(current<game::scene::Launch>(), nullptr);
  Step();
  ASSERT_NE(current<game::scene::Preface>(), nullptr);
  EXPECT_EQ(game::util::GetLocalizedText("title", "exit"), "Quit");
  EXPECT_EQ(std::filesystem::path(game::savedata::Dir()), std::filesystem::path(game::settings::UserConfigDir()) / "SavesDir" / "en");
  EXPECT_TRUE(fs::exists(game::savedata::Dir() + "/global.json"));
  EXPECT_EQ(testing_support::ReadFile(game::settings::UserConfigDir() + "/settings.json"), settingsBefore);

  // Notice, logo 0, logo 1, each left with the scene-change key.
  Idle(2);
  Step(true);
  Screenshot("preface_notice");
  Enter();
  EXPECT_EQ(current<game::scene::Preface>()->State().Step, game::state::preface::TitleStepTeamLogos);
  Idle(3);
  Step(true);
  Screenshot("preface_logo0");
  Enter();
  EXPECT_EQ(current<game::scene::Preface>()->State().CurrentLogoIndex, 1);
  Idle(20);
  Step(true);
  Screenshot("preface_logo1");
  Enter();
  ASSERT_NE(current<game::scene::Intro>(), nullptr);

  // No slot file: the key does nothing and the narration runs 840 ticks.
  int ticks = 0;
  for (; ticks < 120; ++ticks) Step();
  Step(true);
  ++ticks;
  Screenshot("intro_frame0");
  Enter();
  ticks += 2;
  ASSERT_NE(current<game::scene::Intro>(), nullptr);
  while (current<game::scene::Intro>() != nullptr && ticks < 1000) {
    Step(ticks == 300);
    if (ticks == 300) Screenshot("intro_frame1");
    ++ticks;
  }
  EXPECT_EQ(ticks, 840);
  ASSERT_NE(current<game::scene::Title>(), nullptr);

  Idle(5);
  ClickMenuItem("start");
  Step(true);
  Screenshot("title_newgame");
  ASSERT_TRUE(current<game::scene::Title>()->State().Confirm);
  Answer("yes");
  auto* story = current<TestScene>();
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(story->made.name, "basic");
  EXPECT_EQ(story->made.id, "prologue");
  EXPECT_EQ(story->made.variant, "");
  auto [fresh, made] = game::savedata::New("initial");
  ASSERT_TRUE(made);
  EXPECT_EQ(sm().SaveData.Inventory, fresh.Inventory);
  EXPECT_EQ(sm().SaveData.Survivors, fresh.Survivors);
}

// The same road into the real story scene, which plays on from its script.
class RealStory : public Frontend {
 protected:
  RealStory() : Frontend(game::scene::MakeScene) {}
};

TEST_F(RealStory, StartEntersThePrologueStoryScene) {
  Open("title");
  Step();
  ClickMenuItem("start");
  Answer("yes");
  auto* story = current<game::scene::Basic>();
  ASSERT_NE(story, nullptr);
  EXPECT_EQ(story->ID, "prologue");
  Idle(30);
  Step(true);
  Screenshot("prologue");
  EXPECT_EQ(current<game::scene::Basic>(), story);
}

TEST_F(Frontend, LanguageMenuPicksCountFromTheFirstChoice) {
  Step();
  // A release between the rows withdraws nothing and starts no count.
  Move(kRowX, (RowY(0) + RowY(1)) / 2);
  Click();
  Idle(15);
  ASSERT_NE(current<game::scene::Launch>(), nullptr);
  EXPECT_EQ(current<game::scene::Launch>()->State().SelectedLanguage, "");

  Move(kRowX, RowY(1));
  Click();  // "en": tick 1
  EXPECT_EQ(game::settings::Current().Lang, "en");
  Move(kRowX, RowY(0));  // 2
  Idle(2);               // 3, 4
  raw.mouse[int(engine::MouseButton::Left)] = true;
  Step();  // 5
  raw.mouse[int(engine::MouseButton::Left)] = false;
  Step();  // 6: "ja"
  EXPECT_EQ(game::settings::Current().Lang, "ja");
  Idle(3);  // 7 to 9
  ASSERT_NE(current<game::scene::Launch>(), nullptr);
  Step();  // 10
  ASSERT_NE(current<game::scene::Preface>(), nullptr);
  EXPECT_EQ(game::util::GetLocalizedText("title", "start"), "はじめから");
  EXPECT_EQ(std::filesystem::path(game::savedata::Dir()), std::filesystem::path(game::settings::UserConfigDir()) / "SavesDir" / "ja");
}

TEST_F(Frontend, LanguageMenuWithdrawnPickPausesTheCount) {
  Step();
  Move(kRowX, RowY(1));
  Click();                                 // "en": tick 1
  Move(kRowX, (RowY(1) + RowY(2)) / 2);  // 2
  Click();                                 // 3, then the release beside the rows
  EXPECT_EQ(current<game::scene::Launch>()->State().SelectedLanguage, "");
  EXPECT_EQ(game::settings::Current().Lang, "");
  // Nothing counts while no language is chosen.
  Idle(20);
  ASSERT_NE(current<game::scene::Launch>(), nullptr);

  Move(kRowX, RowY(0));
  Click();  // "ja": tick 4, the count goes on
  EXPECT_EQ(game::settings::Current().Lang, "ja");
  Idle(5);  // 5 to 9
  ASSERT_NE(current<game::scene::Launch>(), nullptr);
  Step();  // 10
  ASSERT_NE(current<game::scene::Preface>(), nullptr);
  EXPECT_EQ(game::util::GetLocalizedText("title", "start"), "はじめから");
}

TEST_F(Frontend, LanguageMenuFollowsTheGamepadCursor) {
  Step();
  raw.gamepads.push_back({0, "Xbox Wireless Controller", {}, {}});
  auto press = [&](int button) {
    raw.gamepads[0].buttons[std::size_t(button)] = true;
    Step();
    raw.gamepads[0].buttons[std::size_t(button)] = false;
    Step();
  };
  constexpr int kUp = 12, kDown = 13, kA = 0;
  press(kUp);
  EXPECT_EQ(current<game::scene::Launch>()->CursorPos, 0);
  for (int i = 0; i < 5; ++i) press(kDown);
  EXPECT_EQ(current<game::scene::Launch>()->CursorPos, 3);
  press(kA);
  EXPECT_EQ(current<game::scene::Launch>()->State().SelectedLanguage, "zh-tw");
}

TEST_F(Frontend, PrefaceAsksAfterAnAbnormalEnd) {
  struct Case {
    std::string answer;
    bool hasAutosave;
    bool loadsAutosave;
    std::string story = "chapter2";  // where the automatic save resumes
  };
  // "yes" with no automatic save (the last run ended before its first scene
  // change), or with one the game cannot resume, goes on like "no".
  for (const Case& c : {Case{"yes", true, true}, Case{"no", true, false}, Case{"yes", false, false},
                        Case{"yes", true, false, "no_such_story"}}) {
    SCOPED_TRACE(c.answer + (c.hasAutosave ? " at " + c.story : " without an automatic save"));
    if (c.hasAutosave) {
      WriteSlot("auto", "basic", c.story);
    } else {
      fs::remove(game::savedata::Dir() + "/auto.json");
    }
    ASSERT_TRUE(game::savedata::WriteAbnormalEnd());
    Open("preface");
    Step(true);
    auto* preface = current<game::scene::Preface>();
    ASSERT_NE(preface, nullptr);
    ASSERT_TRUE(preface->State().ConfirmLoadAutosave);
    if (c.answer == "yes") Screenshot("preface_question");
    // The key does not move the preface on while the question is open.
    Enter();
    Enter();
    EXPECT_EQ(preface->State().Step, game::state::preface::TitleStepPreface);
    EXPECT_EQ(preface->State().StepTick.Elapsed(), 0);

    Answer(c.answer);
    auto marker = game::savedata::CheckAbnormalEnd();
    ASSERT_TRUE(marker);
    EXPECT_FALSE(*marker);
    if (c.loadsAutosave) {
      auto* story = current<TestScene>();
      ASSERT_NE(story, nullptr);
      EXPECT_EQ(story->made.id, "chapter2");
    } else {
      ASSERT_EQ(current<game::scene::Preface>(), preface);
      Step();
      EXPECT_FALSE(preface->State().ConfirmLoadAutosave);
      EXPECT_EQ(preface->State().Step, game::state::preface::TitleStepPreface);
      EXPECT_EQ(preface->State().StepTick.Elapsed(), 1);
    }
  }
}

// A run that ended unseen (its mark left unheld, as a kill leaves it) is
// asked about at the next start's preface like one the game caught, once.
TEST_F(Frontend, PrefaceAsksAfterARunThatEndedUnseen) {
  WriteSlot("auto", "basic", "chapter2");
  {
    auto killed = engine::RunMark::Make(game::savedata::Dir());
    ASSERT_TRUE(killed) << killed.error().Message();
  }
  game::savedata::BeginRun();
  auto marks = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(game::savedata::Dir())) n += e.path().filename().string().starts_with(".run-");
    return n;
  };
  // The language menu's pick is not known yet: the run is marked from the
  // scene after it.
  Open("launch");
  EXPECT_EQ(marks(), 0);
  Open("preface");
  EXPECT_EQ(marks(), 1);
  Step();
  ASSERT_NE(current<game::scene::Preface>(), nullptr);
  ASSERT_TRUE(current<game::scene::Preface>()->State().ConfirmLoadAutosave);
  Answer("no");
  // The next start asks nothing: the mark went, and so did the marker.
  game::savedata::BeginRun();
  Open("preface");
  Step();
  EXPECT_FALSE(current<game::scene::Preface>()->State().ConfirmLoadAutosave);
  game::savedata::EndRun();
  EXPECT_EQ(marks(), 0);
}

// A run that ended unseen where its marker cannot be written (something
// else in its place, a full disk) is asked about all the same, once, at the
// first preface in its language, however many starts came and went at
// their language menu before: the ended runs' mark stays in the marker's
// place. The answer is handled as ever, takes only what it asked about,
// and the start after asks nothing.
TEST_F(Frontend, PrefaceAsksOnceAfterAnUnseenEndWhoseMarkerCannotBeWritten) {
  struct Case {
    std::string name;
    bool full_disk;  // else a folder in the marker's place
    std::string answer;
  };
  std::vector<Case> cases = {{"a folder in its place", false, "no"}, {"a folder in its place", false, "yes"}};
  if (!testing_support::kWindows) cases.push_back({"a full disk", true, "no"});
  const std::string marker = (fs::path(game::savedata::Dir()) / "abnormal_end").string();
  auto marks = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator(game::savedata::Dir())) n += e.path().filename().string().starts_with(".run-");
    return n;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ", " + c.answer);
    WriteSlot("auto", "basic", "chapter2");
    for (int kill = 0; kill < 2; ++kill) ASSERT_TRUE(engine::RunMark::Make(game::savedata::Dir()));
    if (!c.full_disk) testing_support::WriteFile(marker + "/kept.txt", "kept");
    // A start closed at its language menu, then the one that plays.
    for (int start = 0; start < 2; ++start) {
#ifndef _WIN32
      std::optional<testing_support::FileSizeLimit> full;
      if (c.full_disk) full.emplace(0);
#endif
      game::savedata::EndRun();
      game::savedata::BeginRun();
    }
    EXPECT_EQ(marks(), 1);
    testing::internal::CaptureStdout();
    Open("preface");
    Step();
    const auto* preface = current<game::scene::Preface>();
    const bool asked = preface != nullptr && preface->State().ConfirmLoadAutosave;
    if (asked) Answer(c.answer);
    const std::string logged = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(asked);
    EXPECT_EQ(logged.find("failed to remove abnormal end file"), std::string::npos) << logged;
    if (c.full_disk) {
      EXPECT_FALSE(fs::exists(marker));
    } else {
      EXPECT_EQ(testing_support::ReadFile(marker + "/kept.txt"), "kept");
    }
    if (c.answer == "yes") {
      ASSERT_NE(current<TestScene>(), nullptr);
      EXPECT_EQ(current<TestScene>()->made.id, "chapter2");
    }
    game::savedata::EndRun();
    EXPECT_EQ(marks(), 0);
    game::savedata::BeginRun();
    Open("preface");
    Step();
    EXPECT_FALSE(current<game::scene::Preface>()->State().ConfirmLoadAutosave);
    game::savedata::EndRun();
    fs::remove_all(marker);
  }
}

// Something other than a file in the marker's place (here a folder with a
// file in it, which can never be removed as a marker) is named once in the
// log, and asks nothing, at this start or the next.
TEST_F(Frontend, PrefaceNamesAMarkerPlaceThatIsNoFile) {
  WriteSlot("auto", "basic", "chapter2");
  const std::string marker = (fs::path(game::savedata::Dir()) / "abnormal_end").string();
  testing_support::WriteFile(marker + "/kept.txt", "kept");
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    testing::internal::CaptureStdout();
    Open("preface");
    Idle(3);
    const std::string logged = testing::internal::GetCapturedStdout();
    ASSERT_NE(current<game::scene::Preface>(), nullptr);
    EXPECT_FALSE(current<game::scene::Preface>()->State().ConfirmLoadAutosave);
    const std::string named = "failed to check abnormal end file: " + marker + ": not a regular file\n";
    const auto at = logged.find(named);
    EXPECT_NE(at, std::string::npos) << logged;
    EXPECT_EQ(logged.find(named, at + 1), std::string::npos) << logged;
    EXPECT_EQ(testing_support::ReadFile(marker + "/kept.txt"), "kept");
  }
}

TEST_F(Frontend, IntroSkipsOnlyWithASlotFile) {
  struct Case {
    std::string slot;  // written before the narration starts; empty for none
    bool skippable;
  };
  for (const Case& c : {Case{"", false}, Case{"auto", false}, Case{"30", true}}) {
    SCOPED_TRACE(c.slot);
    if (!c.slot.empty()) WriteSlot(c.slot, "day", "1");
    Open("intro");
    Idle(3);
    Enter();
    if (c.skippable) {
      EXPECT_NE(current<game::scene::Title>(), nullptr);
    } else {
      EXPECT_NE(current<game::scene::Intro>(), nullptr);
    }
  }
}

TEST_F(Frontend, TitleOpensTheMenusAndQuits) {
  Open("title");
  Step(true);
  Screenshot("title");
  ClickMenuItem("continue");
  EXPECT_EQ(current<game::scene::Title>()->State().Menu.Mode, "load");
  Step(true);
  Screenshot("title_load");

  Open("title");
  Step();
  ClickMenuItem("exit");
  ASSERT_EQ(current<game::scene::Title>()->State().Confirm->ID, "exit-title");
  Answer("no");
  EXPECT_FALSE(current<game::scene::Title>()->State().Confirm);

  ClickMenuItem("exit");
  const auto box = game::layout::day::ConfirmOptions().at("yes");
  Move(double(box.Cx().ToInt()), double(box.Cy().ToInt()));
  raw.mouse[int(engine::MouseButton::Left)] = true;
  Step();
  raw.mouse[int(engine::MouseButton::Left)] = false;
  testing::internal::CaptureStdout();
  auto r = Tick();
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(r);
  EXPECT_TRUE(engine::IsTermination(r.error()));
  EXPECT_NE(log.find("game exited by player\n"), std::string::npos) << log;
  // Leaving writes no save.
  EXPECT_FALSE(fs::exists(game::savedata::Dir() + "/auto.json"));
}

TEST_F(Frontend, CreditsLeadOnByTheOwnedObjects) {
  struct Case {
    std::string name;
    std::vector<std::pair<ObjectMapKey, int>> owned;
    std::string scene, id;
  };
  const std::vector<Case> cases = {
      {"none", {}, "preface", ""},
      {"atonement", {{{"horagai", "p"}, 1}, {{"handmirror", "atonement"}, 1}}, "basic", "postend_atonement"},
      {"suicide", {{{"horagai", "p"}, 1}}, "basic", "postend_suicide"},
      {"zero count", {{{"horagai", "p"}, 0}, {{"handmirror", "atonement"}, 1}}, "preface", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open("endroll");
    sm().SaveData.ObjectMap.clear();
    for (const auto& [key, count] : c.owned) sm().SaveData.ObjectMap[key] = count;
    for (int t = 1; t <= 1635; ++t) {
      const bool shot = c.name == "none" && (t == 100 || t == 330 || t == 700);
      Step(shot);
      if (shot) Screenshot("endroll_" + std::to_string(t));
    }
    // A release on tick 1637 is too early; one on 1638 leads on.
    raw.mouse[int(engine::MouseButton::Left)] = true;
    Step();
    raw.mouse[int(engine::MouseButton::Left)] = false;
    raw.keys[int(engine::Key::Z)] = true;
    Step();
    ASSERT_NE(current<game::scene::Endroll>(), nullptr);
    raw.keys[int(engine::Key::Z)] = false;
    Step();
    if (c.scene == "preface") {
      EXPECT_NE(current<game::scene::Preface>(), nullptr);
    } else {
      auto* story = current<TestScene>();
      ASSERT_NE(story, nullptr);
      EXPECT_EQ(story->made.id, c.id);
    }
  }
}

// Light in the band above the prompt's bottom edge (centred, 1920 by 1080),
// read back at once: a pixel at a time reads the whole screen each time on
// Direct3D.
std::int64_t PromptBandLight() {
  const auto band = engine::LastScreen().SubImage(660, 980, 1260, 1040).ReadPremultiplied();
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < band.size(); i += 4) sum += band[i] + band[i + 1] + band[i + 2];
  return sum;
}

TEST_F(Frontend, CreditsShowThePromptAfterTheScroll) {
  namespace st = game::state::endroll;
  Open("endroll");
  Step();
  auto* credits = current<game::scene::Endroll>();
  ASSERT_NE(credits, nullptr);
  const auto elapsed = [&] { return credits->State().Tick.Elapsed(); };
  // The roll has stopped; the prompt waits another second.
  while (elapsed() < st::SCROLL_END + 29) Step();
  Step(true);
  ASSERT_EQ(elapsed(), st::SCROLL_END + 30);
  ASSERT_NE(current<game::scene::Endroll>(), nullptr);
  Screenshot("endroll_prompt");
  const auto shown = PromptBandLight();
  // Half a second on, half a second off.
  while (elapsed() < st::SCROLL_END + 59) Step();
  Step(true);
  const auto blinkedOff = PromptBandLight();
  EXPECT_GT(shown, blinkedOff + 255 * 50) << "no prompt after the scroll";

  // Before the scroll's end, at the same place: nothing but the still roll.
  Open("endroll");
  Step();
  credits = current<game::scene::Endroll>();
  ASSERT_NE(credits, nullptr);
  while (elapsed() < st::SCROLL_END + 9) Step();
  Step(true);
  EXPECT_EQ(PromptBandLight(), blinkedOff) << "prompt before its time";
}

TEST_F(Frontend, EndCardsStopOnTheirMissingPictures) {
  struct Case {
    std::string scene, lang, folder;
  };
  for (const Case& c : {Case{"demoend", "en", "images/demoend/thankyou"},
                        Case{"exhibitionend", "en", "images/shortdemoend/endcard/en"},
                        Case{"exhibitionend", "zh-cn", "images/shortdemoend/endcard/zh-cn"}}) {
    SCOPED_TRACE(c.scene + " " + c.lang);
    Open(c.scene);
    game::settings::Current().Lang = c.lang;
    auto r = Tick();
    ASSERT_FALSE(r);
    EXPECT_FALSE(engine::IsTermination(r.error()));
    EXPECT_NE(r.error().Message().find(c.folder), std::string::npos) << r.error().Message();
  }
}

}  // namespace
}  // namespace frontendtest
