/*
 * Plays short scripted days tick by tick with simulated mouse, wheel, key and pad input, and
 * checks the state of the day after a counted number of ticks. Most tests load a day from a script
 * string and the fixture's record, get past the intro, then feed one input per tick, so the order
 * and number of ticks is part of what is tested. A save is tested by writing a played day back
 * into the record and loading a second day from it. The settings and the face table are global, so
 * a test that changes them puts them back for the tests that follow.
 */
#include "game/state/day/day.hpp"

#include <gtest/gtest.h>

#include "game/resource/music.hpp"
#include "day_fixture.hpp"
#include "../../script/fixtures.hpp"

namespace {

using namespace daytest;
using daytest::CurrentLine;
using game::state::day::Day;
using script_test::FaultMessage;

// Two of the survivors have a label here and moko has none. Taki's branch jumps back to the same
// choice, which lets a test try a second talk with her, while zizo's leaves the day through the
// goto.
const std::string kTalk =
    "skit,1\n"
    "select\n"
    "zad,Who to talk to?\n"
    "label,1,taki\n"
    "taki,Hi from taki\n"
    "jump,back\n"
    "label,1,zizo\n"
    "zizo,Zizo here\n"
    "goto,night,1\n";

// Follows one choice through its possible answers: a face with no label, a first talk, a second
// talk with the same face, and a talk that ends the day. BranchState is 1 while the select waits
// and falls back to 0 once a face has been taken.
TEST_F(DayTest, TalkSelection) {
  auto d = LoadDay(kTalk);
  EXPECT_TRUE(d->IsIntro);
  PassIntro(*d);
  EXPECT_EQ(CurrentLine(*d), "Who to talk to?");
  EXPECT_EQ(d->Scripter.BranchState, 1);
  EXPECT_TRUE(d->IsSuspended());

  // Moko has no label: nothing happens.
  Click(*d, FaceCentre("moko"));
  EXPECT_EQ(CurrentLine(*d), "Who to talk to?");
  Click(*d, FaceCentre("taki"));
  EXPECT_EQ(CurrentLine(*d), "Hi from taki");
  EXPECT_EQ(d->Scripter.BranchState, 0);
  EXPECT_TRUE(d->Scripter.TalkedCharas.at("taki"));

  // Back at the same choice, taki was talked to already.
  Ticks(*d, 100, MouseAt(40, 40));
  // This click only moves on because the 100 ticks before it let the line type out. A click on a
  // line that is still typing completes it instead, and the day would stay on taki's line.
  ClickAway(*d);
  EXPECT_EQ(CurrentLine(*d), "Who to talk to?");
  Click(*d, FaceCentre("taki"));
  EXPECT_EQ(CurrentLine(*d), "Who to talk to?");
  Click(*d, FaceCentre("zizo"));
  EXPECT_EQ(CurrentLine(*d), "Zizo here");

  // The goto leaves only after the fade; clicks never advance meanwhile.
  Ticks(*d, 100, MouseAt(40, 40));
  ClickAway(*d);
  // The goto fills the destination field at once, but Destination() stays empty until the fade has
  // run. A caller that read the field instead of the method would cut the fade short.
  ASSERT_TRUE(d->destination);
  EXPECT_FALSE(d->Destination());
  // The fade starts on the next tick and lasts 30.
  for (int i = 0; i < 30 && !d->Destination(); ++i) Tick(*d, MouseAt(40, 40));
  // One tick to start the fade and 30 to run it make 31, so after the 30 ticks of the loop the day
  // must still be here, and the single tick below brings the answer.
  EXPECT_FALSE(d->Destination());
  Tick(*d, MouseAt(40, 40));
  ASSERT_TRUE(d->Destination());
  EXPECT_EQ(d->Destination()->SceneName, "night");
  EXPECT_EQ(d->Destination()->ID, "1");
}

// Walks through the intro by hand, because the prompt must still be typing when the click comes:
// the click, five ticks to end the intro, then three ticks of typing. The click hits no face, so
// it may complete the prompt but must not answer the choice.
TEST_F(DayTest, SelectClickOnEmptySpaceCompletesThePrompt) {
  auto d = LoadDay("skit,1\nselect\nzad,A rather long prompt that takes a while to type out\nlabel,1,taki\ntaki,Hi\n");
  Tick(*d);
  ClickAway(*d);
  Ticks(*d, 5, MouseAt(40, 40));
  ASSERT_FALSE(d->IsIntro);
  Ticks(*d, 3, MouseAt(40, 40));
  EXPECT_FALSE(d->ShouldMessageFullyShown);
  ClickAway(*d);
  Tick(*d, MouseAt(40, 40));
  EXPECT_TRUE(d->ShouldMessageFullyShown);
  EXPECT_EQ(d->ShownMsg, "A rather long prompt that takes a while to type out");
}

// Three outcomes of one pick: milk for taki has an effect and uses the item up, the tissue has
// neither command, and the label other,other catches the remaining pairs and jumps back to the
// pick.
const std::string kGive =
    "skit,2\n"
    "pick\n"
    "zad,Give something\n"
    "label,2,taki,milk\n"
    "effect\n"
    "item,remove,milk\n"
    "taki,Thanks for the milk\n"
    "goto,night,1\n"
    "label,2,taki,tissue\n"
    "taki,A tissue?\n"
    "goto,night,1\n"
    "label,2,other,other\n"
    "m,Nothing happens\n"
    "jump,back\n";

// Takes a give through the whole range of PickStatus: 1 with nothing chosen, 2 with the milk held,
// 3 with taki chosen and the question up, 4 once confirmed, and 0 when the label's lines run.
// Answering "no" drops both halves of the choice and returns to 1, so the drag has to be made
// again from the start.
TEST_F(DayTest, GiveByMouseWithConfirmation) {
  auto d = LoadDay(kGive);
  PassIntro(*d);
  ASSERT_EQ(d->PickStatus(), 1);
  const auto [ix, iy] = ItemCentre("milk");
  const auto [fx, fy] = FaceCentre("taki");
  Tick(*d, MouseAt(ix, iy));
  EXPECT_EQ(d->DragAndDrop.Item, "milk");
  Tick(*d, MouseAt(ix, iy, true));
  EXPECT_EQ(d->PickStatus(), 2);
  EXPECT_TRUE(d->IsDraggingToFace());
  Tick(*d, MouseAt(fx, fy, true));
  EXPECT_EQ(d->GetHoveredSD(), "taki");
  Tick(*d, MouseAt(fx, fy, false));
  EXPECT_EQ(d->PickStatus(), 3);
  EXPECT_EQ(d->hoveredConfirmOption, "yes");

  // "no" goes back to the choice.
  Click(*d, Centre(game::layout::day::ConfirmOptions().at("no")));
  EXPECT_EQ(d->PickStatus(), 1);

  Tick(*d, MouseAt(ix, iy));
  Tick(*d, MouseAt(ix, iy, true));
  Tick(*d, MouseAt(fx, fy, true));
  Tick(*d, MouseAt(fx, fy, false));
  ASSERT_EQ(d->PickStatus(), 3);
  const auto [yx, yy] = Centre(game::layout::day::ConfirmOptions().at("yes"));
  Tick(*d, MouseAt(yx, yy, true));  // the confirming tick counts as the first
  EXPECT_EQ(d->PickStatus(), 4);
  Tick(*d, MouseAt(yx, yy));
  // The press was tick 1 and the release tick 2, so these 42 end on tick 44, the last one on which
  // the confirmed give still waits and nothing is queued.
  Ticks(*d, 42, MouseAt(yx, yy));
  EXPECT_EQ(d->PickStatus(), 4);
  EXPECT_EQ(d->EffectInQueue.Target, "");
  Tick(*d, MouseAt(yx, yy));  // the 45th
  EXPECT_EQ(d->PickStatus(), 0);
  EXPECT_EQ(d->EffectInQueue, (game::savedata::ItemEffect{"taki", 20}));
  // Taki starts at 10 and the milk is worth 20. The queued effect and the new appeal are both
  // there on the same tick, so the appeal does not wait for the queue to be emptied.
  EXPECT_EQ(d->GetSurvivor("taki").first.Appeal, 30);
  // Removing an item clears its flag and leaves the entry in the list, so the positions of the
  // other items do not shift.
  EXPECT_FALSE(d->Inventory.at(0).IsPresent);
  EXPECT_EQ(CurrentLine(*d), "Thanks for the milk");
}

// The tissue goes from status 2 straight to 4, with no question between. The drop itself is tick 1
// of the wait, so 43 more ticks reach the 44th and the next one runs the give.
TEST_F(DayTest, ToolIsGivenWithoutConfirmation) {
  auto d = LoadDay(kGive);
  PassIntro(*d);
  const auto [ix, iy] = ItemCentre("tissue");
  const auto [fx, fy] = FaceCentre("taki");
  Tick(*d, MouseAt(ix, iy));
  Tick(*d, MouseAt(ix, iy, true));
  Tick(*d, MouseAt(fx, fy, true));
  Tick(*d, MouseAt(fx, fy, false));  // the drop confirms at once
  EXPECT_EQ(d->PickStatus(), 4);
  Ticks(*d, 43, MouseAt(fx, fy));
  EXPECT_EQ(d->PickStatus(), 4);
  Tick(*d, MouseAt(fx, fy));
  EXPECT_EQ(CurrentLine(*d), "A tissue?");
  // The tissue's label has no effect command, so this entry comes from the give itself. An item
  // without any worth still queues its target, with 0.
  EXPECT_EQ(d->EffectInQueue, (game::savedata::ItemEffect{"taki", 0}));
}

// Checks the ways a take is lost or never made: a release over nobody, a drag past the lower bound
// of the drag area, and a press on the bound of the pick area. Each bound is tested on the pixel
// itself and just beside it, so a change from < to <= shows up.
TEST_F(DayTest, DropOverNobodyUndoesTheTakeAndPressesOutsideThePickAreaTakeNothing) {
  auto d = LoadDay(kGive);
  PassIntro(*d);
  const auto [ix, iy] = ItemCentre("milk");
  Tick(*d, MouseAt(ix, iy));
  Tick(*d, MouseAt(ix, iy, true));
  ASSERT_EQ(d->PickStatus(), 2);
  // Let go where the picture overlaps nobody.
  Tick(*d, MouseAt(200, 200, true));
  Tick(*d, MouseAt(200, 200, false));
  EXPECT_EQ(d->PickStatus(), 1);
  EXPECT_EQ(d->Pick.SelectedItem, "");
  // Dragged beyond the drag area: dropped without a sound.
  Tick(*d, MouseAt(ix, iy));
  Tick(*d, MouseAt(ix, iy, true));
  ASSERT_EQ(d->PickStatus(), 2);
  // The bound at 390 day units still belongs to the drag area, so the milk is kept here, and one
  // pixel further down it is dropped although the button is still held.
  Tick(*d, MouseAt(ix, double(game::constant::pixel::DayPixel(390).ToInt()), true));
  EXPECT_EQ(d->PickStatus(), 2);
  Tick(*d, MouseAt(ix, double(game::constant::pixel::DayPixel(390).ToInt() + 1), true));
  EXPECT_EQ(d->PickStatus(), 1);
  // Lets go of the button that was still down when the milk was dropped, so that the presses below
  // count as new ones.
  Tick(*d, MouseAt(ix, iy, false));
  // A press exactly on the lower bound of the pick area takes nothing, even
  // over an item; just above it takes.
  d->Inventory.push_back({"takuan", true});
  // The takuan is used because its picture reaches across the lower bound. The pointer is over an
  // item in both attempts and only the bound can decide.
  const double x = ItemCentre("takuan").first;
  const double y370 = double(game::constant::pixel::DayPixel(370).ToInt());
  Tick(*d, MouseAt(x, y370));
  Tick(*d, MouseAt(x, y370, true));
  EXPECT_EQ(d->PickStatus(), 1);
  // The button comes up here before the pointer moves, since the next take needs a fresh press and
  // a hover on the tick before it.
  Tick(*d, MouseAt(x, y370));
  Tick(*d, MouseAt(x, y370 - 2));
  Tick(*d, MouseAt(x, y370 - 2, true));
  EXPECT_EQ(d->PickStatus(), 2);
  EXPECT_EQ(d->Pick.SelectedItem, "takuan");
}

// Discards a choice from three situations: by the header during a drag, by the backlog during a
// drag, and by the header after the confirmation. In each one the pick goes back to status 1
// rather than leaving the branch.
TEST_F(DayTest, HeaderHoverOrBacklogDiscardsAChoice) {
  auto d = LoadDay(kGive);
  PassIntro(*d);
  const auto [ix, iy] = ItemCentre("milk");
  const auto [sx, sy] = Centre(game::layout::day::HeaderNavs().at("save"));
  Tick(*d, MouseAt(ix, iy));
  Tick(*d, MouseAt(ix, iy, true));
  ASSERT_EQ(d->PickStatus(), 2);
  // The button is still held, so no click is made on "save": pointing at the header is enough to
  // discard the drag.
  Tick(*d, MouseAt(sx, sy, true));
  EXPECT_EQ(d->PickStatus(), 1);
  EXPECT_EQ(d->DragAndDrop.Item, "");

  // Taken again; then the backlog opens (the wheel) during the drag.
  Tick(*d, MouseAt(ix, iy, false));
  Tick(*d, MouseAt(ix, iy));
  Tick(*d, MouseAt(ix, iy, true));
  ASSERT_EQ(d->PickStatus(), 2);
  auto wheel = MouseAt(ix, iy, true);
  wheel.wheel_y = 1;
  Tick(*d, wheel);
  ASSERT_TRUE(d->IsBacklogVisible);
  Tick(*d, MouseAt(ix, iy, true));
  EXPECT_EQ(d->PickStatus(), 1);
  EXPECT_EQ(d->DragAndDrop.Item, "");

  // Given and confirmed, waiting for the give: the header still discards it.
  Tick(*d, storytest::Wheel(-1));
  ASSERT_FALSE(d->IsBacklogVisible);
  Tick(*d, MouseAt(ix, iy, false));
  // The tissue needs no confirmation, so this reaches status 4 without a visit to the "yes"
  // button.
  GiveByMouseTo(*d, "tissue", "taki");
  ASSERT_EQ(d->PickStatus(), 4);
  Tick(*d, MouseAt(sx, sy));
  EXPECT_EQ(d->PickStatus(), 1);
  // A confirmed give runs on its 45th tick. Sixty ticks are well past that, so a wait that had
  // merely been hidden and not cancelled would have fired by now.
  Ticks(*d, 60, MouseAt(40, 40));
  EXPECT_EQ(d->PickStatus(), 1);
  EXPECT_EQ(d->Scripter.BranchState, 2);  // the give never ran
}

// The same give as with the mouse, made with the virtual cursor. The cursor's place is checked to
// the pixel at the first step, then the take, the drag with the button held, the drop, the
// switching of the option and the final wait are done with the pad alone.
TEST_F(DayTest, GiveByGamepad) {
  auto d = LoadDay(kGive);
  PassIntro(*d);
  // Steers the virtual cursor onto a point, one tick at a time.
  auto steer = [&](std::pair<double, double> to, bool a) {
    // At 1920x1080 a full push moves 20 pixels a tick, so a gap below 20 cannot be closed without
    // overshooting and counts as arrived. From a gap of 50 the steps give 30, then 10, and the
    // axis is left alone from there. The limit of 200 ticks keeps a cursor that does not move from
    // hanging the test.
    for (int i = 0; i < 200; ++i) {
      const double dx = to.first - double(d->gamepadCursorX), dy = to.second - double(d->gamepadCursorY);
      if (std::abs(dx) < 20 && std::abs(dy) < 20) return;
      auto clip = [](double v) { return std::abs(v) < 20 ? 0.0 : (v > 0 ? 1.0 : -1.0); };
      Tick(*d, Pad(clip(dx), clip(dy), a));
    }
    FAIL() << "cursor never arrived";
  };
  // Full deflection moves 10 day units a tick from the starting point.
  Tick(*d, Pad(0, 0));  // the mouse leaves its place: not yet the pad
  Tick(*d, Pad(-1, 0));
  ASSERT_TRUE(d->isGamepadCursorVisible);
  EXPECT_EQ(d->gamepadCursorX, 960 - 20);
  EXPECT_EQ(d->gamepadCursorY, 360);
  // The cursor started at 960, so one full push to the left leaves it at 940, with the height
  // untouched.
  EXPECT_EQ(d->CursorPosition(), (game::state::day::Cursor{true, 940, 360}));
  steer(ItemCentre("milk"), false);
  Tick(*d, Pad(0, 0, true));
  EXPECT_EQ(d->Pick.SelectedItem, "milk");
  // The button stays down all the way, as letting go during the move would drop the milk before
  // taki is reached.
  steer(FaceCentre("taki"), true);
  Tick(*d, Pad(0, 0, true));
  Tick(*d, Pad(0, 0, false));
  ASSERT_EQ(d->PickStatus(), 3);
  EXPECT_FALSE(d->isGamepadCursorVisible);
  // Left or right switches the option (the stick's press counts from its
  // second tick while the pad is in use).
  Ticks(*d, 2, Pad(1, 0));
  EXPECT_EQ(d->hoveredConfirmOption, "no");
  Tick(*d, Pad(0, 0));
  Ticks(*d, 2, Pad(-1, 0));
  EXPECT_EQ(d->hoveredConfirmOption, "yes");
  Tick(*d, Pad(0, 0));
  Tick(*d, Pad(0, 0, true));
  EXPECT_EQ(d->PickStatus(), 4);
  // The press that answered "yes" was tick 1, so 44 more reach the 45th, on which the give runs.
  Ticks(*d, 44, Pad(0, 0));
  EXPECT_EQ(CurrentLine(*d), "Thanks for the milk");
  EXPECT_EQ(d->GetSurvivor("taki").first.Appeal, 30);
}

// The face-first option reverses the pick: the survivor is dragged and the item is the target. The
// label still names the survivor first and the item second.
const std::string kFaceFirst =
    "skit,3\n"
    "pick,face-first\n"
    "zad,Bring someone\n"
    "label,3,zizo,cake\n"
    "zizo,To the cake!\n"
    "label,3,other,other\n"
    "m,No\n";

// Mirrors the mouse give with the roles changed, so here it is the dragged face that is set first
// and the item that is looked up under the pointer. The steps after the drop, the question and the
// wait, are the same.
TEST_F(DayTest, FaceFirstDragsTheSurvivorOntoTheItem) {
  auto d = LoadDay(kFaceFirst);
  PassIntro(*d);
  const auto [fx, fy] = FaceCentre("zizo");
  const auto [ix, iy] = ItemCentre("cake");
  Tick(*d, MouseAt(fx, fy));
  EXPECT_EQ(d->DragAndDrop.Face, "zizo");
  Tick(*d, MouseAt(fx, fy, true));
  EXPECT_TRUE(d->IsDraggingToItem());
  Tick(*d, MouseAt(ix, iy, true));
  EXPECT_EQ(d->GetHoveredItem(), "cake");
  Tick(*d, MouseAt(ix, iy, false));
  ASSERT_EQ(d->PickStatus(), 3);
  Click(*d, Centre(game::layout::day::ConfirmOptions().at("yes")));
  Ticks(*d, 50, MouseAt(40, 40));
  EXPECT_EQ(CurrentLine(*d), "To the cake!");
  // No effect command stands in this script either, yet the cake's 35 is queued for zizo.
  EXPECT_EQ(d->EffectInQueue, (game::savedata::ItemEffect{"zizo", 35}));
}

// Taki counts as full at 60 when she is present. At 49 she does not, and at 80 she does not either
// when absent, so the judgement looks at presence as well as appeal. With nobody full the script
// goes on at the label nop.
TEST_F(DayTest, Judge) {
  const std::string script =
      "skit,5\nm,Judging\njudge\nlabel,5,taki\nm,taki is full\ngoto,night,1\nlabel,5,nop\nm,nobody is full\n";
  struct Case {
    int takiAppeal;
    bool takiPresent;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{{60, true, "taki is full"}, {49, true, "nobody is full"}, {80, false, "nobody is full"}}) {
    record.Survivors = std::vector<game::savedata::Survivor>{Survivor("taki", c.takiAppeal, c.takiPresent)};
    auto d = LoadDay(script);
    PassIntro(*d);
    ClickAway(*d);
    EXPECT_EQ(CurrentLine(*d), c.line) << c.takiAppeal << " " << c.takiPresent;
  }
  // Zizo is full but has no label of her own: the script goes on from its
  // start, and the log says so.
  record.Survivors = std::vector<game::savedata::Survivor>{Survivor("zizo", 70)};
  auto d = LoadDay(script);
  PassIntro(*d);
  // Only the click that reaches the judge command is captured, so the message found below must
  // come from the judgement and not from loading the day.
  testing::internal::CaptureStdout();
  ClickAway(*d);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("no judge label for zizo in skit 5"), std::string::npos) << log;
  EXPECT_EQ(CurrentLine(*d), "Judging");
}

