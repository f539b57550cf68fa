#include "game/savedata/global/global.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <limits>

#include "engine/os.hpp"
#include "game/platform/fake_client.hpp"
#include "game/resource/resource.hpp"
#include "game/tempconfig.hpp"

namespace {

namespace global = game::savedata::global;
using game::savedata::ObjectMap;
using game::savedata::ObjectMapKey;
using testing_support::FakeStore;
using testing_support::ReadFile;
using testing_support::TempConfig;
using testing_support::WriteFile;

std::string GlobalFile(const TempConfig& cfg, const std::string& lang) { return cfg.Oriha() + "/SavesDir/" + lang + "/global.json"; }

int Count(const std::string& name) {
  return int(std::count(FakeStore::achievements.begin(), FakeStore::achievements.end(), name));
}

TEST(Global, FirstStartCreatesTheFile) {
  TempConfig cfg("en");
  ASSERT_TRUE(global::Load());
  const std::string text = ReadFile(GlobalFile(cfg, "en"));
  EXPECT_EQ(text.find("{\n  \"Version\": \"0.1.0\",\n  \"SavedAt\": \""), 0u) << text;
  const std::string rest = text.substr(text.find("\",\n  \"AttemptMap\""));
  EXPECT_EQ(rest,
            "\",\n  \"AttemptMap\": {},\n  \"NightDeathCount\": 0,\n  \"ObjectMap\": {},\n  \"ReadNovelPages\": null,\n"
            "  \"ReadMails\": null,\n  \"LastClearedRoute\": \"\"\n}");
  auto decoded = global::Decode(text);
  ASSERT_TRUE(decoded);
  EXPECT_LT(game::util::Now().Unix - decoded->SavedAt.Unix, 60);
}

TEST(Global, BrokenFileIsAnErrorAndStaysUntouched) {
  TempConfig cfg("en");
  WriteFile(GlobalFile(cfg, "en"), "{\"NightDeathCount\": \"x\"}");
  auto r = global::Load();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to decode json: ", 0), 0u);
  EXPECT_EQ(ReadFile(GlobalFile(cfg, "en")), "{\"NightDeathCount\": \"x\"}");
}

TEST(Global, DeathsAndDieTwice) {
  TempConfig cfg("en");
  FakeStore::Start();
  ASSERT_TRUE(global::Load());
  ASSERT_TRUE(global::AddDeath());
  EXPECT_EQ(Count("DIE_TWICE"), 0);
  EXPECT_NE(ReadFile(GlobalFile(cfg, "en")).find("\"NightDeathCount\": 1"), std::string::npos);
  ASSERT_TRUE(global::AddDeath());
  EXPECT_EQ(Count("DIE_TWICE"), 1);
  ASSERT_TRUE(global::AddDeath());
  EXPECT_EQ(Count("DIE_TWICE"), 2);
}

// The count at the top of an int, reached in this copy or in another copy
// that wrote the file meanwhile: a death leaves it there, never wraps it round.
TEST(Global, DeathsStayAtTheTopOfTheCount) {
  struct Case {
    std::string name;
    bool other_copy;  // else this copy read it so at its start
  };
  for (const Case& c : {Case{"read at the start", false}, Case{"written by another copy", true}}) {
    SCOPED_TRACE(c.name);
    TempConfig cfg("en");
    const std::string path = GlobalFile(cfg, "en");
    ASSERT_TRUE(global::Load());
    auto top = global::Decode(ReadFile(path));
    ASSERT_TRUE(top);
    top->NightDeathCount = std::numeric_limits<int>::max();
    WriteFile(path, global::Encode(*top));
    if (!c.other_copy) {
      ASSERT_TRUE(global::Load());
    }
    ASSERT_TRUE(global::AddDeath());
    auto written = global::Decode(ReadFile(path));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->NightDeathCount, std::numeric_limits<int>::max());
    EXPECT_EQ(global::Get().NightDeathCount, std::numeric_limits<int>::max());
  }
}

// The folder's sync failing after each rename (a failing disk): each write
// is reported, yet the file holds it, and the next merge starts from there
// rather than adding the same deaths again.
TEST(Global, ADeathWrittenButNotMadeDurableCountsOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no folder sync: the rename itself is written through (MOVEFILE_WRITE_THROUGH)";
#else
  TempConfig cfg("en");
  const std::string path = GlobalFile(cfg, "en");
  auto count = [&] {
    auto on_disk = global::Decode(ReadFile(path));
    EXPECT_TRUE(on_disk);
    return on_disk ? on_disk->NightDeathCount : -1;
  };
  ASSERT_TRUE(global::Load());
  auto old = engine::detail::SetFolderSyncForTest(testing_support::FailsWith<EIO>);
  for (int deaths = 1; deaths <= 4; ++deaths) {
    auto r = global::AddDeath();
    EXPECT_FALSE(r);
    if (!r) {
      EXPECT_EQ(r.error().Message().rfind("failed to write global data: sync ", 0), 0u) << r.error().Message();
    }
    EXPECT_EQ(count(), deaths);
  }
  engine::detail::SetFolderSyncForTest(old);
  ASSERT_TRUE(global::AddReadMail("m1"));
  EXPECT_EQ(count(), 4);
  EXPECT_EQ(global::Get().NightDeathCount, 4);
#endif
}

