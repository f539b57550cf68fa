#include "game/state/night/night.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "game/savedata/global/global.hpp"
#include "game/resource/music.hpp"
#include "game/util/textwidth.hpp"
#include "night_fixture.hpp"

namespace {

using game::state::night::Night;
using nighttest::NightTest;
namespace sn = game::state::night;

// How the player meets a line.
enum class Play { Silent, Early, Timely };

class NightRules : public NightTest {
 protected:
  // Plays the current line to its judgement (or a death) and says whether
  // the answer could be clicked.
  bool PlayLine(Night& s, Play how, const std::string& answer = "") {
    bool clicked = how == Play::Silent;
    Tick(s);
    for (int i = 0; i < 1000; ++i) {
      if (s.Death.Status != sn::DeathStatusAlive) return clicked;
      if (s.Whisper.StageTick.GetState().empty()) return clicked;  // judged, next line built
      const bool boxes = s.Whisper.TotalTick.Elapsed() >= 1;
      if (!clicked && boxes && (how == Play::Early ? s.Whisper.Status == sn::FloatingIn : s.Whisper.Status == sn::FullyVisible)) {
        clicked = ClickCandidate(s, answer);
        if (!clicked) return false;
        continue;
      }
      Tick(s);
    }
    return clicked;
  }
  std::string Line(const Night& s) { return s.Whisper.FullMsg; }
  // A night past its intro with the words "yes" and "no" fully shown.
  void ShowYesNo(Night& s) {
    LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-down\nq,yes|no,yes\ns,normal,Go.\nlabel,1,yes\ns,normal,fine\n");
    StartNight(s);
    ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == sn::FullyVisible; }));
    ASSERT_GE(s.CandidatePositions.size(), 2u);
  }
};

// Row 0 is stepped over by the night's first step.
const std::string kQuestion =
    "test_ignore,0,0\nskit,1\ncake,desk-up\nq,yes|no,yes\ns,normal,Did you sleep well?\n"
    "label,1,yes\ns,normal,Good.\nwait,normal,1\ngoto,midnight,today\n";

TEST_F(NightRules, TheFirstRowsRunUnderTheIntroAndTheLineWaitsForIt) {
  Night s;
  LoadNight(s, kQuestion);
  Tick(s);
  EXPECT_TRUE(s.IsIntro);
  EXPECT_EQ(s.Scripter.Cake, "desk-up");
  EXPECT_EQ(s.CandidateSize, 2);
  EXPECT_EQ(s.GamepadCursorX(), 960);
  EXPECT_EQ(s.GamepadCursorY(), 540);
  for (int i = 0; i < 20; ++i) Tick(s);
  EXPECT_TRUE(s.Whisper.ShownMsg.empty());
  StartNight(s);
  Tick(s);
  EXPECT_EQ(Line(s), "Did you sleep well?");
  EXPECT_EQ(s.Whisper.Status, sn::FloatingIn);
}

TEST_F(NightRules, ARightAnswerTakesItsBranch) {
  Night s;
  LoadNight(s, kQuestion);
  StartNight(s);
  ASSERT_TRUE(PlayLine(s, Play::Timely, "yes"));
  EXPECT_EQ(Line(s), "Good.");
  EXPECT_TRUE(s.Scolds.empty());
  EXPECT_EQ(s.Death.Status, sn::DeathStatusAlive);
  EXPECT_TRUE(s.Answer.ID.empty());
  // The wait, then the goto.
  PlayLine(s, Play::Silent);
  EXPECT_EQ(s.Whisper.Status, sn::NoText);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Destination.has_value(); }, 100));
  EXPECT_EQ(*s.Destination, (game::script::GoTo{"midnight", "today", ""}));
}

// Lines with candidates that are not questions: three answers in a row are
// one too many.
const std::string kChatter =
    "test_ignore,0,0\nskit,1\ncake,desk-up\n"
    "allow,yes|no,yes|no\ns,normal,One line here.\nallow,yes|no,yes|no\ns,normal,Two lines here.\n"
    "allow,yes|no,yes|no\ns,normal,Three lines.\nallow,yes|no,yes|no\ns,normal,Four lines here.\n"
    "allow,yes|no,yes|no\ns,normal,Five lines here.\nallow,yes|no,yes|no\ns,normal,Six lines here.\n"
    "allow,yes|no,yes|no\ns,normal,Seven lines here.\ns,normal,end\n";

