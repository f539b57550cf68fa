/*
 * Drives the day interpreter through whole scripts: stops, selections, picks, judging, jumps,
 * deaths and resuming from a saved backlog. Exec runs from the position and Next goes on after the
 * last stop; both return true when the run ended instead of stopping for the player. SubmitSelect
 * and SubmitPick set where to go on and need an Exec after them, whereas SubmitJudge is called by
 * a Judge handler in the middle of a run. The later tests check Follows, which walks a backlog
 * along the ways the script allows and tells how many keys fit and whether the day can wait for
 * the player at the last one.
 */
#include "game/scripter/day/day.hpp"

#include <gtest/gtest.h>

#include <random>

#include "game/script/fixtures.hpp"

namespace {

using game::scripter::day::Day;
using game::scripter::day::UniquePickOption;
using namespace game::script;
using namespace game::scripter::day;
using script_test::FaultMessage;

// The interpreter lives on the heap so handlers may hold it.
std::unique_ptr<Day> MakeDay(const std::string& text, std::vector<std::string> backlog = {}) {
  auto fs = std::make_shared<MemoryFs>();
  // The Name test belongs to the file day_test.csv, while fault messages call the same script "day
  // test".
  fs->SetScript("en", "day_test.csv", text);
  auto d = std::make_unique<Day>();
  d->Loader = std::make_shared<DayCsvLoader>(fs);
  d->Name = "test";
  d->Lang = "en";
  d->Tables = script_test::TestTables();
  // The backlog is only stored here; a test that passes one calls Resume to bring position and
  // state up to it.
  d->Backlog = std::move(backlog);
  auto loaded = d->Load();
  EXPECT_TRUE(loaded.has_value()) << loaded.error().Message();
  return d;
}

std::string Line(const Day& d) {
  const DayScript* cur = d.Current();
  // A null Current is an ordinary result here, unlike in Basic, where Current faults.
  if (cur == nullptr) return "<none>";
  if (const auto* say = std::get_if<Say>(cur)) return say->Statement;
  if (const auto* i = std::get_if<Interrupt>(cur)) return "interrupt " + i->Name;
  return "<other>";
}

// Both ends are included: Keys(0, 1) gives main-0 and main-1.
std::vector<std::string> Keys(int from, int to) {
  std::vector<std::string> keys;
  for (int i = from; i <= to; ++i) keys.push_back("main-" + std::to_string(i));
  return keys;
}

TEST(DayScripter, SkipGroupsKeepWhoWasTalkedTo) {
  // Running over the label marks taki as talked to. Skit 2a has the same number as 2 and so
  // belongs to its group, which keeps the mark; skit 3 starts another group and clears it.
  auto d = MakeDay("skit,2\nlabel,2,taki\nskit,2a\nm,x\nskit,3\nm,y\nfx,end\n");
  EXPECT_FALSE(d->Exec());
  EXPECT_EQ(d->CurrentSkitID, "2a");
  EXPECT_EQ(d->TalkedCharas, (std::map<std::string, bool>{{"taki", true}}));
  EXPECT_FALSE(d->Next());
  EXPECT_TRUE(d->TalkedCharas.empty());
}

TEST(DayScripter, SelectAndJumps) {
  auto d = MakeDay(
      "skit,2\nselect\nzad,choose\nlabel,2,taki\ntaki,hi\njump,back\nlabel,2,zizo\nzizo,yo\njump,next\n"
      "skit,3\nm,three\nfx,end\n");
  EXPECT_FALSE(d->Exec());
  EXPECT_EQ(d->BranchState, BranchStateSelecting);
  EXPECT_TRUE(d->IsTalkable("taki"));
  EXPECT_TRUE(d->IsTalkable("zizo"));
  EXPECT_FALSE(d->IsTalkable("moko"));  // no label for moko
  d->SubmitSelect("taki");
  // The submit only moves the position to the label. Exec then runs the label itself too, and that
  // marks taki as talked to, which the check after the jump back relies on.
  EXPECT_FALSE(d->Exec());
  EXPECT_EQ(Line(*d), "hi");
  EXPECT_EQ(d->BranchState, BranchStateNone);
  // Back runs the skit again: the selection opens with taki marked.
  EXPECT_FALSE(d->Next());
  EXPECT_EQ(Line(*d), "choose");
  EXPECT_EQ(d->BranchState, BranchStateSelecting);
  EXPECT_FALSE(d->IsTalkable("taki"));
  EXPECT_TRUE(d->IsTalkable("zizo"));
  d->SubmitSelect("zizo");
  EXPECT_FALSE(d->Exec());
  EXPECT_EQ(Line(*d), "yo");
  // Next leads to skit 3, a new skip group.
  EXPECT_FALSE(d->Next());
  EXPECT_EQ(Line(*d), "three");
  EXPECT_EQ(d->CurrentSkitID, "3");
  EXPECT_TRUE(d->TalkedCharas.empty());
}

TEST(DayScripter, JumpEdgeCases) {
  // next from 7a is 8; from a skit without a number it is logged and ignored.
  auto d = MakeDay("skit,7a\njump,next\nm,skipped\nskit,8\nm,eight\nfx,end\n");
  EXPECT_FALSE(d->Exec());
  EXPECT_EQ(Line(*d), "eight");
  d = MakeDay("skit,intro\njump,next\nm,after\nfx,end\n");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(d->Exec());
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Line(*d), "after");
  EXPECT_NE(log.find("failed to jump: "), std::string::npos) << log;
  // The largest number has no next group: the same.
  d = MakeDay("skit,9223372036854775807\njump,next\nm,after\nfx,end\n");
  // The skit's number is the largest a signed 64-bit integer can hold, so counting one further
  // would overflow.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(d->Exec());
  log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Line(*d), "after");
  EXPECT_NE(log.find("failed to jump: "), std::string::npos) << log;
  // A skit that is not there is ignored.
  d = MakeDay("skit,1\njump,9\nm,after\nfx,end\n");
  EXPECT_FALSE(d->Exec());
  EXPECT_EQ(Line(*d), "after");
}

