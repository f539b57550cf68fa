/*
 * Feeds short CSV texts through the story, day and night parsers and compares both the records
 * they make and the exact wording of their errors. Most tests go through ParseBasic, ParseDay or
 * ParseNight, which skip the file layer; the tables of cases pass one row at a time to RunCases,
 * where As unpacks the record. The last script tests go through the loaders with an in-memory file
 * system, since script names, paths and the story stop rule are checked there. Speakers, faces and
 * candidates come from TestTables, so a name such as "nobody" is unknown by construction.
 */
#include "game/script/loader.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "game/script/fixtures.hpp"

namespace {

using namespace game::script;
using script_test::TestTables;

// Turns a result into text so that one string comparison covers both outcomes: "" means it loaded.
// A failure that had an empty message would look like success here.
template <class List>
std::string Error(const engine::Result<List>& r) {
  return r ? std::string() : r.error().Message();
}

// Stops short of the check LoadBasicCSV adds, so a story text with nowhere to stop, such as a lone
// goto row, still loads here. The default name has to agree with the one written into kBasicLoad.
engine::Result<BasicList> ParseBasic(std::string_view text, std::string_view name = "prologue") {
  game::util::CsvReader reader(text);
  return parseBasicCsv(reader, name, *TestTables());
}
// The name only has to match the "day 1" in the expected messages; no file of that name is opened.
engine::Result<DayList> ParseDay(std::string_view text, std::string_view name = "1") {
  game::util::CsvReader reader(text);
  return parseDayCsv(reader, name, *TestTables());
}
// An empty name is a case of its own: the error then speaks of the misc script instead of a named
// night.
engine::Result<NightList> ParseNight(std::string_view text, std::string_view name = "1") {
  game::util::CsvReader reader(text);
  return parseNightCsv(reader, name, *TestTables());
}

// One row of a table: the CSV text, the whole error ("" when it loads) and a
// check of the one record it makes.
template <class Script>
struct Case {
  std::string text;
  // Compared as a whole, prefix and row included, so a change of wording in the loader shows up
  // here.
  std::string error;
  // Left null on rows that are meant to fail. RunCases calls it only when the row loaded and a
  // check was given.
  std::function<void(const Script&)> check = nullptr;
};

// Runs the table in order. A wrong error text is recorded and the loop goes on, but a wrong record
// count returns from this function and leaves the later rows untested.
template <class Script, class Parse>
void RunCases(const std::vector<Case<Script>>& cases, Parse parse) {
  for (const auto& c : cases) {
    // All rows fail at the same source lines, so the trace is what tells which CSV text was at
    // fault.
    SCOPED_TRACE(c.text);
    auto r = parse(c.text);
    EXPECT_EQ(Error(r), c.error);
    if (r && c.check) {
      // Must come before front(), which is undefined on an empty list; a comment or blank row
      // would give one.
      ASSERT_EQ((*r)->size(), 1u);
      c.check((*r)->front());
    }
  }
}

// Throws instead of returning null, so a check can read a field directly without a test for the
// type. The exception ends the whole test, not just the row. The reference points into the record
// passed in, so the list has to outlive it.
template <class T, class Script>
const T& As(const Script& s) {
  const T* t = std::get_if<T>(&s);
  if (t == nullptr) throw std::runtime_error("record of another type");
  return *t;
}

// Covers what happens to a row before its keyword is looked up: trimming, skipping, comments and
// trailing columns.
TEST(ScriptLoader, RowPreparation) {
  // Indentation of the keyword is dropped; empty keywords and blank rows are skipped.
  auto r = ParseDay("    goto,day,7,7g\n  ,goto\n,,,\n\n");
  // Four lines go in and one record comes out. In the second, the keyword column is blank after
  // trimming, so the row is skipped even though "goto" stands in the next column.
  ASSERT_EQ(Error(r), "");
  ASSERT_EQ((*r)->size(), 1u);
  EXPECT_EQ(As<GoTo>((*r)->at(0)), (GoTo{"day", "7", "7g"}));
  // Full-width and other Unicode spaces count as white space.
  r = ParseDay("\u3000\u00a0goto,title\n");
  ASSERT_EQ(Error(r), "");
  EXPECT_EQ(As<GoTo>((*r)->at(0)).SceneName, "title");

  // An indented "#" is no comment.
  EXPECT_EQ(Error(ParseDay(" #note\n")), "failed to load script(day 1): failed to find day script: unknown day command: #note");
  // With "#" as the very first character the line is dropped, whether or not it has more columns.
  // In the case above, the leading space makes it a keyword, and an unknown one.
  EXPECT_EQ(Error(ParseDay("# note\n#,x\n")), "");
  // A script of comments and blank lines is no error for the parser; it gives an empty list, not a
  // null one.
  EXPECT_EQ((*ParseDay("# only comments\n\n"))->size(), 0u);

  // Story and day rows lose trailing empty columns, night rows keep them.
  auto b = ParseBasic("goto,preface,\naction,\n");
  // "goto,preface," is cut to two columns, and the absent ones read as empty strings. "action," is
  // cut to the bare keyword, yet gives one empty name rather than no names.
  ASSERT_EQ(Error(b), "");
  EXPECT_EQ(As<GoTo>((*b)->at(0)), (GoTo{"preface", "", ""}));
  EXPECT_EQ(As<Action>((*b)->at(1)).Names, std::vector<std::string>{""});
  // The kept column matters here: "s,normal," has three columns and an empty message, while
  // "s,normal" is refused as an invalid S row. Dropping trailing columns for nights would turn the
  // first into the second.
  auto n = ParseNight("s,normal,\naction,,\n");
  ASSERT_EQ(Error(n), "");
  EXPECT_EQ(AsNightContinuous((*n)->at(0))->Message, "");
  EXPECT_EQ(As<Action>((*n)->at(1)).Names, std::vector<std::string>{""});
}

// An unknown keyword is reported as "failed to find", a known keyword with bad columns as "failed
// to load". The story message also repeats the row before the reason, which the day and night
// messages do not.
TEST(ScriptLoader, ErrorsStopTheLoad) {
  EXPECT_EQ(Error(ParseBasic("zad,Hello,again\n")),
            "failed to load script(basic prologue): failed to load basic script [zad Hello again]: invalid say row: "
            "[zad Hello again]");
  EXPECT_EQ(Error(ParseDay("wiat,2\n")), "failed to load script(day 1): failed to find day script: unknown day command: wiat");
  // Keywords are matched with their case, so "Skit" is unknown although "skit" is a day command.
  EXPECT_EQ(Error(ParseDay("Skit,1\n")), "failed to load script(day 1): failed to find day script: unknown day command: Skit");
  // The same bad row is given twice to show that only the name changes the prefix: "misc script"
  // for an empty name, "script(night vuze)" otherwise.
  EXPECT_EQ(Error(ParseNight("size,3\n", "")),
            "failed to load misc script: failed to load night script: failed to parse size level: [size 3]");
  EXPECT_EQ(Error(ParseNight("size,3\n", "vuze")),
            "failed to load script(night vuze): failed to load night script: failed to parse size level: [size 3]");
  // A later bad row fails the whole script.
  EXPECT_EQ(Error(ParseDay("skit,1\nselect\nbogus\n")),
            "failed to load script(day 1): failed to find day script: unknown day command: bogus");
  // CSV errors come unchanged.
  std::string csv_error = Error(ParseDay("skit,\"1\n"));
  // The quote opened before 1 is never closed. Only parts of the message are tested: that it gives
  // a position, and that no script prefix was put in front.
  EXPECT_NE(csv_error.find("parse error on line"), std::string::npos) << csv_error;
  EXPECT_EQ(csv_error.find("failed to load"), std::string::npos) << csv_error;
  // rfind with start 0 can match only at the beginning, so this checks a prefix. Here the quote
  // stands inside an unquoted field.
  EXPECT_EQ(Error(ParseDay("skit,a\"b\n")).rfind("parse error on line 1", 0), 0u);
  // Without speakers no row is a spoken line.
  SetTables empty;
  // Parses directly because ParseDay always brings the speakers of TestTables, and "zad" is one of
  // them.
  game::util::CsvReader reader(std::string_view("zad,Hi\n"));
  EXPECT_EQ(Error(parseDayCsv(reader, "1", empty)),
            "failed to load script(day 1): failed to find day script: unknown day command: zad");
}

// The type is chosen from the keyword and the speaker table alone, before the other columns are
// read. The kinds are tried in a fixed order, so moving a type past Say in that order changes the
// results below.
TEST(ScriptLoader, KeywordOrder) {
  // "wait" and "pose" belong to different types by kind.
  EXPECT_TRUE(std::holds_alternative<BasicWait>(*BasicScriptFromCmd("wait", *TestTables())));
  EXPECT_TRUE(std::holds_alternative<NightWait>(*NightScriptFromCmd("wait", *TestTables())));
  EXPECT_TRUE(std::holds_alternative<OpenPose>(*DayScriptFromCmd("pose", *TestTables())));
  EXPECT_TRUE(std::holds_alternative<Pose>(*NightScriptFromCmd("pose", *TestTables())));
  EXPECT_TRUE(std::holds_alternative<BasicSlide>(*BasicScriptFromCmd("slide", *TestTables())));
  EXPECT_TRUE(std::holds_alternative<Slide>(*DayScriptFromCmd("slide", *TestTables())));
  // "zad" is a speaker in the tables, but nights have no Say rows, so a speaker's name is no
  // keyword there.
  EXPECT_FALSE(NightScriptFromCmd("zad", *TestTables()).has_value());
  // A speaker named like a keyword: types before Say win, types after lose.
  auto t = TestTables();
  // TestTables builds a new object on each call, so these extra speakers stay within this test.
  t->Speakers.insert("goto");
  t->Speakers.insert("skit");
  t->Speakers.insert("know");
  EXPECT_TRUE(std::holds_alternative<Skit>(*BasicScriptFromCmd("skit", *t)));
  // The order differs between kinds: with speakers named "goto" and "know", a story reads both as
  // spoken lines, while a day still reads both as commands. Only "skit" comes before Say in the
  // story.
  EXPECT_TRUE(std::holds_alternative<Say>(*BasicScriptFromCmd("goto", *t)));
  EXPECT_TRUE(std::holds_alternative<Say>(*BasicScriptFromCmd("know", *t)));
  EXPECT_TRUE(std::holds_alternative<Know>(*DayScriptFromCmd("know", *t)));
  EXPECT_TRUE(std::holds_alternative<GoTo>(*DayScriptFromCmd("goto", *t)));
  // Without this speaker "effect" makes an Effect record, as the day table shows; with it the row
  // becomes a spoken line, since Effect is tried after Say.
  t->Speakers.insert("effect");
  EXPECT_TRUE(std::holds_alternative<Say>(*DayScriptFromCmd("effect", *t)));
}

// Ends in a space, not a colon, because the story message puts the row next and the reason after
// it.
const std::string kBasicLoad = "failed to load script(basic prologue): failed to load basic script ";

TEST(ScriptLoader, StoryRecords) {
  // The row is given as the error prints it, columns joined by spaces and trailing empty ones
  // gone: the text "zad," is reported as "[zad]".
  auto fail = [](std::string row, std::string msg) { return kBasicLoad + row + ": " + msg; };
  // The wait limits come from 64-bit ticks: 307445734561825860 x 30 is 9223372036854775800, just
  // under the maximum of 9223372036854775807, and one second more goes over it. A clear route is
  // rewritten, "atonement" becoming "p_atonement", and the rewritten form is refused as input. The
  // number of columns an if needs depends on its predicate: first_time takes no argument, survived
  // one, flag two. The last row has an unknown keyword, so its message cannot start with
  // kBasicLoad.
  std::vector<Case<BasicScript>> cases = {
      {"skit,3", "", [](auto& s) { EXPECT_EQ(As<Skit>(s).ID, "3"); }},
      {"skit", fail("[skit]", "skit requires id: [skit]")},
      {"m,\"Two\nlines\"", "", [](auto& s) { EXPECT_EQ(As<Say>(s).Statement, "Two\nlines"); }},
      {"zad,", fail("[zad]", "invalid say row: [zad]")},
      {"zad", fail("[zad]", "invalid say row: [zad]")},
      {"goto,basic,ending_g2", "", [](auto& s) { EXPECT_EQ(As<GoTo>(s), (GoTo{"basic", "ending_g2", ""})); }},
      {"goto", fail("[goto]", "missing column 1 in [goto]")},
      {"know,zad", "", [](auto& s) { EXPECT_EQ(As<Know>(s).Target, "zad"); }},
      {"know,nobody", fail("[know nobody]", "unknown know target: nobody")},
      {"intro,Years later", "", [](auto& s) { EXPECT_EQ(As<Intro>(s).Statement, "Years later"); }},
      {"intro", fail("[intro]", "missing column 1 in [intro]")},
      {"play", "", [](auto& s) { EXPECT_EQ(As<Play>(s).ID, ""); }},
      {"play,day,theme", "", [](auto& s) { EXPECT_EQ(As<Play>(s).Directory, "day"); }},
      {"play,day", fail("[play day]", "missing column 2 in [play day]")},
      {"achieve,CHAPTER_1", "", [](auto& s) { EXPECT_EQ(As<Achieve>(s).Name, "CHAPTER_1"); }},
      {"achieve", fail("[achieve]", "missing column 1 in [achieve]")},
      {"chapter,2", "", [](auto& s) { EXPECT_EQ(As<Chapter>(s).ID, "2"); }},
      {"chapter", fail("[chapter]", "missing column 1 in [chapter]")},
      {"test_ignore,2,0", "", [](auto& s) { EXPECT_EQ(As<game::script::Test>(s).Original, 2); }},
      {"test_ignore,two,0", fail("[test_ignore two 0]", "failed to parse test_ignore original count: [test_ignore two 0]")},
      {"test_ignore,2,x", fail("[test_ignore 2 x]", "failed to parse test_ignore translated count: [test_ignore 2 x]")},
      {"test_ignore,2", fail("[test_ignore 2]", "missing column 2 in [test_ignore 2]")},
      {"cake,title", "", [](auto& s) { EXPECT_EQ(As<Cake>(s).Name, "title"); }},
      {"cake", fail("[cake]", "missing column 1 in [cake]")},
      {"action", "", [](auto& s) { EXPECT_EQ(As<Action>(s).Names, std::vector<std::string>{""}); }},
      {"action,a||b", "", [](auto& s) { EXPECT_EQ(As<Action>(s).Names, (std::vector<std::string>{"a", "", "b"})); }},
      {"wait,4", "", [](auto& s) { EXPECT_EQ(As<BasicWait>(s).Seconds, 4); }},
      {"wait,four", fail("[wait four]", "invalid decimal integer \"four\"")},
      {"wait,99999999999999999999", fail("[wait 99999999999999999999]", "decimal integer out of range \"99999999999999999999\"")},
      // A story wait leaves when its tick count (seconds x 30) is reached.
      {"wait,0", fail("[wait 0]", "wait seconds must be positive: 0")},
      {"wait,-3", fail("[wait -3]", "wait seconds must be positive: -3")},
      {"wait,307445734561825861", fail("[wait 307445734561825861]", "wait seconds out of range: 307445734561825861")},
      {"wait,307445734561825860", "", [](auto& s) { EXPECT_EQ(As<BasicWait>(s).Seconds, 307445734561825860); }},
      {"object,add,jewelrybox,a", "", [](auto& s) { EXPECT_EQ(As<Object>(s).Variant, "a"); }},
      {"object,give,cookie", fail("[object give cookie]", "invalid object operation: give")},
      {"object,add", fail("[object add]", "missing column 2 in [object add]")},
      {"if,5,has_object,horagai,g", "", [](auto& s) { EXPECT_EQ(As<If>(s).SubArgument, "g"); }},
      {"if,23,first_time", "", [](auto& s) { EXPECT_EQ(As<If>(s).Argument, ""); }},
      {"if,5,survived", fail("[if 5 survived]", "missing column 3 in [if 5 survived]")},
      {"if,5,flag,x", fail("[if 5 flag x]", "missing column 4 in [if 5 flag x]")},
      {"if,5,alive,zizo", fail("[if 5 alive zizo]", "invalid if predicate: alive")},
      {"if,5", fail("[if 5]", "if requires id, predicate and argument: [if 5]")},
      {"else,5", "", [](auto& s) { EXPECT_EQ(As<Else>(s).ID, "5"); }},
      {"else", fail("[else]", "else requires id: [else]")},
      {"end", fail("[end]", "end requires id: [end]")},
      {"layout,ribbon", "", [](auto& s) { EXPECT_EQ(As<Layout>(s).Type, "ribbon"); }},
      {"layout", fail("[layout]", "layout requires type [layout]")},
      {"layout,wide", fail("[layout wide]", "invalid layout type [layout wide]")},
      {"open,extra", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Open>(s)); }},
      {"squeeze,suicide", "", [](auto& s) { EXPECT_EQ(As<Squeeze>(s).Route, "suicide"); }},
      {"squeeze,g", fail("[squeeze g]", "invalid hold route [squeeze g]")},
      {"slide,reset", "", [](auto& s) { EXPECT_TRUE(As<BasicSlide>(s).IsReset); }},
      {"slide,bottom,420", "",
       [](auto& s) {
         EXPECT_EQ(As<BasicSlide>(s).Direction, BasicSlideDirectionBottom);
         // Exact comparison works for the lengths in this table, since 420, -1.5 and 2.5 all have
         // exact binary values.
         EXPECT_EQ(As<BasicSlide>(s).Length, 420.0);
       }},
      {"slide,left,-1.5", "", [](auto& s) { EXPECT_EQ(As<BasicSlide>(s).Length, -1.5); }},
      {"slide,reset,3", fail("[slide reset 3]", "invalid slide axis [slide reset 3]")},
      {"slide,left", fail("[slide left]", "slide requires axis and length [slide left]")},
      {"slide,left,far", fail("[slide left far]", "failed to parse slide width [slide left far]")},
      {"slide,left,nan", fail("[slide left nan]", "failed to parse slide width [slide left nan]")},
      {"slide,left,+-1", fail("[slide left +-1]", "failed to parse slide width [slide left +-1]")},
      {"slide,top,+2.5", "", [](auto& s) { EXPECT_EQ(As<BasicSlide>(s).Length, 2.5); }},
      {"finger", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Finger>(s)); }},
      {"postendbg", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<PostendBG>(s)); }},
      {"clear,atonement", "", [](auto& s) { EXPECT_EQ(As<Clear>(s).Route, "p_atonement"); }},
      {"clear,g", "", [](auto& s) { EXPECT_EQ(As<Clear>(s).Route, "g"); }},
      {"clear,p_atonement", fail("[clear p_atonement]", "invalid clear route [clear p_atonement]")},
      {"clear", fail("[clear]", "clear requires route [clear]")},
      {"fx,door", "", [](auto& s) { EXPECT_EQ(As<FX>(s).Name, "door"); }},
      {"fx", fail("[fx]", "missing column 1 in [fx]")},
      {"label,1", "failed to load script(basic prologue): failed to find basic script: unknown basic command: label"},
  };
  // The lambda is needed because a function passed by pointer loses its default argument, and
  // RunCases passes the text alone. Going through the parser also lets single rows such as "goto"
  // load without a place to stop.
  RunCases(cases, [](const std::string& t) { return ParseBasic(t); });
}

