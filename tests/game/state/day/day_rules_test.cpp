// Day rules a player meets at the edges of a give, the backlog, the fade-out
// and the exit question.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "game/fx/fx.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/windowstate/sound.hpp"
#include "day_fixture.hpp"

namespace {

using namespace daytest;
using daytest::CurrentLine;
using game::state::day::Day;

const std::string kSlowPrompt =
    "skit,2\n"
    "m,Before\n"
    "pick\n"
    "zad,A rather long prompt that takes a while to type out so the press lands\n"
    "label,2,taki,milk\n"
    "taki,Thanks for the milk\n"
    "label,2,other,other\n"
    "m,Nothing happens\n"
    "jump,back\n";

TEST_F(DayTest, WhileThePickPromptTypesNothingIsHoveredAndAPressOnlyCompletesIt) {
  auto d = LoadDay(kSlowPrompt);
  PassIntro(*d);
  const auto [ix, iy] = ItemCentre("milk");
  ClickAway(*d);  // reaches the pick and its prompt
  ASSERT_EQ(d->Scripter.BranchState, 2);
  Tick(*d, MouseAt(ix, iy));
  ASSERT_FALSE(d->ShouldMessageFullyShown);
  EXPECT_TRUE(d->IsPickingItem());
  EXPECT_EQ(d->GetHoveredItem(), "");
  EXPECT_EQ(d->DragAndDrop.Item, "");

  // The press on the milk completes the prompt and takes nothing.
  Tick(*d, MouseAt(ix, iy, true));
  EXPECT_TRUE(d->ShouldMessageFullyShown);
  EXPECT_EQ(d->PickStatus(), 1);
  EXPECT_EQ(d->Pick.SelectedItem, "");
  EXPECT_EQ(d->ShownMsg, d->GetWrappedText(*d->Scripter.LastSay()));
  Tick(*d, MouseAt(ix, iy, false));
  EXPECT_EQ(d->PickStatus(), 1);
  EXPECT_EQ(d->GetHoveredItem(), "milk");
  EXPECT_EQ(d->DragAndDrop.Item, "milk");

  // A second press takes it.
  Tick(*d, MouseAt(ix, iy, true));
  EXPECT_EQ(d->Pick.SelectedItem, "milk");
  EXPECT_EQ(d->PickStatus(), 2);
}

const std::string kGiveMilk =
    "skit,2\n"
    "pick\n"
    "zad,Give something\n"
    "label,2,taki,milk\n"
    "effect\n"
    "taki,Thanks for the milk\n"
    "m,Later\n"
    "label,2,other,other\n"
    "m,Nothing happens\n"
    "jump,back\n";

// Takes the milk with the pad and drops it on taki: the confirmation is up.
void PadToConfirmation(DayTest& t, Day& d, std::function<void(const engine::RawInput&)> tick) {
  tick(Pad(0, 0));
  tick(Pad(0, 0, true));
  tick(Pad(0, 0));
  d.gamepadCursorX = static_cast<std::int64_t>(ItemCentre("milk").first);
  d.gamepadCursorY = static_cast<std::int64_t>(ItemCentre("milk").second);
  tick(Pad(0, 0));
  tick(Pad(0, 0));
  tick(Pad(0, 0, true));
  ASSERT_EQ(d.PickStatus(), 2);
  d.gamepadCursorX = static_cast<std::int64_t>(FaceCentre("taki").first);
  d.gamepadCursorY = static_cast<std::int64_t>(FaceCentre("taki").second);
  tick(Pad(0, 0, true));
  tick(Pad(0, 0, false));
  ASSERT_EQ(d.PickStatus(), 3);
  (void)t;
}

TEST_F(DayTest, SwitchingToTheMouseKeepsAChoiceBeingConfirmedOrGiven) {
  for (const bool confirmed : {false, true}) {
    SCOPED_TRACE(confirmed ? "confirmed" : "asked");
    auto d = LoadDay(kGiveMilk);
    PassIntro(*d);
    ASSERT_NO_FATAL_FAILURE(PadToConfirmation(*this, *d, [&](const engine::RawInput& in) { Tick(*d, in); }));
    if (confirmed) {
      Tick(*d, Pad(0, 0, true));  // "yes" is preselected
      ASSERT_EQ(d->PickStatus(), 4);
    }
    const int status = d->PickStatus();
    // The mouse moves (away from the header): the choice stays.
    Tick(*d, MouseAt(300, 300));
    EXPECT_EQ(d->PickStatus(), status);
    EXPECT_EQ(d->Pick.SelectedItem, "milk");
    EXPECT_EQ(d->Pick.SelectedFace, "taki");
    if (confirmed) {
      Ticks(*d, 50, MouseAt(300, 300));
      EXPECT_EQ(CurrentLine(*d), "Thanks for the milk");
      EXPECT_EQ(d->GetSurvivor("taki").first.Appeal, 30);
    } else {
      // Still answerable by the mouse.
      Click(*d, Centre(game::layout::day::ConfirmOptions().at("yes")));
      EXPECT_EQ(d->PickStatus(), 4);
    }
  }
}

TEST_F(DayTest, OpeningTheBacklogDiscardsADrag) {
  auto d = LoadDay(kGiveMilk);
  PassIntro(*d);
  const auto [ix, iy] = ItemCentre("milk");
  Tick(*d, MouseAt(ix, iy));
  Tick(*d, MouseAt(ix, iy, true));
  Tick(*d, MouseAt(ix + 30, iy + 10, true));
  ASSERT_EQ(d->PickStatus(), 2);
  ASSERT_EQ(d->DragAndDrop.Item, "milk");
  // The wheel opens the backlog in the middle of the drag.
  auto wheel = MouseAt(ix + 30, iy + 10, true);
  wheel.wheel_y = 1;
  Tick(*d, wheel);
  ASSERT_TRUE(d->IsBacklogVisible);
  Tick(*d, MouseAt(ix + 30, iy + 10, true));
  EXPECT_EQ(d->PickStatus(), 1);
  EXPECT_EQ(d->Pick, game::state::day::PickState{});
  EXPECT_EQ(d->DragAndDrop, game::state::day::DragAndDropState{});
  // Let go over taki with the backlog open: nothing is given.
  const auto [fx, fy] = FaceCentre("taki");
  Tick(*d, MouseAt(fx, fy, true));
  Tick(*d, MouseAt(fx, fy, false));
  EXPECT_EQ(d->Pick.SelectedFace, "");
  // Closed again, the pick starts afresh.
  Tick(*d, storytest::Wheel(-1));
  ASSERT_FALSE(d->IsBacklogVisible);
  Tick(*d, MouseAt(ix, iy));
  EXPECT_EQ(d->PickStatus(), 1);
  EXPECT_EQ(d->DragAndDrop.Item, "milk");
  EXPECT_EQ(d->GetSurvivor("taki").first.Appeal, 10);
}

TEST_F(DayTest, NoInputIsTakenDuringTheFadeOut) {
  auto d = LoadDay("skit,1\nm,one\ngoto,night,1\nm,never\n");
  PassIntro(*d);
  ClickAway(*d);
  ASSERT_TRUE(d->destination);
  Tick(*d, MouseAt(40, 40));
  ASSERT_EQ(d->FadeTick.GetState(), "out");
  const auto skip = Centre(game::layout::day::FooterIcons()[0]);
  const auto backlog = Centre(game::layout::day::FooterIcons()[1]);
  Click(*d, skip);
  EXPECT_FALSE(d->IsSkipping);
  Click(*d, backlog);
  EXPECT_FALSE(d->IsBacklogVisible);
  for (const std::string nav : {"save", "load", "settings", "quit"}) {
    Click(*d, Centre(game::layout::day::HeaderNavs().at(nav)));
    EXPECT_EQ(d->MenuWindow.Mode, "") << nav;
    EXPECT_FALSE(d->ExitConfirm) << nav;
  }
  EXPECT_EQ(CurrentLine(*d), "one");
}

TEST_F(DayTest, ExitQuestionNoKeepsTheDayGoing) {
  auto d = LoadDay("skit,1\nm,a\nm,b\n");
  PassIntro(*d);
  Click(*d, Centre(game::layout::day::HeaderNavs().at("quit")));
  ASSERT_TRUE(d->ExitConfirm);
  Ticks(*d, 3, MouseAt(40, 40));
  EXPECT_EQ(CurrentLine(*d), "a");
  Click(*d, Centre(game::layout::day::ConfirmOptions().at("no")));
  EXPECT_FALSE(d->ExitConfirm);
  EXPECT_FALSE(d->destination);
  Ticks(*d, 40, MouseAt(40, 40));
  EXPECT_FALSE(d->Destination());
  EXPECT_FALSE(d->HasMetaScreen());
  // The day takes clicks again.
  ClickAway(*d);
  EXPECT_EQ(CurrentLine(*d), "b");
}

// The interface sounds of a give, each in its tick; a discard is silent.
TEST_F(DayTest, GiveSoundsInTheirTicks) {
  std::vector<std::string> heard;
  game::windowstate::SetSoundListener([&](const game::util::FX& s) {
    heard.push_back(&s == &game::fx::Select   ? "select"
                    : &s == &game::fx::Cancel ? "cancel"
                    : &s == &game::fx::Submit ? "submit"
                                              : "other");
  });
  auto d = LoadDay(kGiveMilk);
  PassIntro(*d);
  const auto [ix, iy] = ItemCentre("milk");
  const auto [fx, fy] = FaceCentre("taki");
  const auto yes = Centre(game::layout::day::ConfirmOptions().at("yes"));
  const auto no = Centre(game::layout::day::ConfirmOptions().at("no"));
  const auto save = Centre(game::layout::day::HeaderNavs().at("save"));
  using Sounds = std::vector<std::string>;
  struct Step {
    std::string name;
    engine::RawInput in;
    Sounds want;
    int status;  // after the tick
  };
  const std::vector<Step> steps = {
      {"hover the milk", MouseAt(ix, iy), {}, 1},
      {"take it", MouseAt(ix, iy, true), {}, 2},
      {"drag it away", MouseAt(200, 200, true), {}, 2},
      {"let go over nobody", MouseAt(200, 200, false), {"cancel"}, 1},
      {"hover again", MouseAt(ix, iy), {}, 1},
      {"take it again", MouseAt(ix, iy, true), {}, 2},
      {"drag onto taki", MouseAt(fx, fy, true), {}, 2},
      {"drop on taki", MouseAt(fx, fy, false), {"select"}, 3},
      {"point at no", MouseAt(no.first, no.second), {}, 3},
      {"press no", MouseAt(no.first, no.second, true), {"cancel"}, 1},
      {"let go", MouseAt(no.first, no.second, false), {}, 1},
      {"hover the milk once more", MouseAt(ix, iy), {}, 1},
      {"take it once more", MouseAt(ix, iy, true), {}, 2},
      {"onto taki", MouseAt(fx, fy, true), {}, 2},
      {"drop", MouseAt(fx, fy, false), {"select"}, 3},
      {"point at yes", MouseAt(yes.first, yes.second), {}, 3},
      {"press yes", MouseAt(yes.first, yes.second, true), {"submit"}, 4},
      {"let go of yes", MouseAt(yes.first, yes.second, false), {}, 4},
      {"onto the header: discarded", MouseAt(save.first, save.second), {}, 1},
  };
  for (const auto& st : steps) {
    heard.clear();
    Tick(*d, st.in);
    EXPECT_EQ(heard, st.want) << st.name;
    EXPECT_EQ(d->PickStatus(), st.status) << st.name;
  }
  game::windowstate::SetSoundListener(nullptr);
}

// Spaces and line breaks cost no typing time: the first letter after a
// row's end follows the row's last letter on the very next tick.
TEST_F(DayTest, LineBreaksCostNoTypingTime) {
  // 44 letters and 10 spaces, then a word of 20 letters on the next row.
  std::string row;
  for (int i = 0; i < 11; ++i) row += std::string(i == 0 ? "" : " ") + "abcd";
  const std::string word(20, 'b');
  auto d = LoadDay("skit,1\nm,first\nm," + row + " " + word + "\n");
  PassIntro(*d);
  ClickAway(*d);
  const auto say = d->Scripter.LastSay();
  ASSERT_TRUE(say);
  ASSERT_EQ(d->GetWrappedText(*say), row + "\n" + word);
  std::map<std::int64_t, std::string> shown;  // by letter periods passed
  for (int i = 0; i < 100 && !d->ShouldMessageFullyShown; ++i) {
    Tick(*d, MouseAt(40, 40));
    shown[d->dialogueState.Elapsed() - 1] = d->ShownMsg;
  }
  // After n periods the first n characters' spaces and breaks come free.
  EXPECT_EQ(shown.at(45), row);
  EXPECT_EQ(shown.at(55), row + "\n" + std::string(11, 'b'));
  EXPECT_EQ(shown.at(60), row + "\n" + std::string(16, 'b'));
  EXPECT_EQ(shown.at(64), row + "\n" + word);
  EXPECT_EQ(shown.count(65), 0u);  // complete at 64
}

// The backlog scrolls up to where its oldest entry shows: at 1920x1080
// twelve one-row entries of 25 + one row each, less the current line, in a
// panel of 405 day units.
TEST_F(DayTest, BacklogScrollStopsAtItsOldestEntry) {
  auto d = DayOfLines(12, 11, "Line");
  ASSERT_EQ(CurrentLine(*d), "Line 11");
  const std::int64_t row = std::int64_t(game::util::fontutil::LineHeight(1));
  ASSERT_EQ(row, 60);
  EXPECT_EQ(d->backlogHeight, 12 * (50 + row));
  const std::int64_t max = 12 * (50 + row) + 810 - 1080 + 50 - (50 + row);
  EXPECT_EQ(d->getMaxBacklogScrollPosition(), max);
  for (int i = 0; i < 9; ++i) Tick(*d, storytest::Wheel(1));
  ASSERT_TRUE(d->IsBacklogVisible);
  EXPECT_EQ(d->BacklogScrollPosition.v, max / 2);
}

// A cut between two visible poses shows exactly 15 ticks of black; a cut to
// or from the black pose shows none.
TEST_F(DayTest, PoseCutsShowFifteenTicksOfBlack) {
  auto d = LoadDay("skit,1\nopen\npose,smile,normal\nm,a\npose,sad,side\nm,b\npose,,black\nm,c\n"
                   "pose,smile,normal\nm,d\n");
  PassIntro(*d);
  ASSERT_FALSE(d->IsBlackFramePlaying);
  ClickAway(*d);
  ASSERT_EQ(d->OpenPose, "side");
  int black = 0;
  while (d->IsBlackFramePlaying && black < 40) {
    ++black;
    Tick(*d, MouseAt(40, 40));
  }
  EXPECT_EQ(black, 15);
  for (const std::string pose : {"black", "normal"}) {
    Ticks(*d, 20, MouseAt(40, 40));
    ClickAway(*d);
    ASSERT_EQ(d->OpenPose, pose);
    EXPECT_FALSE(d->IsBlackFramePlaying) << pose;
  }
}

// A karaoke passage takes no click and no skip: only its sections move it.
TEST_F(DayTest, KaraokePassageIgnoresClicksAndSkip) {
  std::string script = "skit,1\nletter,karaoke,start\n";
  for (int i = 0; i < 9; ++i) script += "m,k" + std::to_string(i) + "\n";
  auto d = LoadDay(script);
  PassIntro(*d);
  ASSERT_EQ(d->karaokeTick.GetState(), "2");
  ASSERT_LT(d->karaokeTick.Elapsed(), 20);
  const auto line = CurrentLine(*d);
  for (int i = 0; i < 3; ++i) {
    ClickAway(*d);
    Ticks(*d, 4, MouseAt(40, 40));
  }
  d->IsSkipping = true;
  Ticks(*d, 10, MouseAt(40, 40));
  EXPECT_EQ(CurrentLine(*d), line);
  EXPECT_TRUE(d->IsSuspended());
}

// Only present survivors get a blink timer.
TEST_F(DayTest, AbsentSurvivorsGetNoBlinkTimer) {
  record.Survivors = std::vector<game::savedata::Survivor>{Survivor("taki", 10), Survivor("moko", 0, false)};
  auto d = LoadDay("skit,1\nm,a\n");
  PassIntro(*d);
  EXPECT_EQ(d->BlinkTickMap.count("taki"), 1u);
  EXPECT_EQ(d->BlinkTickMap.count("moko"), 0u);
}

// With the mouse a press on the pick area's top edge (56 day units) takes
// nothing, even over an item; just below it takes.
TEST_F(DayTest, PressOnThePickAreasTopEdgeTakesNothing) {
  auto d = LoadDay(kGiveMilk);
  d->Inventory.push_back({"ipod", true});
  PassIntro(*d);
  const double x = double(game::constant::pixel::DayPixel(820).ToInt());
  const double y56 = double(game::constant::pixel::DayPixel(56).ToInt());
  ASSERT_TRUE(d->GetHoveredHeaderNav().empty());
  Tick(*d, MouseAt(x, y56));
  ASSERT_EQ(d->GetHoveredItem(), "ipod");
  Tick(*d, MouseAt(x, y56, true));
  EXPECT_EQ(d->PickStatus(), 1);
  Tick(*d, MouseAt(x, y56));
  Tick(*d, MouseAt(x, y56 + 2));
  Tick(*d, MouseAt(x, y56 + 2, true));
  EXPECT_EQ(d->Pick.SelectedItem, "ipod");
}

// A play command naming the track already registered is ignored.
TEST_F(DayTest, TheSameTrackAgainIsIgnored) {
  auto d = LoadDay("skit,1\nplay,day,first\nm,a\nplay,day,first\nm,b\nplay,day,womb\nm,c\n");
  PassIntro(*d);
  ASSERT_FALSE(d->newMusicRegistered);
  ClickAway(*d);
  ASSERT_EQ(CurrentLine(*d), "b");
  EXPECT_FALSE(d->newMusicRegistered);
  Ticks(*d, 10, MouseAt(40, 40));
  ClickAway(*d);
  ASSERT_EQ(CurrentLine(*d), "c");
  EXPECT_TRUE(d->newMusicRegistered);  // a new one waits for the next hand-over
  ASSERT_TRUE(d->music);
  EXPECT_EQ(d->music->ID, "womb");
}

}  // namespace
