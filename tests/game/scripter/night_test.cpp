/*
 * Steps a night interpreter through small scripts held in memory and checks where it comes to
 * rest. A helper builds a Night from script text and loads it; a test then calls Next to reach the
 * first line and moves on with Answer or more Next calls, reading the night's public fields in
 * between. Offences go through a scold record that the test owns and hands over as a callback, so
 * the test sees which reasons were counted. The later tests cover jumps, death, handlers, the
 * backlog and load errors.
 */
#include "game/scripter/night/night.hpp"

#include <gtest/gtest.h>

#include "game/script/fixtures.hpp"

namespace {

using game::scripter::night::AnswerResult;
using game::scripter::night::Candidate;
using game::scripter::night::Night;
using namespace game::script;
using script_test::FaultMessage;

// Rows are numbered from 0 through the whole text: "wrong!" is row 3 and gives the backlog key
// misc-3, so a row added above it changes what the tests expect. Of the four sections, just the
// first sets a picture.
const std::string kMisc =
    "misc,desk-scold,wrong_answer\ncake,desk-angry\naction,glare\ns,angry,wrong!\njump,origin\n"
    "misc,desk-scold,silent\ns,angry,speak!\njump,origin\n"
    "misc,desk-scold,noisy\ns,angry,hush!\njump,origin\n"
    "misc,desk-scold,early\ndead\ns,angry,too soon!\njump,origin\n";

// The interpreter lives on the heap so handlers may hold it.
std::unique_ptr<Night> Configure(const std::string& name, const std::string& text, const std::string& misc) {
  // The scripts go in under the names the loader will ask for. Nothing is loaded here, so a test
  // can call Load itself and look at its error.
  auto fs = std::make_shared<MemoryFs>();
  fs->SetScript("en", "night_" + name + ".csv", text).SetScript("en", "nightmisc.csv", misc);
  auto n = std::make_unique<Night>();
  n->Loader = std::make_shared<NightCsvLoader>(fs);
  n->Name = name;
  n->Lang = "en";
  n->Tables = script_test::TestTables();
  return n;
}

// Expects the load to succeed; a script that is meant to fail goes through Configure instead.
std::unique_ptr<Night> MakeNight(const std::string& text, const std::string& misc = kMisc) {
  auto n = Configure("test", text, misc);
  auto loaded = n->Load();
  EXPECT_TRUE(loaded.has_value()) << loaded.error().Message();
  return n;
}

// A scold record: reason to status, as the night keeps it for one attempt.
struct Scolds {
  std::map<std::string, int> status;
  // Gives 0 for the first offence of a reason and 1 for each later one. The night takes 0 as a
  // scolding and 1 as death, so wrong_answer twice means an interlude, then the end.
  int Add(const std::string& reason) {
    auto it = status.find(reason);
    if (it == status.end()) return status[reason] = 0;
    return it->second = 1;
  }
  // The callback points at this record, so the record must outlive every use of it.
  game::scripter::night::ScoldAdder Adder() {
    return [this](const std::string& r) { return Add(r); };
  }
};

// Current faults unless the night rests at a whispered line or a wait, so a step must have stopped
// at one before this is called.
std::string Message(const Night& n) { return n.Current().Message; }

// Row 0 is passed over: the night starts with Next.
const std::string kQuestion =
    "test_ignore,0,0\nskit,1\ncake,desk-down\naction,look\nq,yes|no,yes\ns,normal,question?\n"
    "label,1,yes\ns,normal,good\ngoto,midnight,today\ns,normal,end\nfx,end\n";

TEST(NightScripter, QuestionCandidates) {
  auto n = MakeNight(kQuestion);
  EXPECT_FALSE(n->Next());
  EXPECT_EQ(Message(*n), "question?");
  // The q row holds the words offered, then the words accepted: yes|no followed by yes leaves no
  // as a candidate that is not allowed.
  EXPECT_EQ(n->Candidates, (std::vector<Candidate>{{"yes", true}, {"no", false}}));
  EXPECT_TRUE(n->ShouldAnswer);
  EXPECT_TRUE(n->IsQuestion);
  EXPECT_EQ(n->Cake, "desk-down");
  EXPECT_EQ(n->Actions, (std::vector<std::string>{"default", "look"}));
  Scolds scolds;
  AnswerResult r = n->Answer("yes", true, scolds.Adder());
  EXPECT_FALSE(r.Dead);
  EXPECT_EQ(Message(*n), "good");
  EXPECT_TRUE(n->Candidates.empty());
  // A goto does not end a night run.
  EXPECT_FALSE(n->Next());
  EXPECT_EQ(Message(*n), "end");
  EXPECT_EQ(n->DefaultDestination(), (GoTo{"midnight", "today", ""}));
}

TEST(NightScripter, FirstOffenceScoldsSecondKills) {
  auto n = MakeNight(kQuestion);
  Scolds scolds;
  n->Next();
  AnswerResult r = n->Answer("no", true, scolds.Adder());
  EXPECT_FALSE(r.Dead);
  EXPECT_EQ(r.Reason, "");
  EXPECT_TRUE(n->PlayingMisc());
  EXPECT_EQ(n->ScoldReason, "wrong_answer");
  EXPECT_EQ(Message(*n), "wrong!");
  EXPECT_EQ(n->Cake, "desk-angry");
  EXPECT_EQ(n->CurrentID(), 3);
  EXPECT_EQ(n->Backlog.back(), "misc-3");
  // The interlude's line ends; the main script resumes after the last Next,
  // with the picture and actions of before.
  r = n->Answer("", true, scolds.Adder());
  EXPECT_FALSE(r.Dead);
  EXPECT_FALSE(n->PlayingMisc());
  EXPECT_EQ(n->ScoldReason, "");
  EXPECT_EQ(n->Cake, "desk-down");
  EXPECT_EQ(n->Actions, (std::vector<std::string>{"default", "look"}));
  EXPECT_EQ(Message(*n), "question?");
  EXPECT_EQ(n->CurrentSkitID, "1");
  r = n->Answer("no", true, scolds.Adder());
  EXPECT_TRUE(r.Dead);
  EXPECT_EQ(r.Reason, "wrong_answer");
  EXPECT_EQ(n->Cake, "desk-up");
  // Staying silent during the interlude was no offence of its own: the record holds wrong_answer
  // alone, raised from 0 to 1.
  EXPECT_EQ(scolds.status, (std::map<std::string, int>{{"wrong_answer", 1}}));
}

TEST(NightScripter, OffenceDuringAnInterludeKills) {
  auto n = MakeNight(kQuestion);
  Scolds scolds;
  n->Next();
  EXPECT_FALSE(n->Answer("", true, scolds.Adder()).Dead);  // silent
  EXPECT_EQ(Message(*n), "speak!");
  AnswerResult r = n->Answer("yes", false, scolds.Adder());  // early
  EXPECT_TRUE(r.Dead);
  // The death carries the reason of the interlude being played, not that of the new offence. The
  // early answer never reaches the adder, so the record below still has its single entry at 0.
  EXPECT_EQ(r.Reason, "silent");
  EXPECT_EQ(n->Cake, "desk-down");
  EXPECT_EQ(scolds.status, (std::map<std::string, int>{{"silent", 0}}));
}

TEST(NightScripter, SilenceAsAnAnswer) {
  auto n = MakeNight(
      "test_ignore,0,0\nskit,1\nq,yes|no,yes|nop\ns,,ask\nlabel,1,yes\ns,,yes\nlabel,1,nop\ns,,silence\nfx,end\n");
  Scolds scolds;
  n->Next();
  // nop is listed among the accepted words but not the offered ones; it is added at the end as an
  // allowed candidate. That makes an empty answer valid, which leads to the nop label and not to a
  // scolding.
  EXPECT_EQ(n->Candidates, (std::vector<Candidate>{{"yes", true}, {"no", false}, {"nop", true}}));
  EXPECT_FALSE(n->ShouldAnswer);
  EXPECT_FALSE(n->Answer("", true, scolds.Adder()).Dead);
  EXPECT_EQ(Message(*n), "silence");
  EXPECT_TRUE(scolds.status.empty());
}

TEST(NightScripter, UnaskedAnswersTurnNoisy) {
  const std::string allows =
      "test_ignore,0,0\ncake,desk-down\nallow,yes|no,yes\ns,,one\nallow,yes|no,yes\ns,,two\n"
      "s,,plain\nallow,yes|no,yes\ns,,three\nallow,yes|no,yes\ns,,four\nfx,end\n";
  struct Case {
    std::vector<std::string> answers;
    std::string want_scold;  // the interlude entered on the last answer
  } cases[] = {
      {{"yes", "yes"}, ""},
      {{"yes", "yes", "", "yes"}, "noisy"},  // the third in a row: a line without candidates does not break it
      {{"yes", "", "", "yes", "yes"}, ""},   // silence on a line with candidates does
  };
  // In the second case yes falls on one and two, the empty answer on plain, and yes on three,
  // which makes three in a row. In the third case the silence falls on two, so the yes on three
  // and four only count to two.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.answers));
    auto n = MakeNight(allows);
    Scolds scolds;
    n->Next();
    for (const auto& a : c.answers) EXPECT_FALSE(n->Answer(a, true, scolds.Adder()).Dead);
    EXPECT_EQ(n->ScoldReason, c.want_scold);
    if (!c.want_scold.empty()) {
      EXPECT_EQ(Message(*n), "hush!");
      // The count starts afresh with the scolding, or the next unasked answer would at once be
      // noisy again.
      EXPECT_EQ(n->AnswerCount, 0);
    }
  }
}

