#include "game/savedata/playable/playable.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "game/languages.hpp"
#include "game/resource/resource.hpp"
#include "game/tempconfig.hpp"
#include "game/util/uitext.hpp"
#include "lib/assets.hpp"

namespace {

using game::savedata::Data;
using game::savedata::Progress;
using testing_support::TempConfig;

// What the check says of the new game's record at the progress and
// chapter: "" for one it lets through.
std::string Refusal(const Progress& progress, const std::string& chapter = "") {
  auto [record, made] = game::savedata::New("initial");
  EXPECT_TRUE(made);
  record.Progress = progress;
  record.Chapter = chapter;
  auto r = game::savedata::playable::Check(record);
  return r ? "" : r.error().Message();
}

TEST(Playable, WhereARecordMayResume) {
  TempConfig cfg("en");
  ASSERT_TRUE(game::util::LoadUIText("en"));
  struct Case {
    Progress progress;
    std::string chapter;
    std::string refused;  // part of the reason; empty when it may resume
  };
  const std::vector<Case> cases = {
      {{"basic", "prologue", ""}, "prologue", ""},
      {{"basic", "postend_suicide", ""}, "epilogue", ""},
      {{"basic", "no_such_story", ""}, "", "the story script \"no_such_story\", of which language \"en\" has no file"},
      {{"basic", "../day_1", ""}, "", "the story script \"../day_1\""},
      {{"basic", "", ""}, "", "the story script \"\""},
      {{"day", "1", ""}, "1", ""},
      {{"day", "7", "7g"}, "3", ""},
      {{"day", "7", ""}, "3", "the day script \"7\""},  // the last day has only its two routes
      {{"day", "4", "vuze"}, "2", "the day script \"vuze\""},
      {{"day", "8", ""}, "", "day \"8\", and the story's days are 1 to 7"},
      {{"day", "0", "3"}, "", "day \"0\""},
      {{"day", "03", ""}, "", "day \"03\""},
      {{"day", "+3", ""}, "", "day \"+3\""},
      {{"day", "", ""}, "", "day \"\""},
      {{"night", "4", "yui"}, "2", ""},
      {{"night", "6", ""}, "2", ""},
      {{"night", "4", ""}, "2", "the night script \"4\""},
      {{"night", "3", "zz"}, "", "the night script \"zz\""},
      {{"night", "abc", ""}, "", "night \"abc\""},
      {{"night", "99", "vuze"}, "", "night \"99\""},
      {{"midnight", "1", ""}, "1", ""},
      {{"midnight", "7", "7g"}, "3", ""},
      {{"midnight", "0", ""}, "", "midnight \"0\""},
      {{"midnight", "abc", ""}, "", "midnight \"abc\""},
      // The screens a scripted change leads to, whatever their IDs.
      {{"endroll", "g", ""}, "3", ""},
      {{"preface", "", ""}, "epilogue", ""},
      {{"title", "", ""}, "", ""},
      // No save of the game's own names these.
      {{"demoend", "", ""}, "", "the scene \"demoend\", where no game is saved"},
      {{"exhibitionend", "", ""}, "", "the scene \"exhibitionend\""},
      {{"launch", "", ""}, "", "the scene \"launch\""},
      {{"intro", "", ""}, "", "the scene \"intro\""},
      {{"Title", "", ""}, "", "the scene \"Title\""},
      {{"", "", ""}, "", "the scene \"\""},
      {{"day", "3", ""}, "no_such_chapter", "its chapter \"no_such_chapter\" is none of the story's"},
      {{"day", "3", ""}, "", ""},
      // What the message quotes of a record stays short and plain.
      {{std::string(1000, 'x') + "\n", "", ""}, "", "the scene \"" + std::string(37, 'x') + "...\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress.SceneName + " " + c.progress.SceneID + " " + c.progress.Variant + " / " + c.chapter);
    const std::string refusal = Refusal(c.progress, c.chapter);
    if (c.refused.empty()) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(c.refused), std::string::npos) << refusal;
    }
  }
}

// The game's own start records resume in every language, as the saves it
// writes along the story do (the route tests load each of those).
TEST(Playable, EveryStartRecordResumesInEveryLanguage) {
  const auto files = lib::Glob(lib::FsPath("data/*.json"));
  std::vector<std::string> records;
  for (const auto& file : files) {
    const std::string name = std::filesystem::path(file).stem().string();
    auto [record, made] = game::savedata::New(name);
    if (made && !record.Inventory.empty()) records.push_back(name);  // the night layouts are no record
  }
  ASSERT_GE(records.size(), 13u);
  for (const char* lang : gametest::kLangs) {
    TempConfig cfg(lang);
    ASSERT_TRUE(game::util::LoadUIText(lang));
    for (const auto& name : records) {
      SCOPED_TRACE(std::string(lang) + " " + name);
      auto [record, made] = game::savedata::New(name);
      auto r = game::savedata::playable::Check(record);
      EXPECT_TRUE(r) << r.error().Message();
    }
  }
}

// A day replays its backlog keys as commands of its own script, found by
// its variant; the other scenes keep theirs unread.
TEST(Playable, ADaysBacklogKeysAreCommandsOfItsScript) {
  TempConfig cfg("en");
  ASSERT_TRUE(game::util::LoadUIText("en"));
  ASSERT_TRUE(game::resource::Load("en"));
  struct Case {
    Progress progress;
    std::vector<std::string> backlog;
    std::string refused;
  };
  const std::vector<Case> cases = {
      {{"day", "7", "7g"}, {"main-0", "main-1", "main-2", "main-3", "main-4"}, ""},
      {{"day", "7", "7g"}, {"main-0", "main-100000"}, "its backlog key \"main-100000\" is none of day script \"7g\""},
      // Saved only where the day waits for the player.
      {{"day", "7", "7g"}, {"main-0", "main-1"}, "its backlog ends at key \"main-1\", in the middle of a run of day script \"7g\""},
      {{"day", "2", ""}, {"main-0"}, "its backlog ends at key \"main-0\", in the middle of a run of day script \"2\""},
      {{"night", "3", ""}, {"zzz-999"}, ""},
      {{"basic", "prologue", ""}, {"zzz-999"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.progress.SceneName + " " + c.progress.Variant + " " + c.backlog.back());
    auto [record, made] = game::savedata::New("initial");
    ASSERT_TRUE(made);
    record.Progress = c.progress;
    record.Backlog = c.backlog;
    auto r = game::savedata::playable::Check(record);
    if (c.refused.empty()) {
      EXPECT_TRUE(r) << r.error().Message();
    } else {
      ASSERT_FALSE(r);
      EXPECT_NE(r.error().Message().find(c.refused), std::string::npos) << r.error().Message();
    }
  }
}

}  // namespace
