/*
 * Exercises the save records from the bytes of one file up to the list of slots. Encode and Decode
 * are checked on strings against a golden file, then Save and Load on real files in a temporary
 * configuration, where Load also migrates old versions and can run a caller's check on the result.
 * The slot list is built from the same files and reports a refused one with the words Load gives.
 * Tests that touch the save folder create a TempConfig first, because its language chooses the
 * folder that Dir() names. The remaining tests cover start data, keys, labels, routes and the
 * abnormal end marker.
 */
#include "game/savedata/savedata.hpp"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <csignal>
#include <filesystem>

#include "engine/os.hpp"
#include "game/util/uitext.hpp"
#include "game/tempconfig.hpp"

namespace {

using namespace game::savedata;
using testing_support::ReadFile;
using testing_support::TempConfig;
using testing_support::WriteFile;

// The record that golden_save.json spells out, so a change here needs the same change in that
// file. It mixes the awkward forms on purpose: object keys with and without a variant, text with
// quotes, a backslash, a newline and a non-ASCII letter, and page numbers 2 and 10, which sort
// differently as numbers and as text.
Data GoldenRecord() {
  Data d;
  d.Version = "0.1.0";
  // The five-digit fraction and the +09:00 offset both have to survive encoding; a time turned
  // into UTC would no longer match the golden bytes.
  d.SavedAt = *game::util::ParseRFC3339("2026-12-15T16:30:05.12345+09:00");
  d.Inventory = std::vector<Item>{{"ipod", true}, {"cup", false}};
  d.Survivors = std::vector<Survivor>{{"zad", true, false, 10, 30, "é"}};
  d.ObjectMap[ObjectMapKey{"omamori", ""}] = 1;
  d.ObjectMap[ObjectMapKey{"horagai", "p"}] = 2;
  d.Progress = {"day", "4", "vuze"};
  d.Chapter = "1";
  d.PlayerCharacter = "zad";
  d.KnownCharacters = std::vector<std::string>{"zad", "<b>&\"\\\n"};
  // SetEmpty makes a list that is empty but not null. ReadMails is left untouched and stays null,
  // so the golden file holds both states and the decoding test can tell them apart.
  d.ReadNews.SetEmpty();
  d.ReadNovelPages[2] = true;
  d.ReadNovelPages[10] = true;
  d.ReadSentMail = true;
  d.Rovezo = {120, 2, "4", false};
  d.Snapshot.KnownCharacters.SetEmpty();
  d.Backlog = std::vector<ScriptKey>{NewScriptKey("main", 0), NewScriptKey("misc", 12)};
  d.EffectInQueue = {"moko", 20};
  return d;
}

// Built from the source folder, so the tests find the file whatever folder they are run from.
const std::string kGoldenPath = std::string(ORIHA_SOURCE_DIR) + "/tests/game/savedata/testdata/golden_save.json";

// Compares the whole text, so a change in field order, escaping, spacing or the form of a number
// fails here even if the file would still decode to the same record.
TEST(SaveFile, EncodesByteForByte) {
  EXPECT_EQ(Encode(GoldenRecord()), ReadFile(kGoldenPath));
}

// Goes the other way and back again: the text must give the same record, and that record the same
// text. The null checks pin the difference between a list that was never set and one that was
// emptied.
TEST(SaveFile, DecodesGoldenAndWritesItBackUnchanged) {
  Data d;
  ASSERT_TRUE(Decode(ReadFile(kGoldenPath), d));
  EXPECT_EQ(d, GoldenRecord());
  EXPECT_TRUE(d.ReadMails.IsNull());
  EXPECT_FALSE(d.ReadNews.IsNull());
  EXPECT_EQ(Encode(d), ReadFile(kGoldenPath));
}

TEST(SaveFile, DecodingRules) {
  Data d;
  // Decode fills in the record it is given and does not reset it, so this value shows what a
  // missing key leaves behind.
  d.Chapter = "kept";
  // Unknown keys ignored, missing keys leave fields alone, null leaves scalars.
  ASSERT_TRUE(Decode(R"({"Other":1,"PlayerCharacter":null,"Survivors":[{"ID":"moko","Appeal":55}]})", d));
  EXPECT_EQ(d.Chapter, "kept");
  ASSERT_EQ(d.Survivors.size(), 1u);
  EXPECT_TRUE(d.Survivors[0].IsFull());
  EXPECT_TRUE(d.Survivors[0].IsInsane());  // Health missing reads 0

  // A wrong type fails but keeps what decoded.
  Data e;
  // The fault sits between two good keys. PlayerCharacter comes after it and is still read, so a
  // failed Decode can leave a partly filled record, and only the result tells the caller not to
  // use it.
  auto r = Decode(R"({"Chapter":"2","Rovezo":{"Life":"three"},"PlayerCharacter":"zad"})", e);
  EXPECT_FALSE(r);
  EXPECT_EQ(e.Chapter, "2");
  EXPECT_EQ(e.PlayerCharacter, "zad");

  // In turn: no text at all, an object left open, text after the end of the value, a time that is
  // not RFC 3339, and a page key that is not a number. Each gets a new record, since a failed
  // decode may leave values behind.
  for (const char* bad : {"", "{", "[1]x", R"({"SavedAt":"yesterday"})", R"({"ReadNovelPages":{"two":true}})"}) {
    Data f;
    EXPECT_FALSE(Decode(bad, f)) << bad;
  }
}

// Writing drops trailing zeros of the fraction, so .500000000 becomes .5, but keeps all nine
// digits of .000000001. The offset stays as it was read. A record with no time set is written as
// the first moment of year 1, which reads back as the same form.
TEST(SaveFile, TimeForms) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2026-01-02T03:04:05Z", "2026-01-02T03:04:05Z"},
      {"2026-01-02T03:04:05.500000000+09:00", "2026-01-02T03:04:05.5+09:00"},
      {"2026-01-02T03:04:05.000000001-03:30", "2026-01-02T03:04:05.000000001-03:30"},
      {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    auto t = game::util::ParseRFC3339(c.in);
    ASSERT_TRUE(t) << c.in;
    EXPECT_EQ(game::util::FormatRFC3339Nano(*t), c.out);
  }
  EXPECT_TRUE(Data{}.SavedAt.IsZero());
  EXPECT_NE(Encode(Data{}).find(R"("SavedAt":"0001-01-01T00:00:00Z")"), std::string::npos);
}