TEST(NightScripter, EarlyAnswersAndUndead) {
  // The second allow row accepts no word, so a yes on "two" is a wrong answer.
  auto n = MakeNight("test_ignore,0,0\ncake,desk-down\nallow,yes,yes\ns,,one\nundead\nallow,yes\ns,,two\ns,,three\nfx,end\n");
  Scolds scolds;
  n->Next();
  // The early section kills inside its interlude: a dead there does not end the run.
  EXPECT_FALSE(n->Answer("yes", false, scolds.Adder()).Dead);
  EXPECT_EQ(Message(*n), "too soon!");
  EXPECT_EQ(n->Cake, "desk-up");
  n->Answer("", true, scolds.Adder());
  EXPECT_EQ(Message(*n), "one");
  n->Answer("yes", true, scolds.Adder());
  EXPECT_TRUE(n->IsUndead);
  // Undead: wrong and early answers pass.
  AnswerResult r = n->Answer("yes", false, scolds.Adder());
  EXPECT_FALSE(r.Dead);
  EXPECT_EQ(Message(*n), "three");
}

TEST(NightScripter, ListModeUsesChoicesUp) {
  auto n = MakeNight(
      "test_ignore,0,0\nskit,5\nlist\nif,1,first_time\ns,,first\nend,1\nq,a|b|c,a|b|c\ns,,pick one\n"
      "label,5,a\njump,back\nlabel,5,b\njump,back\nlabel,5,c\njump,back\nlabel,5,over\ns,,all done\nfx,end\n");
  Scolds scolds;
  n->Next();
  EXPECT_EQ(Message(*n), "first");
  n->Answer("", true, scolds.Adder());
  EXPECT_EQ(Message(*n), "pick one");
  EXPECT_EQ(n->Candidates.size(), 3u);
  // Choosing a runs into jump,back, which plays the skit again from its start. The list row makes
  // the q row drop a, since it has been chosen.
  n->Answer("a", true, scolds.Adder());
  EXPECT_EQ(Message(*n), "pick one");  // first_time is false now
  EXPECT_EQ(n->Candidates, (std::vector<Candidate>{{"b", true}, {"c", true}}));
  n->Answer("b", true, scolds.Adder());
  EXPECT_EQ(n->Candidates, (std::vector<Candidate>{{"c", true}}));
  n->Answer("c", true, scolds.Adder());
  // With the last choice used up the question is not asked again; the night goes to the label
  // named over.
  EXPECT_EQ(Message(*n), "all done");
  EXPECT_TRUE(scolds.status.empty());
}