// Pins which records count as continuous in each kind of script, one flag per record in row order.
TEST(ScriptLoader, ContinuousMarks) {
  auto b = *ParseBasic("m,a\nwait,1\nintro,x\nsqueeze,suicide\nfinger\ngoto,title\n");
  std::vector<bool> got;
  for (const auto& s : *b) got.push_back(IsContinuous(s));
  // The five kinds marked true are the ones LoadBasicCSV names in its error when a story has
  // nowhere to stop. Changing one side calls for a look at the other.
  EXPECT_EQ(got, (std::vector<bool>{true, true, true, true, true, false}));
  auto d = *ParseDay("zad,a\ninterrupt,eat\ncue\n");
  EXPECT_TRUE(IsContinuous(d->at(0)));
  EXPECT_TRUE(IsContinuous(d->at(1)));
  EXPECT_FALSE(IsContinuous(d->at(2)));
  // The spoken row and the wait are both continuous at night, and AsNightContinuous gives both in
  // the same form; a question is not.
  auto n = *ParseNight("s,a,b\nwait,a,1\nq,yes,yes\n");
  EXPECT_TRUE(IsContinuous(n->at(0)));
  EXPECT_TRUE(IsContinuous(n->at(1)));
  EXPECT_FALSE(IsContinuous(n->at(2)));
}