// Each condition guards one line, so the lines that appear tell which conditions held. The flag is
// raised twice: the test against 2 passes and the one against 3 fails. "x" is read as 0, and 2 is
// at least that, so its line is shown.
TEST_F(DayTest, ConditionsFromTheDay) {
  const std::string script =
      "skit,1\nflag,f\nflag,f\nsurvivor,remove,moko\n"
      "if,a,flag,f,2\nm,two flags\nend,a\n"
      "if,b,flag,f,3\nm,three flags\nend,b\n"
      "if,c,flag,f,x\nm,not a number counts as 0\nend,c\n"
      "if,d,killed,moko\nm,moko killed\nend,d\n"
      "if,e,survived,moko\nm,moko survived\nend,e\n"
      "if,f,survived,taki\nm,taki survived\nend,f\n"
      "m,end\n";
  auto d = LoadDay(script);
  PassIntro(*d);
  std::vector<std::string> lines;
  // The limit of ten rounds ends the loop even if "end" is not reached. The 100 ticks in each
  // round let the new line type out, so that the next click advances instead of completing it.
  for (int i = 0; i < 10 && CurrentLine(*d) != "end"; ++i) {
    lines.push_back(CurrentLine(*d));
    ClickAway(*d);
    Ticks(*d, 100, MouseAt(40, 40));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"two flags", "not a number counts as 0", "moko killed", "taki survived"}));
  // The removed survivor stays in the list as absent and dead and can still be looked up, while
  // SurvivorIDs() leaves her out.
  EXPECT_FALSE(d->GetSurvivor("moko").first.IsPresent);
  EXPECT_TRUE(d->GetSurvivor("moko").first.IsDead);
  EXPECT_EQ(d->SurvivorIDs(), (std::vector<std::string>{"taki", "zizo"}));
}