TEST(DayScripter, SelectWithoutLabelStartsOver) {
  auto d = MakeDay("skit,1\nselect\nm,choose\nfx,end\n");
  d->Exec();
  testing::internal::CaptureStdout();
  // With no label for moko the submit logs and lets the next Exec begin at position 0, though
  // CurrentID still gives 2 until that run.
  d->SubmitSelect("moko");
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("no select label for moko in skit 1"), std::string::npos) << log;
  EXPECT_EQ(d->CurrentID(), 2);  // still resting at the line
  EXPECT_FALSE(d->Exec());
  // The first run wrote the keys 0, 1 and 2, so index 3 holds the first key of the second run.
  EXPECT_EQ(d->Backlog.at(3), "main-0");
}

const std::string kPick =
    "skit,4\npick,face-first\nm,give\nlabel,4,taki,koma\nm,koma to taki\nlabel,4,taki,other\nm,other to taki\n"
    "label,4,other,other\nm,anything\nfx,end\n";

TEST(DayScripter, PickLabels) {
  // The label that names most wins: taki with koma has its own, taki with cookie falls back to
  // taki,other, and moko, who is not named at all, ends at other,other.
  struct Case {
    std::string face, item, want;
  } cases[] = {
      {"taki", "koma", "koma to taki"},
      {"taki", "cookie", "other to taki"},
      {"moko", "koma", "anything"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face + " " + c.item);
    auto d = MakeDay(kPick);
    EXPECT_FALSE(d->Exec());
    EXPECT_EQ(d->BranchState, BranchStatePicking);
    EXPECT_EQ(d->PickOption, "face-first");
    // Only the label naming both a face and an item is listed; those with "other" are fallbacks,
    // not options.
    EXPECT_EQ(d->UniquePickOptions(), (std::vector<UniquePickOption>{{"taki", "koma"}}));
    d->SubmitPick(c.face, c.item);
    EXPECT_FALSE(d->Exec());
    EXPECT_EQ(Line(*d), c.want);
    EXPECT_EQ(d->BranchState, BranchStateNone);
  }
  // The single label takes any item but only from taki, so a pick for moko finds nothing. Unlike a
  // select without a label, that is a fault.
  auto d = MakeDay("skit,4\npick\nm,give\nlabel,4,taki,other\nm,x\nfx,end\n");
  d->Exec();
  EXPECT_EQ(FaultMessage([&] { d->SubmitPick("moko", "koma"); }), "no possible label found: moko koma");
}