// Carries no row, unlike the story prefix. Where a day message shows the row, it is part of the
// reason itself.
const std::string kDayLoad = "failed to load script(day 1): failed to load day script: ";

TEST(ScriptLoader, DayRecords) {
  auto fail = [](std::string msg) { return kDayLoad + msg; };
  // Some columns are read and then dropped: "bg,room,dead,fast" leaves Option empty, and a normal
  // pose forgets its prey. A show row needs pairs, so an empty expression works between others but
  // not at the end, where "show,moko," is trimmed to an odd count. The order of checks shows too:
  // "health,nobody,ten" reports the number, not the unknown target, because the number is parsed
  // first.
  std::vector<Case<DayScript>> cases = {
      {"select", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Select>(s)); }},
      {"show", "", [](auto& s) { EXPECT_TRUE(As<Show>(s).Characters.empty()); }},
      {"show,moko,surprised,taki,shadow", "",
       [](auto& s) {
         const auto& c = As<Show>(s).Characters;
         // Guards the two index reads below. It returns from this lambda only, so the later rows
         // still run.
         ASSERT_EQ(c.size(), 2u);
         EXPECT_EQ(c[0].Character, "moko");
         EXPECT_EQ(c[1].Expression, "shadow");
       }},
      {"show,moko,,taki,smile", "", [](auto& s) { EXPECT_EQ(As<Show>(s).Characters.at(0).Expression, ""); }},
      {"show,moko", fail("invalid show row: [show moko]")},
      {"show,moko,", fail("invalid show row: [show moko]")},
      {"bg,room,fade,in", "", [](auto& s) { EXPECT_EQ(As<BG>(s).Option, "in"); }},
      {"bg,room,quake,heavy", "", [](auto& s) { EXPECT_EQ(As<BG>(s).Effect, "quake"); }},
      {"bg,room,dead,fast", "", [](auto& s) { EXPECT_EQ(As<BG>(s).Option, ""); }},
      {"bg,black", "", [](auto& s) { EXPECT_EQ(As<BG>(s).Name, "black"); }},
      {"bg,room,fade", fail("bg option is required: [bg room fade]")},
      {"bg,garden", fail("invalid bg name: garden")},
      {"bg,room,melt", fail("invalid bg effect: melt")},
      {"bg,room,fade,sideways", fail("invalid bg fade option: sideways")},
      {"bg,room,quake,soft", fail("invalid bg quake option: soft")},
      {"bg", fail("missing column 1 in [bg]")},
      {"pick", "", [](auto& s) { EXPECT_EQ(As<Pick>(s).Option, ""); }},
      {"pick,face-first", "", [](auto& s) { EXPECT_EQ(As<Pick>(s).Option, "face-first"); }},
      {"pick,item-first", fail("invalid pick option: item-first")},
      {"flash", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Flash>(s)); }},
      {"label,4,taki,koma", "", [](auto& s) { EXPECT_EQ(As<Label>(s).Suboption, "koma"); }},
      {"label", fail("missing column 1 in [label]")},
      {"jump,back", "", [](auto& s) { EXPECT_EQ(As<Jump>(s).Destination, "back"); }},
      {"jump", fail("missing column 1 in [jump]")},
      {"if,663,flag,2_last_vuze,1", "", [](auto& s) { EXPECT_EQ(As<If>(s).Argument, "2_last_vuze"); }},
      {"hide", "", [](auto& s) { EXPECT_TRUE(As<Hide>(s).Targets.empty()); }},
      {"hide,moko,taki", "", [](auto& s) { EXPECT_EQ(As<Hide>(s).Targets, (std::vector<std::string>{"moko", "taki"})); }},
      {"hide,moko,nobody", fail("invalid hide target: nobody in [hide moko nobody]")},
      {"cutin", "", [](auto& s) { EXPECT_EQ(As<CutIn>(s).ID, ""); }},
      {"cutin,knife", "", [](auto& s) { EXPECT_EQ(As<CutIn>(s).ID, "knife"); }},
      {"open", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Open>(s)); }},
      {"pose,,black", "", [](auto& s) { EXPECT_EQ(As<OpenPose>(s).Pose, "black"); }},
      {"pose,smile,pinch,moko-1", "", [](auto& s) { EXPECT_EQ(As<OpenPose>(s).Prey, "moko-1"); }},
      {"pose,smile,normal,moko-1", "", [](auto& s) { EXPECT_EQ(As<OpenPose>(s).Prey, ""); }},
      {"pose,smile,pinch", fail("pinch pose requires target: [pose smile pinch]")},
      {"pose,smile,dance", fail("invalid pose name: dance")},
      {"pose,smile", fail("missing column 2 in [pose smile]")},
      {"zad,Hello", "", [](auto& s) { EXPECT_EQ(As<Say>(s).SpeakerID, "zad"); }},
      {"zad,Hello,again", fail("invalid say row: [zad Hello again]")},
      {"effect", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Effect>(s)); }},
      {"health,zad,+10", "", [](auto& s) { EXPECT_EQ(As<Health>(s).Delta, 10); }},
      {"health,zad,-10", "", [](auto& s) { EXPECT_EQ(As<Health>(s).Delta, -10); }},
      {"health,nobody,-10", fail("invalid health target: nobody")},
      {"health,nobody,ten", fail("invalid decimal integer \"ten\"")},
      {"health,zad", fail("invalid health row: [health zad]")},
      {"judge", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Judge>(s)); }},
      {"item,add,koma", "", [](auto& s) { EXPECT_EQ(As<Item>(s).Target, "koma"); }},
      {"item,drop,koma", fail("item type is not valid: drop")},
      {"item,add", fail("missing column 2 in [item add]")},
      {"survivor,remove,zizo", "", [](auto& s) { EXPECT_EQ(As<Survivor>(s).Operation, "remove"); }},
      {"survivor,kill,zizo", fail("invalid survivor operation: kill")},
      {"interrupt,eat_serious", "", [](auto& s) { EXPECT_EQ(As<Interrupt>(s).Name, "eat_serious"); }},
      {"interrupt,Eat", fail("invalid interrupt name: Eat")},
      {"interrupt", fail("missing column 1 in [interrupt]")},
      {"slide,moko,in,right", "", [](auto& s) { EXPECT_EQ(As<Slide>(s).Direction, "right"); }},
      {"slide,nobody,in,right", fail("slide target not found: nobody in `[slide nobody in right]`")},
      {"slide,moko,up,right", fail("slide type is not valid: up")},
      {"slide,moko,in,up", fail("slide direction is not valid: up")},
      {"slide,moko,in", fail("missing column 3 in [slide moko in]")},
      {"play", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Play>(s)); }},
      {"fx,knock", "", [](auto& s) { EXPECT_EQ(As<FX>(s).Name, "knock"); }},
      {"test_ignore,1,1", "", [](auto& s) { EXPECT_EQ(As<game::script::Test>(s).Localized, 1); }},
      {"variant,moko,clothed", "", [](auto& s) { EXPECT_EQ(As<Variant>(s).Name, "clothed"); }},
      {"variant,nobody,clothed", fail("invalid variant target: nobody")},
      {"variant,moko", fail("missing column 2 in [variant moko]")},
      {"cue", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Cue>(s)); }},
      {"dead", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Dead>(s)); }},
      {"attempt,taki", "", [](auto& s) { EXPECT_EQ(As<Attempt>(s).Target, "taki"); }},
      {"attempt,nobody", fail("invalid attempt target: nobody")},
      {"flag,3_fail,1", "", [](auto& s) { EXPECT_EQ(As<Flag>(s).Name, "3_fail"); }},
      {"flag", fail("missing column 1 in [flag]")},
      {"letter,karaoke,start", "", [](auto& s) { EXPECT_EQ(As<Letter>(s).LetterEffect, "karaoke"); }},
      {"letter,karaoke,stop", fail("invalid letter operation: stop")},
      {"letter,radio,start", fail("invalid letter effect: radio")},
      {"letter,phone", fail("invalid letter row: [letter phone]")},
      {"achieve,BADEND_INSANE", "", [](auto& s) { EXPECT_EQ(As<Achieve>(s).Name, "BADEND_INSANE"); }},
      {"know,zad", "", [](auto& s) { EXPECT_EQ(As<Know>(s).Target, "zad"); }},
      {"goto,night,7,7g", "", [](auto& s) { EXPECT_EQ(As<GoTo>(s).Variant, "7g"); }},
      {"skit,7a", "", [](auto& s) { EXPECT_EQ(As<Skit>(s).ID, "7a"); }},
      {"else,1", "", [](auto& s) { EXPECT_EQ(As<Else>(s).ID, "1"); }},
      {"end,1", "", [](auto& s) { EXPECT_EQ(As<End>(s).ID, "1"); }},
      {"cake,x", "failed to load script(day 1): failed to find day script: unknown day command: cake"},
  };
  RunCases(cases, [](const std::string& t) { return ParseDay(t); });
}

