/*
 * Checks the game's data tables, first as loaded for each language and then through the readers
 * with small hand-written texts. Load fills shared tables that the Get functions read, so a test
 * has to load a language before looking anything up. Unknown IDs give default values, malformed
 * fields give errors, and records with too few fields throw a fault. Dates of the story and the
 * staff list are covered as well.
 */
#include "game/resource/resource.hpp"

#include <gtest/gtest.h>

#include "engine/fault.hpp"
#include "game/util/staff.hpp"
#include "../languages.hpp"

namespace {

using namespace game::resource;
using game::layout::day::Box;

using gametest::kLangs;

TEST(Resource, EveryLanguageLoads) {
  for (const char* lang : kLangs) {
    ASSERT_TRUE(Load(lang)) << lang;
    EXPECT_TRUE(IsLoaded());
    EXPECT_EQ(AllSpeakers().size(), 16u) << lang;
    EXPECT_EQ(AllFaces().size(), 11u) << lang;
    EXPECT_EQ(AllItems().size(), 18u) << lang;
    EXPECT_EQ(AllObjects().size(), 10u) << lang;
    // One candidate exists in the Chinese tables alone, so the prefix "zh" decides its expected
    // count.
    bool chinese = std::string(lang).rfind("zh", 0) == 0;
    EXPECT_EQ(AllCandidates().count("daijoubu"), chinese ? 1u : 0u) << lang;
    // An entry starting with "#" counts as an ordinary candidate; it is not skipped as a remark.
    EXPECT_EQ(AllCandidates().count("# 7p,7g"), std::string(lang) == "en" ? 1u : 0u) << lang;
    for (const char* reason : {"wrong_answer", "silent", "early", "noisy"}) EXPECT_FALSE(GetScold(reason).Quote.empty()) << lang;
    EXPECT_FALSE(GetFace("moko").Name.empty()) << lang;
    auto staffs = game::util::LoadStaffs(lang);
    ASSERT_TRUE(staffs) << lang;
    EXPECT_EQ(staffs->size(), 25u) << lang;
  }
}

TEST(Resource, TableValues) {
  ASSERT_TRUE(Load("en"));
  EXPECT_EQ(GetSpeaker("shimon").Color, (engine::Color{160, 110, 255, 255}));
  EXPECT_EQ(GetSpeaker("m").Name, "");
  // Lookups with an unknown ID do not fail, so callers that need to know must compare with a
  // default value.
  EXPECT_EQ(GetSpeaker("nobody"), Speaker{});
  EXPECT_EQ(GetFace("zad").Position, (Box{-1, -1, -1, -1}));
  EXPECT_EQ(GetFace("kazu").Position, (Box{552, 266, 607, 370}));
  EXPECT_EQ(GetFace("zizo").Color, (engine::Color{60, 200, 0, 255}));

  const Item stamp = GetItem("stamp");
  EXPECT_EQ(stamp.Effect.Appeal, 0);  // empty appeal field
  EXPECT_FALSE(stamp.HasShiftAnimation);
  EXPECT_EQ(GetItem("cake").Effect.Appeal, 35);
  EXPECT_TRUE(GetItem("cake").HasShiftAnimation);
  EXPECT_EQ(GetItem("takuan").Position, (Box{609, 335, 729, 380}));
  // A later record of an earlier item only adds a quote.
  const Item ipod = GetItem("ipod");
  // The quotes of both records are kept in order, while the name still comes from the first.
  ASSERT_EQ(ipod.Quotes.size(), 2u);
  EXPECT_EQ(ipod.Quotes[1].size(), 2u);
  EXPECT_EQ(ipod.Quotes[1][1].Speaker, "taki");
  EXPECT_EQ(ipod.Name, "music player");

  const Object handmirror = GetObject("handmirror");
  EXPECT_EQ(handmirror.Order, 6);
  ASSERT_EQ(handmirror.Variants.size(), 3u);
  EXPECT_EQ(handmirror.Variants[0].ID, "atonement");
  EXPECT_EQ(GetObject("omamori").Variants.size(), 1u);
  // An object without named variants still has one, with an empty ID.
  EXPECT_EQ(GetObject("omamori").Variants[0].ID, "");
  EXPECT_EQ(GetObject("none"), Object{});

  const NightInfo shore = Night("shore-down");
  EXPECT_EQ(shore.Whisper.Left.v, 15);
  EXPECT_EQ(shore.Whisper.Top.v, 60);
  EXPECT_EQ(shore.Whisper.Runewidth, 36);
  ASSERT_EQ(shore.Candidate.Positions.size(), 3u);
  EXPECT_EQ(shore.Candidate.Positions[2].Cx.v, 730.0);
  EXPECT_EQ(Night("desk-down").Candidate.RandomWidth.v, 75.0);
  EXPECT_EQ(Night("nowhere"), NightInfo{});
}

TEST(Resource, GetQuote) {
  Item item;
  item.Quotes = {{{"moko", "a"}, {"taki", "b"}}, {{"vuze", "c"}}, {{"zizo", "d"}, {"vuze", "e"}}};
  // With zizo and vuze present, the second and third quotes both have their speakers; the earlier
  // one is returned. The first is passed over because moko and taki are absent.
  EXPECT_EQ(item.GetQuote({"zizo", "vuze"}), (ItemQuote{{"vuze", "c"}}));
  // The order in which the names are given does not matter, and the quote keeps its own order.
  EXPECT_EQ(item.GetQuote({"taki", "moko"}), (ItemQuote{{"moko", "a"}, {"taki", "b"}}));
  EXPECT_TRUE(item.GetQuote({}).empty());
}

TEST(Resource, MissingLanguageFails) {
  auto r = Load("xx");
  ASSERT_FALSE(r);
  // Speakers are the first table to fail, so their name is in the message. The wrapping keeps the
  // kind of the underlying error, which the next check reads.
  EXPECT_EQ(r.error().Message().rfind("failed to load speaker resource: ", 0), 0u);
  EXPECT_TRUE(r.error().Is(engine::ErrorKind::NotExist));
  EXPECT_FALSE(game::util::LoadStaffs("xx"));
}

TEST(Resource, StoryCalendar) {
  game::tick::Tick zero;
  // The pattern is a sample date whose parts stand for the fields. Day 1 is 5 October 2008, so day
  // n falls on 4 + n: day 7 is the 11th.
  EXPECT_EQ(game::util::FormatTime(Time(1, "day", zero), "Monday 2006-01-02 15:04:05"), "Sunday 2008-10-05 00:00:00");
  EXPECT_EQ(game::util::FormatTime(Time(7, "day", zero), "Monday 2006-01-02"), "Saturday 2008-10-11");
  const game::util::Time lo = game::util::Date(2008, 10, 7, 22);
  const game::util::Time hi = game::util::Date(2008, 10, 7, 23, 30);
  // Midnight scenes start at 22:00 plus a random shift of less than 90 minutes. Repeated draws
  // check both limits, with the upper one left out.
  for (int i = 0; i < 50; ++i) {
    auto t = Time(3, "midnight", zero);
    EXPECT_GE(t.Unix, lo.Unix);
    EXPECT_LT(t.Unix, hi.Unix);
  }
  game::tick::Tick later;
  later.Advance(95);
  // 95 ticks come to 3 whole seconds, which fits 30 ticks a second with the rest dropped.
  EXPECT_EQ(TimeWithJitter(3, "midnight", later, 0), game::util::Date(2008, 10, 7, 22, 0, 3));
  // The jitter goes into the part below a second, so 1500 leaves the clock at 22:00:00.
  EXPECT_EQ(TimeWithJitter(3, "midnight", zero, 1500), game::util::Date(2008, 10, 7, 22, 0, 0, 1500));
}

TEST(Staff, EmptyRowsAndContinuations) {
  auto staffs = game::util::LoadStaffs("en");
  ASSERT_TRUE(staffs);
  EXPECT_EQ((*staffs)[0], (game::util::Staff{"Director", "A. Person"}));
  // A row with a name but no role keeps the role empty; the one above is not copied down.
  EXPECT_EQ((*staffs)[1], (game::util::Staff{"", "B. Person"}));
  EXPECT_EQ((*staffs)[2], (game::util::Staff{"", ""}));
  EXPECT_EQ((*staffs)[3], (game::util::Staff{"Scenario", "A. Person"}));  // the blank line before it gives no row
}

}  // namespace