TEST(NightScripter, JumpsAndDeath) {
  auto n = MakeNight("test_ignore,0,0\nskit,7a\njump,next\ns,,no\nskit,8\ns,,eight\nfx,end\n");
  n->Next();
  // The number is taken from the front of the skit's name: 7a counts as 7, so next is skit 8.
  EXPECT_EQ(Message(*n), "eight");
  EXPECT_EQ(n->CurrentSkitID, "8");
  // A jump next keeps the list state of the skit it leaves.
  n = MakeNight("test_ignore,0,0\nskit,7a\nlist\nq,a|b,a|b\ns,,pick\nlabel,7a,a\njump,next\nskit,8\nq,a|b,a|b\n"
           "s,,again\nfx,end\n");
  Scolds scolds;
  n->Next();
  n->Answer("a", true, scolds.Adder());
  EXPECT_EQ(Message(*n), "again");
  EXPECT_EQ(n->CurrentSkitID, "8");
  // Skit 8 has no list row of its own, yet a is gone, because the choices made in 7a still count.
  EXPECT_EQ(n->Candidates, (std::vector<Candidate>{{"b", true}}));
  // Without a usable number the skit counts as 0, so next is skit 1.
  for (const char* id : {"intro", "9223372036854775807"}) {
    SCOPED_TRACE(id);
    n = MakeNight(std::string("test_ignore,0,0\ns,,zero\nskit,1\ns,,one\nskit,") + id + "\njump,next\ns,,no\n");
    // The first step stops at "zero", the second at "one", and the third meets the jump and goes
    // back to skit 1.
    n->Next();
    n->Next();
    n->Next();
    EXPECT_EQ(Message(*n), "one");
    EXPECT_EQ(n->CurrentSkitID, "1");
  }
  n = MakeNight("test_ignore,0,0\ncake,shop-down\ndead\ns,,never\n");
  // A dead row in the main script ends the run, so Next returns true, and it turns shop-down into
  // shop-up.
  EXPECT_TRUE(n->Next());
  EXPECT_EQ(n->Cake, "shop-up");
  // A missing skit resolves to the start, with a log line.
  n = MakeNight("test_ignore,0,0\ns,,start\njump,nowhere\ns,,never\n");
  n->Next();
  // The log line is written to stdout, so the capture has to surround the very step that makes the
  // jump.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(n->Next());
  std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Message(*n), "start");
  EXPECT_NE(log.find("no skit nowhere in script night test"), std::string::npos) << log;
}

