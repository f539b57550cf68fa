/*
 * Runs the basic interpreter over small CSV scripts held in memory and checks where each run
 * stops, what it records and which errors come out. A script text goes through a MemoryFs and the
 * CSV loader into a Basic. After Load, Exec makes the first run and Next goes on from the last
 * stop; both return true once a run has reached the end of the script. Positions count commands
 * from 0, and the backlog stores them as keys such as main-2.
 */
#include "game/scripter/basic/basic.hpp"

#include <gtest/gtest.h>

#include "game/script/fixtures.hpp"

namespace {

using game::scripter::basic::Basic;
using namespace game::script;
using script_test::FaultMessage;

// Loading is left to the caller, so a test can also look at a Load that fails. The stored path has
// to agree with ID and Lang: id test becomes basic/test.csv under en.
Basic Configure(const std::string& id, const std::string& text) {
  auto fs = std::make_shared<MemoryFs>();
  fs->SetScript("en", "basic/" + id + ".csv", text);
  Basic b;
  b.Loader = std::make_shared<BasicCsvLoader>(fs);
  b.ID = id;
  b.Lang = "en";
  b.Tables = script_test::TestTables();
  return b;
}

Basic MakeBasic(const std::string& text) {
  Basic b = Configure("test", text);
  auto loaded = b.Load();
  // The streamed error() is evaluated by gtest only when the check fails, so it is not touched
  // after a good load.
  EXPECT_TRUE(loaded.has_value()) << loaded.error().Message();
  return b;
}

std::string Statement(const BasicScript& s) {
  if (const auto* say = std::get_if<Say>(&s)) return say->Statement;
  return "<not a line>";
}

// The lines a player would see, advancing until the script ends.
std::vector<std::string> Play(Basic& b) {
  std::vector<std::string> seen;
  bool ended = b.Exec();
  // An Exec that already ended gives an empty list. The cap of 50 turns a script that keeps
  // stopping without an end into a failed comparison instead of a hang.
  while (!ended && seen.size() < 50) {
    seen.push_back(Statement(b.Current()));
    ended = b.Next();
  }
  return seen;
}

TEST(BasicScripter, RunsToEachStopAndKeepsTheBacklog) {
  // Positions are play 0, fx 1, one 2, cake 3, two 4, achieve 5. The first run passes the instant
  // commands at 0 and 1 and halts on the line at 2, having written a key for each of the three.
  Basic b = MakeBasic("play\nfx,door\nm,one\ncake,x\nm,two\nachieve,A\n");
  EXPECT_FALSE(b.Exec());
  EXPECT_EQ(b.Backlog, (std::vector<std::string>{"main-0", "main-1", "main-2"}));
  EXPECT_EQ(b.CurrentContinuousID(), 2);
  EXPECT_FALSE(b.Next());
  EXPECT_EQ(Statement(b.Current()), "two");
  // The last command is instant: the run ends and Current keeps the last stop.
  EXPECT_TRUE(b.Next());
  EXPECT_EQ(b.Backlog.back(), "main-5");
  EXPECT_EQ(Statement(b.Current()), "two");
}

TEST(BasicScripter, IfElseEnd) {
  const std::string with_else = "if,1,survived,zad\nm,then\nelse,1\nm,else\nend,1\nm,after\n";
  const std::string with_end = "if,1,survived,zad\nm,then\nend,1\nm,after\n";
  // With no else or end to go to, a false condition falls through to the next command, so "then"
  // is shown all the same.
  const std::string bare = "if,1,survived,zad\nm,then\nm,after\n";
  // The keys 1 and 2 tell the blocks apart: a false killed skips just "inner", and the else
  // reached from the true branch leads on to end,1.
  const std::string nested =
      "if,1,survived,zad\nif,2,killed,zad\nm,inner\nend,2\nm,outer\nelse,1\nm,else\nend,1\nm,after\n";
  // Of two elses with the same key, a false condition picks the last, so "first else" is not
  // shown.
  const std::string repeated = "if,1,survived,zad\nm,then\nelse,1\nm,first else\nelse,1\nm,second else\nend,1\nm,after\n";
  struct Case {
    std::string script;
    bool survived, killed;
    std::vector<std::string> want;
  } cases[] = {
      {with_else, true, false, {"then", "after"}},
      {with_else, false, false, {"else", "after"}},
      {with_end, false, false, {"after"}},
      {with_end, true, false, {"then", "after"}},
      {bare, false, false, {"then", "after"}},
      {nested, true, false, {"outer", "after"}},
      {nested, true, true, {"inner", "outer", "after"}},
      {nested, false, true, {"else", "after"}},
      {repeated, false, false, {"second else", "after"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script + (c.survived ? " survived" : "") + (c.killed ? " killed" : ""));
    // The added fx gives Next an instant command to run after the last line, which is how Play
    // learns of the end: a run that stops on a line returns false even when that line is the last
    // command.
    Basic b = MakeBasic(c.script + "fx,end\n");
    b.RegisterIfCondition("survived", [&](const std::string& arg, const std::string&) {
      EXPECT_EQ(arg, "zad");
      return c.survived;
    });
    b.RegisterIfCondition("killed", [&](const std::string&, const std::string&) { return c.killed; });
    EXPECT_EQ(Play(b), c.want);
  }
}

TEST(BasicScripter, UnregisteredPredicateIsAFault) {
  // Loading does not look at which predicates are registered; the fault comes when Exec reaches
  // the if.
  Basic b = MakeBasic("if,1,has_object,horagai,p\nm,x\n");
  EXPECT_EQ(FaultMessage([&] { b.Exec(); }), "condition not registered for this if predicate: has_object");
}

TEST(BasicScripter, HandlersRunInOrderAfterTheBuiltins) {
  Basic b = MakeBasic("if,1,survived,zad\nm,then\nelse,1\nm,else\nend,1\nsqueeze,suicide\ngoto,day,1\nfx,a\nm,after\n");
  b.RegisterIfCondition("survived", [](const std::string&, const std::string&) { return false; });
  std::vector<std::string> calls;
  b.Register<If>([&](const If&) { calls.push_back("if seen at " + std::to_string(b.CurrentContinuousID())); });
  b.Register<Squeeze>([&](const Squeeze& s) { calls.push_back("squeeze " + s.Route); });
  // A second handler for the same type joins the first, and both run in the order of registration.
  b.Register<Squeeze>([&](const Squeeze&) { calls.push_back("squeeze again"); });
  b.Register<GoTo>([&](const GoTo& g) { calls.push_back("goto " + g.SceneName); });
  b.Register<Say>([&](const Say& s) { calls.push_back("say " + s.Statement); });
  EXPECT_FALSE(b.Exec());
  // The built-in if moved the position to the else before the handler ran.
  EXPECT_EQ(calls, (std::vector<std::string>{"if seen at 2", "say else"}));
  calls.clear();
  // This run passes the end at 4 and stops at the squeeze at 5, which has no line but still counts
  // as a stop.
  EXPECT_FALSE(b.Next());
  EXPECT_EQ(calls, (std::vector<std::string>{"squeeze suicide", "squeeze again"}));
  EXPECT_TRUE(std::holds_alternative<Squeeze>(b.Current()));
  EXPECT_EQ(b.CurrentContinuousID(), 5);
  calls.clear();
  // A goto does not end the run.
  EXPECT_FALSE(b.Next());
  EXPECT_EQ(calls, (std::vector<std::string>{"goto day", "say after"}));
}

TEST(BasicScripter, CurrentFaultsWithoutALine) {
  // The cake at 0 is no stop, so Current has nothing to give until a run reaches the line at 1.
  Basic b = MakeBasic("cake,x\nm,a\n");
  EXPECT_EQ(b.CurrentContinuousID(), 0);
  EXPECT_EQ(FaultMessage([&] { b.Current(); }), "failed to get current script");
  // A script with nothing to stop at would run off its end on the first
  // Exec: it never loads.
  Basic empty = Configure("test", "# nothing\n");
  auto loaded = empty.Load();
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().Message().find("no line, wait, intro, finger or squeeze to stop at"), std::string::npos)
      << loaded.error().Message();
}

TEST(BasicScripter, BacklogLookupAndDestination) {
  // No run is made here: At reads the position out of the key and looks into the loaded script. A
  // command that is not a line gives an empty optional, while a position past 3 or one that is no
  // number is a fault.
  Basic b = MakeBasic("m,hello\ncake,x\ngoto,day,1\ngoto,title\n");
  EXPECT_EQ(b.At("main-0")->Statement, "hello");
  EXPECT_FALSE(b.At("main-1").has_value());
  EXPECT_EQ(b.At("misc-0")->Statement, "hello");  // the section is not looked at
  EXPECT_EQ(FaultMessage([&] { b.At("main-4"); }), "backlog key main-4 is outside script basic test (4 commands)");
  EXPECT_EQ(FaultMessage([&] { b.At("main-x"); }), "invalid backlog key main-x for script basic test");
  // The first of the two gotos is the expected one.
  EXPECT_EQ(b.DefaultDestination(), (GoTo{"day", "1", ""}));
  EXPECT_FALSE(MakeBasic("m,a\n").DefaultDestination().has_value());
}

TEST(BasicScripter, LoadErrorsComeUnchanged) {
  Basic b = Configure("bad", "know,nobody\n");
  auto r = b.Load();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().Message(),
            "failed to load script(basic bad): failed to load basic script [know nobody]: unknown know target: nobody");
  EXPECT_TRUE(b.Scripts().empty());
}

TEST(BasicScripter, WatchLogsAndEndsThread) {
  Basic b = MakeBasic("m,a\n");
  testing::internal::CaptureStdout();
  // The thread works on its own copy of b, and join returns only after Watch has, so a Watch that
  // kept waiting would hang the test.
  std::thread([b] { b.Watch(); }).join();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("failed to get debug path so watch disabled: DebugPath is not available in release build"),
            std::string::npos)
      << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
}

}  // namespace