TEST_F(NightRules, EachOffenceIsScoldedOnceThenKills) {
  struct Case {
    std::string reason;
    std::string script;
    Play how;
    std::string answer;
    std::string interlude;
  };
  const std::vector<Case> cases = {
      {"wrong_answer", kQuestion, Play::Timely, "no", "Wrong!"},
      {"silent", kQuestion, Play::Silent, "", "Speak!"},
      {"early", kQuestion, Play::Early, "yes", "Too soon!"},
      {"noisy", kChatter, Play::Timely, "yes", "Hush!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Night s;
    LoadNight(s, c.script);
    StartNight(s);
    // Offences until the first scold.
    for (int line = 0; line < 8 && s.Scolds.empty(); ++line) ASSERT_TRUE(PlayLine(s, c.how, c.answer));
    ASSERT_EQ(s.Scolds, (game::savedata::Scolds{{{c.reason, 0}}}));
    EXPECT_EQ(s.Death.Status, sn::DeathStatusAlive);
    EXPECT_EQ(Line(s), c.interlude);
    PlayLine(s, Play::Silent);  // the interlude itself, back to the script
    for (int line = 0; line < 8 && s.Death.Status == sn::DeathStatusAlive; ++line) PlayLine(s, c.how, c.answer);
    EXPECT_EQ(s.Death.Status, sn::DeathStatusDying);
    EXPECT_EQ(s.Death.Reason, c.reason);
    EXPECT_EQ(s.Scolds.at(c.reason), 1);
    EXPECT_EQ(s.Scripter.Cake, "desk-up");
  }
}

// One line can give several offences at once; the one judged is the first of
// wrong answer, silence, early and noisy.
TEST_F(NightRules, TheFirstOffenceInOrderIsTheOneJudged) {
  const std::string yesOnly =
      "test_ignore,0,0\nskit,1\ncake,desk-up\n"
      "allow,yes|no,yes\ns,normal,One line here.\nallow,yes|no,yes\ns,normal,Two lines here.\n"
      "allow,yes|no,yes\ns,normal,Three lines.\nallow,yes|no,yes\ns,normal,Four lines here.\ns,normal,end\n";
  struct Case {
    std::string name;
    std::string script;
    std::vector<std::pair<Play, std::string>> plays;  // line by line
    std::string reason;
    std::string interlude;
  };
  const std::vector<Case> cases = {
      {"wrong and early", kQuestion, {{Play::Early, "no"}}, "wrong_answer", "Wrong!"},
      {"right but early", kQuestion, {{Play::Early, "yes"}}, "early", "Too soon!"},
      {"early and noisy", kChatter, {{Play::Timely, "yes"}, {Play::Timely, "no"}, {Play::Early, "yes"}}, "early", "Too soon!"},
      {"wrong and noisy", yesOnly, {{Play::Timely, "yes"}, {Play::Timely, "yes"}, {Play::Timely, "no"}}, "wrong_answer", "Wrong!"},
      {"noisy", yesOnly, {{Play::Timely, "yes"}, {Play::Timely, "yes"}, {Play::Timely, "yes"}}, "noisy", "Hush!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Night s;
    LoadNight(s, c.script);
    StartNight(s);
    for (std::size_t i = 0; i < c.plays.size(); ++i) {
      EXPECT_TRUE(s.Scolds.empty()) << "before line " << i;
      ASSERT_TRUE(PlayLine(s, c.plays[i].first, c.plays[i].second)) << "line " << i;
    }
    EXPECT_EQ(s.Scolds, (game::savedata::Scolds{{{c.reason, 0}}}));
    EXPECT_EQ(Line(s), c.interlude);
    EXPECT_EQ(s.Death.Status, sn::DeathStatusAlive);
  }
}

TEST_F(NightRules, WhereTwoBoxesOverlapTheEarlierOneTakesTheCursor) {
  Night s;
  LoadNight(s, kQuestion);
  StartNight(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.TotalTick.Elapsed() >= 1; }));
  ASSERT_EQ(s.CandidatePositions.size(), 3u);
  s.Scripter.Candidates = {{"yes", true}, {"no", true}, {"nop", true}};
  s.CandidatePositions[0].Box = {100, 100, 300, 200};
  s.CandidatePositions[1].Box = {200, 150, 400, 250};
  s.CandidatePositions[2].Box = {0, 0, 1920, 1080};  // "nop": never under the cursor
  struct Case {
    double x, y;
    std::string want;
  };
  const std::vector<Case> cases = {
      {250, 175, "yes"}, {200, 150, "yes"}, {300, 200, "yes"},  // the overlap, its corners included
      {350, 225, "no"},  {301, 200, "no"},  {150, 120, "yes"},  {50, 50, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    engine::SetScriptedInput(storytest::MouseAt(c.x, c.y));
    stepper.update = [&] { EXPECT_EQ(s.GetHoveredCandidate(), c.want); };
    ASSERT_TRUE(engine::StepGame(stepper, false));
  }
}

TEST_F(NightRules, TheMouthShutsWhileTheLineFloatsOut) {
  Night s;
  LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-up\nallow,yes|no,yes|no\ns,normal,Tell me about it\ns,normal,end\n");
  StartNight(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == sn::FullyVisible; }));
  // Still talking: the line ends on a letter and has been whole for a moment.
  EXPECT_EQ(s.GetExpressionVariant(), sn::ExpressionVocal);
  ASSERT_TRUE(ClickCandidate(s, "yes"));
  ASSERT_EQ(s.Answer.ID, "yes");
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == sn::FloatingOut; }, 5));
  int ticks = 0;
  while (s.Whisper.Status == sn::FloatingOut && ticks < 200) {
    EXPECT_EQ(s.GetExpressionVariant(), sn::ExpressionShut) << "floating out, tick " << ticks;
    Tick(s);
    ++ticks;
  }
  EXPECT_GT(ticks, 20);
  EXPECT_EQ(Line(s), "end");
}