// A text splits into ID and variant only when it holds exactly one underscore: "horagai_p" gives
// both, while "a_b_c" keeps "a" and loses the rest. Writing puts the underscore in even for an
// empty variant, so a key read from "camera" does not come back in the same form.
TEST(ObjectMapKey, TextForms) {
  struct Case {
    const char* text;
    const char* id;
    const char* variant;
  } cases[] = {
      {"omamori_", "omamori", ""}, {"camera", "camera", ""}, {"horagai_p", "horagai", "p"},
      {"a_b_c", "a", ""},          {"_x", "", "x"},          {"", "", ""},
  };
  for (const auto& c : cases) {
    auto k = ObjectMapKey::Parse(c.text);
    EXPECT_EQ(k.ID, c.id) << c.text;
    EXPECT_EQ(k.Variant, c.variant) << c.text;
  }
  EXPECT_EQ((ObjectMapKey{"omamori", ""}.String()), "omamori_");
  EXPECT_EQ((ObjectMapKey{"handmirror", "atonement"}.MarshalText()), "handmirror_atonement");
}

TEST(SaveFile, SaveThenLoadRoundTrip) {
  TempConfig cfg("en");
  Data d = GoldenRecord();
  // Emptied so that the version found in the file can only have come from Save.
  d.Version = "";
  ASSERT_TRUE(d.Save("7"));
  EXPECT_EQ(d.Version, "");  // the caller's record is not changed
  const std::string bytes = ReadFile(cfg.Oriha() + "/SavesDir/en/7.json");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\n');

  Data loaded;
  // A null check means that the record is loaded without asking whether its game can be resumed.
  ASSERT_TRUE(loaded.Load("7", nullptr));
  EXPECT_EQ(loaded.Version, "0.1.0");
  // Save writes the current time in place of the record's own, so the age must lie between 0 and
  // 59 seconds.
  auto age = game::util::Now().Unix - loaded.SavedAt.Unix;
  EXPECT_GE(age, 0);
  EXPECT_LT(age, 60);
  // Encoding the loaded record gives the file's exact bytes, so loading a file of the current
  // version alters nothing in it.
  EXPECT_EQ(Encode(loaded), bytes);
  // The time and version are the two fields Save sets itself; with them put back, the rest must
  // equal the original.
  loaded.SavedAt = d.SavedAt;
  loaded.Version = "";
  EXPECT_EQ(loaded, d);
}

