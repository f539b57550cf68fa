// The player's files as a hostile or unlucky folder may hold them: links,
// special files, huge files, bare documents and extreme numbers, run against
// the real loaders in a temporary configuration folder.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "engine/dotenv.hpp"
#include "engine/os.hpp"
#include "game/savedata/global/global.hpp"
#include "game/savedata/runs.hpp"
#include "game/savedata/savedata.hpp"
#include "game/scene/game.hpp"
#include "game/settings/settings.hpp"
#include "game/tempconfig.hpp"
#include "game/util/debug.hpp"
#include "game/util/fileio.hpp"
#include "support/program.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::RunWithoutHanging;
using testing_support::TempConfig;
using testing_support::WriteFile;

// What lies at a path, without following a link: enough to tell that
// nothing was replaced, written through or created.
std::string Describe(const std::string& path) {
  std::error_code ec;
  const auto st = fs::symlink_status(path, ec);
  if (ec || st.type() == fs::file_type::not_found) return "missing";
  if (fs::is_symlink(st)) return "link to " + fs::read_symlink(path).string();
  if (fs::is_fifo(st)) return "pipe";
  if (fs::is_regular_file(st)) {
    const auto size = fs::file_size(path, ec);
    if (size > 4096) return "file of " + std::to_string(size) + " bytes";
    return "file: " + ReadFile(path);
  }
  return "other";
}

constexpr const char* kShownUnloadable = "slot 3 shown as not loadable";

struct Loader {
  std::string name;
  std::function<std::string()> path;  // where the loader reads
  std::string valid;                  // a document it accepts
  // Runs the load; empty when it succeeded, else the error's message.
  std::function<std::string()> load;
  // The later write that must replace a link rather than write through it.
  std::function<void()> write;
};

// Beside the configuration folder, as a working folder's file would be.
std::string EnvPath() { return testing_support::GetEnv(testing_support::kConfigVar).value_or("") + "/.env"; }

std::string ErrorOf(const engine::Result<void>& r) { return r ? "" : r.error().Message(); }

std::vector<Loader> Loaders() {
  using namespace game;
  return {
      {"settings", [] { return settings::UserConfigDir() + "/settings.json"; }, R"({"Lang":"en"})",
       [] { return ErrorOf(settings::Load()); }, [] { ASSERT_TRUE(settings::Save()); }},
      {"global", [] { return savedata::Dir() + "/global.json"; }, R"({"Version":"0.1.0"})",
       [] { return ErrorOf(savedata::global::Load()); }, [] { ASSERT_TRUE(savedata::global::AddDeath()); }},
      // A slot that cannot be read is listed as one that cannot be loaded.
      {"slot list", [] { return savedata::Dir() + "/3.json"; }, R"({"Version":"0.1.0"})",
       [] {
         auto slots = savedata::LoadSlotInfos(nullptr);
         if (!slots) return slots.error().Message();
         if (!slots->count(3)) return std::string("slot 3 left out");
         return slots->at(3).CanLoad() ? std::string() : std::string(kShownUnloadable);
       },
       [] { ASSERT_TRUE(savedata::Data{}.Save("3")); }},
      {"automatic save", [] { return savedata::Dir() + "/auto.json"; }, R"({"Version":"0.1.0"})",
       [] {
         savedata::Data d;
         return ErrorOf(d.Load("auto", nullptr));
       },
       [] { ASSERT_TRUE(savedata::Data{}.Save("auto")); }},
      {".env", [] { return EnvPath(); }, "DEBUG=0\n",
       [] { return ErrorOf(engine::LoadEnvFile(EnvPath(), util::kEnvSwitches)); }, nullptr},
  };
}