TEST(DayScripter, JudgeGoesOnAtTheTargetsLabel) {
  const std::string script =
      "skit,6\nm,start\njudge\nm,not judged\nlabel,6,taki\nm,taki judged\nlabel,6,nop\nm,nobody\nfx,end\n";
  struct Case {
    std::string target, want;
  } cases[] = {
      {"taki", "taki judged"},
      {"nop", "nobody"},
      {"moko", "start"},  // no label: position 0, so the run goes on with the second command
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto d = MakeDay(script);
    // The handler answers while the judge command is still running, so the same run goes on behind
    // the target's label and "not judged" at 3 is passed over.
    d->Register<Judge>(false, [&](const Judge&) { d->SubmitJudge(c.target); });
    testing::internal::CaptureStdout();
    // Exec stops at "start", before the judge at 2; it is Next that runs into it.
    EXPECT_FALSE(d->Exec());
    EXPECT_FALSE(d->Next());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Line(*d), c.want);
  }
}

TEST(DayScripter, RunEndsAtGotoAndDeath) {
  auto d = MakeDay("fx,a\ngoto,night,1\nm,never\n");
  EXPECT_TRUE(d->Exec());
  // The goto writes its key before it ends the run, and the line behind it is not reached.
  EXPECT_EQ(d->Backlog, Keys(0, 1));
  d = MakeDay("dead\nm,never\n");
  EXPECT_TRUE(d->Exec());
  // At its end a script rests, whatever its last command.
  d = MakeDay("m,only\n");
  EXPECT_FALSE(d->Exec());
  EXPECT_TRUE(d->Next());
  // Once the end is reached, a further Next reports it again and adds no key, so repeated clicks
  // cannot make the backlog grow.
  EXPECT_TRUE(d->Next());
  EXPECT_EQ(d->Backlog, Keys(0, 0));
  EXPECT_EQ(d->CurrentID(), 0);
  d = MakeDay("fx,a\nm,b\nfx,c\nfx,d\n");
  EXPECT_FALSE(d->Exec());
  EXPECT_TRUE(d->Next());
  EXPECT_EQ(d->Backlog, Keys(0, 3));
  EXPECT_TRUE(d->Next());
  EXPECT_EQ(d->Backlog, Keys(0, 3));
  // CurrentID gives the last stop, the line at 1, and not the last command run, which was at 3.
  EXPECT_EQ(d->CurrentID(), 1);
}

TEST(DayScripter, FlashLastsUntilTheNextRun) {
  auto d = MakeDay("flash\nzad,a\nzad,b\nfx,end\n");
  // Setting the flag is the handler's job, while clearing it is done by the interpreter when the
  // next run starts.
  d->Register<Flash>(false, [&](const Flash&) { d->IsFlashing = true; });
  EXPECT_FALSE(d->Exec());
  EXPECT_TRUE(d->IsFlashing);
  EXPECT_FALSE(d->Next());
  EXPECT_FALSE(d->IsFlashing);
}

TEST(DayScripter, TalkedToAndOtherPredicates) {
  const std::string script = "skit,5\nlabel,5,taki\nif,1,talked_to,taki\nm,yes\nelse,1\nm,no\nend,1\nfx,end\n";
  // No condition is registered here, as talked_to is built in. It holds because the run passed the
  // label for taki just before the if.
  auto d = MakeDay(script);
  d->Exec();
  EXPECT_EQ(Line(*d), "yes");
  d = MakeDay("if,1,killed,zad\nm,x\nfx,end\n");
  EXPECT_EQ(FaultMessage([&] { d->Exec(); }), "condition not registered for this if predicate: killed");
  d = MakeDay("if,1,killed,zad\nm,yes\nelse,1\nm,no\nend,1\nfx,end\n");
  d->RegisterIfCondition("killed", [](const std::string& a, const std::string&) { return a == "zad"; });
  d->Exec();
  EXPECT_EQ(Line(*d), "yes");
}