// Slots are "1" to "30", without leading zeros, and "auto". Save and Load both refuse other names
// themselves, so a caller that skips IsValidSlotName still cannot reach a path outside the folder.
TEST(SaveFile, SlotNamesCannotLeaveTheFolder) {
  TempConfig cfg("en");
  Data d;
  for (const char* bad : {"../x", "0", "31", "01", "", "auto/../1", "..", "1.json"}) {
    EXPECT_FALSE(IsValidSlotName(bad)) << bad;
    EXPECT_FALSE(d.Save(bad)) << bad;
    EXPECT_FALSE(d.Load(bad)) << bad;
  }
  for (const char* good : {"1", "9", "10", "30", "auto"}) EXPECT_TRUE(IsValidSlotName(good)) << good;
}

TEST(SaveFile, LoadErrors) {
  TempConfig cfg("en");
  Data d;
  auto missing = d.Load("auto");
  ASSERT_FALSE(missing);
  // rfind from position 0 can match only at the start, so this and the like checks below ask for a
  // prefix and leave the system's own wording open.
  EXPECT_EQ(missing.error().Message().rfind("failed to open file: ", 0), 0u);
  // The kind of error survives the added prefix, which lets a caller tell a slot with no file from
  // one that is damaged.
  EXPECT_TRUE(missing.error().Is(engine::ErrorKind::NotExist));

  WriteFile(cfg.Oriha() + "/SavesDir/en/auto.json", "{not json");
  auto bad = d.Load("auto");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message().rfind("failed to decode json: ", 0), 0u);
}

// Each file is of version 0.0.1 and goes through Load, which migrates it and raises the version to
// 0.1.0. The first case also loses its camera_ object. The last gets two objects: omamori_,
// because it is past the prologue, and cookie_, which day 1 does not get.
TEST(Migrate, Cases) {
  TempConfig cfg("en");
  struct Case {
    const char* name;
    const char* file;
    Progress progress;
    std::map<std::string, int> objects;
  } cases[] = {
      {"prologue gets no omamori", R"({"Version":"0.0.1","Progress":{"SceneName":"basic","SceneID":"prologue"},"ObjectMap":{"camera_":1}})",
       {"basic", "prologue", ""}, {}},
      {"day gets omamori", R"({"Version":"0.0.1","Progress":{"SceneName":"day","SceneID":"1"}})", {"day", "1", ""}, {{"omamori_", 1}}},
      {"demo end moves to midnight 1", R"({"Version":"0.0.1","Progress":{"SceneName":"demoend"}})", {"midnight", "1", ""},
       {{"omamori_", 1}, {"cookie_", 1}}},
  };
  for (const auto& c : cases) {
    WriteFile(cfg.Oriha() + "/SavesDir/en/3.json", c.file);
    // A new record for each case, because keys missing from the file would otherwise keep what the
    // case before left.
    Data d;
    ASSERT_TRUE(d.Load("3", nullptr)) << c.name;
    EXPECT_EQ(d.Version, "0.1.0") << c.name;
    EXPECT_EQ(d.Progress, c.progress) << c.name;
    std::map<std::string, int> got;
    for (const auto& [k, v] : d.ObjectMap) got[k.String()] = v;
    EXPECT_EQ(got, c.objects) << c.name;
  }
}

