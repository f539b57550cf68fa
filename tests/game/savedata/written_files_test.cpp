// What the game writes it can read again: no file larger than a read takes,
// no record that could not be written back, no unknown objects carried into
// the global record; and a write cut off by a power loss is taken up again.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/savedata/savedata.hpp"
#include "game/settings/settings.hpp"
#include "game/tempconfig.hpp"
#include "game/util/fileio.hpp"

namespace {

namespace fs = std::filesystem;
namespace global = game::savedata::global;
using game::savedata::Data;
using game::savedata::ObjectMap;
using game::savedata::ObjectMapKey;
using testing_support::ReadFile;
using testing_support::TempConfig;
using testing_support::WriteFile;

// Both paths are built on each call instead of being kept, so they follow whatever save folder
// Dir() gives at that moment; the last test makes a new TempConfig for each case.
std::string GlobalFile() { return (fs::path(game::savedata::Dir()) / "global.json").string(); }
std::string SlotFile(const std::string& slot) { return (fs::path(game::savedata::Dir()) / (slot + ".json")).string(); }

TEST(WrittenFiles, OnlyObjectsOfTheTableReachTheGlobalRecord) {
  TempConfig cfg("en");
  ASSERT_TRUE(game::resource::LoadObjects("en"));
  ASSERT_TRUE(global::Load());
  // As a hand-edited slot may hold them.
  ObjectMap objects;
  for (int i = 0; i < 2000; ++i) objects[ObjectMapKey{"made_up" + std::to_string(i), ""}] = 1;
  objects[ObjectMapKey{"omamori", ""}] = 1;
  objects[ObjectMapKey{"horagai", "p"}] = 1;
  // The object exists, but not in this variant: ID and variant have to be known as a pair, so this
  // entry must drop out like the made-up ones.
  objects[ObjectMapKey{"horagai", "nope"}] = 1;
  ASSERT_TRUE(global::MergeObjectMap(objects));
  std::vector<std::string> owned;
  for (const auto& [key, value] : global::ObjectMap()) owned.push_back(key);
  // Keys of the global record are flat, ID and variant joined by "_", so an object without a
  // variant ends in a bare "_". The comparison also fixes the order: "horagai_p" comes first
  // although "omamori" was put in before it.
  EXPECT_EQ(owned, (std::vector<std::string>{"horagai_p", "omamori_"}));
  // Decoded from the file and not asked of memory: the merge itself must have written the filtered
  // map.
  auto on_disk = global::Decode(ReadFile(GlobalFile()));
  ASSERT_TRUE(on_disk);
  EXPECT_EQ(on_disk->ObjectMap.size(), 2u);
}

TEST(WrittenFiles, NothingLargerThanAReadTakesIsWritten) {
  TempConfig cfg("en");
  ASSERT_TRUE(global::Load());
  ASSERT_TRUE(global::AddDeath());
  // Taken after a first death, so there is a good file, with a count of 1, for the refused write
  // to leave alone.
  const std::string before = ReadFile(GlobalFile());
  // The text alone is as long as the limit, so the JSON around it is bound to take the file over.
  const std::string huge(game::util::kMaxFileBytes, 'x');

  global::Global g = global::Get();
  g.ReadMails[huge] = true;
  g.ReadMails.MarkSet();
  global::Set(g);
  // Set's own result is not looked at; the refusal is expected here, where the death has to be
  // written.
  auto r = global::AddDeath();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to write global data: ", 0), 0u) << r.error().Message();
  EXPECT_EQ(ReadFile(GlobalFile()), before);
  ASSERT_TRUE(global::Load());  // what is there still loads
  // 1 and not 2: loading replaces the oversized record in memory, and the second death never
  // reached the disk.
  EXPECT_EQ(global::Get().NightDeathCount, 1);

  Data slot;
  slot.Chapter = huge;
  auto saved = slot.Save("4");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().Message().rfind("failed to write file: ", 0), 0u) << saved.error().Message();
  EXPECT_FALSE(fs::exists(SlotFile("4")));
  // The same record with a short chapter goes into the same slot, so only the size can have caused
  // the refusal.
  slot.Chapter = "fits";
  ASSERT_TRUE(slot.Save("4"));

  game::settings::Current().AnswerSpeed = huge;
  EXPECT_FALSE(game::settings::Save());
  EXPECT_FALSE(fs::exists(fs::path(game::settings::UserConfigDir()) / "settings.json"));
}