TEST(DayScripter, LastSayAndCurrent) {
  auto d = MakeDay("zad,said\nflag,x\ninterrupt,eat\nfx,end\n");
  EXPECT_EQ(Line(*d), "said");  // at 0 before any run
  EXPECT_FALSE(d->Exec());
  // This run goes over the flag and stops at the interrupt at 2, so Current and LastSay now
  // differ: LastSay looks back past commands that are not lines.
  EXPECT_FALSE(d->Next());
  EXPECT_EQ(Line(*d), "interrupt eat");
  EXPECT_EQ(d->CurrentID(), 2);
  ASSERT_TRUE(d->LastSay().has_value());
  EXPECT_EQ(d->LastSay()->Statement, "said");
  EXPECT_FALSE(MakeDay("flag,x\ninterrupt,eat\n")->LastSay().has_value());
  // With neither a line nor an interrupt at the position, Current is null. Line returns a string
  // of its own, so the temporary Day may go at the end of the statement.
  EXPECT_EQ(Line(*MakeDay("flag,x\nfx,y\n")), "<none>");
}

const std::string kHistory = "skit,1\nflag,a\nzad,one\nflag,b\nzad,two\nflag,c\nzad,three\nfx,end\n";

TEST(DayScripter, ResumeReplaysHistory) {
  auto d = MakeDay(kHistory, Keys(0, 6));
  std::vector<std::string> calls;
  // Handlers registered with true hear the whole replay, those with false only what lies behind
  // the threshold. The flags a at 1 and b at 3 come before it, so they reach the first handler
  // alone; c at 5 reaches both.
  d->Register<Flag>(true, [&](const Flag& f) { calls.push_back("history " + f.Name); });
  d->Register<Flag>(false, [&](const Flag& f) { calls.push_back("all " + f.Name); });
  d->Resume(false);
  // The threshold is the second-to-last line (position 4).
  EXPECT_EQ(calls, (std::vector<std::string>{"history a", "history b", "history c", "all c"}));
  EXPECT_EQ(Line(*d), "three");
  EXPECT_EQ(d->CurrentID(), 6);
  EXPECT_EQ(d->CurrentSkitID, "1");
  // Replaying writes no keys: the backlog stays as it was saved, and the next run appends main-7.
  EXPECT_EQ(d->Backlog, Keys(0, 6));
  d->Next();
  EXPECT_EQ(d->Backlog.back(), "main-7");

  // A new day: nothing to replay.
  d = MakeDay(kHistory);
  // With an empty backlog Resume leaves the position at 0, and the Exec after it starts the day as
  // usual.
  d->Resume(false);
  EXPECT_EQ(d->CurrentID(), 0);
  EXPECT_FALSE(d->Exec());
  EXPECT_EQ(Line(*d), "one");
}

TEST(DayScripter, RestartCutsAfterTheCue) {
  const std::string script =
      "skit,1\nzad,before\ncue\npick\nzad,pick now\nlabel,1,taki,other\nzad,after\nfx,end\n";
  auto d = MakeDay(script, Keys(0, 6));
  d->Resume(true);
  // The cue is at 2, and the first stop behind it is the line at 4, so the keys 5 and 6 are
  // dropped.
  EXPECT_EQ(d->Backlog, Keys(0, 4));
  // The pick at 3 lies between the cue and that stop, so its choice is open again and the player
  // can answer anew.
  EXPECT_EQ(d->BranchState, BranchStatePicking);
  EXPECT_EQ(Line(*d), "pick now");
  // Without a cue the whole backlog stays.
  d = MakeDay(kHistory, Keys(0, 6));
  d->Resume(true);
  EXPECT_EQ(d->Backlog, Keys(0, 6));
}