// Calls Migrate directly, with no file. Own entries stay in front and the start data adds those
// whose ID is missing: 2 survivors and 9 more make 11, 1 item and 18 more make 19.
TEST(Migrate, FillsSurvivorsAndItemsFromTheStartData) {
  Data d;
  d.Version = "0.0.1";
  d.Survivors = std::vector<Survivor>{{"zad", true, false, 1, 2, ""}, {"moko", false, false, 3, 4, ""}};
  d.Inventory = std::vector<Item>{{"ipod", false}};
  ASSERT_TRUE(d.Migrate());
  ASSERT_EQ(d.Survivors.size(), 11u);
  EXPECT_EQ(d.Survivors[0], (Survivor{"zad", true, false, 1, 2, ""}));
  EXPECT_TRUE(d.Survivors[1].IsDead);             // absent survivors die
  EXPECT_EQ(d.Survivors[2].ID, "zizo");           // start data appended in order
  EXPECT_FALSE(d.Survivors[2].IsDead);
  ASSERT_EQ(d.Inventory.size(), 19u);             // both cups appended
  EXPECT_FALSE(d.Inventory[0].IsPresent);         // own entry kept
  // The start data lists "cup" twice. A fill that compared each new item with those just added
  // would drop the second one and end with 18 items.
  EXPECT_EQ(std::count_if(d.Inventory.begin(), d.Inventory.end(), [](const Item& i) { return i.ID == "cup"; }), 2);
}

// Day 2 in a 0.0.1 file would gain an omamori; here neither a newer version nor a missing one sets
// that off. The object map is absent from both files, yet comes out empty and not null.
TEST(Migrate, OtherVersionsAreLeftAlone) {
  TempConfig cfg("en");
  for (const char* file : {R"({"Version":"0.2.0","Progress":{"SceneName":"day","SceneID":"2"}})", R"({"Progress":{"SceneName":"day","SceneID":"2"}})"}) {
    WriteFile(cfg.Oriha() + "/SavesDir/en/4.json", file);
    Data d;
    ASSERT_TRUE(d.Load("4", nullptr)) << file;
    EXPECT_TRUE(d.ObjectMap.empty());
    EXPECT_FALSE(d.ObjectMap.IsNull());
    EXPECT_TRUE(d.Survivors.empty());
  }
}

TEST(New, InitialStartData) {
  // The second value is a result, not an error flag: it is true when the record was made.
  auto [d, err] = New("initial");
  ASSERT_TRUE(err) << err.error().Message();
  EXPECT_EQ(d.Version, "");
  EXPECT_EQ(d.Progress, (Progress{"basic", "prologue", ""}));
  EXPECT_EQ(d.PlayerCharacter, "zad");
  EXPECT_EQ(d.Chapter, "prologue");
  EXPECT_EQ(d.KnownCharacters, (List<std::string>(std::vector<std::string>{"zad", "debug"})));
  ASSERT_EQ(d.Inventory.size(), 19u);
  const char* held[] = {"ipod", "napkin", "stamp", "cup", "cup", "koma", "tissue", "rubberband", "peanuts"};
  int held_count = 0;
  for (const auto& i : d.Inventory) held_count += i.IsPresent;
  // Nine of the 19 items are held, the two cups counted separately; the comparison is by number,
  // not by name.
  EXPECT_EQ(held_count, int(std::size(held)));
  // Positions 4 and 18 pin the order of the start data, which Migrate also follows when it
  // appends.
  EXPECT_EQ(d.Inventory[4], (Item{"cupphone", false}));
  EXPECT_EQ(d.Inventory[18], (Item{"cake", false}));
  ASSERT_EQ(d.Survivors.size(), 11u);
  EXPECT_EQ(d.Survivors[1], (Survivor{"moko", true, false, 40, 15, ""}));
  EXPECT_EQ(d.Survivors[8], (Survivor{"akari", false, false, 5, 20, ""}));
  EXPECT_TRUE(d.ObjectMap.empty());
  EXPECT_FALSE(d.ObjectMap.IsNull());
  EXPECT_TRUE(d.Backlog.empty());
  EXPECT_FALSE(d.Backlog.IsNull());

  auto [none, missing] = New("no_such_start");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missing.error().Message().rfind("failed to read initial resource data: failed to open data file: ", 0), 0u);
}