// The death timer counts the living ticks too; only the dying phase's own
// count ends it, wherever the living count stood at the death.
TEST_F(NightRules, TheDyingPhaseLastsSeventyTicksFromAnyLivingCount) {
  for (int living : {0, 1, 68, 69, 70, 139, 200}) {
    SCOPED_TRACE(living);
    sn::Death d;
    for (int i = 0; i < living; ++i) d.update();
    d.Status = sn::DeathStatusDying;  // as the death does, before the timer's update
    d.update();                       // the tick of the death
    EXPECT_EQ(d.Status, sn::DeathStatusDying);
    EXPECT_EQ(d.Tick.GetState(), "dying");
    EXPECT_EQ(d.Tick.Elapsed(), 0);
    int dying = 0;
    while (d.Status == sn::DeathStatusDying && dying < 300) {
      d.update();
      ++dying;
    }
    EXPECT_EQ(dying, 70);
    EXPECT_EQ(d.Status, sn::DeathStatusGameover);
    EXPECT_EQ(d.Tick.GetState(), "gameover");
    EXPECT_EQ(d.Tick.Elapsed(), 0);
  }
}

TEST_F(NightRules, DyingLastsSeventyTicksThenTheGameOverCountsTheDeath) {
  Night s;
  LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-down\ns,normal,Hello.\ndead\n");
  StartNight(s);
  const int deaths = game::savedata::global::Get().NightDeathCount;
  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Status == sn::DeathStatusDying; }));
  // The dead row has turned the picture to its "-up" form before the death.
  EXPECT_EQ(s.Scripter.Cake, "desk-up");
  EXPECT_EQ(s.Death.Reason, "wrong_answer");
  EXPECT_TRUE(s.IsDying());
  Tick(s);
  EXPECT_EQ(s.FXTick.GetState(), "night_dying");
  int ticks = 1;
  while (s.Death.Status == sn::DeathStatusDying && ticks < 200) {
    Tick(s);
    ++ticks;
  }
  EXPECT_EQ(ticks, 70);
  EXPECT_EQ(s.Death.Status, sn::DeathStatusGameover);
  EXPECT_EQ(game::savedata::global::Get().NightDeathCount, deaths + 1);
  // The reset button (day box 405,380-555,430) waits 45 ticks of game over.
  for (int i = 0; i < 43; ++i) Tick(s);
  Click(s, 960, 810);
  EXPECT_FALSE(s.ShouldRestart);
  Click(s, 100, 100);
  EXPECT_FALSE(s.ShouldRestart);
  Click(s, 960, 810);
  EXPECT_TRUE(s.ShouldRestart);
  EXPECT_EQ(game::savedata::global::Get().NightDeathCount, deaths + 1);
}

// The death timer counts the living ticks without a name. A death in the
// very tick that count reaches 70 still dies for 70 ticks: the music fades,
// the dying sound is asked for, and the death is counted only at the game
// over. Rows of one tick each move the death onto that tick.
TEST_F(NightRules, ADeathOnTheSeventiethLivingTickStillDies) {
  const auto script = [](int rows) {
    std::string text = "test_ignore,0,0\nskit,1\ncake,desk-up\nwait,normal,2\n";
    for (int i = 0; i < rows; ++i) text += "s,normal,\n";
    return text + "dead\n";
  };
  bool found = false;
  for (int rows = 0; rows < 12 && !found; ++rows) {
    Night s;
    LoadNight(s, script(rows));
    StartNight(s);
    std::int64_t living = 0;
    while (s.Death.Status == sn::DeathStatusAlive && living < 200) {
      Tick(s);
      ++living;
    }
    if (living != 70) continue;
    found = true;
    SCOPED_TRACE(rows);
    const int deaths = game::savedata::global::Get().NightDeathCount;
    EXPECT_EQ(s.Death.Status, sn::DeathStatusDying);
    Tick(s);
    EXPECT_EQ(s.FXTick.GetState(), "night_dying");
    int dying = 1;
    while (s.Death.Status == sn::DeathStatusDying && dying < 200) {
      EXPECT_EQ(game::savedata::global::Get().NightDeathCount, deaths);
      Tick(s);
      ++dying;
    }
    EXPECT_EQ(dying, 70);
    EXPECT_EQ(game::savedata::global::Get().NightDeathCount, deaths + 1);
  }
  ASSERT_TRUE(found) << "no script put the death on the living tick 70";
}