// Changes as many kinds of state as possible before, between and after two gives, and crosses from
// one skit into the next, so that a replay which skipped or doubled a command would end in a
// different day.
const std::string kTwoGives =
    "skit,1\n"
    "bg,room,fade,in\n"
    "show,taki,normal\n"
    "know,taki\n"
    "flag,met\n"
    "play,day,first\n"
    "m,Start of the day\n"
    "pick\n"
    "zad,Give something\n"
    "label,1,taki,milk\n"
    "effect\n"
    "item,remove,milk\n"
    "flag,met\n"
    "taki,Thanks for the milk\n"
    "jump,next\n"
    "label,1,other,other\n"
    "m,Nothing happens\n"
    "jump,back\n"
    "skit,2\n"
    "hide,moko\n"
    "cutin,knife\n"
    "pick\n"
    "zad,Give another\n"
    "label,2,zizo,cake\n"
    "effect\n"
    "item,remove,cake\n"
    "variant,zizo,happy\n"
    "health,zizo,-5\n"
    "letter,phone,start\n"
    "zizo,Cake!\n"
    "m,Done\n"
    "goto,night,1\n"
    "label,2,other,other\n"
    "m,Nothing\n"
    "jump,back\n";

// Plays a day to its last line, saves it, loads the slot as a new day and compares the two. The
// save holds the state from the start of the day together with the backlog, and loading runs the
// script along that backlog, so each give has to be repeated exactly once to arrive at the same
// numbers.
TEST_F(DayTest, SlotLoadRebuildsTheSameStateAfterTwoGives) {
  auto live = LoadDay(kTwoGives);
  PassIntro(*live);
  ClickToBranch(*live);
  GiveByMouse(*live, "milk", "taki");
  ASSERT_EQ(CurrentLine(*live), "Thanks for the milk");
  ClickToBranch(*live);
  ASSERT_EQ(CurrentLine(*live), "Give another");
  GiveByMouse(*live, "cake", "zizo");
  ASSERT_EQ(CurrentLine(*live), "Cake!");
  ClickAway(*live);
  Ticks(*live, 100, MouseAt(40, 40));
  ASSERT_EQ(CurrentLine(*live), "Done");
  // Start values plus what the gives and the script add: taki 10 + 20 = 30, zizo 20 + 35 = 55, and
  // zizo's health 50 - 5 = 45.
  EXPECT_EQ(live->GetSurvivor("taki").first.Appeal, 30);
  EXPECT_EQ(live->GetSurvivor("zizo").first.Appeal, 55);
  EXPECT_EQ(live->GetSurvivor("zizo").first.Health, 45);
  EXPECT_EQ(live->GetSurvivor("zizo").first.Variant, "happy");
  // Raised once before the first pick and once inside the milk's branch.
  EXPECT_EQ(live->FlagCount("met"), 2);

  // A slot keeps the start-of-day lists and the backlog to replay.
  game::savedata::Data slot = record;
  live->QuickSave(slot);
  EXPECT_EQ(slot.Survivors, record.Survivors);
  EXPECT_EQ(slot.EffectInQueue, (game::savedata::ItemEffect{"zizo", 35}));
  // The survivors as they are now go into the snapshot, while the slot's own list above still
  // equals the record the day began with. Writing the current values there would make a replay add
  // the gives a second time.
  EXPECT_EQ(slot.Snapshot.Survivors, live->Survivors);

  record = slot;
  auto loaded = LoadDay(kTwoGives);
  EXPECT_FALSE(loaded->IsIntro);
  Ticks(*loaded, 100, MouseAt(40, 40));
  // Both days get the same 100 ticks before they are compared, so typing and other short-lived
  // states have come to rest in each of them.
  Ticks(*live, 100, MouseAt(40, 40));
  ExpectSameDay(*live, *loaded);
  // The replay shows the background without its fade.
  EXPECT_EQ(live->BG.Effect, "fade");
  EXPECT_TRUE(loaded->BG.Effect.empty());
}