TEST(HostileFiles, LoadersRefuseWhatIsNotTheirFile) {
  struct Case {
    std::string name;
    // Puts the crafted thing at path; outside is a file beyond the folder.
    std::function<void(const std::string& path, const std::string& outside, const Loader&)> make;
    bool loads;            // the loader reads it (a link to a real file of ours)
    std::string message;   // part of the error, when it fails
  };
  std::vector<Case> cases;
#ifndef _WIN32
  // Links and special files (Windows' devices are refused by the same
  // reader: see DotEnv.SpecialFilesAreRefusedWithoutBlocking).
  cases = {
      {"link to a file outside",
       [](const std::string& p, const std::string& outside, const Loader& l) {
         WriteFile(outside, l.valid);
         fs::create_symlink(outside, p);
       },
       true, ""},
      {"dangling link", [](const std::string& p, const std::string& outside, const Loader&) { fs::create_symlink(outside, p); },
       false, "dangling"},
      {"pipe", [](const std::string& p, const std::string&, const Loader&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false,
       "not a regular file"},
      {"link to /dev/zero", [](const std::string& p, const std::string&, const Loader&) { fs::create_symlink("/dev/zero", p); },
       false, "not a regular file"},
  };
#endif
  const Case portable[] = {
      {"oversized",
       [](const std::string& p, const std::string&, const Loader& l) {
         WriteFile(p, l.valid + std::string(std::max(game::util::kMaxFileBytes, engine::kMaxEnvFileBytes), '\n'));
       },
       false, "too large"},
      {"bare null", [](const std::string& p, const std::string&, const Loader&) { WriteFile(p, "null"); }, false,
       "cannot unmarshal null"},
      {"folder", [](const std::string& p, const std::string&, const Loader&) { fs::create_directories(p); }, false,
       "not a regular file"},
  };
  cases.insert(cases.end(), std::begin(portable), std::end(portable));
  for (const auto& loader : Loaders()) {
    for (const auto& c : cases) {
      // A bare null is an empty environment file, not an error.
      if (loader.name == ".env" && c.name == "bare null") continue;
      SCOPED_TRACE(loader.name + ": " + c.name);
      TempConfig cfg("en");
      ASSERT_TRUE(game::savedata::MakeDir());
      ASSERT_TRUE(game::util::MakeDirs(game::settings::UserConfigDir()));
      const std::string path = loader.path();
      const std::string outside = cfg.Root() + "/outside/target.json";
      fs::create_directories(fs::path(outside).parent_path());
      c.make(path, outside, loader);
      const std::string before = Describe(path), target_before = Describe(outside);

      const std::string error = RunWithoutHanging(loader.load, path);
      if (c.loads) {
        EXPECT_EQ(error, "");
      } else {
        // The slot list logs the reason and marks the slot.
        EXPECT_NE(error.find(loader.name == "slot list" ? kShownUnloadable : c.message), std::string::npos) << error;
      }
      EXPECT_EQ(Describe(path), before);  // left as it was
      EXPECT_EQ(Describe(outside), target_before);
      if (c.loads && loader.write) {
        // A later write replaces the link with a file of its own.
        loader.write();
        EXPECT_EQ(Describe(path).rfind("file: ", 0), 0u) << Describe(path);
        EXPECT_EQ(Describe(outside), target_before);
      }
    }
  }
}

TEST(HostileFiles, ExtremeNumbersStayInRange) {
  TempConfig cfg("en");
  using namespace game;
  WriteFile(settings::UserConfigDir() + "/settings.json", R"({"Lang":"en","MusicVolume":2147483647,"FXVolume":-2147483648})");
  ASSERT_TRUE(settings::Load());
  EXPECT_EQ(settings::Current().MusicVolume, settings::MAX_VOLUME);
  EXPECT_EQ(settings::Current().FXVolume, 0);
  ASSERT_TRUE(settings::Change(settings::RowMusicVolume, false));
  ASSERT_TRUE(settings::Change(settings::RowFxVolume, true));
  EXPECT_EQ(settings::Current().MusicVolume, settings::MAX_VOLUME);
  EXPECT_EQ(settings::Current().FXVolume, 0);

  WriteFile(savedata::Dir() + "/global.json", R"({"Version":"0.1.0","NightDeathCount":2147483647})");
  ASSERT_TRUE(savedata::global::Load());
  ASSERT_TRUE(savedata::global::AddDeath());
  EXPECT_EQ(savedata::global::Get().NightDeathCount, INT_MAX);

  savedata::Scolds scolds;
  scolds["late"] = INT_MAX;
  scolds.Add("late");
  EXPECT_EQ(scolds[resource::ScoldReason("late")], INT_MAX);
}

// Whether the text is valid UTF-8 with no control character but the line
// feeds and tabs of the game's own words.
bool ShowsAsText(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    if (n == 1 && (c < 0x20 || c == 0x7F) && c != '\n' && c != '\t') return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;  // C1 controls
    i += n;
  }
  return true;
}