TEST(WrittenFiles, ARecordThatCouldNotBeWrittenBackIsRefusedOnLoad) {
  TempConfig cfg("en");
  ASSERT_TRUE(game::savedata::MakeDir());
  // A few bytes a survivor in the file, each written back whole.
  std::string survivors = "[";
  // The list comes to 180001 bytes: 2 for the first survivor, 3 for each of the other 59999, and
  // the brackets. About 70 bytes for each survivor written back is enough to pass 4194304.
  for (int i = 0; i < 60000; ++i) survivors += i == 0 ? "{}" : ",{}";
  survivors += "]";
  WriteFile(SlotFile("3"), "{\"Version\":\"0.1.0\",\"Survivors\":" + survivors + "}\n");
  // Guards the premise: the file is small enough to be read, so the refusal must come from its
  // size when written back.
  ASSERT_LT(fs::file_size(SlotFile("3")), game::util::kMaxFileBytes);
  Data d;
  auto r = d.Load("3");
  ASSERT_FALSE(r);
  // It decoded: the message says what is wrong with it, and which file it is.
  EXPECT_EQ(r.error().Message().rfind(SlotFile("3") + " would take ", 0), 0u) << r.error().Message();
  // The limit stands here as a literal number, so a change of kMaxFileBytes has to be made in this
  // text too.
  EXPECT_NE(r.error().Message().find(" bytes written back, more than the 4194304 a file may hold, and was left as it "
                                     "is; put back a copy of it if you have one, or mend it; a save into slot 3 "
                                     "replaces it"),
            std::string::npos)
      << r.error().Message();
  // One that fits loads (the check of what the game can play aside).
  WriteFile(SlotFile("3"), "{\"Version\":\"0.1.0\",\"Survivors\":[{},{}]}\n");
  ASSERT_TRUE(d.Load("3", nullptr));
  // d is the object whose load was refused above; a size of 2 shows that none of the 60000
  // survivors linger in it.
  EXPECT_EQ(d.Survivors.size(), 2u);

  // Written back, each '<' takes six bytes: the global record would outgrow
  // the limit on its first change.
  const std::string route = "{\"LastClearedRoute\":\"" + std::string(800000, '<') + "\"}";
  // About 800000 bytes as it lies on disk, but 4800000 for the '<' signs alone once written back.
  WriteFile(GlobalFile(), route);
  ASSERT_LT(fs::file_size(GlobalFile()), game::util::kMaxFileBytes);
  auto g = global::Load();
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error().Message().rfind(GlobalFile() + " would take ", 0), 0u) << g.error().Message();
  EXPECT_NE(g.error().Message().find(" and was left as it is; it keeps the progress of every playthrough"), std::string::npos)
      << g.error().Message();
  EXPECT_EQ(ReadFile(GlobalFile()), route);
}

TEST(WrittenFiles, AWriteCutOffBeforeItsRenameIsTakenUpAtTheNextStart) {
  struct Case {
    std::string name;
    std::string leftover;  // in the folder, the file itself missing
    std::string bytes;
    bool taken;
  };
  // Whole and cut-off JSON for each kind of file; the cut-off global record lacks just its closing
  // brace. The last case is whole, but 31 is no slot, so good content alone is not enough.
  const std::vector<Case> cases = {
      {"settings", ".settings.json.tmp-Ab12Cd", R"({"Fullscreen":false,"Lang":"ko","FXVolume":3})", true},
      {"cut-off settings", ".settings.json.tmp-Ab12Cd", R"({"Fullscreen":false,"La)", false},
      {"global record", ".global.json.tmp-x1y2z3", R"({"NightDeathCount":7})", true},
      {"cut-off global record", ".global.json.tmp-x1y2z3", R"({"NightDeathCount":7)", false},
      {"slot", ".12.json.tmp-qwerty", R"({"Version":"0.1.0","Chapter":"three"})", true},
      {"automatic save", ".auto.json.tmp-qwerty", R"({"Version":"0.1.0","Chapter":"three"})", true},
      {"cut-off slot", ".12.json.tmp-qwerty", R"({"Version":"0.1.0","Chap)", false},
      {"no slot of that name", ".31.json.tmp-qwerty", R"({"Version":"0.1.0","Chapter":"three"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempConfig cfg("en");
    const bool in_settings = c.leftover.find("settings") != std::string::npos;
    const std::string dir = in_settings ? game::settings::UserConfigDir() : game::savedata::Dir();
    ASSERT_TRUE(game::util::MakeDirs(dir));
    // Takes off the leading dot and everything from ".tmp-" on: in ".12.json.tmp-qwerty" the mark
    // is found at 8, so the 7 characters from 1 give "12.json".
    const std::string target = (fs::path(dir) / c.leftover.substr(1, c.leftover.find(".tmp-") - 1)).string();
    WriteFile((fs::path(dir) / c.leftover).string(), c.bytes);
    if (!in_settings) WriteFile((fs::path(game::settings::UserConfigDir()) / "settings.json").string(), R"({"Lang":"en"})");

    ASSERT_TRUE(game::settings::Load());
    ASSERT_TRUE(global::Load());
    // Checked before any slot is loaded: the two loads above must already have dealt with slot
    // leftovers too, whether taken up or dropped.
    EXPECT_FALSE(fs::exists(fs::path(dir) / c.leftover));
    if (!c.taken) {
      // The checks are chosen by the case's name, so a case renamed in the table must be renamed
      // here as well, or it loses them without a failure. "slot" matches both the cut-off slot and
      // the one with no such name.
      if (c.name == "cut-off settings") { EXPECT_EQ(game::settings::Current(), game::settings::Defaults()); }
      if (c.name == "cut-off global record") { EXPECT_EQ(global::Get().NightDeathCount, 0); }
      if (c.name.find("slot") != std::string::npos) { EXPECT_FALSE(fs::exists(target)); }
      continue;
    }
    // Byte for byte the leftover, so taking it up does not encode it anew.
    EXPECT_EQ(ReadFile(target), c.bytes);
    if (c.name == "settings") {
      EXPECT_EQ(game::settings::Current().Lang, "ko");
      EXPECT_FALSE(game::settings::Current().Fullscreen);
    }
    if (c.name == "global record") { EXPECT_EQ(global::Get().NightDeathCount, 7); }
    if (c.name == "slot" || c.name == "automatic save") {
      Data d;
      // The null argument leaves out the check of what can be played, as this record holds no more
      // than a version and a chapter.
      ASSERT_TRUE(d.Load(c.name == "slot" ? "12" : "auto", nullptr));
      EXPECT_EQ(d.Chapter, "three");
    }
  }
}

}  // namespace