TEST(DayScripter, BadBacklogKeysAreFaults) {
  // The script has the positions 0 to 7. One bad key is enough for the fault, even after a good
  // one.
  auto d = MakeDay(kHistory, {"main-0", "main-99"});
  EXPECT_EQ(FaultMessage([&] { d->Resume(false); }), "backlog key main-99 is outside script day test (8 commands)");
  // The number after "main-" is read with its sign, so this key is well formed but names position
  // -1, hence "outside" and not "invalid".
  d = MakeDay(kHistory, {"main--1"});
  EXPECT_EQ(FaultMessage([&] { d->Resume(true); }), "backlog key main--1 is outside script day test (8 commands)");
  d = MakeDay(kHistory, {"garbage"});
  EXPECT_EQ(FaultMessage([&] { d->Resume(false); }), "invalid backlog key garbage for script day test");
  // Position 8 is the first one past the end. At checks only the key it is given, so the bad
  // backlog of this Day does not matter.
  EXPECT_EQ(FaultMessage([&] { d->At("main-8"); }), "backlog key main-8 is outside script day test (8 commands)");
  EXPECT_EQ(d->At("main-2")->Statement, "one");
}

TEST(DayScripter, CopiesShareTheScript) {
  auto d = MakeDay(kHistory);
  d->Exec();
  Day copy = *d;
  // Comparing addresses shows that the commands themselves are shared, while the position is each
  // copy's own: the Next on d leaves the copy at "one".
  EXPECT_EQ(&copy.Scripts(), &d->Scripts());
  EXPECT_FALSE(d->Next());
  EXPECT_EQ(Line(copy), "one");
  EXPECT_EQ(Line(*d), "two");
}

// ---------------------------------------------------------------- paths of the script

// Every way a run goes on: both ways of an if, a select and a pick, a judge,
// jumps back, next and onto the skit after a death, a death and a goto. The
// judge's skit has a give too, which nobody can choose.
const std::string kPaths =
    "skit,1\n"               // 0
    "if,a,flag,x,1\n"        // 1
    "m,yes\n"                // 2
    "else,a\n"               // 3
    "m,no\n"                 // 4
    "end,a\n"                // 5
    "select\n"               // 6
    "zad,who\n"              // 7
    "label,1,zizo\n"         // 8
    "zizo,yo\n"              // 9
    "jump,next\n"            // 10
    "label,1,taki\n"         // 11
    "taki,hi\n"              // 12
    "jump,back\n"            // 13
    "skit,2\n"               // 14
    "cue\n"                  // 15
    "pick\n"                 // 16
    "zad,give\n"             // 17
    "label,2,taki,koma\n"    // 18
    "m,koma\n"               // 19
    "jump,next\n"            // 20
    "label,2,other,other\n"  // 21
    "m,anything\n"           // 22
    "jump,next\n"            // 23
    "skit,3\n"               // 24
    "judge\n"                // 25
    "label,3,taki\n"         // 26
    "m,taki full\n"          // 27
    "jump,4\n"               // 28
    "label,3,nop\n"          // 29
    "m,nobody\n"             // 30
    "dead\n"                 // 31
    "skit,4\n"               // 32
    "m,four\n"               // 33
    "goto,night,1\n"         // 34
    "m,never\n"              // 35
    "label,3,zizo,koma\n"    // 36
    "m,never given\n";       // 37

// Taki talked to, back to the select, then Zizo; koma to Taki, who is
// judged full; on past the death to skit 4 and its goto.
const std::vector<int> kFullPath = {0,  1,  2,  3,  5,  6,  7,  11, 12, 13, 0,  1,  4,  5,  6,  7,  8,
                                    9,  10, 14, 15, 16, 17, 18, 19, 20, 24, 25, 27, 28, 32, 33, 34};

// The first n keys of the full path, then the given positions.
std::vector<std::string> PathThen(std::size_t n, std::initializer_list<int> then) {
  // Here n counts keys and is not a position. The full path has 33 keys, so n must not exceed
  // that; PathThen(7, {11}) gives 0, 1, 2, 3, 5, 6, 7 and then 11.
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < n; ++i) keys.push_back("main-" + std::to_string(kFullPath[i]));
  for (int p : then) keys.push_back("main-" + std::to_string(p));
  return keys;
}