// The cue stands between the two gives. What the first one changes must survive a restart, and
// what the second one changes, moko's removal included, must be undone.
const std::string kDeath =
    "skit,1\n"
    "pick\n"
    "zad,Give something\n"
    "label,1,taki,milk\n"
    "effect\n"
    "flag,f\n"
    "taki,Thanks\n"
    "cue\n"
    "m,After the cue\n"
    "pick\n"
    "zad,Give another\n"
    "label,1,zizo,cake\n"
    "effect\n"
    "survivor,remove,moko\n"
    "zizo,Cake!\n"
    "dead\n"
    "label,1,other,other\n"
    "m,Nothing\n"
    "jump,back\n";

// Saves the dead day and loads it again with the restart argument set. The replay then stops at
// the cue instead of at the end of the backlog: the first give is applied again from the starting
// values, and the second is still to be made.
TEST_F(DayTest, RestartAfterADeathReplaysToTheCue) {
  auto d = LoadDay(kDeath);
  PassIntro(*d);
  GiveByMouse(*d, "milk", "taki");
  ASSERT_EQ(CurrentLine(*d), "Thanks");
  ClickToBranch(*d);
  GiveByMouse(*d, "cake", "zizo");
  ASSERT_EQ(CurrentLine(*d), "Cake!");
  ClickAway(*d);
  ASSERT_TRUE(d->IsDead);
  // Clicks never advance a dying day.
  EXPECT_EQ(CurrentLine(*d), "Cake!");

  // What the scene does on a death.
  d->QuickSave(record);
  auto again = LoadDay(kDeath, true);
  EXPECT_FALSE(again->IsDead);
  EXPECT_FALSE(again->IsIntro);
  EXPECT_EQ(CurrentLine(*again), "After the cue");
  EXPECT_EQ(again->GetSurvivor("taki").first.Appeal, 30);  // the first give, once
  EXPECT_EQ(again->GetSurvivor("zizo").first.Appeal, 20);  // the second is after the cue
  EXPECT_TRUE(again->GetSurvivor("moko").first.IsPresent);
  EXPECT_TRUE(again->KilledCharas.empty());
  EXPECT_EQ(again->FlagCount("f"), 1);
  // Unlike the survivors, the queued effect is taken from the save and not wound back, so zizo's
  // 35 is there although the cake has not been given in the new day.
  EXPECT_EQ(again->EffectInQueue, (game::savedata::ItemEffect{"zizo", 35}));  // pending at the death
}

// Both scripts would keep the day going round on itself, but they are refused in different ways:
// the death without a cue raises a fault during the load, while the bad first row comes back as an
// error result.
TEST_F(DayTest, ScriptsThatWouldLoopAreRefused) {
  // A death with no cue before it would restart the day on every tick.
  auto d = LoadDay("skit,1\nm,one\ndead\n");
  PassIntro(*d);
  ClickAway(*d);
  ASSERT_TRUE(d->IsDead);
  d->QuickSave(record);
  // The day is built by hand here because the outcome of Load itself is what gets checked.
  auto again = std::make_unique<Day>();
  again->Loader = Loader("skit,1\nm,one\ndead\n");
  EXPECT_EQ(FaultMessage([&] { (void)again->Load(record, true); }),
            "day 1: the dead command at main-2 has no cue before it, so the restart dies again");

  // A line at the very start would be run again on every tick.
  record.Backlog = std::vector<std::string>{};
  auto first = std::make_unique<Day>();
  first->Loader = Loader("m,hello\nm,again\n");
  auto r = first->Load(record, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(),
            "scene failed to load day 1 script: day 1 begins with a line or an interrupt at row 1; it must begin with "
            "an instant command such as skit");
}

// The scene ID is converted before the script is looked for, so "one" fails on the conversion
// although a script is there. With the ID "3" and a loader that was given its script under "1",
// the conversion works and the script is what fails.
TEST_F(DayTest, LoadErrorsAndScriptName) {
  record.Progress.SceneID = "one";
  auto d = std::make_unique<Day>();
  d->Loader = Loader("skit,1\nm,x\n");
  auto r = d->Load(record, false);
  ASSERT_FALSE(r);
  // A result of 0 from rfind with position 0 means that the message begins with this text. What
  // follows the prefix is left open.
  EXPECT_EQ(r.error().Message().rfind("failed to convert day id to int: ", 0), 0u) << r.error().Message();

  record.Progress.SceneID = "3";
  d = std::make_unique<Day>();
  d->Loader = Loader("skit,1\nm,x\n", "1");
  r = d->Load(record, false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("scene failed to load day 3 script: ", 0), 0u) << r.error().Message();

  // A variant names the script; the day number stays.
  record.Progress.Variant = "3b";
  d = LoadDay("skit,1\nm,the variant\n");
  // The number still comes from the scene ID "3", and only the name of the script follows the
  // variant.
  EXPECT_EQ(d->ID, 3);
  EXPECT_EQ(d->ScriptName, "3b");
  EXPECT_EQ(d->Scripter.Name, "3b");
  EXPECT_EQ(d->Date, game::util::Date(2008, 10, 7));
}

// From "a", three lines and the prompt follow at two ticks each, which takes 8 of the 12 ticks.
// The rest show that the skip waits at the branch instead of answering it.
TEST_F(DayTest, SkipRunsOneLineEveryTwoTicksAndStopsAtABranch) {
  auto d = LoadDay("skit,1\nm,a\nm,b\nm,c\nm,d\nselect\nzad,choose\nlabel,1,taki\ntaki,hi\n");
  PassIntro(*d);
  ASSERT_EQ(CurrentLine(*d), "a");
  const auto [sx, sy] = Centre(game::layout::day::FooterIcons()[0]);
  Click(*d, sx, sy);
  ASSERT_TRUE(d->IsSkipping);
  std::vector<std::string> seen;
  for (int i = 0; i < 12; ++i) {
    Tick(*d, MouseAt(sx, sy));
    // Notes a line only when it differs from the last one noted, so the two ticks spent on each
    // line give one entry.
    if (seen.empty() || seen.back() != CurrentLine(*d)) seen.push_back(CurrentLine(*d));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "c", "d", "choose"}));
  // The branch holds the skip up without switching it off.
  EXPECT_TRUE(d->IsSkipping);
  EXPECT_EQ(d->Scripter.BranchState, 1);
}

// The S key skips for as long as it is held, but not while the menu window is open. The day's own
// counter goes on behind the window, as the six ticks show, so only the script stands still.
TEST_F(DayTest, SkipButtonHeldAndMenuBlocksIt) {
  auto d = LoadDay("skit,1\nm,a\nm,b\nm,c\nm,d\n");
  PassIntro(*d);
  // The header's save button opens the menu; nothing of the day moves.
  Click(*d, Centre(game::layout::day::HeaderNavs().at("save")));
  ASSERT_EQ(d->MenuWindow.Mode, "save");
  const auto before = d->tick.Elapsed();
  Ticks(*d, 6, storytest::KeyHeld(engine::Key::S));
  EXPECT_EQ(CurrentLine(*d), "a");
  EXPECT_EQ(d->tick.Elapsed(), before + 6);
  d->MenuWindow.Mode.clear();
  // With the window closed, four ticks at two ticks a line carry the day two lines on, from "a" to
  // "c".
  Ticks(*d, 4, storytest::KeyHeld(engine::Key::S));
  EXPECT_EQ(CurrentLine(*d), "c");
}