// A script whose last row is a whispered line rests on it: the step past it
// ends the script instead of asking for a row that is not there.
TEST(NightScripter, AScriptEndingOnALineRestsThere) {
  for (const char* text : {"test_ignore,0,0\ns,,last\n", "test_ignore,0,0\ncake,desk-down\nwait,bored,2\ns,,last\n"}) {
    SCOPED_TRACE(text);
    auto n = MakeNight(text);
    do {
      // The second script first stops at its wait, so it takes two steps to reach the line. The
      // assertion also keeps the loop from running on if a script ends too soon.
      ASSERT_FALSE(n->Next());
    } while (Message(*n) != "last");
    EXPECT_TRUE(n->Next());
    // A second step past the end gives the same result and leaves the line in place.
    EXPECT_TRUE(n->Next());
    EXPECT_EQ(Message(*n), "last");
  }
}

TEST(NightScripter, HandlersAndBacklog) {
  auto n = MakeNight("test_ignore,0,0\ncake,desk-down\nfx,bell\nwait,bored,2\ns,,x\nfx,end\n", "");
  std::vector<std::string> calls;
  // The handler notes the night's own Cake as well, which shows that the field is set before the
  // handler runs.
  n->Register<Cake>([&](const Cake& c) { calls.push_back("cake " + c.Name + " now " + n->Cake); });
  n->Register<FX>([&](const FX& f) { calls.push_back("fx " + f.Name); });
  n->Backlog = {"main-3"};
  EXPECT_EQ(n->CurrentID(), 0);
  EXPECT_FALSE(n->Next());
  EXPECT_EQ(calls, (std::vector<std::string>{"cake desk-down now desk-down", "fx bell"}));
  // Keys are appended in the order the rows are played and duplicates are kept: main-3 was there
  // already and appears again. Row 0 leaves no key, as it is passed over.
  EXPECT_EQ(n->Backlog, (std::vector<std::string>{"main-3", "main-1", "main-2", "main-3"}));
  auto cur = n->Current();
  // The 2 in the wait row comes out as 60 frames.
  EXPECT_EQ(cur.Frames, 60);
  EXPECT_EQ(cur.Expression, "bored");
  EXPECT_EQ(n->CurrentID(), 3);
  // No step has been taken here, so the night is still at row 0, which is neither a line nor a
  // wait.
  EXPECT_EQ(FaultMessage([&] { MakeNight("test_ignore,0,0\ns,,x\n", "")->Current(); }),
            "script night test rests at no whispered line or wait");
}

TEST(NightScripter, LoadErrors) {
  auto night = Configure("1", "s,a,b\n", "misc,desk-scold\n");
  Night& n = *night;
  auto r = n.Load();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().Message(),
            "failed to load misc script: failed to load night script: misc requires name and option: [misc desk-scold]");
  n.Name = "2";
  // The misc script is still the broken one, so this message also shows that a missing night
  // script is reported ahead of it.
  EXPECT_EQ(n.Load().error().Message(), "open full_cmp/scripts/prod/en/night_2.csv: file does not exist");
}

}  // namespace