TEST(HostileFiles, ADamagedFileOfTheGameIsNamedAndKept) {
  // What a cut-off write or a slip of a hand edit leaves. The load stops with
  // the file's whole path and what to do, and writes nothing.
  const std::string settings_remedy = " and was left as it is; mend it, or delete it to start with the default settings";
  const std::string progress_remedy =
      " and was left as it is; it keeps the progress of every playthrough: put back a copy of it if you have one, or "
      "mend it (deleted, that progress starts anew)";
  const std::string slot_remedy =
      " and was left as it is; put back a copy of it if you have one, or mend it; a save into slot 3 replaces it";
  const std::string auto_remedy = " and was left as it is; the next scene change writes it anew";
  enum Kind { Settings, Progress, Slot, Auto };
  struct Case {
    std::string name;
    Kind kind;
    std::string bytes;
    std::string said;  // after the path; the parser's words may follow
  };
  // What no parser's words may quote as it is: bytes that are not UTF-8, a
  // control character that would move the box's text, far too many letters.
  const std::string raw = "\xff\xfe";
  const std::string endless = "{\"Lang\":\"" + std::string(100000, 'a');
  const std::vector<Case> cases = {
      {"settings empty", Settings, "", " is empty" + settings_remedy},
      {"settings only blanks", Settings, " \r\n", " is empty" + settings_remedy},
      {"settings cut short", Settings, R"({"Fullscreen": tru)", " is damaged" + settings_remedy + ": [json.exception.parse_error"},
      {"settings of the wrong kind", Settings, R"({"FXVolume":"loud"})", " is damaged" + settings_remedy + ": "},
      {"settings with raw bytes", Settings, "{\"Lang\":\"" + raw, " is damaged" + settings_remedy + ": [json.exception.parse_error"},
      {"settings never ending", Settings, endless, " is damaged" + settings_remedy + ": [json.exception.parse_error"},
      {"progress empty", Progress, "", " is empty" + progress_remedy},
      {"progress cut short", Progress, R"({"Version":"0.1.0","Attem)", " is damaged" + progress_remedy + ": [json.exception.parse_error"},
      {"progress with raw bytes", Progress, "{\"ReadMails\":{\"" + raw, " is damaged" + progress_remedy + ": [json.exception.parse_error"},
      {"slot cut short", Slot, R"({"Version":"0.1.0","Progr)", " is damaged" + slot_remedy + ": [json.exception.parse_error"},
      {"slot with a key in place of a page", Slot, "{\"ReadNovelPages\":{\"\\u001b" + std::string(5000, 'x') + "\":true}}",
       " is damaged" + slot_remedy + ": json: cannot unmarshal number \\x1bxxx"},
      {"automatic save empty", Auto, "\n", " is empty" + auto_remedy},
      {"automatic save with raw bytes", Auto, raw, " is damaged" + auto_remedy + ": [json.exception.parse_error"},
  };
  using namespace game;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempConfig cfg("en");
    const std::string folder = c.kind == Settings ? settings::UserConfigDir() : savedata::Dir();
    const char* names[] = {"settings.json", "global.json", "3.json", "auto.json"};
    const std::string path = (fs::path(folder) / names[c.kind]).string();
    WriteFile(path, c.bytes);
    savedata::Data record;
    auto r = c.kind == Settings ? settings::Load()
             : c.kind == Progress ? savedata::global::Load()
                                  : record.Load(c.kind == Slot ? "3" : "auto");
    ASSERT_FALSE(r);
    const std::string want = (c.kind != Settings ? "failed to decode json: " : "") + path + c.said;
    EXPECT_EQ(r.error().Message().substr(0, want.size()), want);
    if (c.said.find(" is empty") == 0) {
      EXPECT_EQ(r.error().Message(), want);  // no parser's words for nothing
    }
    // What the log and the error box show: whole characters, in bounds.
    EXPECT_TRUE(ShowsAsText(r.error().Message())) << r.error().Message();
    EXPECT_LE(r.error().Message().size(), want.size() + game::util::kMaxExcerptBytes) << r.error().Message();
    EXPECT_EQ(ReadFile(path), c.bytes);
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(folder)) {
      if (e.path().filename() != engine::kFolderLockName && !e.is_directory()) entries.push_back(e.path().filename().string());
    }
    EXPECT_EQ(entries, std::vector<std::string>{fs::path(path).filename().string()});  // nothing written beside it
  }
}