// The first line is already reached on the first tick, behind the intro, and waiting alone does
// not end the intro: after 30 more ticks it still stands. The click starts a count of five. The
// track stays registered and waiting for all that time and is handed over with the end of the
// intro.
TEST_F(DayTest, IntroEndsFiveTicksAfterTheClickAndMusicWaitsForIt) {
  auto d = LoadDay("skit,1\nplay,day,first\nm,a\n");
  Tick(*d);
  EXPECT_TRUE(d->IsIntro);
  EXPECT_TRUE(d->newMusicRegistered);
  EXPECT_EQ(CurrentLine(*d), "a");
  Ticks(*d, 30);
  EXPECT_TRUE(d->IsIntro);
  ClickAway(*d);
  Ticks(*d, 4, MouseAt(40, 40));
  EXPECT_TRUE(d->IsIntro);
  Tick(*d, MouseAt(40, 40));
  EXPECT_FALSE(d->IsIntro);
  EXPECT_FALSE(d->newMusicRegistered);
}

// The question keeps the day where it is until it is answered. "Yes" closes it and sets a
// destination like a goto does, so the title is reached after the same 31 ticks, one to start the
// fade and 30 to run it.
TEST_F(DayTest, ExitConfirmationLeadsToTheTitle) {
  auto d = LoadDay("skit,1\nm,a\nm,b\n");
  PassIntro(*d);
  Click(*d, Centre(game::layout::day::HeaderNavs().at("quit")));
  ASSERT_TRUE(d->ExitConfirm);
  EXPECT_EQ(d->ExitConfirm->ID, "exit");
  EXPECT_TRUE(d->HasMetaScreen());
  Ticks(*d, 3, MouseAt(40, 40));
  Click(*d, Centre(game::layout::day::ConfirmOptions().at("yes")));
  EXPECT_FALSE(d->ExitConfirm);
  ASSERT_TRUE(d->destination);
  EXPECT_EQ(d->destination->SceneName, "title");
  Ticks(*d, 31, MouseAt(40, 40));
  ASSERT_TRUE(d->Destination());
  EXPECT_EQ(d->Destination()->ID, "");
}

// Thirty lines with 20 advances leave 21 entries, numbered 0 to 20. The first notch of the wheel
// only opens the backlog at position 0, and each notch after that moves it by 80 until the limit
// holds it.
TEST_F(DayTest, BacklogOpensScrollsAndCloses) {
  auto d = DayOfLines(30, 20);
  ASSERT_EQ(CurrentLine(*d), "line 20");
  const auto entry = d->calcBacklogHeight(game::script::Say{});
  EXPECT_EQ(d->backlogHeight, 21 * entry);  // every line reached, once
  Tick(*d, storytest::Wheel(1));
  ASSERT_TRUE(d->IsBacklogVisible);
  EXPECT_EQ(d->BacklogScrollPosition.v, 0);
  Tick(*d, storytest::Wheel(1));
  EXPECT_EQ(d->BacklogScrollPosition.v, 80);
  // Forty notches ask for 3200, far beyond the limit. With entries of 110 pixels the limit is 21 *
  // 110 + 810 - 1080 + 50 - 110 = 1980, and the position stops at half of that, 990.
  for (int i = 0; i < 40; ++i) Tick(*d, storytest::Wheel(1));
  const auto max = d->getMaxBacklogScrollPosition();
  EXPECT_EQ(max, 21 * entry + 810 - 1080 + 50 - entry);
  EXPECT_EQ(d->BacklogScrollPosition.v, max / 2);
  // The dialogue stands still while the backlog is open.
  EXPECT_EQ(CurrentLine(*d), "line 20");
  // A click outside the panel closes it.
  Click(*d, 10, 500);
  EXPECT_FALSE(d->IsBacklogVisible);
  // Wheel down from the newest position closes it too.
  Tick(*d, storytest::Wheel(1));
  ASSERT_TRUE(d->IsBacklogVisible);
  Tick(*d, storytest::Wheel(-1));
  EXPECT_FALSE(d->IsBacklogVisible);
}

// Three interrupts in a row show that each starts counting on the very tick the one before it
// ends, with no idle tick between. Shift also hides the header, and this outlasts the interrupt
// itself.
TEST_F(DayTest, InterruptsRunTheirDurationAndFollowOneAnother) {
  auto d = LoadDay("skit,1\nm,a\ninterrupt,eat\ninterrupt,swallow\ninterrupt,shift\nm,after\n");
  PassIntro(*d);
  ClickAway(*d);
  ASSERT_EQ(CurrentLine(*d), "interrupt eat");
  EXPECT_EQ(d->InterruptTick.Elapsed(), 1);  // the tick it is first seen
  EXPECT_TRUE(d->IsSuspended());
  // Eat lasts 192 ticks and has counted 1 so far, so 190 more make 191 and it must still be
  // running. The tick below is the 192nd and already counts as the first of swallow.
  Ticks(*d, 190, MouseAt(40, 40));
  EXPECT_EQ(CurrentLine(*d), "interrupt eat");
  Tick(*d, MouseAt(40, 40));
  EXPECT_EQ(CurrentLine(*d), "interrupt swallow");
  EXPECT_EQ(d->InterruptTick.GetState(), "swallow");
  EXPECT_EQ(d->InterruptTick.Elapsed(), 1);
  // Swallow lasts 90 and has counted 1, so 89 ticks end it and start shift on the same tick.
  Ticks(*d, 89, MouseAt(40, 40));
  EXPECT_EQ(CurrentLine(*d), "interrupt shift");
  EXPECT_TRUE(d->IsHeaderHidden);
  Ticks(*d, 200, MouseAt(40, 40));
  EXPECT_EQ(CurrentLine(*d), "after");
  EXPECT_EQ(d->InterruptTick.GetState(), "");
  EXPECT_TRUE(d->IsHeaderHidden);
  // A hidden header takes no click.
  const auto [sx, sy] = Centre(game::layout::day::HeaderNavs().at("save"));
  Click(*d, sx, sy);
  EXPECT_EQ(d->GetHoveredHeaderNav(), "");
  EXPECT_EQ(d->MenuWindow.Mode, "");
}

// The table and the list of names must have the same size and each name of the table must be in
// the list. An interrupt added to the list alone therefore fails here until its duration is
// written down as well.
TEST(DayInterrupts, Durations) {
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"eat", 192},      {"eat_serious", 192}, {"fade", 140},     {"lick", 104},     {"shift", 200},
      {"vuze-2", 72},    {"vuze-3", 112},      {"dovu-4", 84},    {"squeeze", 240},  {"swallow", 90},
      {"zizo-g1", 62},   {"zizo-g2", 62},      {"dorud-p1", 88},  {"dorud-p2", 104}, {"dorud-p3", 88},
      {"dorud-p4", 168}, {"gameover", 75},     {"teardrop", 80},  {"side_closed", 60}, {"open_sliding_in", 250},
  };
  ASSERT_EQ(cases.size(), game::script::InterruptNames.size());
  for (const auto& [name, ticks] : cases) {
    EXPECT_NE(std::find(game::script::InterruptNames.begin(), game::script::InterruptNames.end(), name),
              game::script::InterruptNames.end())
        << name;
    EXPECT_EQ(game::state::day::interruptDuration(name), ticks) << name;
  }
  std::int64_t shift = 0;
  for (auto t : game::state::day::InterruptShiftDurations) shift += t;
  // Shift is played in phases with lengths of their own. They have to add up to its 200 ticks, so
  // changing one phase means changing another or the total.
  EXPECT_EQ(shift, game::state::day::interruptDuration("shift"));
  EXPECT_EQ(FaultMessage([] { (void)game::state::day::interruptDuration("dance"); }), "invalid interrupt effect");
}

// The pairs stand on either side of a limit: the intro still runs at 64 ticks and is over at 65,
// section "1" at 129 and 130. A section with an unknown name is not over even after 1000 ticks.
TEST(DayKaraoke, SectionLengths) {
  struct Case {
    std::string section;
    std::int64_t ticks;
    bool over;
  };
  const std::vector<Case> cases = {{"intro", 64, false}, {"intro", 65, true},   {"1", 129, false},
                                   {"1", 130, true},     {"interlude", 65, true}, {"end", 64, false},
                                   {"end", 65, true},    {"outro", 65, true},    {"unknown", 1000, false}};
  for (const auto& c : cases) {
    game::tick::State s(c.section);
    s.Advance(c.ticks);
    EXPECT_EQ(game::state::day::isKaraokeOver(s), c.over) << c.section << " " << c.ticks;
  }
}