// A file of the save folder as the game's messages name it, in the system's
// own form of a path.
std::string Shown(const std::string& name) { return (std::filesystem::path(Dir()) / name).string(); }

// The list is keyed by slot number and has entries only for files that exist: 3, 7 and 9 give a
// size of 3. The automatic save is in the folder but not in the list.
TEST(LoadSlotInfos, GapsCorruptSlotsAndSnapshots) {
  TempConfig cfg("en");
  const std::string dir = cfg.Oriha() + "/SavesDir/en/";
  WriteFile(dir + "3.json", R"({"Version":"0.1.0","Progress":{"SceneName":"day","SceneID":"3"},"Survivors":[{"ID":"zad"}]})");
  // The snapshot's two survivors take the place of the record's one, so the summary shows moko and
  // taki; its empty list of known characters leaves the record's own in view.
  WriteFile(dir + "7.json",
            R"({"Survivors":[{"ID":"zad"}],"KnownCharacters":["zad"],"Snapshot":{"Survivors":[{"ID":"moko"},{"ID":"taki"}],"KnownCharacters":[]}})");
  WriteFile(dir + "9.json", "{broken");
  WriteFile(dir + "auto.json", R"({"Version":"0.1.0"})");
  auto slots = LoadSlotInfos(nullptr);
  ASSERT_TRUE(slots);
  ASSERT_EQ(slots->size(), 3u);
  EXPECT_EQ(slots->at(3).Progress.SceneID, "3");
  // This file has no SavedAt and still counts as loadable, because no check was given.
  EXPECT_TRUE(slots->at(3).CanLoad());
  ASSERT_EQ(slots->at(7).Survivors.size(), 2u);
  EXPECT_EQ(slots->at(7).Survivors[0].ID, "moko");
  EXPECT_EQ(slots->at(7).KnownCharacters.size(), 1u);  // empty snapshot list does not replace
  // The corrupt file is listed as one that cannot be loaded, and not touched.
  EXPECT_EQ(slots->at(9).NotLoadable.rfind("failed to decode json: " + Shown("9.json") + " is damaged and was left as it is", 0), 0u)
      << slots->at(9).NotLoadable;
  EXPECT_TRUE(slots->at(9).SavedAt.IsZero());
  EXPECT_EQ(ReadFile(dir + "9.json"), "{broken");
}

