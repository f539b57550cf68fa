/*
 * Keeps the player's settings in one shared value and mirrors it in a JSON file. Load fills that
 * value from the file, or from the defaults when there is none, and then corrects an unknown
 * language and out-of-range volumes. Change alters one field of the shared value and has Save
 * write all of it. Encode and Decode hold the file format between them, so a field added to one
 * needs the same key in the other.
 */
#include "game/settings/settings.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/log.hpp"
#include "engine/os.hpp"
#include "game/platform/platform.hpp"
#include "game/util/fileio.hpp"
#include "game/util/jsondec.hpp"
#include "game/util/jsonenc.hpp"

namespace game::settings {

namespace {

// A language missing from this list is replaced by the default in Load.
constexpr std::array<std::string_view, 5> kLanguageFolders = {"ja", "en", "ko", "zh-cn", "zh-tw"};

std::string SettingsPath() { return (std::filesystem::path(UserConfigDir()) / "settings.json").string(); }

engine::Result<void> MakeFolder() {
  if (auto made = util::MakeDirs(UserConfigDir()); !made) {
    return engine::Fail(engine::Wrapf(engine::Wrapf(made.error(), "failed to create settings directory"),
                                      "failed to create settings directory"));
  }
  return {};
}

}  // namespace

// Must list the same texts as Height, or the two would give sides of different resolutions.
int Width(const Resolution& r) {
  if (r == "1280x720") return 1280;
  if (r == "2560x1440") return 2560;
  return 1920;
}

int Height(const Resolution& r) {
  if (r == "1280x720") return 720;
  if (r == "2560x1440") return 1440;
  return 1080;
}

Settings Defaults() {
  Settings s;
  s.Fullscreen = true;
  s.Lang = std::string(DefaultLang);
  s.FXVolume = 5;
  s.MusicVolume = 5;
  s.Resolution = "1920x1080";
  s.WindowedResolution = "1920x1080";
  s.AnswerSpeed = "speed_normal";
  return s;
}

// The object is made on the first call and lives until the program ends. Load assigns into it, so
// references taken earlier stay valid and see the new values.
Settings& Current() {
  static Settings current;
  return current;
}

std::string UserConfigDir() {
  auto base = engine::UserConfigBaseDir();
  if (!base) return ".";
  return (std::filesystem::path(*base) / "ORIHA").string();
}

std::string Encode(const Settings& s) {
  util::JsonWriter w(2);
  w.BeginObject();
  w.Key("Fullscreen"), w.Bool(s.Fullscreen);
  w.Key("Lang"), w.String(s.Lang);
  w.Key("FXVolume"), w.Int(s.FXVolume);
  w.Key("MusicVolume"), w.Int(s.MusicVolume);
  w.Key("Resolution"), w.String(s.Resolution);
  w.Key("WindowedResolution"), w.String(s.WindowedResolution);
  w.Key("AnswerSpeed"), w.String(s.AnswerSpeed);
  w.EndObject();
  return w.Take();
}

// Checks the form but not the ranges, which Load corrects. The value starts as an empty Settings
// and not as Defaults().
engine::Result<Settings> Decode(std::string_view text) {
  auto doc = util::ParseJson(text);
  if (!doc) return engine::Fail(doc.error());
  if (!doc->is_object()) return engine::Fail(engine::Errorf("json: cannot unmarshal {} into value of type Settings", doc->type_name()));
  Settings s;
  util::JsonDecoder d;
  if (d.Object(*doc, "Settings")) {
    d.Field(*doc, "Fullscreen", s.Fullscreen);
    d.Field(*doc, "Lang", s.Lang);
    d.Field(*doc, "FXVolume", s.FXVolume);
    d.Field(*doc, "MusicVolume", s.MusicVolume);
    d.Field(*doc, "Resolution", s.Resolution);
    d.Field(*doc, "WindowedResolution", s.WindowedResolution);
    d.Field(*doc, "AnswerSpeed", s.AnswerSpeed);
  }
  // Errors of the fields are asked for once, after all have been read.
  if (auto r = d.Result(); !r) return engine::Fail(r.error());
  return s;
}

engine::Result<void> Load() {
  if (auto made = MakeFolder(); !made) return made;
  // The test accepts only bytes that Decode can read under the name settings.json.
  engine::RemoveStaleTempFiles(
      UserConfigDir(), [](const std::string& name, std::string_view bytes) { return name == "settings.json" && Decode(bytes); },
      util::kMaxFileBytes);
  auto text = util::ReadWholeFile(SettingsPath());
  if (!text) {
    if (!text.error().Is(engine::ErrorKind::NotExist)) return engine::Fail(text.error());
    // Set before Save, which writes Current. If saving fails, the defaults stay in use although an
    // error is returned.
    Current() = Defaults();
    if (auto saved = Save(); !saved) return engine::Fail(engine::Wrapf(saved.error(), "failed to save default settings"));
    return {};
  }
  auto decoded = Decode(*text);
  if (!decoded) {
    // Current is not yet assigned here, so it keeps its former value.
    return engine::Fail(util::DamagedFileError(SettingsPath(), *text, decoded.error(),
                                               "mend it, or delete it to start with the default settings"));
  }
  Current() = *decoded;
  // From here on only the value in memory is corrected; the file keeps its text until the next
  // Save. A volume of 25 is used as 10, and -3 as 0.
  if (!IsKnownLang(Current().Lang)) {
    engine::Logf("unknown language in settings: \"{}\"; using \"{}\"", Current().Lang, DefaultLang);
    Current().Lang = std::string(DefaultLang);
  }
  // As the settings page would keep them: steps from an out-of-range value
  // must not overflow.
  Current().FXVolume = std::clamp(Current().FXVolume, 0, MAX_VOLUME);
  Current().MusicVolume = std::clamp(Current().MusicVolume, 0, MAX_VOLUME);
  return {};
}

// The match is exact, including case: "zh-cn" is known, "zh-CN" is not.
bool IsKnownLang(std::string_view lang) {
  return std::find(kLanguageFolders.begin(), kLanguageFolders.end(), lang) != kLanguageFolders.end();
}

engine::Result<void> Save() {
  if (auto made = MakeFolder(); !made) return made;
  return util::WriteWholeFile(SettingsPath(), Encode(Current()));
}

bool IsRowEnabled(Row row) {
  const Settings& s = Current();
  // Only leaving fullscreen depends on window support; a windowed game may still go back to
  // fullscreen.
  if (row == RowScreenType && s.Fullscreen && !platform::IsWindowModeSupported()) return false;
  if (row == RowWindowedResolution && s.Fullscreen) return false;
  return true;
}

engine::Result<void> Change(Row row, bool is_decrement) {
  if (!IsRowEnabled(row)) return {};
  Settings& s = Current();
  switch (row) {
    case RowScreenType:
      s.Fullscreen = !s.Fullscreen;
      break;
    case RowWindowedResolution:
      // Two sizes take turns, whichever the direction. Another text, such as "2560x1440", stays as
      // it is but is still saved.
      if (s.WindowedResolution == "1280x720") {
        s.WindowedResolution = "1920x1080";
      } else if (s.WindowedResolution == "1920x1080") {
        s.WindowedResolution = "1280x720";
      }
      break;
    case RowMusicVolume:
      // The inner clamp comes before the step, so a huge value cannot overflow: 25 stepped down
      // gives 10, then 9. The outer one holds the ends: 10 stepped up gives 11, then 10.
      s.MusicVolume = std::clamp(std::clamp(s.MusicVolume, 0, MAX_VOLUME) + (is_decrement ? -1 : 1), 0, MAX_VOLUME);
      break;
    case RowFxVolume:
      s.FXVolume = std::clamp(std::clamp(s.FXVolume, 0, MAX_VOLUME) + (is_decrement ? -1 : 1), 0, MAX_VOLUME);
      break;
    case RowAnswerSpeed:
      // Any text other than "speed_normal" turns into "speed_normal".
      s.AnswerSpeed = s.AnswerSpeed == "speed_normal" ? "speed_slow" : "speed_normal";
      break;
    default:
      break;
  }
  // Also reached by a row without a case, which rewrites the file unchanged. If writing fails, the
  // change stays in Current.
  return Save();
}

}  // namespace game::settings