// No click is made after the intro, so each step from k0 onwards comes from the end of a section.
// Nine lines for seven advances leave one to spare, which shows that the passage stopped by itself
// and not for want of lines.
TEST_F(DayTest, KaraokeAdvancesByItselfAndEnds) {
  std::string script = "skit,1\nletter,karaoke,start\n";
  for (int i = 0; i < 9; ++i) script += "m,k" + std::to_string(i) + "\n";
  auto d = LoadDay(script);
  PassIntro(*d);  // 200 ticks: intro is over, section "1" runs
  // Total of all sections: 24 bars, about 778 ticks, from the first update.
  Ticks(*d, 800, MouseAt(40, 40));
  EXPECT_EQ(d->LetterEffect, "");
  EXPECT_EQ(d->karaokeTick.GetState(), "");
  EXPECT_EQ(CurrentLine(*d), "k7");  // seven advances
}

// Karaoke takes its speed from the language, 2 ticks a letter in English and 3 in Japanese. On the
// phone a closed scene gives 2 for taki but 1 for zad. Without a letter effect the open scene
// alone decides, 2 when open and 1 when closed.
TEST_F(DayTest, TicksPerLetter) {
  struct Case {
    std::string letter;
    std::string lang;
    bool open;
    std::string speaker;
    std::int64_t ticks;
  };
  const std::vector<Case> cases = {
      {"karaoke", "en", false, "m", 2}, {"karaoke", "ja", true, "m", 3},   {"phone", "en", false, "taki", 2},
      {"phone", "en", false, "zad", 1}, {"phone", "en", true, "zad", 2},    {"", "en", true, "m", 2},
      {"", "en", false, "m", 1},
  };
  for (const auto& c : cases) {
    auto d = LoadDay("skit,1\n" + c.speaker + ",hello\n");
    Tick(*d);
    // The language and the fields below are set after the day has loaded and are read afresh by
    // each call. The language is global, so it goes back to "en" at the end of each round.
    game::settings::Current().Lang = c.lang;
    d->LetterEffect = c.letter;
    d->IsOpen = c.open;
    EXPECT_EQ(d->ticksPerLetter(), c.ticks) << c.letter << " " << c.lang << " " << c.open << " " << c.speaker;
    game::settings::Current().Lang = "en";
  }
}

TEST_F(DayTest, TypingRowsAndCentreLines) {
  auto d = LoadDay("skit,1\nm,ab cd\ncenter,whole at once\n");
  PassIntro(*d);
  // Spaces cost no time: after one letter period two letters and the space.
  d->ShouldMessageFullyShown = false;
  // Three ticks at one tick a letter cover "ab " with its space. That space is given back as one
  // more character, so four are shown: "ab c".
  auto [one, full1] = d->getShownMsg(game::script::Say{"m", "ab cd"}, 3);
  EXPECT_EQ(one, "ab c");
  EXPECT_FALSE(full1);
  // A centred line does not type: it is complete at 0 ticks.
  auto [centre, full2] = d->getShownMsg(game::script::Say{"center", "whole at once"}, 0);
  EXPECT_EQ(centre, "whole at once");
  EXPECT_TRUE(full2);
  // A row holds 56 letters in a closed scene and 44 in an open one. The backlog uses the wide row
  // again even while the scene is open, as the last of these checks shows.
  EXPECT_EQ(d->LettersPerRow(), 56);
  d->IsOpen = true;
  EXPECT_EQ(d->LettersPerRow(), 44);
  d->IsBacklogVisible = true;
  EXPECT_EQ(d->LettersPerRow(), 56);
}

// Follows the black frames through three poses. The first one has no pose before it and cuts in
// directly, the second is a change between visible poses and gets the black, and the third goes to
// the black pose but plays it all the same, because the pose before it held taki.
TEST_F(DayTest, OpenPoseBlackFrames) {
  auto d = LoadDay("skit,1\nopen\npose,smile,normal\nm,a\npose,smile,pinch,taki\nm,b\npose,smile,black\nm,c\n");
  PassIntro(*d);
  EXPECT_EQ(d->OpenPose, "normal");
  EXPECT_FALSE(d->IsBlackFramePlaying);  // the first pose cuts in without black
  ClickAway(*d);
  EXPECT_EQ(d->OpenPose, "pinch");
  EXPECT_TRUE(d->IsBlackFramePlaying);
  Ticks(*d, 13, MouseAt(40, 40));
  EXPECT_TRUE(d->IsBlackFramePlaying);
  // The new line waits for the black to end, so none of its typing is lost behind it.
  EXPECT_EQ(d->dialogueState.Elapsed(), 0);  // nothing typed during the black frame
  Ticks(*d, 2, MouseAt(40, 40));
  EXPECT_FALSE(d->IsBlackFramePlaying);
  Ticks(*d, 100, MouseAt(40, 40));
  ClickAway(*d);
  EXPECT_EQ(d->OpenPose, "black");
  EXPECT_TRUE(d->IsBlackFramePlaying);  // the prey was let go
}

}  // namespace