TEST_F(NightRules, FloatOutDurationCountsBytes) {
  struct Case {
    std::string line;
    std::vector<std::string> candidates;  // English names: Sorry 5, Yes 3, Thanks 6, Good 4
    std::string speed;
    std::int64_t want;
  };
  const std::string l47(47, 'a');
  const std::vector<Case> cases = {
      {l47, {"sorry", "yes"}, "speed_normal", 77},
      {l47, {"sorry", "yes"}, "speed_slow", 124},
      {"abcd", {"sorry", "yes"}, "speed_normal", 38},
      {std::string(15, 'a'), {"thanks", "good"}, "speed_normal", 50},
      // Stretched to 20 only below 20 bytes.
      {std::string(19, 'a'), {"sorry", "yes"}, "speed_normal", 50},
      {std::string(21, 'a'), {"sorry", "yes"}, "speed_normal", 51},
      {"abcd", {}, "speed_normal", 34},
      {"abcd", {"nop"}, "speed_normal", 34},
      // Three bytes a character: the same five letters take three times as long.
      {"おはよう。", {}, "speed_normal", 45},
      {"hello", {}, "speed_normal", 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + " " + c.speed);
    game::settings::Current().AnswerSpeed = c.speed;
    Night s;
    s.Whisper.FullMsg = c.line;
    for (const auto& id : c.candidates) s.Scripter.Candidates.push_back({id, true});
    EXPECT_EQ(s.FloatOutDuration(), c.want);
  }
}

TEST_F(NightRules, LettersFloatInWithFreeSpaces) {
  Night s;
  LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-up\ns,normal,\"So, how was your day?\"\ns,normal,end\n");
  StartNight(s);
  // Built: the whisper gets its name in the first tick after the intro.
  Tick(s);
  std::vector<std::string> shown;
  for (int i = 0; i < 13; ++i) {
    Tick(s);
    shown.push_back(game::util::EncodeUTF8(s.Whisper.ShownMsg));
  }
  // Three ticks a letter in English; the space comes with the letter after it.
  EXPECT_EQ(shown[0], "");
  EXPECT_EQ(shown[3], "S");
  EXPECT_EQ(shown[9], "So,");
  EXPECT_EQ(shown[12], "So, h");
  EXPECT_EQ(s.GetExpressionVariant(), sn::ExpressionVocal);
}

// A wrapped line: its breaks cost no time, like its spaces. After n letter
// times the text shows its first n code points and as many more as there
// are spaces and breaks among those n.
TEST_F(NightRules, LineBreaksComeWithTheLetterAfterThem) {
  Night s;
  const std::string line = "Words that run on and on until the line has to break in two or more places here.";
  LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-up\ns,normal,\"" + line + "\"\ns,normal,end\ngoto,midnight,today\n");
  StartNight(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.FullMsg.find('\n') != std::string::npos; }));
  const std::u32string text = game::util::DecodeUTF8(s.Whisper.FullMsg);
  std::u32string last;
  std::size_t n = 0;
  bool brokeWithALetter = false;
  while (s.Whisper.Status == sn::FloatingIn) {
    Tick(s);
    const std::u32string& shown = s.Whisper.ShownMsg;
    if (shown == last) continue;
    ++n;
    const auto free = std::count_if(text.begin(), text.begin() + std::ptrdiff_t(std::min(n, text.size())),
                                    [](char32_t c) { return c == U' ' || c == U'\n'; });
    const std::size_t want = std::min(text.size(), n + std::size_t(free));
    ASSERT_EQ(game::util::EncodeUTF8(shown), game::util::EncodeUTF8(text.substr(0, want))) << "after " << n << " letters";
    if (shown.size() >= 2 && shown[shown.size() - 2] == U'\n') brokeWithALetter = true;
    last = shown;
  }
  EXPECT_TRUE(brokeWithALetter);
  EXPECT_EQ(game::util::EncodeUTF8(last), s.Whisper.FullMsg);
}

TEST_F(NightRules, TheMouthShutsOnAPauseMarkOrAfterFortyTicks) {
  struct Case {
    std::string line;
    int vocalTicks;  // of FullyVisible
  };
  for (const Case& c : {Case{"Well?", 0}, Case{"Well", 40}}) {
    SCOPED_TRACE(c.line);
    Night s;
    LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-up\nundead\nq,yes,yes\ns,normal," + c.line + "\ns,normal,end\n");
    StartNight(s);
    ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == sn::FullyVisible; }));
    int vocal = 0;
    for (int i = 0; i < 200; ++i) {
      if (s.GetExpressionVariant() == sn::ExpressionVocal) ++vocal;
      Tick(s);
    }
    EXPECT_EQ(vocal, c.vocalTicks);
    // An undead question without an answer waits for as long as it takes.
    EXPECT_EQ(s.Whisper.Status, sn::FullyVisible);
  }
}

TEST_F(NightRules, AnAnswerWhileFloatingInWaitsForTheWholeLine) {
  Night s;
  LoadNight(s, kQuestion);
  StartNight(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.TotalTick.Elapsed() >= 2; }));
  ASSERT_TRUE(ClickCandidate(s, "yes"));
  EXPECT_EQ(s.Answer.ID, "yes");
  EXPECT_EQ(s.Answer.Timing, sn::FloatingIn);
  EXPECT_EQ(s.Whisper.Status, sn::FloatingIn);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status != sn::FloatingIn; }));
  EXPECT_EQ(s.Whisper.Status, sn::FullyVisible);
  EXPECT_EQ(game::util::EncodeUTF8(s.Whisper.ShownMsg), "Did you sleep well?");
  Tick(s);
  EXPECT_EQ(s.Whisper.Status, sn::FloatingOut);
  EXPECT_EQ(game::util::EncodeUTF8(s.Whisper.ShownMsg), "Did you sleep well?");
}