const std::string kNightLoad = "failed to load script(night 1): failed to load night script: ";

TEST(ScriptLoader, NightRecords) {
  auto fail = [](std::string msg) { return kNightLoad + msg; };
  // Copies the shared form of an s or wait row, with no check that the record has one, so it may
  // be used only on those two keywords. The checks capture it by reference, which holds because
  // RunCases finishes inside this test.
  auto cont = [](const NightScript& s) { return *AsNightContinuous(s); };
  // Trailing columns count here: "play," has one column and lacks the second, "play,," has both
  // and loads, and "dsect,tense," has one too many. Both candidate lists are checked against the
  // table, but q also accepts "nop" as available though it is neither a candidate nor visible. For
  // allow, an allowed entry must be visible as well: "allow,yes,no" fails although "no" is a known
  // candidate.
  std::vector<Case<NightScript>> cases = {
      {"skit,1", "", [](auto& s) { EXPECT_EQ(As<Skit>(s).ID, "1"); }},
      {"s,normal,Hello", "",
       [&](auto& s) {
         EXPECT_EQ(cont(s).Expression, "normal");
         EXPECT_EQ(cont(s).Message, "Hello");
         // A spoken row leaves the frame count at 0; a wait row fills it in and leaves the message
         // empty. Night holds the keyword, which tells the two apart.
         EXPECT_EQ(cont(s).Frames, 0);
         EXPECT_EQ(cont(s).Night, "s");
       }},
      {"s,,Hello", "", [&](auto& s) { EXPECT_EQ(cont(s).Expression, ""); }},
      {"s,normal", fail("invalid S row: [s normal]")},
      {"s,normal,Hello,more", fail("invalid S row: [s normal Hello more]")},
      {"q,yes|no,yes|no", "", [](auto& s) { EXPECT_EQ(As<Q>(s).Availables, (std::vector<std::string>{"yes", "no"})); }},
      {"q,why|yes,why|yes|nop", "", [](auto& s) { EXPECT_EQ(As<Q>(s).Availables.back(), "nop"); }},
      {"q,yes|no,maybe", fail("invalid q available candidate: [q yes|no maybe]")},
      {"q,,yes", fail("invalid q visible candidate: [q  yes]")},
      {"q,yes", fail("q requires visibles and availables: [q yes]")},
      {"list", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<List>(s)); }},
      {"allow,yes|wrong,yes", "", [](auto& s) { EXPECT_EQ(As<Allow>(s).Alloweds, std::vector<std::string>{"yes"}); }},
      {"allow,yes|wrong", "", [](auto& s) { EXPECT_TRUE(As<Allow>(s).Alloweds.empty()); }},
      {"allow,", "",
       [](auto& s) {
         // An empty first column means no visible candidates for allow, while the same in a q row
         // is an error. The column itself must be there, as a bare "allow" is refused.
         EXPECT_TRUE(As<Allow>(s).Visibles.empty());
         EXPECT_TRUE(As<Allow>(s).Alloweds.empty());
       }},
      {"allow,yes,no", fail("invalid allow allowed candidate: [allow yes no]")},
      {"allow,maybe", fail("invalid allow visible candidate: [allow maybe]")},
      {"allow", fail("allow requires visibles and alloweds: [allow]")},
      {"label,3,yes", "", [](auto& s) { EXPECT_EQ(As<Label>(s).Option, "yes"); }},
      {"jump,origin", "", [](auto& s) { EXPECT_EQ(As<Jump>(s).Destination, "origin"); }},
      {"goto,midnight,today", "", [](auto& s) { EXPECT_EQ(As<GoTo>(s).ID, "today"); }},
      {"wait,bored,3", "",
       [&](auto& s) {
         // 3 seconds at 30 frames each give 90. The largest 64-bit number of seconds parses as an
         // integer but cannot be multiplied by 30, so it is refused as out of range.
         EXPECT_EQ(cont(s).Frames, 90);
         EXPECT_EQ(cont(s).Message, "");
         EXPECT_EQ(cont(s).Night, "wait");
       }},
      {"wait,,2", "", [&](auto& s) { EXPECT_EQ(cont(s).Expression, ""); }},
      {"wait,bored", fail("wait requires seconds: [wait bored]")},
      {"wait,bored,x", fail("invalid decimal integer \"x\"")},
      {"wait,bored,9223372036854775807", fail("wait seconds out of range: [wait bored 9223372036854775807]")},
      {"pose,study", "", [](auto& s) { EXPECT_EQ(As<Pose>(s).Pose, "study"); }},
      {"pose", fail("missing column 1 in [pose]")},
      {"misc,desk-scold,silent", "", [](auto& s) { EXPECT_EQ(As<Misc>(s).Option, "silent"); }},
      {"misc,desk-scold", fail("misc requires name and option: [misc desk-scold]")},
      {"if,1,first_time", "", [](auto& s) { EXPECT_EQ(As<If>(s).Predicate, "first_time"); }},
      {"play,", fail("missing column 2 in [play ]")},
      {"play,,", "", [](auto& s) { EXPECT_EQ(As<Play>(s).Directory, ""); }},
      {"fx,bell", "", [](auto& s) { EXPECT_EQ(As<FX>(s).Name, "bell"); }},
      {"size,-1", "", [](auto& s) { EXPECT_EQ(As<Size>(s).Level, -1); }},
      {"size,2", "", [](auto& s) { EXPECT_EQ(As<Size>(s).Level, 2); }},
      {"size,3", fail("failed to parse size level: [size 3]")},
      {"size,big", fail("failed to parse size level: [size big]")},
      {"cake,desk-down", "", [](auto& s) { EXPECT_EQ(As<Cake>(s).Name, "desk-down"); }},
      {"action,a|b", "", [](auto& s) { EXPECT_EQ(As<Action>(s).Names.size(), 2u); }},
      {"test_ignore,0,0", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<game::script::Test>(s)); }},
      {"dead", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Dead>(s)); }},
      {"object,remove,omamori", "", [](auto& s) { EXPECT_EQ(As<Object>(s).ID, "omamori"); }},
      {"undead", "", [](auto& s) { EXPECT_TRUE(std::holds_alternative<Undead>(s)); }},
      {"achieve,DIE", "", [](auto& s) { EXPECT_EQ(As<Achieve>(s).Name, "DIE"); }},
      {"dplay,night,shore", "", [](auto& s) { EXPECT_EQ(As<DPlay>(s).ID, "shore"); }},
      {"dplay,night", fail("invalid dplay row: [dplay night]")},
      {"dsect,tense", "", [](auto& s) { EXPECT_EQ(As<DSect>(s).SectionName, "tense"); }},
      {"dsect,tense,", fail("invalid dset row: [dsect tense ]")},
      {"dsect", fail("invalid dset row: [dsect]")},
      {"zad,hello", "failed to load script(night 1): failed to find night script: unknown night command: zad"},
  };
  RunCases(cases, [](const std::string& t) { return ParseNight(t); });
}