TEST(HostileFiles, LeftoverTemporaryFilesAreRemovedOnLoad) {
  TempConfig cfg("en");
  using namespace game;
  ASSERT_TRUE(savedata::MakeDir());
  ASSERT_TRUE(util::MakeDirs(settings::UserConfigDir()));
  const std::string config = settings::UserConfigDir(), saves = savedata::Dir();
  WriteFile(config + "/settings.json", R"({"Lang":"en"})");
  // Left by writes killed part-way, beside names that only look alike.
  WriteFile(config + "/.settings.json.tmp-a1B2c3", "{\"Lang\":");
  WriteFile(saves + "/.global.json.tmp-Zz9yX8", "{");
  WriteFile(saves + "/.3.json.tmp-000000", "{");
  WriteFile(saves + "/.3.json.tmp-short", "mine");
  WriteFile(saves + "/notes.tmp-abcdef", "mine");
  // The record's write (none was whole) leaves its lock file beside it.
  std::vector<std::string> want = {".3.json.tmp-short", ".global.json.lock", "global.json", "notes.tmp-abcdef",
                                   "settings.json"};
#ifndef _WIN32
  // A link of that name is not ours either (links need privileges on Windows).
  fs::create_symlink(cfg.Root() + "/outside", saves + "/.5.json.tmp-qwerty");
  want.push_back(".5.json.tmp-qwerty");
#endif
  std::sort(want.begin(), want.end());
  ASSERT_TRUE(settings::Load());
  ASSERT_TRUE(savedata::global::Load());
  std::vector<std::string> left;
  for (const auto& dir : {config, saves}) {
    for (const auto& e : fs::directory_iterator(dir)) {
      if (!e.is_directory() && e.path().filename() != engine::kFolderLockName) left.push_back(e.path().filename().string());
    }
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, want);
}

TEST(HostileFiles, FailedFolderSyncIsReported) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no folder sync: the rename itself is written through (MOVEFILE_WRITE_THROUGH)";
#else
  TempConfig cfg("en");
  using namespace game;
  ASSERT_TRUE(savedata::MakeDir());
  auto old = engine::detail::SetFolderSyncForTest(testing_support::FailsWith<EIO>);
  auto r = savedata::Data{}.Save("4");
  engine::detail::SetFolderSyncForTest(old);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to write file: sync ", 0), 0u) << r.error().Message();
  EXPECT_TRUE(savedata::Data{}.Save("4"));
#endif
}

#ifndef _WIN32
// A configuration folder on a file system that cannot sync folders (a CIFS
// share answers EINVAL): the run is marked, and every file of the game is
// written there as anywhere, with one line in the log for the run.
TEST(HostileFiles, AFolderThatCannotBeSyncedPlaysOn) {
  TempConfig cfg("en");
  using namespace game;
  auto old = engine::detail::SetFolderSyncForTest(testing_support::FailsWith<EINVAL>);
  testing::internal::CaptureStdout();
  auto made = savedata::MakeDir();
  auto settings_saved = settings::Save();
  savedata::BeginRun();
  savedata::MarkRun();
  auto autosaved = savedata::Data{}.Save("auto");
  auto slot_saved = savedata::Data{}.Save("3");
  auto global_saved = savedata::global::SetLastClearedRoute("g");
  const std::string logged = testing::internal::GetCapturedStdout();
  engine::detail::SetFolderSyncForTest(old);
  EXPECT_TRUE(made) << made.error().Message();
  EXPECT_TRUE(settings_saved) << settings_saved.error().Message();
  EXPECT_TRUE(autosaved) << autosaved.error().Message();
  EXPECT_TRUE(slot_saved) << slot_saved.error().Message();
  EXPECT_TRUE(global_saved) << global_saved.error().Message();
  int marks = 0;
  for (const auto& e : fs::directory_iterator(savedata::Dir())) marks += e.path().filename().string().starts_with(".run-");
  EXPECT_EQ(marks, 1);
  const std::string said = " cannot be synced here (Invalid argument): files are written there without that sync\n";
  const auto at = logged.find(said);
  EXPECT_NE(at, std::string::npos) << logged;
  EXPECT_EQ(logged.find(said, at + 1), std::string::npos) << logged;
  EXPECT_EQ(logged.find("failed"), std::string::npos) << logged;
  savedata::EndRun();
}
#endif