TEST_F(NightRules, AClickOutsideEveryBoxGivesNoAnswer) {
  Night s;
  LoadNight(s, kQuestion);
  StartNight(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == sn::FullyVisible; }));
  Click(s, 5, 1075);
  EXPECT_TRUE(s.Answer.ID.empty());
  ASSERT_EQ(s.CandidatePositions.size(), 3u);  // three positions, two words
  EXPECT_EQ(s.CandidatePositions[2].Box.Width(), 0);
}

TEST_F(NightRules, OldBoxesNeverPairWithCandidatesPastTheirCount) {
  Night s;
  LoadNight(s, kQuestion);
  StartNight(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.TotalTick.Elapsed() >= 1; }));
  ASSERT_EQ(s.CandidatePositions.size(), 3u);
  // The next line's candidates, more of them than there are boxes.
  s.Scripter.Candidates = {{"good", true}, {"why", true}, {"ok", true}, {"thanks", true}};
  const auto& b = s.CandidatePositions[1].Box;
  engine::SetScriptedInput(storytest::MouseAt(b.Cx(), b.Cy()));
  stepper.update = [&] {
    EXPECT_EQ(s.GetHoveredCandidate(), "why");
    // Fewer candidates than boxes: the second box has none.
    s.Scripter.Candidates.resize(1);
    EXPECT_EQ(s.GetHoveredCandidate(), "");
  };
  ASSERT_TRUE(engine::StepGame(stepper, false));
}

TEST_F(NightRules, AClickOnNoBoxKeepsTheAnswer) {
  Night s;
  LoadNight(s, kQuestion);
  StartNight(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == sn::FullyVisible; }));
  ASSERT_TRUE(ClickCandidate(s, "yes"));
  ASSERT_EQ(s.Answer.ID, "yes");
  const auto timing = s.Answer.Timing;
  Click(s, 5, 1075);
  EXPECT_EQ(s.Answer.ID, "yes");
  EXPECT_EQ(s.Answer.Timing, timing);
}

// Ticks spent in each status, line by line, at speed 1: a whole line stays
// until its count passes the limit, then floats out for the limit; a wait of
// w ticks ends w+1 ticks after it was built.
TEST_F(NightRules, EachStatusLastsItsTime) {
  Night s;
  // "Hello." takes 6 bytes and no candidates: a limit of 36 ticks.
  LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-up\ns,normal,Hello.\nwait,normal,1\ns,normal,end\n");
  StartNight(s);
  std::map<std::pair<std::string, sn::WhisperStatus>, int> ticks;
  for (int i = 0; i < 400 && s.Whisper.FullMsg != "end"; ++i) {
    Tick(s);
    ++ticks[{s.Whisper.FullMsg, s.Whisper.Status}];
  }
  ASSERT_EQ(s.Whisper.FullMsg, "end");
  EXPECT_EQ((ticks[{"Hello.", sn::FullyVisible}]), 37);
  EXPECT_EQ((ticks[{"Hello.", sn::FloatingOut}]), 36);
  EXPECT_EQ((ticks[{"", sn::NoText}]), 31);
}

TEST_F(NightRules, UndeadWaitsOnlyWhereAQuestionWaits) {
  struct Case {
    std::string rows;
    bool waits;
  };
  for (const Case& c : {Case{"undead\ns,normal,Hello.\n", false}, Case{"undead\nq,yes,yes\ns,normal,Hello.\n", true},
                        Case{"q,yes,yes\ns,normal,Hello.\n", false}}) {
    SCOPED_TRACE(c.rows);
    Night s;
    LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-up\n" + c.rows + "s,normal,end\ngoto,midnight,today\n");
    StartNight(s);
    ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.Status == sn::FullyVisible; }));
    // The limit of "Hello." is 36 ticks.
    for (int i = 0; i < 60; ++i) Tick(s);
    EXPECT_EQ(s.Whisper.Status == sn::FullyVisible && s.Whisper.FullMsg == "Hello.", c.waits);
  }
}