TEST(DayScripter, FollowsTheKeysOfTheScriptsPathsOnly) {
  struct Case {
    std::string name;
    std::vector<std::string> backlog;
    std::size_t follows;
  };
  // Each number is how many keys from the front fit before the first that does not. PathThen(0,
  // {0, 2}) gives 1, since only the if at 1 can come after 0. PathThen(28, ...) ends at the judge
  // at 25, where 27 and 30 may follow, or 1 for a target without a label, but not the label at 26.
  // Starting over at 1 leaves out the skit command at 0, so skit 3 stays current and the select
  // offers 26, which makes 34 keys fit; 36 names an item and is refused, leaving 33.
  const std::vector<Case> cases = {
      {"the whole path", PathThen(kFullPath.size(), {}), kFullPath.size()},
      {"none", {}, 0},
      {"a part of it", PathThen(2, {}), 2},
      {"not from the start", PathThen(0, {1}), 0},
      {"a command left out", PathThen(0, {0, 2}), 1},
      {"the if false", PathThen(0, {0, 1, 4, 5, 6}), 5},
      {"the else after its if", PathThen(0, {0, 1, 3}), 2},
      {"the true branch past its else", PathThen(0, {0, 1, 2, 3, 4}), 4},
      {"a face at the select", PathThen(7, {11}), 8},
      {"a give at the select", PathThen(7, {18}), 7},
      {"another skit's face at the select", PathThen(7, {26}), 7},
      {"a face talked to already", PathThen(16, {11}), 16},
      {"on after the jump back", PathThen(10, {14}), 10},
      {"on after the jump next", PathThen(19, {11}), 19},
      {"another give", PathThen(23, {21}), 24},
      {"a face at the pick", PathThen(23, {11}), 23},
      {"nobody judged", PathThen(28, {30, 31}), 30},
      {"judged with no label", PathThen(28, {1}), 29},
      {"the judge's label itself", PathThen(28, {26}), 28},
      {"another skit's label at the judge", PathThen(28, {12}), 28},
      {"a give of the skit at the judge", PathThen(28, {37}), 28},
      // The judge's skit stays current when it starts the day over.
      {"its face at the select", PathThen(28, {1, 4, 5, 6, 7, 26}), 34},
      {"its give at the select", PathThen(28, {1, 4, 5, 6, 7, 36}), 33},
      {"the death jumped over", PathThen(30, {31}), 30},
      {"on after the jump over it", PathThen(30, {29}), 30},
      {"after a death", PathThen(28, {30, 31, 32}), 30},
      {"after the goto", PathThen(33, {35}), 33},
  };
  // No condition is registered, though the script has an if: Follows does not ask the predicate
  // but accepts both ways. One Day serves all cases, since the answer depends on the backlog
  // passed in.
  auto d = MakeDay(kPaths);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d->Follows(c.backlog).keys, c.follows);
  }
  // A key outside the script is a fault, not just a shorter count.
  EXPECT_EQ(FaultMessage([&] { d->Follows({"main-0", "main-38"}); }),
            "backlog key main-38 is outside script day test (38 commands)");
}

// The game saves while the day waits for the player: at a stop, or where
// a run ended (a death, a goto, the script's end, a jump onto a death).
TEST(DayScripter, APathRestsWhereTheDayWaitsForThePlayer) {
  struct Case {
    std::string name;
    std::vector<std::string> backlog;
    bool rests;
  };
  // PathThen(3, {}) ends at the line at 2 and rests. A select at 6 does not, because the run goes
  // on to the line at 7 before it waits. The jump at 28 does rest, as skit 4 stands right behind
  // the death at 31 and the run ends there. Without any key that fits there is nothing to rest at.
  const std::vector<Case> cases = {
      {"at a line", PathThen(3, {}), true},
      {"at the skit it begins with", PathThen(1, {}), false},
      {"at an if", PathThen(2, {}), false},
      {"at a select", PathThen(6, {}), false},
      {"at a jump back", PathThen(10, {}), false},
      {"at the jump onto the death", PathThen(30, {}), true},
      {"at a death", PathThen(28, {30, 31}), true},
      {"at the goto", PathThen(kFullPath.size(), {}), true},
      {"off the path", PathThen(0, {1}), false},
      {"none", {}, false},
  };
  auto d = MakeDay(kPaths);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d->Follows(c.backlog).rests, c.rests);
  }
}