// The rule belongs to LoadBasicCSV and not to the parser, so these texts have to go through a
// file. An empty story is refused by the same rule.
TEST(ScriptLoader, StoryScriptsNeedSomewhereToStop) {
  struct Case {
    const char* text;
    // True as soon as one stopping row exists at all. The last case loads with its only line after
    // the goto, so the check looks at presence, not at whether the row is reached.
    bool loads;
  } cases[] = {
      {"goto,title\n", false},
      {"know,zad\nplay,day,theme\ngoto,title\n", false},
      {"", false},
      {"know,zad\nwait,1\ngoto,title\n", true},
      {"finger\n", true},
      {"goto,title\nm,after the goto\n", true},
  };
  auto tables = TestTables();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new file system for each case keeps the script of the previous one from being read again.
    auto fs = std::make_shared<MemoryFs>();
    fs->SetScript("en", "basic/prologue.csv", c.text);
    const std::string error = Error(LoadBasicCSV(BasicCsvLoader(fs), "prologue", "en", *tables));
    EXPECT_EQ(error, c.loads ? "" : "failed to load script(basic prologue): no line, wait, intro, finger or squeeze to stop at");
  }
}

// Follows a script name to its file and back: which file each loader opens, how a missing one is
// reported, and which names are refused.
TEST(ScriptLoader, FilesAndNames) {
  auto fs = std::make_shared<MemoryFs>();
  // The single spoken line is enough to meet the stop rule; a story with only a goto would fail
  // the load below for another reason.
  fs->SetScript("en", "basic/prologue.csv", "m,hi\n")
      .SetScript("en", "day_7g.csv", "skit,1\n")
      .SetScript("en", "night_vuze.csv", "s,a,b\n")
      .SetScript("en", "nightmisc.csv", "misc,desk-scold,silent\n");
  auto tables = TestTables();
  EXPECT_EQ(Error(LoadBasicCSV(BasicCsvLoader(fs), "prologue", "en", *tables)), "");
  EXPECT_EQ(Error(LoadDayCSV(DayCsvLoader(fs), "7g", "en", *tables)), "");
  EXPECT_EQ(Error(LoadNightCSV(NightCsvLoader(fs), "vuze", "en", *tables)), "");
  // The misc script has one file per language, so this call takes no script name.
  EXPECT_EQ((*LoadNightMiscCSV(NightCsvLoader(fs), "en", *tables))->size(), 1u);

  EXPECT_EQ(DayCsvLoader().Path("7g", "en")->Path, "full_cmp/scripts/prod/en/day_7g.csv");
  EXPECT_EQ(BasicCsvLoader().Path("prologue", "ja")->Path, "full_cmp/scripts/prod/ja/basic/prologue.csv");
  EXPECT_EQ(NightCsvLoader().MiscPath("zh-cn")->Path, "full_cmp/scripts/prod/zh-cn/nightmisc.csv");

  // A missing file comes back unchanged.
  auto missing = LoadDayCSV(DayCsvLoader(fs), "2", "en", *tables);
  // There is no "failed to load script" in front, so a missing file can be told from a malformed
  // one by its text and, below, by its kind.
  EXPECT_EQ(Error(missing), "open full_cmp/scripts/prod/en/day_2.csv: file does not exist");
  EXPECT_TRUE(missing.error().Is(engine::ErrorKind::NotExist));

  // Names from save files never become paths.
  for (const char* bad : {"../x", "a/b", "", "1.csv", "a b", "x\\y"}) {
    SCOPED_TRACE(bad);
    // A slash, a backslash, a dot, a space and an empty name are each refused. The name is quoted
    // in the message as it stands, with its backslash not doubled.
    EXPECT_EQ(Error(LoadDayCSV(DayCsvLoader(fs), bad, "en", *tables)), fmt::format("invalid script name \"{}\"", bad));
  }
  // The language code is a directory in the path, so it is held to a check of its own, with its
  // own message.
  EXPECT_EQ(Error(LoadNightMiscCSV(NightCsvLoader(fs), "../en", *tables)), "invalid language code \"../en\"");
}

TEST(ScriptRow, DecimalReading) {
  EXPECT_EQ(*ParseDecimal("+10"), 10);
  // The lowest value has a magnitude one above the maximum, so a reader that parsed the digits as
  // a positive number and then negated it would overflow here.
  EXPECT_EQ(*ParseDecimal("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(*ParseDecimal("9223372036854775807"), INT64_MAX);
  // The whole text must be one number: a sign alone, a space on either side, an exponent, a hex
  // prefix or a second sign makes it fail, and so does a value one past the maximum.
  for (const char* bad : {"", "+", "-", " 1", "1 ", "1e3", "0x10", "9223372036854775808", "--1"}) {
    EXPECT_FALSE(ParseDecimal(bad).has_value()) << bad;
  }
  // Only the ends are trimmed, the space between a and b stays. The full-width space takes several
  // bytes in UTF-8, so trimming has to go by characters.
  EXPECT_EQ(TrimSpace("\t a b \u3000"), "a b");
  // A byte that is not valid UTF-8 is kept and does not stop the space after it from being
  // removed.
  EXPECT_EQ(TrimSpace("\xff "), "\xff");
}

}  // namespace