TEST_F(NightRules, TheConditionsReadTheRecordAsLoaded) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, bool>> survivors;
    game::savedata::ObjectMap objects;
    int size;  // 3 when "survived,zad" holds, 2 otherwise; 4 when "has_object,cup" holds
  };
  const std::vector<Case> cases = {
      {"present", {{"zad", true}}, {}, 3},
      {"absent", {{"zad", false}}, {}, 2},
      {"a later entry wins", {{"zad", true}, {"zad", false}}, {}, 2},
      {"a later entry wins again", {{"zad", false}, {"zad", true}}, {}, 3},
      {"owned", {}, {{{"cup", ""}, 1}}, 4},
      {"owned none", {}, {{{"cup", ""}, 0}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<game::savedata::Survivor> list;
    for (const auto& [id, present] : c.survivors) {
      game::savedata::Survivor v;
      v.ID = id;
      v.IsPresent = present;
      list.push_back(v);
    }
    record.Survivors = list;
    record.ObjectMap = c.objects;
    Night s;
    LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-up\nif,1,survived,zad\nsize,1\nend,1\n"
                 "if,2,has_object,cup,\nsize,2\nend,2\ns,normal,line\ns,normal,end\n");
    Tick(s);
    EXPECT_EQ(s.CandidateSize, c.size);
  }
}