TEST(HostileFiles, AbnormalEndMarkerGoesWhereTheNextStartLooks) {
  TempConfig cfg("en");
  using namespace game;
  ASSERT_TRUE(savedata::MakeDir());
  ASSERT_TRUE(savedata::WriteAbnormalEnd());
  EXPECT_EQ(Describe(savedata::Dir() + "/abnormal_end").rfind("file: ", 0), 0u);
  // The next start reads the settings for its language and finds the marker.
  ASSERT_TRUE(settings::Save());
  settings::Current() = settings::Settings{};
  ASSERT_TRUE(settings::Load());
  auto found = savedata::CheckAbnormalEnd();
  ASSERT_TRUE(found);
  EXPECT_TRUE(*found);

  // Without a language (settings failed to load, or none chosen yet) no
  // start would ever look into the language-less folder: nothing is written.
  ASSERT_TRUE(savedata::DeleteAbnormalEnd());
  settings::Current().Lang = "";
  auto r = savedata::WriteAbnormalEnd();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to create abnormal end file: ", 0), 0u) << r.error().Message();
  EXPECT_FALSE(fs::exists(settings::UserConfigDir() + "/SavesDir/abnormal_end"));
  // The failed start's end has nothing to note then, and logs no failure to.
  testing::internal::CaptureStdout();
  scene::noteAbnormalEnd();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists(settings::UserConfigDir() + "/SavesDir/abnormal_end"));
  settings::Current().Lang = "en";
  scene::noteAbnormalEnd();
  EXPECT_TRUE(fs::exists(savedata::Dir() + "/abnormal_end"));
}

// The marker's text: the local time as "2006-01-02 15:04:05" reads it.
bool IsMarkerText(const std::string& text) {
  if (text.size() != 19) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char want = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
    if (want == '0' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != want) return false;
  }
  return true;
}

TEST(HostileFiles, AbnormalEndMarkerIsWrittenInPlace) {
  struct Case {
    std::string name;
    std::function<void(const std::string& marker, const std::string& outside)> make;
    std::string why;  // "" when it is written
  };
  std::vector<Case> cases = {
      {"missing", [](const std::string&, const std::string&) {}, ""},
      // A longer one from before is cut to the new text.
      {"an older marker", [](const std::string& m, const std::string&) { WriteFile(m, std::string(100, 'x')); }, ""},
      {"folder", [](const std::string& m, const std::string&) { fs::create_directories(m); },
       "failed to create abnormal end file: open {}: not a regular file"},
  };
#ifndef _WIN32
  cases.push_back({"link to a file outside", [](const std::string& m, const std::string& o) { fs::create_symlink(o, m); },
                   "failed to create abnormal end file: open {}: a link is in its place (not followed)"});
  cases.push_back({"pipe", [](const std::string& m, const std::string&) { ASSERT_EQ(mkfifo(m.c_str(), 0600), 0); },
                   "failed to create abnormal end file: open {}: not a regular file"});
#endif
  using namespace game;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempConfig cfg("en");
    ASSERT_TRUE(savedata::MakeDir());
    const std::string marker = (fs::path(savedata::Dir()) / "abnormal_end").string();
    const std::string outside = cfg.Root() + "/precious.txt";
    WriteFile(outside, "keep me");
    c.make(marker, outside);
    const std::string before = Describe(marker);
    auto r = RunWithoutHanging([] { return savedata::WriteAbnormalEnd(); }, marker);
    EXPECT_EQ(ReadFile(outside), "keep me");
    if (c.why.empty()) {
      ASSERT_TRUE(r) << r.error().Message();
      EXPECT_TRUE(IsMarkerText(ReadFile(marker))) << ReadFile(marker);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().Message(), fmt::format(fmt::runtime(c.why), marker));
      EXPECT_EQ(Describe(marker), before);
    }
    // Only the game's own file is a marker: anything else in its place is
    // named, and asks nothing (it could never be removed as one).
    auto found = savedata::CheckAbnormalEnd();
    if (c.why.empty()) {
      ASSERT_TRUE(found) << found.error().Message();
      EXPECT_TRUE(*found);
    } else {
      ASSERT_FALSE(found);
      EXPECT_EQ(found.error().Message(), "failed to check abnormal end file: " + marker + ": not a regular file");
    }
  }
}

