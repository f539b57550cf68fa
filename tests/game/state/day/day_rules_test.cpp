// Day rules a player meets at the edges of a give, the backlog, the fade-out
// and the exit question.
#include <gtest/gtest.h>

#include <functional>

#include "game/fx/fx.hpp"
#include "day_fixture.hpp"

namespace {

using namespace daytest;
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

const std::string kGive =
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
    auto d = LoadDay(kGive);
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
  auto d = LoadDay(kGive);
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

}  // namespace