// The same with another copy's deaths already in the file: what this copy
// keeps in memory is the merge that reached the file, so the count it shows
// is exact and its next write adds nothing twice.
TEST(Global, ADeathNotMadeDurableBesideAnotherCopysCountsOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no folder sync: the rename itself is written through (MOVEFILE_WRITE_THROUGH)";
#else
  TempConfig cfg("en");
  const std::string path = GlobalFile(cfg, "en");
  ASSERT_TRUE(global::Load());
  auto other = global::Decode(ReadFile(path));
  ASSERT_TRUE(other);
  other->NightDeathCount = 10;
  WriteFile(path, global::Encode(*other));
  auto old = engine::detail::SetFolderSyncForTest(testing_support::FailsWith<EIO>);
  auto r = global::AddDeath();
  engine::detail::SetFolderSyncForTest(old);
  EXPECT_FALSE(r);
  EXPECT_EQ(global::Get().NightDeathCount, 11);
  EXPECT_EQ(global::Decode(ReadFile(path))->NightDeathCount, 11);
  ASSERT_TRUE(global::AddReadMail("m1"));
  EXPECT_EQ(global::Get().NightDeathCount, 11);
  EXPECT_EQ(global::Decode(ReadFile(path))->NightDeathCount, 11);
  ASSERT_TRUE(global::AddDeath());
  EXPECT_EQ(global::Get().NightDeathCount, 12);
  EXPECT_EQ(global::Decode(ReadFile(path))->NightDeathCount, 12);
#endif
}

TEST(Global, MailsAndNovelPagesThresholds) {
  TempConfig cfg("en");
  FakeStore::Start();
  ASSERT_TRUE(global::Load());
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(global::AddReadMail("m" + std::to_string(i)));
  ASSERT_TRUE(global::AddReadMail("m0"));  // the same mail counts once
  EXPECT_EQ(Count("READ_ALL_MAILS"), 0);
  ASSERT_TRUE(global::AddReadMail("m6"));
  EXPECT_EQ(Count("READ_ALL_MAILS"), 1);

  for (int p = 0; p < 22; ++p) ASSERT_TRUE(global::AddReadNovelPage(p));
  EXPECT_EQ(Count("READ_ALL_NOVELPAGES"), 0);
  ASSERT_TRUE(global::AddReadNovelPage(22));
  EXPECT_EQ(Count("READ_ALL_NOVELPAGES"), 1);
  // Page keys are written sorted as texts.
  const std::string text = ReadFile(GlobalFile(cfg, "en"));
  EXPECT_LT(text.find("\"10\": true"), text.find("\"2\": true"));
}

TEST(Global, MergeObjectMapAndOwnAll) {
  TempConfig cfg("en");
  FakeStore::Start();
  ASSERT_TRUE(game::resource::LoadObjects("en"));
  ASSERT_TRUE(global::Load());
  ObjectMap first;
  first[ObjectMapKey{"omamori", ""}] = 1;
  first[ObjectMapKey{"camera", ""}] = 0;
  ASSERT_TRUE(global::MergeObjectMap(first));
  EXPECT_TRUE(global::ObjectMap().count("omamori_"));
  EXPECT_FALSE(global::ObjectMap().count("camera_"));
  EXPECT_EQ(Count("OWN_ALL_OBJECTS"), 0);

  ObjectMap all;
  for (const auto& o : game::resource::AllObjects())
    for (const auto& v : o.Variants) all[ObjectMapKey{o.ID, v.ID}] = 1;
  ASSERT_TRUE(global::MergeObjectMap(all));
  EXPECT_EQ(Count("OWN_ALL_OBJECTS"), 1);
  ASSERT_TRUE(global::MergeObjectMap(ObjectMap{}));
  EXPECT_EQ(Count("OWN_ALL_OBJECTS"), 2);
}

TEST(Global, AttemptsAndRoute) {
  TempConfig cfg("en");
  ASSERT_TRUE(global::Load());
  ASSERT_TRUE(global::SaveAttempt("vuze"));
  const std::string path = GlobalFile(cfg, "en");
  std::filesystem::remove(path);
  ASSERT_TRUE(global::SaveAttempt("vuze"));  // already marked: nothing written
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(global::SetLastClearedRoute("p_suicide"));
  EXPECT_EQ(global::GetLastClearedRoute(), "p_suicide");
  ASSERT_TRUE(global::Load());
  EXPECT_EQ(global::GetLastClearedRoute(), "p_suicide");
  EXPECT_TRUE(global::Get().AttemptMap.at("vuze"));
}