namespace {

using namespace daytest;

// Tests the hit boxes on their edge pixels and just outside them. The boxes are laid out in day
// units and scaled to the screen: the left edge of "save" at 840 units falls on 1120 at 1280x720
// and on 1680 at 1920x1080. The confirm options are looked up by place alone, so they are found
// here although no question is up.
TEST_F(DayTest, HitBoxesAtTwoResolutions) {
  struct Case {
    std::string resolution;
    double x, y;
    std::string header, footer, confirm;
  };
  const std::vector<Case> cases = {
      {"1280x720", 1120, 11, "save", "", ""},       {"1280x720", 1119, 11, "", "", ""},
      {"1280x720", 1199, 37, "save", "", ""},       {"1280x720", 1199, 38, "", "", ""},
      {"1280x720", 1200, 37, "load", "", ""},       {"1280x720", 1200, 43, "quit", "", ""},
      {"1280x720", 1228, 627, "", "skip", ""},      {"1280x720", 1228, 626, "", "", ""},
      {"1280x720", 1256, 668, "", "backlog", ""},   {"1280x720", 300, 327, "", "", "yes"},
      {"1280x720", 500, 393, "", "", "yes"},        {"1280x720", 501, 393, "", "", ""},
      {"1920x1080", 1680, 16, "save", "", ""},      {"1920x1080", 1798, 56, "save", "", ""},
      {"1920x1080", 1800, 64, "quit", "", ""},      {"1920x1080", 1680, 104, "settings", "", ""},
      {"1920x1080", 1842, 940, "", "skip", ""},     {"1920x1080", 1884, 1044, "", "backlog", ""},
      {"1920x1080", 1170, 490, "", "", "no"},       {"1920x1080", 1169, 490, "", "", ""},
  };
  for (const auto& c : cases) {
    // Set before the day is loaded, so that the loading and the tick both work at this size.
    game::settings::Current().Resolution = c.resolution;
    auto d = LoadDay("skit,1\nm,a\n");
    Tick(*d, MouseAt(c.x, c.y));
    const std::string at = c.resolution + " " + std::to_string(int(c.x)) + "," + std::to_string(int(c.y));
    EXPECT_EQ(d->GetHoveredHeaderNav(), c.header) << at;
    EXPECT_EQ(d->GetHoveredFooterIcon(), c.footer) << at;
    EXPECT_EQ(d->GetHoveredConfirmOption(), c.confirm) << at;
  }
  game::settings::Current().Resolution = "1920x1080";
}

// The table spells out what PickStatus is derived from. Outside a pick it is 0 whatever has been
// chosen, and within one it grows with the number of halves chosen. The confirmation counts only
// when both halves are there: in the last row it is set with the item missing, and the status is
// still 2.
TEST_F(DayTest, PickStatusAndItsQueries) {
  struct Case {
    int branch;
    std::string option, item, face;
    bool confirmed;
    int status;
    bool pickingItem, pickingFace, toItem, toFace;
  };
  const std::vector<Case> cases = {
      {0, "", "milk", "taki", true, 0, false, false, false, false},
      {1, "", "", "", false, 0, false, false, false, false},
      {2, "", "", "", false, 1, true, false, false, false},
      {2, "face-first", "", "", false, 1, false, true, false, false},
      {2, "", "milk", "", false, 2, false, true, false, true},
      {2, "face-first", "", "taki", false, 2, true, false, true, false},
      {2, "", "milk", "taki", false, 3, false, false, false, false},
      {2, "", "milk", "taki", true, 4, false, false, false, false},
      {2, "", "", "taki", true, 2, false, true, false, true},
  };
  auto d = LoadDay("skit,1\nm,a\n");
  for (const auto& c : cases) {
    d->Scripter.BranchState = c.branch;
    d->Scripter.PickOption = c.option;
    // The fields are set directly and no tick runs between the rows, so the queries are checked as
    // pure functions of the branch, the option and the pick.
    d->Pick = {c.item, c.face, c.confirmed, {}};
    const std::string at = std::to_string(c.branch) + c.option + "/" + c.item + "/" + c.face;
    EXPECT_EQ(d->PickStatus(), c.status) << at;
    EXPECT_EQ(d->IsPickingItem(), c.pickingItem) << at;
    EXPECT_EQ(d->IsPickingFace(), c.pickingFace) << at;
    EXPECT_EQ(d->IsDraggingToItem(), c.toItem) << at;
    EXPECT_EQ(d->IsDraggingToFace(), c.toFace) << at;
  }
}

// A hidden survivor is out of reach in both kinds of branch, although each script has a label for
// her. In the select her face takes no click, and in the pick a drop on her place counts as a drop
// over nobody and undoes the take.
TEST_F(DayTest, HiddenSurvivorTakesNoClickAndNoDrop) {
  auto d = LoadDay("skit,1\nhide,taki\nselect\nzad,who\nlabel,1,taki\ntaki,hi\nlabel,1,zizo\nzizo,yo\n");
  PassIntro(*d);
  Click(*d, FaceCentre("taki"));
  EXPECT_EQ(CurrentLine(*d), "who");
  Click(*d, FaceCentre("zizo"));
  EXPECT_EQ(CurrentLine(*d), "yo");

  auto g = LoadDay("skit,2\nhide,taki\npick\nzad,Give\nlabel,2,taki,milk\ntaki,milk\nlabel,2,other,other\nm,no\n");
  PassIntro(*g);
  const auto [ix, iy] = ItemCentre("milk");
  const auto [fx, fy] = FaceCentre("taki");
  Tick(*g, MouseAt(ix, iy));
  Tick(*g, MouseAt(ix, iy, true));
  Tick(*g, MouseAt(fx, fy, true));
  EXPECT_EQ(g->GetHoveredSD(), "");
  Tick(*g, MouseAt(fx, fy, false));
  EXPECT_EQ(g->PickStatus(), 1);
}

TEST_F(DayTest, DropPrefersASurvivorWithALabelOfHerOwn) {
  // The cake dropped across zizo and a neighbour: the label decides.
  auto& faces = const_cast<std::map<std::string, game::resource::Face>&>(game::resource::AllFaces());
  // The table of faces is shared by the whole program. The copy is put back at the end, as later
  // tests find the faces by their positions.
  const auto saved = faces;
  faces["moko"].Position = faces["zizo"].Position;  // both under the drop
  // Moko comes first in the list, so going by the list alone would choose her. That makes zizo's
  // name below proof that the label was looked at.
  record.Survivors = std::vector<game::savedata::Survivor>{Survivor("moko"), Survivor("zizo")};
  auto d = LoadDay("skit,2\npick\nzad,Give\nlabel,2,zizo,cake\nzizo,cake\nlabel,2,other,other\nm,no\n");
  PassIntro(*d);
  const auto [ix, iy] = ItemCentre("cake");
  const auto [fx, fy] = FaceCentre("zizo");
  Tick(*d, MouseAt(ix, iy));
  Tick(*d, MouseAt(ix, iy, true));
  Tick(*d, MouseAt(fx, fy, true));
  EXPECT_EQ(d->GetHoveredSD(), "zizo");
  // Without a label of her own the first in the list is taken.
  auto e = LoadDay("skit,2\npick\nzad,Give\nlabel,2,other,other\nm,no\n");
  PassIntro(*e);
  Tick(*e, MouseAt(ix, iy));
  Tick(*e, MouseAt(ix, iy, true));
  Tick(*e, MouseAt(fx, fy, true));
  EXPECT_EQ(e->GetHoveredSD(), "moko");
  faces = saved;
}

// When both survivors under the drop have a label for the cake, the order of the labels in the
// script decides. The list of survivors stays the same in both rounds and only the script is
// turned round, so the answer has to change with it.
TEST_F(DayTest, DropAcrossTwoLabelledSurvivorsTakesTheOneTheScriptNamesFirst) {
  auto& faces = const_cast<std::map<std::string, game::resource::Face>&>(game::resource::AllFaces());
  const auto saved = faces;
  faces["moko"].Position = faces["zizo"].Position;  // both under the drop
  record.Survivors = std::vector<game::savedata::Survivor>{Survivor("moko"), Survivor("zizo")};
  const auto [ix, iy] = ItemCentre("cake");
  const auto [fx, fy] = FaceCentre("zizo");
  for (const std::string first : {"zizo", "moko"}) {
    SCOPED_TRACE(first);
    const std::string second = first == "zizo" ? "moko" : "zizo";
    auto d = LoadDay("skit,2\npick\nzad,Give\nlabel,2," + first + ",cake\nm,a\nlabel,2," + second +
                     ",cake\nm,b\nlabel,2,other,other\nm,no\n");
    PassIntro(*d);
    Tick(*d, MouseAt(ix, iy));
    Tick(*d, MouseAt(ix, iy, true));
    Tick(*d, MouseAt(fx, fy, true));
    EXPECT_EQ(d->GetHoveredSD(), first);
  }
  faces = saved;
}

// The right stick moves through the header as a grid. A push to the right lands on "load" and
// holding it for six more ticks does not carry on from there. A push down reaches "quit", which
// lies below it, and the back button clears the selection.
TEST_F(DayTest, GamepadHeaderGrid) {
  auto d = LoadDay("skit,1\nm,a\n");
  PassIntro(*d);
  Tick(*d, Idle());
  engine::RawInput right = Pad(0, 0);
  right.gamepads[0].axes[2] = 1;  // right stick
  // The stick's push counts from its second tick, so one tick would not be enough.
  Ticks(*d, 2, right);
  EXPECT_EQ(d->GetHoveredHeaderNav(), "load");
  Ticks(*d, 6, right);
  EXPECT_EQ(d->GetHoveredHeaderNav(), "load");
  engine::RawInput down = Pad(0, 0);
  down.gamepads[0].axes[3] = 1;
  Ticks(*d, 2, down);
  EXPECT_EQ(d->GetHoveredHeaderNav(), "quit");
  engine::RawInput back = Pad(0, 0);
  back.gamepads[0].buttons[1] = true;
  Tick(*d, back);
  Tick(*d, Pad(0, 0));
  EXPECT_EQ(d->GetHoveredHeaderNav(), "");
}

// The right stick finds no header entry while a shift keeps the header
// hidden: the pad's press then opens nothing.
TEST_F(DayTest, PadHeaderNavigationIsDroppedWhileTheHeaderIsHidden) {
  struct Case {
    std::string name;
    std::string before;  // what stands between the two lines
    std::string menu;    // the window the press opens
  };
  for (const auto& c : std::vector<Case>{{"header shown", "", "load"}, {"header hidden", "interrupt,shift\n", ""}}) {
    SCOPED_TRACE(c.name);
    auto d = LoadDay("skit,1\nm,Before.\n" + c.before + "m,After.\nm,Last.\n");
    PassIntro(*d);
    ClickAway(*d);
    // Long enough for the 200 ticks of the shift in the second case and for "After." to come up.
    Ticks(*d, 220, MouseAt(40, 40));
    ASSERT_EQ(CurrentLine(*d), "After.");
    ASSERT_EQ(d->IsHeaderHidden, !c.before.empty());
    // One tick with the stick at rest comes between the mouse and the pad, so that the push after
    // it is seen as new.
    Tick(*d, Pad(0, 0));
    engine::RawInput right = Pad(0, 0);
    right.gamepads[0].axes[2] = 1;
    Ticks(*d, 2, right);
    Tick(*d, Pad(0, 0, true));
    Tick(*d, Pad(0, 0));
    EXPECT_EQ(d->MenuWindow.Mode, c.menu);
    EXPECT_EQ(d->GetHoveredHeaderNav(), c.menu);
  }
}

// The pad's cursor stops at the room's edges: below the header, above the
// footer, within the screen's width.
TEST_F(DayTest, PadCursorStaysBetweenItsTopAndBottom) {
  using game::state::day::DayPixel;
  struct Case {
    std::string name;
    double ax, ay;
    std::int64_t x, y;  // where it rests, -1 for where it starts
  };
  const std::vector<Case> cases = {
      {"up", 0, -1, -1, DayPixel(game::state::day::GAMEPAD_CURSOR_TOP).ToInt()},
      {"down", 0, 1, -1, DayPixel(game::state::day::GAMEPAD_CURSOR_BOTTOM).ToInt()},
      {"left", -1, 0, 0, -1},
      {"right", 1, 0, DayPixel(960).ToInt(), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = LoadDay(kTalk);
    PassIntro(*d);
    // The pad's cursor is only there while a branch waits, so the day must stand at the choice
    // before the stick can move it.
    ASSERT_EQ(d->Scripter.BranchState, 1);
    const game::state::day::Cursor start{true, DayPixel(game::layout::day::GAMEPAD_CURSOR_INITIAL_X).ToInt(),
                                         DayPixel(game::layout::day::GAMEPAD_CURSOR_INITIAL_Y).ToInt()};
    // At 20 pixels a tick, 200 ticks would carry the cursor 4000 pixels, farther than the screen
    // in either direction, so it must have met its limit. The other axis is not pushed and has to
    // keep its starting value.
    Ticks(*d, 200, Pad(c.ax, c.ay));
    const auto at = d->CursorPosition();
    EXPECT_TRUE(at.Shown);
    EXPECT_EQ(at.X, c.x < 0 ? start.X : c.x);
    EXPECT_EQ(at.Y, c.y < 0 ? start.Y : c.y);
  }
}

}  // namespace

namespace {

using namespace daytest;

// The click runs every command between the two lines in one go, so the blink, the flash, the sound
// and the slide can all be checked right after it. Taki has a blink timer from the start, and the
// know command sets that same timer to "appear".
TEST_F(DayTest, LiveOnlyHandlersAskForBlinksSoundsAndFlashes) {
  auto d = LoadDay("skit,1\nm,a\nknow,taki\nflash\nfx,bell\nslide,taki,in,left\nm,b\nm,c\n");
  PassIntro(*d);
  EXPECT_EQ(d->BlinkTickMap.count("taki"), 1u);
  ClickAway(*d);
  EXPECT_EQ(d->BlinkTickMap.at("taki").GetState(), "appear");
  EXPECT_TRUE(d->Scripter.IsFlashing);
  EXPECT_EQ(d->FXTick.GetState(), "bell");
  EXPECT_EQ(d->Slide.Target, "taki");
  Ticks(*d, 20, MouseAt(40, 40));
  ClickAway(*d);
  EXPECT_FALSE(d->Scripter.IsFlashing);  // cleared by the next run
  EXPECT_EQ(d->Slide, game::state::day::Slide{});  // a click that advances empties it
}

// In an open scene the header is out of use, while the footer still takes clicks. Its second icon
// opens the backlog, which then lies over the footer, so the icon under the pointer is no longer
// reported.
TEST_F(DayTest, OpenSceneHeaderTakesNoClickButTheFooterDoes) {
  auto d = LoadDay("skit,1\nopen\nm,a\nm,b\n");
  PassIntro(*d);
  Click(*d, Centre(game::layout::day::HeaderNavs().at("save")));
  EXPECT_EQ(d->MenuWindow.Mode, "");
  Click(*d, Centre(game::layout::day::FooterIcons()[1]));
  EXPECT_TRUE(d->IsBacklogVisible);
  EXPECT_EQ(d->GetHoveredFooterIcon(), "");  // the open backlog covers the footer
}

// With no branch waiting there is nothing to point at, so pushing the stick neither shows the
// cursor nor moves it from its start. The position reported is the origin with the shown flag off,
// and not the place kept in the fields.
TEST_F(DayTest, PadWithoutBranchHidesTheCursorAndPointsAtTheOrigin) {
  auto d = LoadDay("skit,1\nm,a\nm,b\n");
  PassIntro(*d);
  Tick(*d, Pad(0, 0));
  Ticks(*d, 2, Pad(1, 0));
  EXPECT_FALSE(d->isGamepadCursorVisible);
  EXPECT_EQ(d->CursorPosition(), (game::state::day::Cursor{false, 0, 0}));
  EXPECT_EQ(d->gamepadCursorX, 960);  // back at its starting point
}

// A choice with only one half made belongs to the pad's cursor and is dropped as soon as the mouse
// takes over. The pointer goes to 300,300, clear of the header, so that the change of device is
// the only cause left.
TEST_F(DayTest, SwitchingToTheMouseDropsAHalfMadeChoice) {
  auto d = LoadDay(kGive);
  PassIntro(*d);
  Tick(*d, Pad(0, 0));
  Tick(*d, Pad(0, 0, true));  // the pad is in use; nothing under the cursor
  Tick(*d, Pad(0, 0));
  // Take the milk with the pad.
  d->gamepadCursorX = static_cast<std::int64_t>(ItemCentre("milk").first);
  d->gamepadCursorY = static_cast<std::int64_t>(ItemCentre("milk").second);
  // The cursor was moved by writing its fields, so these ticks let the hover catch up with it
  // before the press.
  Ticks(*d, 2, Pad(0, 0));
  Tick(*d, Pad(0, 0, true));
  ASSERT_EQ(d->PickStatus(), 2);
  // The mouse moves: the half-made choice goes.
  Tick(*d, MouseAt(300, 300));
  EXPECT_EQ(d->PickStatus(), 1);
}

// The settings page can change the screen size in the middle of a day: the
// backlog still scrolls back exactly to its oldest line, as in a day played
// at the new size throughout.
TEST_F(DayTest, BacklogScrollsToItsOldestLineAfterTheScreenSizeChanged) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"1280x720", "1920x1080"}, {"1920x1080", "1280x720"}};
  for (const auto& [played, shown] : cases) {
    SCOPED_TRACE(played + " then " + shown);
    auto& resolution = game::settings::Current().Resolution;
    resolution = shown;
    // The reference day lives at the final size from its first line. The other day is played at
    // the old size and only changes afterwards, so an entry height kept from the old size would
    // show as a different limit.
    auto throughout = DayOfLines(30, 20);
    resolution = played;
    auto d = DayOfLines(30, 20);
    resolution = shown;
    for (auto* day : {throughout.get(), d.get()}) {
      // Sixty notches are more than the 20 lines played need, so both days end at their limits and
      // the limits are what is compared.
      for (int i = 0; i < 60; ++i) Tick(*day, storytest::Wheel(1));
      ASSERT_TRUE(day->IsBacklogVisible);
    }
    // Makes sure that there was something to scroll, as two days that both stood at 0 would agree
    // without proving anything.
    EXPECT_GT(throughout->BacklogScrollPosition.v, 0);
    EXPECT_EQ(d->BacklogScrollPosition.v, throughout->BacklogScrollPosition.v);
    EXPECT_EQ(d->backlogHeight, throughout->backlogHeight);
  }
  game::settings::Current().Resolution = "1920x1080";
}