TEST_F(NightRules, NoLineIsJudgedAfterADeath) {
  struct Case {
    std::string name;
    std::string script;
    std::string reason;
  };
  const std::vector<Case> cases = {
      // Silent twice: a scold, then a death, which turns the desk up.
      {"judged", "test_ignore,0,0\nskit,1\ncake,desk-down\nq,yes,yes\ns,normal,Go.\nlabel,1,yes\ns,normal,fine\n"
                 "s,normal,never\n", "silent"},
      // The dead row leaves its line to be whispered again, to its end.
      {"dead row", "test_ignore,0,0\nskit,1\ncake,desk-down\ns,normal,Go.\ndead\ns,normal,never\n", "wrong_answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Night s;
    LoadNight(s, c.script);
    StartNight(s);
    for (int line = 0; line < 4 && s.Death.Status == sn::DeathStatusAlive; ++line) PlayLine(s, Play::Silent);
    ASSERT_EQ(s.Death.Status, sn::DeathStatusDying);
    EXPECT_EQ(s.Death.Reason, c.reason);
    EXPECT_EQ(s.Scripter.Cake, "desk-up");
    const auto scolds = s.Scolds;
    EXPECT_EQ(Line(s), "Go.");
    bool ended = false;
    for (int i = 0; i < 300; ++i) {
      Tick(s);
      ASSERT_EQ(Line(s), "Go.") << "tick " << i;
      if (s.Whisper.Status == sn::FloatingOut && s.Whisper.StageTick.Elapsed() >= s.FloatOutDuration()) ended = true;
    }
    EXPECT_TRUE(ended);  // its time ran out, with nothing judged
    EXPECT_EQ(s.Scolds, scolds);
    EXPECT_EQ(s.Death.Reason, c.reason);
    EXPECT_EQ(s.Death.Status, sn::DeathStatusGameover);
  }
}

// The pause screen and the dying and game-over screens cover the answer
// words: their boxes take neither the pointer (the hover sound) nor a click
// (the submit sound), and show again as they were once the pause ends.
TEST_F(NightRules, CoveredAnswerBoxesTakeNoPointerNorClick) {
  Night s;
  ASSERT_NO_FATAL_FAILURE(ShowYesNo(s));
  const auto yes = s.CandidatePositions[0].Box;
  auto hoveredAt = [&](double x, double y) {
    std::string hovered = "-";
    engine::SetScriptedInput(storytest::MouseAt(x, y));
    stepper.update = [&] { hovered = s.GetHoveredCandidate(); };
    EXPECT_TRUE(engine::StepGame(stepper, false));
    return hovered;
  };
  ASSERT_EQ(hoveredAt(yes.Cx(), yes.Cy()), "yes");

  // Paused by the pause icon: the word under the pointer is hidden.
  s.IsPaused = true;
  EXPECT_EQ(hoveredAt(yes.Cx(), yes.Cy()), "");
  s.IsPaused = false;
  EXPECT_EQ(hoveredAt(yes.Cx(), yes.Cy()), "yes");

  // Silent twice: a scold, then a death with the words' boxes still there.
  for (int i = 0; i < 2000 && s.Death.Status == sn::DeathStatusAlive; ++i) Tick(s);
  ASSERT_EQ(s.Death.Status, sn::DeathStatusDying);
  ASSERT_FALSE(s.CandidatePositions.empty());
  ASSERT_FALSE(s.Scripter.Candidates.empty());
  const auto box = s.CandidatePositions[0].Box;
  EXPECT_EQ(hoveredAt(box.Cx(), box.Cy()), "");
  Click(s, box.Cx(), box.Cy());
  EXPECT_TRUE(s.Answer.ID.empty());
  ASSERT_TRUE(TickUntil(s, [&] { return s.Death.Status == sn::DeathStatusGameover; }));
  EXPECT_EQ(hoveredAt(box.Cx(), box.Cy()), "");
  Click(s, box.Cx(), box.Cy());
  EXPECT_TRUE(s.Answer.ID.empty());
}

// The settings page can change the screen size while the words float: they
// stay where they were on the screen, and a click there still answers.
TEST_F(NightRules, AnswerWordsFollowAChangeOfScreenSize) {
  for (const char* resolution : {"1280x720", "2560x1440"}) {
    SCOPED_TRACE(resolution);
    game::settings::Current().Resolution = "1920x1080";
    Night s;
    ASSERT_NO_FATAL_FAILURE(ShowYesNo(s));
    const auto before = s.CandidatePositions[0].Box;
    game::settings::Current().Resolution = resolution;
    const double k = game::settings::Width(resolution) / 1920.0;
    Tick(s);
    const auto after = s.CandidatePositions[0].Box;
    // One tick's drift at most besides the change of size.
    EXPECT_NEAR(after.Cx(), before.Cx() * k, 2 * k);
    EXPECT_NEAR(after.Cy(), before.Cy() * k, 2 * k);
    EXPECT_NEAR(after.Width(), before.Width() * k, 1e-6);
    Click(s, after.Cx(), after.Cy());
    EXPECT_EQ(s.Answer.ID, "yes");
  }
  game::settings::Current().Resolution = "1920x1080";
}

TEST_F(NightRules, LettersTakeThreeTicksInEnglishAndFiveElsewhere) {
  Night s;
  for (const auto& [lang, want] : std::vector<std::pair<std::string, int>>{{"en", 3}, {"ja", 5}, {"ko", 5}, {"zh-cn", 5}}) {
    SCOPED_TRACE(lang);
    game::settings::Current().Lang = lang;
    EXPECT_EQ(s.FloatInTicksPerLetter(), want);
  }
  game::settings::Current().Lang = "en";
}

TEST_F(NightRules, WaitsOfZeroTicksEnd) {
  Night s;
  LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-up\nwait,normal,0\ns,normal,\ns,normal,after\n");
  StartNight(s);
  ASSERT_TRUE(TickUntil(s, [&] { return s.Whisper.FullMsg == "after"; }, 20));
}

TEST_F(NightRules, ObjectsAddAndRemoveAndAnswerTheConditions) {
  game::savedata::Survivor zad, moko;
  zad.ID = "zad";
  zad.IsPresent = true;
  moko.ID = "moko";
  record.Survivors = std::vector<game::savedata::Survivor>{zad, moko};
  record.ObjectMap = game::savedata::ObjectMap{{{"omamori", ""}, 1}};
  Night s;
  LoadNight(s,
            "test_ignore,0,0\nskit,1\ncake,desk-up\nobject,add,jewelrybox,a\nobject,add,cup,\nobject,remove,cup,\n"
            "object,remove,ring,\n"
            "if,1,has_object,jewelrybox,a\nfx,hasit\nend,1\nif,2,survived,zad\nsize,1\nend,2\n"
            "if,3,survived,moko\nsize,2\nend,3\nif,4,survived,taki\nsize,2\nend,4\ns,normal,line\ns,normal,end\n");
  Tick(s);
  EXPECT_EQ(s.EarringVariant(), "a");
  EXPECT_EQ(s.ObjectMap(), (game::savedata::ObjectMap{{{"omamori", ""}, 1}, {{"jewelrybox", "a"}, 1}}));
  EXPECT_EQ(s.FXTick.GetState(), "hasit");
  EXPECT_EQ(s.CandidateSize, 3);
  game::savedata::Data out;
  s.Save(out);
  EXPECT_EQ(out.ObjectMap, s.ObjectMap());
  // The record itself is written only by a save.
  EXPECT_EQ(record.ObjectMap, (game::savedata::ObjectMap{{{"omamori", ""}, 1}}));
}

TEST_F(NightRules, SizeLevelsAndEarrings) {
  struct Case {
    std::string rows;
    int size;
    std::string earring;
  };
  const std::vector<Case> cases = {
      {"size,1\n", 3, ""},       {"size,2\n", 4, ""},
      {"size,-1\n", 1, ""},      {"size,2\nsize,0\n", 2, ""},
      {"object,add,jewelrybox,b\n", 2, "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    Night s;
    LoadNight(s, "test_ignore,0,0\nskit,1\ncake,desk-up\n" + c.rows + "s,normal,line\n");
    Tick(s);
    EXPECT_EQ(s.CandidateSize, c.size);
    EXPECT_EQ(s.EarringVariant(), c.earring);
  }
}

TEST_F(NightRules, TheBacklogIsTheRecordsPlusThisTicksRows) {
  record.Backlog = std::vector<game::savedata::ScriptKey>{"main-9"};
  Night s;
  LoadNight(s, kQuestion);
  Tick(s);
  EXPECT_EQ(s.Scripter.Backlog,
            (std::vector<game::savedata::ScriptKey>{"main-9", "main-1", "main-2", "main-3", "main-4"}));
  Tick(s);
  EXPECT_EQ(s.Scripter.Backlog, (std::vector<game::savedata::ScriptKey>{"main-9"}));
  EXPECT_EQ(record.Backlog, (std::vector<game::savedata::ScriptKey>{"main-9"}));
}

TEST_F(NightRules, LoadErrors) {
  struct Case {
    std::string sceneID, variant;
    std::string want;  // empty: loads
  };
  const std::vector<Case> cases = {
      {"2", "", ""},
      {"4", "vuze", ""},
      {"x2", "", "failed to convert night scene name to int: parsing \"x2\": invalid syntax"},
      {"", "", "failed to convert night scene name to int: parsing \"\": invalid syntax"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sceneID + "/" + c.variant);
    record.Progress.SceneID = c.sceneID;
    record.Progress.Variant = c.variant;
    Night s;
    // Only the script of the expected name exists.
    s.Loader = nighttest::MemoryLoader(c.variant.empty() ? c.sceneID : c.variant, kQuestion);
    auto r = s.Load(record);
    if (c.want.empty()) {
      ASSERT_TRUE(r) << r.error().Message();
      EXPECT_EQ(s.ScriptName, c.variant.empty() ? c.sceneID : c.variant);
      EXPECT_EQ(std::to_string(s.ID), c.sceneID);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().Message(), c.want);
      EXPECT_FALSE(s.IsLoaded);
    }
  }
}

}  // namespace