namespace {

using game::util::CsvReader;

TEST(Resource, ItemRecordRules) {
  std::string text = "cup,Cup,1,2,3,4,TRUE,d,zad,a,,,\n";
  // Nine other items stand between the two cup records, so the second must be matched by its ID
  // and not by being next to the first.
  for (int i = 0; i < 9; ++i) text += fmt::format("i{},I,1,2,3,4,yes,d,zad,x,,,{}\n", i, i);
  // The position fields are empty here and cause no error, as a later record is read for its quote
  // alone.
  text += "cup,,,,,,,,moko,b,taki,c\n";
  text += "pen,Pen,1,2,3,4,true,d,zad,p,,,\n";
  CsvReader reader(text);
  auto items = ReadItems(reader);
  ASSERT_TRUE(items) << items.error().Message();
  const Item& cup = items->at("cup");
  // The comparison is exact: "TRUE" and "yes" both leave the flag unset, without an error.
  EXPECT_FALSE(cup.HasShiftAnimation);  // only "true" sets it
  EXPECT_EQ(cup.Effect.Appeal, 0);
  ASSERT_EQ(cup.Quotes.size(), 2u);
  EXPECT_EQ(cup.Quotes[1], (ItemQuote{{"moko", "b"}, {"taki", "c"}}));
  EXPECT_EQ(cup.Name, "Cup");
  EXPECT_TRUE(items->at("pen").HasShiftAnimation);
  EXPECT_EQ(items->at("i7").Effect.Appeal, 7);
}

TEST(Resource, ItemRecordErrors) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"cup,Cup,x,2,3,4,true,d,zad,a,,,\n", "failed to parse row [cup Cup x 2 3 4 true d zad a   ] left: parsing \"x\": invalid syntax"},
      {"cup,Cup,1,2,3,b,true,d,zad,a,,,\n", "failed to parse row [cup Cup 1 2 3 b true d zad a   ] bottom: parsing \"b\": invalid syntax"},
      {"cup,Cup,1,2,3,4,true,d,zad,a,,,1.5\n", "failed to parse row [cup Cup 1 2 3 4 true d zad a   1.5] appeal: parsing \"1.5\": invalid syntax"},
      {"cup,\"a\"b,1\n", "failed to read items.csv: "},
  };
  for (const auto& c : cases) {
    CsvReader reader(c.text);
    auto items = ReadItems(reader);
    ASSERT_FALSE(items) << c.text;
    // Only the beginning is compared, because the last case goes on with the CSV reader's own
    // text.
    EXPECT_EQ(items.error().Message().rfind(c.want, 0), 0u) << items.error().Message();
  }
  // 11 fields instead of 13 on a first record. This is a fault and not an error, so it throws
  // where the cases above return.
  CsvReader short_first("cup,Cup,1,2,3,4,true,d,zad,a,\n");
  EXPECT_THROW((void)ReadItems(short_first), engine::FaultError);
  // The second record names another speaker but ends before that speaker's text.
  CsvReader short_second_speaker("cup,Cup,1,2,3,4,true,d,zad,a,,,\ncup,,,,,,,,moko,b,taki\n");
  EXPECT_THROW((void)ReadItems(short_second_speaker), engine::FaultError);
}

TEST(Resource, ObjectRecordRules) {
  CsvReader reader("a,,1,A,c,d,q\nb,x,2,B,c,d,q\nb,y,junk,B2,c,d,q\na,,9,A2,c,d,q\n");
  auto objects = ReadObjects(reader);
  ASSERT_TRUE(objects) << objects.error().Message();
  ASSERT_EQ(objects->size(), 3u);
  // Neighbouring records with the same ID become variants of one object, so the two b rows merge
  // and "junk" in the second is accepted.
  EXPECT_EQ((*objects)[1].Variants.size(), 2u);  // order of later variants is not read
  EXPECT_EQ((*objects)[2].ID, "a");               // not next to the first: a second object
  EXPECT_EQ((*objects)[2].Order, 9);
  // The order is read on an object's first record, so here a word in its place is an error.
  CsvReader bad("a,,one,A,c,d,q\n");
  EXPECT_FALSE(ReadObjects(bad));
  // Six fields where the other records have seven.
  CsvReader short_record("a,,1,A,c,d\n");
  EXPECT_THROW((void)ReadObjects(short_record), engine::FaultError);
}

}  // namespace