// A push of 0.8 does not scroll even when held for three ticks, while a full push moves as far in
// one tick as a notch of the wheel, 80.
TEST_F(DayTest, BacklogIgnoresAHalfPushedStick) {
  auto d = DayOfLines(12, 11);
  Tick(*d, storytest::Wheel(1));
  ASSERT_TRUE(d->IsBacklogVisible);
  Tick(*d, Pad(0, 0));
  Ticks(*d, 3, Pad(0, -0.8));
  EXPECT_EQ(d->BacklogScrollPosition.v, 0);
  Tick(*d, Pad(0, -1));
  EXPECT_EQ(d->BacklogScrollPosition.v, 80);
  // The back button closes it.
  engine::RawInput back = Pad(0, 0);
  back.gamepads[0].buttons[1] = true;
  Tick(*d, back);
  Tick(*d, Pad(0, 0));
  EXPECT_FALSE(d->IsBacklogVisible);
}

}  // namespace

namespace {

using namespace daytest;

// All three start at 50. Taki's step is far too large and the result stops at the top of 32 bits.
// Zizo's step is first cut to the lowest 32-bit value and then added to 50, so she ends 50 above
// the bottom. Moko shows an ordinary step, 50 - 7 = 43.
TEST_F(DayTest, HealthStaysInRangeWhateverTheScriptSays) {
  auto d = LoadDay("skit,1\nhealth,taki,9223372036854775807\nhealth,zizo,-9223372036854775807\nhealth,moko,-7\nm,a\n");
  Tick(*d);
  EXPECT_EQ(d->GetSurvivor("taki").first.Health, INT32_MAX);
  EXPECT_EQ(d->GetSurvivor("zizo").first.Health, INT32_MIN + 50);  // the step itself is held to 32 bits
  EXPECT_EQ(d->GetSurvivor("moko").first.Health, 43);
}

}  // namespace