TEST(Global, EachLanguageHasItsOwnFile) {
  TempConfig cfg("ja");
  ASSERT_TRUE(global::Load());
  ASSERT_TRUE(global::SetLastClearedRoute("g"));
  const std::string ja = ReadFile(GlobalFile(cfg, "ja"));
  game::settings::Current().Lang = "en";
  ASSERT_TRUE(global::Load());
  EXPECT_EQ(global::GetLastClearedRoute(), "");
  ASSERT_TRUE(global::AddDeath());
  EXPECT_TRUE(std::filesystem::exists(GlobalFile(cfg, "en")));
  EXPECT_EQ(ReadFile(GlobalFile(cfg, "ja")), ja);
  // Back in Japanese: the deaths counted in English are not added there.
  game::settings::Current().Lang = "ja";
  ASSERT_TRUE(global::Load());
  ASSERT_TRUE(global::AddDeath());
  EXPECT_EQ(global::Decode(ReadFile(GlobalFile(cfg, "ja")))->NightDeathCount, 1);
}

// Another copy of the game, running beside this one, writes the record
// between this copy's changes: each write keeps what the other recorded.
TEST(Global, WritesKeepWhatAnotherCopyRecorded) {
  TempConfig cfg("en");
  const std::string path = GlobalFile(cfg, "en");
  auto otherCopyWrites = [&](const std::function<void(global::Global&)>& change) {
    auto on_disk = global::Decode(ReadFile(path));
    ASSERT_TRUE(on_disk);
    change(*on_disk);
    WriteFile(path, global::Encode(*on_disk));
  };
  auto written = [&] {
    auto on_disk = global::Decode(ReadFile(path));
    EXPECT_TRUE(on_disk);
    return on_disk.value_or(global::Global{});
  };
  ASSERT_TRUE(global::Load());
  ASSERT_TRUE(global::AddDeath());
  otherCopyWrites([](global::Global& g) {
    g.NightDeathCount += 2;
    g.AttemptMap["vuze"] = true;
    g.ObjectMap["camera_"] = true;
    g.ReadNovelPages[3] = true;
    g.ReadNovelPages.MarkSet();
    g.ReadMails["m1"] = true;
    g.ReadMails.MarkSet();
    g.LastClearedRoute = "g";
  });
  ASSERT_TRUE(global::AddDeath());
  ASSERT_TRUE(global::AddReadMail("m2"));
  auto g = written();
  EXPECT_EQ(g.NightDeathCount, 4);  // both copies' deaths count
  EXPECT_EQ(g.AttemptMap, (game::savedata::Map<std::string, bool>(std::map<std::string, bool>{{"vuze", true}})));
  EXPECT_EQ(g.ObjectMap.count("camera_"), 1u);
  EXPECT_EQ(g.ReadNovelPages.count(3), 1u);
  EXPECT_EQ(g.ReadMails, (game::savedata::Map<std::string, bool>(std::map<std::string, bool>{{"m1", true}, {"m2", true}})));
  EXPECT_EQ(g.LastClearedRoute, "g");  // this copy set none
  EXPECT_EQ(global::Get(), g);         // and now knows what the other recorded

  // A route this copy sets wins; one the other sets later is kept.
  ASSERT_TRUE(global::SetLastClearedRoute(""));
  EXPECT_EQ(written().LastClearedRoute, "");
  otherCopyWrites([](global::Global& g) { g.LastClearedRoute = "p_suicide"; });
  ASSERT_TRUE(global::SaveAttempt("yui"));
  EXPECT_EQ(written().LastClearedRoute, "p_suicide");
  EXPECT_EQ(written().NightDeathCount, 4);
}

// A record on disk that cannot be decoded is not written over, not even to
// merge; the change waits in memory for the file to be mended.
TEST(Global, ADamagedFileIsNotWrittenOver) {
  TempConfig cfg("en");
  const std::string path = GlobalFile(cfg, "en");
  ASSERT_TRUE(global::Load());
  WriteFile(path, "{\"NightDeathCount\": tru");
  auto r = global::AddDeath();
  ASSERT_FALSE(r);
  // The message names the file as the system writes its paths.
  const std::string shown = (std::filesystem::path(game::savedata::Dir()) / "global.json").string();
  EXPECT_EQ(r.error().Message().rfind("failed to write global data: " + shown + " is damaged and was left as it is; it "
                                      "keeps the progress of every playthrough",
                                      0),
            0u)
      << r.error().Message();
  EXPECT_EQ(ReadFile(path), "{\"NightDeathCount\": tru");
  EXPECT_EQ(global::Get().NightDeathCount, 1);

  WriteFile(path, "{\"NightDeathCount\": 5}");
  ASSERT_TRUE(global::AddDeath());
  EXPECT_EQ(global::Decode(ReadFile(path))->NightDeathCount, 7);  // the death not written counts too
}

TEST(Global, FailedWriteIsReturnedAndKeptInMemory) {
  TempConfig cfg("en");
  ASSERT_TRUE(global::Load());
  // A folder in the way of the file makes the replacement fail.
  std::filesystem::remove(GlobalFile(cfg, "en"));
  std::filesystem::create_directories(GlobalFile(cfg, "en") + "/x");
  auto r = global::AddDeath();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to write global data: ", 0), 0u);
  EXPECT_EQ(global::Get().NightDeathCount, 1);
}

}  // namespace