// The list marks what a load with the same check would refuse, and shows
// the file as it is: a summary takes no migration.
TEST(LoadSlotInfos, MarksWhatALoadWouldRefuse) {
  TempConfig cfg("en");
  const std::string dir = cfg.Oriha() + "/SavesDir/en/";
  WriteFile(dir + "1.json", R"({"Version":"0.1.0","Progress":{"SceneName":"day","SceneID":"99"},"SavedAt":"2026-01-02T03:04:05Z"})");
  // The check sees this record after migration, at midnight 1, so it passes, while the summary
  // still shows "demoend" as the file has it. Slot 3 names the same scene in version 0.1.0, which
  // is not migrated, so it is refused.
  WriteFile(dir + "2.json", R"({"Version":"0.0.1","Progress":{"SceneName":"demoend"},"SavedAt":"2025-01-02T03:04:05Z"})");
  WriteFile(dir + "3.json", R"({"Version":"0.1.0","Progress":{"SceneName":"demoend"},"SavedAt":"2026-01-02T03:04:05Z"})");
  // No game is saved without its time: such a slot would list with no date.
  WriteFile(dir + "4.json", R"({"Version":"0.1.0","Progress":{"SceneName":"day","SceneID":"2"},"SavedAt":"0001-01-01T00:00:00Z"})");
  // Refuses one scene name and nothing else. That day 99 in slot 1 passes shows that the rules
  // about progress come from the check handed in, not from the list itself.
  const PlayableCheck noDemoEnd = [](const Data& d) -> engine::Result<void> {
    if (d.Progress.SceneName == "demoend") return engine::Fail(engine::Errorf("the demo is over"));
    return {};
  };
  auto slots = LoadSlotInfos(noDemoEnd);
  ASSERT_TRUE(slots);
  ASSERT_EQ(slots->size(), 4u);
  EXPECT_TRUE(slots->at(1).CanLoad());  // the check sees no fault in it
  EXPECT_EQ(slots->at(1).SavedAt.Unix, game::util::ParseRFC3339("2026-01-02T03:04:05Z")->Unix);
  EXPECT_TRUE(slots->at(2).CanLoad());  // migrated to the first midnight first
  EXPECT_EQ(slots->at(2).Progress.SceneName, "demoend");
  EXPECT_EQ(slots->at(3).NotLoadable, Shown("3.json") + " holds a game that cannot be resumed (the demo is over) and was "
                                            "left as it is; put back a copy of it if you have one, or mend it; a save "
                                            "into slot 3 replaces it");
  EXPECT_EQ(slots->at(3).Progress.SceneName, "demoend");
  EXPECT_EQ(slots->at(4).NotLoadable, Shown("4.json") + " holds a game that cannot be resumed (it holds no time it was "
                                            "saved at) and was left as it is; put back a copy of it if you have one, or "
                                            "mend it; a save into slot 4 replaces it");
  Data loaded;
  auto refused = loaded.Load("3", noDemoEnd);
  ASSERT_FALSE(refused);
  // The player reads the same reason in the list and on trying to load, so both texts have to
  // change together.
  EXPECT_EQ(refused.error().Message(), slots->at(3).NotLoadable);
  EXPECT_TRUE(loaded.Load("2", noDemoEnd));

  // Without a check only a file that cannot be read or decoded is marked.
  auto unchecked = LoadSlotInfos(nullptr);
  ASSERT_TRUE(unchecked);
  EXPECT_TRUE(unchecked->at(3).CanLoad());
}