// A slot saved where a jump past a death ended its run: the day goes on
// with the skit jumped to, as it did before the save.
TEST(DayScripter, ResumedWhereAJumpEndedItsRunOnADeath) {
  // The 30 keys end with the jump at 28, which is no line, so the last stop, the line at 27, is
  // what shows after resuming.
  auto d = MakeDay(kPaths, PathThen(30, {}));
  d->Resume(false);
  EXPECT_EQ(Line(*d), "taki full");
  EXPECT_FALSE(d->Next());
  EXPECT_EQ(Line(*d), "four");
  // Next goes on at skit 4 and adds 32 and 33; the jump is not run a second time and the death at
  // 31 is not entered.
  EXPECT_EQ(d->Backlog, PathThen(32, {}));
}

// Whatever the player chooses and the tests give, every backlog the runs
// write follows, also after a slot load or a restart resumed it.
TEST(DayScripter, EveryBacklogTheRunsWriteFollows) {
  const std::vector<std::string> faces = {"taki", "zizo", "moko"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    // A fixed seed repeats the same choices on every run, and the trace names it when a check
    // fails. Another standard library may draw differently, as the distribution is not fixed by
    // the standard.
    std::mt19937 random(seed);
    // Gives 0 to n - 1, so n must not be 0: the unsigned n - 1 would wrap around.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    std::unique_ptr<Day> d;
    // The backlog comes by value because callers pass d->Backlog, and the assignment below
    // destroys the Day that owns it.
    auto resume = [&](std::vector<std::string> backlog, bool restart) {
      d = MakeDay(kPaths, std::move(backlog));
      // A new Day has no handlers or conditions, so they are registered again each time, and
      // before Resume. The random answer sends runs down both ways of the if.
      d->RegisterIfCondition("flag", [&](const std::string&, const std::string&) { return pick(2) == 0; });
      // In skit 3, taki and nop have labels and moko has none, so all three outcomes of a judge
      // occur.
      d->Register<Judge>(false, [&](const Judge&) { d->SubmitJudge(std::vector<std::string>{"taki", "nop", "moko"}[pick(3)]); });
      d->Resume(restart);
    };
    resume({}, false);
    testing::internal::CaptureStdout();  // a judge of nobody with a label goes on from the start, logged
    d->Exec();
    for (int step = 0; step < 80; ++step) {
      const auto path = d->Follows(d->Backlog);
      // Checked before every choice, so a failure shows the backlog of the first step that went
      // wrong. All keys must fit, not just most of them.
      ASSERT_EQ(path.keys, d->Backlog.size()) << testing::PrintToString(d->Backlog);
      ASSERT_TRUE(path.rests) << testing::PrintToString(d->Backlog);
      const auto& list = d->Scripts();
      // Both list and last refer into the script of the present d, so they must not be read once
      // resume has replaced it.
      const auto& last = list.at(std::size_t(game::scripter::KeyPosition(d->Backlog.back(), std::int64_t(list.size()), "")));
      if (std::holds_alternative<GoTo>(last)) break;
      if (std::holds_alternative<Dead>(last)) {
        // A death sends the player back to the cue. The loop then starts again, so the shortened
        // backlog is checked as well.
        resume(d->Backlog, true);
        continue;
      }
      if (pick(4) == 0) resume(d->Backlog, false);  // a slot saved and loaded
      std::vector<std::string> talkable;
      for (const auto& f : faces) {
        if (d->IsTalkable(f)) talkable.push_back(f);
      }
      // One time in five an open choice is left unanswered, so that Next is also tried while it is
      // open. The test for an empty list has to come first, as pick must not get 0.
      if (!talkable.empty() && pick(5) != 0) {
        d->SubmitSelect(talkable[pick(talkable.size())]);
        d->Exec();
      } else if (d->BranchState == BranchStatePicking && pick(5) != 0) {
        // Any pair finds a label here: only taki with koma has its own, and label,2,other,other
        // takes the rest, so the submit cannot fault.
        d->SubmitPick(faces[pick(3)], pick(2) == 0 ? "koma" : "cookie");
        d->Exec();
      } else {
        d->Next();  // a click, or an interrupt or a song over while a choice is open
      }
    }
    testing::internal::GetCapturedStdout();
  }
}

}  // namespace