namespace {

using nighttest::NightTest;
namespace sn = game::state::night;

TEST_F(NightTest, TheMusicFadesOutInTheTickAfterTheDeath) {
  ASSERT_TRUE(game::resource::LoadAllMusics());
  auto& player = game::resource::CurrentMusicPlayer;
  // The fade takes 60 ticks of the player; 61 show whether it ran.
  const auto runPlayer = [&] {
    for (int i = 0; i < 61; ++i) ASSERT_TRUE(player.Update());
  };
  Night s;
  LoadNight(s, "test_ignore,0,0\nskit,1\nplay,night,casual\ncake,desk-up\ns,normal,Go.\ndead\n");
  StartNight(s);
  ASSERT_TRUE(player.IsPlaying());
  ASSERT_TRUE(TickUntil(s, [&] { return s.IsDying(); }));
  runPlayer();
  EXPECT_TRUE(player.IsPlaying());  // not in the tick of the death
  Tick(s);
  EXPECT_EQ(s.FXTick.GetState(), "night_dying");
  runPlayer();
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(NightTest, OnlyTheShorePairStartsTheAmbience) {
  ASSERT_TRUE(game::resource::LoadAllMusics());
  auto& player = game::resource::CurrentMusicPlayer;
  Night s;
  LoadNight(s, "test_ignore,0,0\nskit,1\nplay,night,casual\ndplay,night,casual\ndplay,day,shore\ncake,desk-up\n"
               "s,normal,waves\ngoto,midnight,today\n");
  Tick(s);
  EXPECT_EQ(player.CurrentKey(), "night.casual");
}

TEST_F(NightTest, TheShoreAmbiencePlaysUnderTheIntroAndTheSectionedMusicAfter) {
  ASSERT_TRUE(game::resource::LoadAllMusics());
  auto& player = game::resource::CurrentMusicPlayer;
  Night s;
  LoadNight(s, "test_ignore,0,0\nskit,1\ndplay,night,shore\ncake,shore-up\ns,normal,waves\ndsect,tense\ns,normal,more\n");
  Tick(s);
  EXPECT_EQ(player.CurrentKey(), "night.shore-ambient");
  Tick(s);
  Click(s, 960, 540);
  for (int i = 0; i < 44; ++i) Tick(s);
  EXPECT_TRUE(s.IsIntro);
  EXPECT_EQ(player.CurrentKey(), "night.shore-ambient");
  Tick(s);
  EXPECT_FALSE(s.IsIntro);
  EXPECT_EQ(player.CurrentKey(), "night.shore");
  EXPECT_TRUE(player.IsPlaying());
  // Both empty: the music stops.
  Night quiet;
  LoadNight(quiet, "test_ignore,0,0\nskit,1\ndplay,,\ns,normal,hush\n");
  Tick(quiet);
  EXPECT_EQ(player.CurrentKey(), "");
  EXPECT_FALSE(player.IsPlaying());
}

}  // namespace

namespace {
// Two allowed answers, each with its own label: the second one is not
// taken for the first.
const std::string kRefusal =
    "test_ignore,0,0\nskit,1\nplay,night,casual\ncake,desk-down\naction,\ns,sad,This may be the last night.\n"
    "q,yes|no,yes|no\ns,normal,Will you stay with me?\nlabel,1,yes\ns,smile,Thank you. Truly.\njump,2\n"
    "label,1,no\ncake,desk-up\naction,\ns,angry,Then there is nothing left.\ndead\nskit,2\nplay,,\n"
    "s,normal,Good night.\ngoto,midnight,today\n";

TEST_F(NightRules, EachAllowedAnswerTakesItsOwnLabel) {
  Night s;
  LoadNight(s, kRefusal);
  StartNight(s);
  PlayLine(s, Play::Silent);
  EXPECT_EQ(Line(s), "Will you stay with me?");
  ASSERT_TRUE(PlayLine(s, Play::Timely, "no"));
  EXPECT_EQ(Line(s), "Then there is nothing left.");
  EXPECT_TRUE(s.Scolds.empty());
}
}  // namespace