// The labels come from the loaded UI text. An unknown variant is left out and the rest kept, an
// empty ID drops the day, and a scene without a label, known or not, gives an empty string.
TEST(GetLocalizedProgress, EnglishLabels) {
  TempConfig cfg("en");
  ASSERT_TRUE(game::util::LoadUIText("en"));
  struct Case {
    Progress p;
    const char* want;
  } cases[] = {
      {{"day", "4", "vuze"}, "Day 4 - Day: K"},
      {{"night", "3", ""}, "Day 3 - Night"},
      {{"night", "7", "7g"}, "Day 7 - Night: G"},
      {{"midnight", "", ""}, "Midnight"},
      {{"basic", "", ""}, ""},
      {{"demoend", "1", "unknown"}, "Day 1 - Demo End"},
      {{"basic", "prologue", ""}, ""},
      {{"no_such_scene", "1", "vuze"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetLocalizedProgress(c.p), c.want) << c.p.SceneName << c.p.SceneID << c.p.Variant;
}

// The count of horagai_p decides first: at 0 or absent the route is "g", whatever the mirror says.
// Above 0, handmirror_atonement chooses between the two "p" routes, and there too a count of 0 is
// the same as no entry.
TEST(GetRoute, Cases) {
  auto map = [](std::map<std::string, int> m) {
    ObjectMap om;
    for (auto& [k, v] : m) om[ObjectMapKey::Parse(k)] = v;
    return om;
  };
  EXPECT_EQ(GetRoute(map({})), "g");
  EXPECT_EQ(GetRoute(map({{"horagai_g", 1}, {"handmirror_atonement", 1}})), "g");
  EXPECT_EQ(GetRoute(map({{"horagai_p", 0}})), "g");
  EXPECT_EQ(GetRoute(map({{"horagai_p", 1}})), "p_suicide");
  EXPECT_EQ(GetRoute(map({{"horagai_p", 1}, {"handmirror_atonement", 0}})), "p_suicide");
  EXPECT_EQ(GetRoute(map({{"horagai_p", 2}, {"handmirror_atonement", 1}})), "p_atonement");
}

// The first Add gives yellow, the second red, and red is the last step. Other keys are not created
// along the way.
TEST(Scolds, AddRaisesOnceThenStays) {
  Scolds s;
  s.Add("silent");
  EXPECT_EQ(s.at("silent"), ScoldStatusYellow);
  s.Add("silent");
  EXPECT_EQ(s.at("silent"), ScoldStatusRed);
  s.Add("silent");
  EXPECT_EQ(s.at("silent"), ScoldStatusRed);
  EXPECT_EQ(s.count("early"), 0u);
}

TEST(ScriptKey, ParseRoundTrip) {
  EXPECT_EQ(ParseScriptKey(NewScriptKey("misc", 12)), (std::pair<std::string, std::int64_t>{"misc", 12}));
  // A number that cannot be read gives 0 and no error, so "main-x" and "main-0" have the same
  // number once parsed.
  EXPECT_EQ(ParseScriptKey("main-x").second, 0);
}

// Checking for a marker that is not there succeeds with the answer false, but deleting it is an
// error, so a caller that is not sure has to check first.
TEST(AbnormalEnd, WriteCheckDelete) {
  TempConfig cfg("ja");
  std::filesystem::create_directories(Dir());
  auto none = CheckAbnormalEnd();
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto del = DeleteAbnormalEnd();
  ASSERT_FALSE(del);
  EXPECT_EQ(del.error().Message().rfind("failed to remove abnormal end file: ", 0), 0u);

  ASSERT_TRUE(WriteAbnormalEnd());
  const std::string text = ReadFile(Dir() + "/abnormal_end");
  // A date of 10 characters, a space and a time of 8 make 19; positions 4, 10 and 13 hold the
  // first dash, that space and the first colon.
  ASSERT_EQ(text.size(), 19u);
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[10], ' ');
  EXPECT_EQ(text[13], ':');
  EXPECT_TRUE(*CheckAbnormalEnd());
  EXPECT_TRUE(DeleteAbnormalEnd());
  EXPECT_FALSE(*CheckAbnormalEnd());
}

TEST(SaveFile, FailedWriteLeavesThePreviousFile) {
  TempConfig cfg("en");
  Data d = GoldenRecord();
  ASSERT_TRUE(d.Save("2"));
  const std::string path = Dir() + "/2.json";
  const std::string before = ReadFile(path);
  // Makes the new record plainly different from the saved one, so unchanged bytes at the end mean
  // that the old file was kept.
  d.KnownCharacters.push_back(std::string(4096, 'x'));

#ifdef _WIN32
  // The file held open by another reader (which does not share deletion)
  // cannot be replaced: the rename fails after the new bytes were written.
  auto r = [&] {
    // Closes when the lambda returns, so the file is free again before it is read below.
    std::ifstream holder(std::filesystem::path(path), std::ios::binary);
    EXPECT_TRUE(holder.is_open());
    return d.Save("2");
  }();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to write file: rename ", 0), 0u) << r.error().Message();
#else
  // Cut the write off part-way: files may not grow past 64 bytes.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // Only the soft limit is lowered; the hard one stays, so the old value can be set again without
  // special rights. SIGXFSZ is ignored because its default action would end the process, where now
  // the write just returns an error.
  rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = d.Save("2");
  // Put back before the assertions, since a failing ASSERT leaves the test at once and later
  // writes in this process would still be cut at 64 bytes.
  setrlimit(RLIMIT_FSIZE, &old);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to write file: ", 0), 0u);
#endif
  EXPECT_EQ(ReadFile(path), before);
  // No temporary file is left behind.
  int files = 0;
  // The folder's lock file may stay and is left out of the count; what remains must be 2.json
  // alone.
  for (const auto& e : std::filesystem::directory_iterator(Dir())) {
    files += e.is_regular_file() && e.path().filename() != engine::kFolderLockName;
  }
  EXPECT_EQ(files, 1);

#ifndef _WIN32
  // Root may write to a folder whatever its permission bits say, so the refusal can be tested only
  // as another user.
  if (geteuid() != 0) {
    std::filesystem::permissions(Dir(), std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    EXPECT_FALSE(d.Save("2"));
    // Given back at once, because without it the files in this folder could not be removed either.
    std::filesystem::permissions(Dir(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(ReadFile(path), before);
  }
#endif
}

}  // namespace