// A marker write that fails at once, or is cut short (a full disk, a limit
// on file sizes), is an error of its own: the end was not noted.
TEST(HostileFiles, AMarkerWriteThatFailsOrIsCutShortIsReported) {
#ifdef _WIN32
  GTEST_SKIP() << "the write is cut by a file-size limit (RLIMIT_FSIZE), which Windows has not";
#else
  using namespace game;
  for (const rlim_t limit : {rlim_t(0), rlim_t(10)}) {
    SCOPED_TRACE(limit);
    TempConfig cfg("en");
    ASSERT_TRUE(savedata::MakeDir());
    const std::string marker = savedata::Dir() + "/abnormal_end";
    auto r = [&] {
      // Past the limit a write fails with EFBIG instead of ending the process.
      testing_support::FileSizeLimit full(limit);
      return savedata::WriteAbnormalEnd();
    }();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Message(), "failed to write abnormal end file: write " + marker + ": File too large");
    EXPECT_EQ(fs::file_size(marker), limit);
  }
#endif
}

// Another copy's start-up cleanup holding the save folder alone, stopped
// there past a write's wait (on a clock that moves by the write's retries):
// the check it makes stands for that copy, while this one ends its run.
struct FolderHeldForGood {
  static inline engine::Result<void> saved, noted;
  static inline int retries = 0, marker_retries = 0;
  static inline std::chrono::steady_clock::time_point now{};
  static std::chrono::steady_clock::time_point Now() { return now; }
  static void Retry() {
    ++retries;
    now += std::chrono::milliseconds(100);
  }
  static bool Hold(const std::string&, std::string_view) {
    saved = game::savedata::Data{}.Save("auto");
    const int before = retries;
    noted = game::savedata::WriteAbnormalEnd();
    marker_retries = retries - before;
    return false;
  }
};

TEST(HostileFiles, AbnormalEndMarkerNeedsNoSaveFolderLock) {
  // The automatic save at a scene change fails, the run ends, and the marker
  // is still written, at once.
  using namespace game;
  TempConfig cfg("en");
  ASSERT_TRUE(savedata::MakeDir());
  WriteFile(savedata::Dir() + "/.3.json.tmp-aaaaaa", "{}");
  using Held = FolderHeldForGood;
  auto old_clock = engine::detail::SetLockClockForTest(Held::Now);
  auto old_retry = engine::detail::SetLockRetryForTest(Held::Retry);
  engine::RemoveStaleTempFiles(savedata::Dir(), Held::Hold, util::kMaxFileBytes);
  engine::detail::SetLockClockForTest(old_clock);
  engine::detail::SetLockRetryForTest(old_retry);
  ASSERT_FALSE(Held::saved);
  EXPECT_EQ(Held::saved.error().Message().rfind("failed to write file: lock ", 0), 0u) << Held::saved.error().Message();
  ASSERT_TRUE(Held::noted) << Held::noted.error().Message();
  EXPECT_EQ(Held::marker_retries, 0);
  EXPECT_TRUE(IsMarkerText(ReadFile(savedata::Dir() + "/abnormal_end")));
  EXPECT_FALSE(fs::exists(savedata::Dir() + "/auto.json"));
}

TEST(HostileFiles, AbnormalEndMarkerMakesNoSaveFolder) {
  using namespace game;
  TempConfig cfg("en");
  auto r = savedata::WriteAbnormalEnd();
  ASSERT_FALSE(r);
  const std::string marker = (fs::path(savedata::Dir()) / "abnormal_end").string();
  EXPECT_EQ(r.error().Message().rfind("failed to create abnormal end file: open " + marker + ": ", 0), 0u)
      << r.error().Message();
  EXPECT_FALSE(fs::exists(savedata::Dir()));
}

}  // namespace
