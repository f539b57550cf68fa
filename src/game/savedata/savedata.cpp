/*
 * Turns a save record into JSON and back, and looks after the slot files and the abnormal-end
 * marker of the current language's save folder. Saving stamps a copy of the record, encodes it
 * through the Put overloads and writes it whole. Loading reads the bytes, decodes them and hands
 * the record to Resume, which checks its size, migrates it and asks the caller's check whether it
 * can be played; the slot list takes the same path but notes a refusal instead of failing. Two
 * pieces of state last between calls: failedResumptions, read by later loads, and claim, held from
 * ClaimAbnormalEnd until DeleteAbnormalEnd or LetAbnormalEndGo.
 */
#include "game/savedata/savedata.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "engine/fault.hpp"
#include "engine/log.hpp"
#include "engine/os.hpp"
#include "game/savedata/savefolder.hpp"
#include "game/settings/settings.hpp"
#include "game/util/csv.hpp"
#include "game/util/fileio.hpp"
#include "game/util/uitext.hpp"
#include "lib/assets.hpp"

namespace game::savedata {

namespace fs = std::filesystem;
using util::JsonWriter;

// ---------------------------------------------------------------- encoding

namespace {

// The overload is picked by the value's static type. A bare string literal would land here, since
// a pointer converts to bool before it converts to std::string; pass text as std::string.
void Put(JsonWriter& w, bool v) { w.Bool(v); }
void Put(JsonWriter& w, int v) { w.Int(v); }
void Put(JsonWriter& w, const std::string& v) { w.String(v); }
void Put(JsonWriter& w, const util::Time& t) { w.String(util::FormatRFC3339Nano(t)); }
// Declared ahead of the List and Map templates, which call Put on their elements.
// Argument-dependent lookup does not see into this unnamed namespace, so an overload for a new
// element type has to be declared here as well.
void Put(JsonWriter& w, const Item& v);
void Put(JsonWriter& w, const Survivor& v);
void Put(JsonWriter& w, const Progress& v);
void Put(JsonWriter& w, const ItemEffect& v);
void Put(JsonWriter& w, const Snapshot& v);
void Put(JsonWriter& w, const Rovezo& v);
void Put(JsonWriter& w, const DayLetter& v);

// The text a map key takes in the file. Put for maps both sorts by it and writes it, so each key
// type of a saved map needs an overload.
std::string KeyText(const std::string& k) { return k; }
std::string KeyText(int k) { return std::to_string(k); }
std::string KeyText(const ObjectMapKey& k) { return k.MarshalText(); }

template <class T>
void Put(JsonWriter& w, const List<T>& list) {
  // A list never set is written as null and a set one without elements as [], so the two stay
  // distinct in the file.
  if (list.IsNull()) {
    w.Null();
    return;
  }
  w.BeginArray();
  for (const auto& v : list) Put(w, v);
  w.EndArray();
}

// Keys are written sorted by their text form.
template <class K, class V>
void Put(JsonWriter& w, const Map<K, V>& map) {
  if (map.IsNull()) {
    w.Null();
    return;
  }
  // Points at the map's own values rather than copying them; the map is const and outlives this
  // call.
  std::vector<std::pair<std::string, const V*>> entries;
  entries.reserve(map.size());
  for (const auto& [k, v] : map) entries.emplace_back(KeyText(k), &v);
  // Text order, not number order: the int keys 2 and 10 are written as "10", then "2". The order
  // is the same for equal maps, so equal records give equal bytes.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  w.BeginObject();
  for (const auto& [k, v] : entries) {
    w.Key(k);
    Put(w, *v);
  }
  w.EndObject();
}

// Has to stand after every Put template, as the list and map forms are found by ordinary lookup
// from here.
template <class T>
void Field(JsonWriter& w, const char* key, const T& v) {
  w.Key(key);
  Put(w, v);
}

void Put(JsonWriter& w, const Item& v) {
  w.BeginObject();
  Field(w, "ID", v.ID);
  Field(w, "IsPresent", v.IsPresent);
  w.EndObject();
}

void Put(JsonWriter& w, const Survivor& v) {
  w.BeginObject();
  Field(w, "ID", v.ID);
  Field(w, "IsPresent", v.IsPresent);
  Field(w, "IsDead", v.IsDead);
  Field(w, "Appeal", v.Appeal);
  Field(w, "Health", v.Health);
  Field(w, "Variant", v.Variant);
  w.EndObject();
}

void Put(JsonWriter& w, const Progress& v) {
  w.BeginObject();
  Field(w, "SceneName", v.SceneName);
  Field(w, "SceneID", v.SceneID);
  Field(w, "Variant", v.Variant);
  w.EndObject();
}

void Put(JsonWriter& w, const ItemEffect& v) {
  w.BeginObject();
  Field(w, "Target", v.Target);
  Field(w, "Appeal", v.Appeal);
  w.EndObject();
}

void Put(JsonWriter& w, const Snapshot& v) {
  w.BeginObject();
  Field(w, "Survivors", v.Survivors);
  Field(w, "KnownCharacters", v.KnownCharacters);
  w.EndObject();
}

// IsSaved is not written: the presence of the Letter key says it, and DayLetter::Decode sets it
// again.
void Put(JsonWriter& w, const DayLetter& v) {
  w.BeginObject();
  Field(w, "Effect", v.Effect);
  Field(w, "Section", v.Section);
  Field(w, "Elapsed", v.Elapsed);
  w.EndObject();
}

void Put(JsonWriter& w, const Rovezo& v) {
  w.BeginObject();
  Field(w, "HighScore", v.HighScore);
  Field(w, "Life", v.Life);
  Field(w, "ID", v.ID);
  Field(w, "Cleared", v.Cleared);
  w.EndObject();
}

}  // namespace

// The order of the calls is the order of the keys in the file. A field added here needs its
// counterpart in Data::Decode under the same key, or it is lost at the next load.
std::string Encode(const Data& d) {
  JsonWriter w;
  w.BeginObject();
  Field(w, "Version", d.Version);
  Field(w, "SavedAt", d.SavedAt);
  Field(w, "Inventory", d.Inventory);
  Field(w, "Survivors", d.Survivors);
  Field(w, "ObjectMap", d.ObjectMap);
  Field(w, "Progress", d.Progress);
  Field(w, "Chapter", d.Chapter);
  Field(w, "PlayerCharacter", d.PlayerCharacter);
  Field(w, "KnownCharacters", d.KnownCharacters);
  Field(w, "ReadMails", d.ReadMails);
  Field(w, "ReadNews", d.ReadNews);
  Field(w, "ReadNovelPages", d.ReadNovelPages);
  Field(w, "ReadObjects", d.ReadObjects);
  Field(w, "ReadSentMail", d.ReadSentMail);
  Field(w, "ReadIncomingCall", d.ReadIncomingCall);
  Field(w, "ReadOutgoingCall", d.ReadOutgoingCall);
  Field(w, "Rovezo", d.Rovezo);
  Field(w, "Snapshot", d.Snapshot);
  Field(w, "Backlog", d.Backlog);
  Field(w, "EffectInQueue", d.EffectInQueue);
  // Only a day saved part-way has these; other records keep their old form.
  if (!d.Gives.empty()) Field(w, "Gives", d.Gives);
  // Tested by its flag and not by its contents, so a saved letter whose fields hold their default
  // values is still written.
  if (d.Letter.IsSaved) Field(w, "Letter", d.Letter);
  w.EndObject();
  std::string out = w.Take();
  // Ends the file with a line feed; it counts toward the size that CheckWritesBack is given.
  out.push_back('\n');
  return out;
}

// ---------------------------------------------------------------- decoding

void Item::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  // A value that is no JSON object leaves the members as they were. Decode returns nothing, so
  // what went wrong can reach the caller only through d.
  if (!d.Object(j, where)) return;
  d.Field(j, "ID", ID, where);
  d.Field(j, "IsPresent", IsPresent, where);
}

void Survivor::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  if (!d.Object(j, where)) return;
  d.Field(j, "ID", ID, where);
  d.Field(j, "IsPresent", IsPresent, where);
  d.Field(j, "IsDead", IsDead, where);
  d.Field(j, "Appeal", Appeal, where);
  d.Field(j, "Health", Health, where);
  d.Field(j, "Variant", Variant, where);
}

void Progress::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  if (!d.Object(j, where)) return;
  d.Field(j, "SceneName", SceneName, where);
  d.Field(j, "SceneID", SceneID, where);
  d.Field(j, "Variant", Variant, where);
}

void ItemEffect::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  if (!d.Object(j, where)) return;
  d.Field(j, "Target", Target, where);
  d.Field(j, "Appeal", Appeal, where);
}

void Snapshot::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  if (!d.Object(j, where)) return;
  d.Field(j, "Survivors", Survivors, where);
  d.Field(j, "KnownCharacters", KnownCharacters, where);
}

void DayLetter::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  if (!d.Object(j, where)) return;
  // Set before the fields are read: an object under the key is enough to make the letter a saved
  // one, even an empty object.
  IsSaved = true;
  d.Field(j, "Effect", Effect, where);
  d.Field(j, "Section", Section, where);
  d.Field(j, "Elapsed", Elapsed, where);
}

void Rovezo::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  if (!d.Object(j, where)) return;
  d.Field(j, "HighScore", HighScore, where);
  d.Field(j, "Life", Life, where);
  d.Field(j, "ID", ID, where);
  d.Field(j, "Cleared", Cleared, where);
}

// Reads by key name, so the order of keys in the file does not matter here. Version is taken as it
// stands; bringing an older form up to date is left to Migrate, after the decoding.
void Data::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  if (!d.Object(j, where)) return;
  d.Field(j, "Version", Version, where);
  d.Field(j, "SavedAt", SavedAt, where);
  d.Field(j, "Inventory", Inventory, where);
  d.Field(j, "Survivors", Survivors, where);
  d.Field(j, "ObjectMap", ObjectMap, where);
  d.Field(j, "Progress", Progress, where);
  d.Field(j, "Chapter", Chapter, where);
  d.Field(j, "PlayerCharacter", PlayerCharacter, where);
  d.Field(j, "KnownCharacters", KnownCharacters, where);
  d.Field(j, "ReadMails", ReadMails, where);
  d.Field(j, "ReadNews", ReadNews, where);
  d.Field(j, "ReadNovelPages", ReadNovelPages, where);
  d.Field(j, "ReadObjects", ReadObjects, where);
  d.Field(j, "ReadSentMail", ReadSentMail, where);
  d.Field(j, "ReadIncomingCall", ReadIncomingCall, where);
  d.Field(j, "ReadOutgoingCall", ReadOutgoingCall, where);
  d.Field(j, "Rovezo", Rovezo, where);
  d.Field(j, "Snapshot", Snapshot, where);
  d.Field(j, "Backlog", Backlog, where);
  d.Field(j, "EffectInQueue", EffectInQueue, where);
  d.Field(j, "Gives", Gives, where);
  d.Field(j, "Letter", Letter, where);
}

engine::Result<void> Decode(std::string_view text, Data& data) { return util::DecodeJson(text, data, "Data"); }

// Splits at each underscore. "handmirror_atonement" gives the ID "handmirror" and the variant
// "atonement"; "omamori" gives the ID alone. With two or more underscores, as in "a_b_c", the ID
// is "a" and the variant stays empty.
void ObjectMapKey::UnmarshalText(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t u = text.find('_', start);
    parts.push_back(text.substr(start, u == std::string_view::npos ? std::string_view::npos : u - start));
    if (u == std::string_view::npos) break;
    start = u + 1;
  }
  // The loop pushes a part before it can stop, so there is a first part even for empty text.
  ID = std::string(parts[0]);
  Variant = parts.size() == 2 ? std::string(parts[1]) : std::string();
}

// ---------------------------------------------------------------- files

std::string Dir() {
  // Worked out anew at each call from the current language. A path kept across a change of
  // language still names the old folder, which is why an AbnormalEndClaim stores its own.
  return (fs::path(settings::UserConfigDir()) / "SavesDir" / settings::Current().Lang).string();
}

engine::Result<void> MakeDir() {
  if (auto made = util::MakeDirs(Dir()); !made) {
    return engine::Fail(engine::Wrapf(engine::Wrapf(made.error(), "failed to create savedata directory"), "failed to create directory"));
  }
  return {};
}

// The name becomes part of a file name, so each slot has exactly one spelling: "7" passes, while
// "07", "100", "1a" and "-1" do not.
bool IsValidSlotName(std::string_view slot) {
  if (slot == AutoSlot) return true;
  if (slot.empty() || slot.size() > 2 || slot[0] == '0') return false;
  int n = 0;
  auto [ptr, ec] = std::from_chars(slot.data(), slot.data() + slot.size(), n);
  // from_chars stops at the first character that is no digit and still reports success, as for
  // "1a"; comparing ptr with the end catches that.
  return ec == std::errc() && ptr == slot.data() + slot.size() && n >= 1 && n <= SLOT_SIZE;
}

// Tells whether a file of the save folder holds a complete record of its kind. The shared record
// is judged by the caller's function, a slot such as "3.json" by decoding it; any other name, the
// abnormal-end marker included, gives false.
bool IsWholeSaveFile(const std::string& name, std::string_view bytes, RecordCheck record_whole) {
  if (name == RecordFile) return record_whole(bytes);
  constexpr std::string_view kExt = ".json";
  const std::string_view n = name;
  // The size is compared first, so that a file named just ".json" is turned down before its empty
  // stem is looked at.
  if (n.size() <= kExt.size() || !n.ends_with(kExt) || !IsValidSlotName(n.substr(0, n.size() - kExt.size()))) {
    return false;
  }
  Data slot;
  return savedata::Decode(bytes, slot).has_value();
}

void RemoveLeftovers(bool (*whole)(const std::string& name, std::string_view bytes)) {
  engine::RemoveStaleTempFiles(Dir(), whole, util::kMaxFileBytes);
}

// Judges the size the record would have once encoded, not the size of the file it came from. A
// record of exactly the limit still passes.
engine::Result<void> CheckWritesBack(const std::string& path, std::size_t encoded_size, std::string_view remedy) {
  if (encoded_size <= util::kMaxFileBytes) return {};
  return engine::Fail(engine::Errorf("{} would take {} bytes written back, more than the {} a file may hold, and was "
                                     "left as it is; {}",
                                     path, encoded_size, util::kMaxFileBytes, remedy));
}

// Only joins the path and does not check the name; Save and Load call IsValidSlotName before they
// come here.
std::string SlotPath(std::string_view slot) { return (fs::path(Dir()) / (std::string(slot) + ".json")).string(); }

namespace {

// The files whose record passed the check but whose scene failed as it was
// resumed, with their bytes then and why: the file is refused at every load
// of this run while it holds those bytes (mended, or saved into, it is
// another).
std::map<std::string, std::pair<std::string, std::string>> failedResumptions;

// What the player can do about a slot's file that the game left as it is.
std::string SlotRemedy(std::string_view slot) {
  // The automatic slot gets its own advice because the game itself replaces that file as play goes
  // on, while a numbered slot waits for the player.
  if (slot == AutoSlot) return "the next scene change writes it anew";
  return fmt::format("put back a copy of it if you have one, or mend it; a save into slot {} replaces it", slot);
}

engine::Error InvalidSlot(std::string_view slot) { return engine::Errorf("invalid slot name: \"{}\"", slot); }

}  // namespace

engine::Result<void> Data::Save(std::string_view slot) const {
  // Checked before the folder is made, so a bad name leaves nothing behind on disk.
  if (!IsValidSlotName(slot)) return engine::Fail(InvalidSlot(slot));
  if (auto made = MakeDir(); !made) return made;
  // The time and version are stamped on a copy: the method is const, and the record in memory
  // keeps the values it had, whether or not the write succeeds.
  Data copy = *this;
  copy.SavedAt = util::Now();
  copy.Version = std::string(CurrentVersion);
  std::string bytes = Encode(copy);
  if (auto written = util::WriteWholeFile(SlotPath(slot), bytes); !written) {
    return engine::Fail(engine::Wrapf(written.error(), "failed to write file"));
  }
  return {};
}

namespace {

// Why the file is left as it is, in the one form every refusal of a load takes.
engine::Error Unresumable(const std::string& path, std::string_view why, std::string_view slot) {
  return engine::Errorf("{} holds a game that cannot be resumed ({}) and was left as it is; {}", path, why, SlotRemedy(slot));
}

// Compares the whole contents with those noted by NoteFailedResumption. A single changed byte
// makes it another file, which may be tried again.
engine::Result<void> FailedAtResumption(const std::string& path, std::string_view bytes) {
  auto it = failedResumptions.find(path);
  if (it == failedResumptions.end() || it->second.first != bytes) return {};
  return engine::Fail(engine::Errorf("its scene failed as it was resumed: {}", it->second.second));
}

// Shared by Load and the slot list, so that both give the same message for the same damaged file.
engine::Error Undecoded(const std::string& path, std::string_view bytes, const engine::Error& cause, std::string_view slot) {
  return engine::Wrapf(util::DamagedFileError(path, bytes, cause, SlotRemedy(slot)), "failed to decode json");
}

// A load's steps once the file decoded into the record: what the game needs
// of it, its form brought up to date, and where it resumes.
engine::Result<void> Resume(Data& record, std::string_view bytes, std::string_view slot, const std::string& path,
                            PlayableCheck playable) {
  // A file with no object map, or with null for it, gets a set, empty one. This comes before the
  // size is taken, so the size counts the form that a save would write.
  if (record.ObjectMap.IsNull()) record.ObjectMap.SetEmpty();
  // A record that could not be saved again would end the run at its first
  // automatic save ("[{}]" takes three bytes here, far more written back).
  if (auto fits = CheckWritesBack(path, Encode(record).size(), SlotRemedy(slot)); !fits) return fits;
  // Migration has to come before the playable check, which should judge the record as the game
  // will use it: a progress at "demoend", for one, is first turned into "midnight" of day 1.
  if (record.Version != CurrentVersion) {
    if (auto migrated = record.Migrate(); !migrated) return engine::Fail(engine::Wrapf(migrated.error(), "failed to migrate"));
  }
  // Without a check, the save time and the failures noted in this run are not looked at either;
  // such a load asks only that the record decodes, fits and migrates.
  if (playable == nullptr) return {};
  // Entered as it is, it would end the run in its scene, and so again at
  // every "yes" to the next start's question.
  // The game stamps every file it saves; a slot without its time would
  // list with no date, and as nothing to load.
  auto resumable = record.SavedAt.IsZero() ? engine::Fail(engine::Errorf("it holds no time it was saved at")) : playable(record);
  // One that passed but whose scene failed as this run resumed it would
  // fail the same way again.
  if (resumable) resumable = FailedAtResumption(path, bytes);
  // The reason, whichever of the three tests gave it, is wrapped here into the one message that
  // names the file and what to do.
  if (!resumable) return engine::Fail(Unresumable(path, resumable.error().Message(), slot));
  return {};
}

}  // namespace

// Decodes straight into this record. When Resume then refuses it, the members already hold the
// file's values, perhaps migrated, so a caller that must keep its present game on failure should
// load into a separate Data.
engine::Result<void> Data::Load(std::string_view slot, PlayableCheck playable, std::string* bytes) {
  if (!IsValidSlotName(slot)) return engine::Fail(InvalidSlot(slot));
  if (auto made = MakeDir(); !made) return made;
  const std::string path = SlotPath(slot);
  auto text = util::ReadWholeFile(path);
  if (!text) return engine::Fail(engine::Wrapf(text.error(), "failed to open file"));
  // Handed out before decoding, so the caller has the exact contents read. They are what
  // NoteFailedResumption needs if the scene fails later.
  if (bytes != nullptr) *bytes = *text;
  // Qualified because the member Data::Decode would otherwise hide the free function.
  if (auto decoded = savedata::Decode(*text, *this); !decoded) return engine::Fail(Undecoded(path, *text, decoded.error(), slot));
  return Resume(*this, *text, slot, path, playable);
}

// Takes the bytes that Load handed out, not the file's present contents: if the file was saved
// into since, the note does not match it and the new save is not refused. A later note for the
// same path replaces the earlier one.
engine::Error NoteFailedResumption(std::string_view slot, const std::string& bytes, const std::string& why) {
  const std::string path = SlotPath(slot);
  failedResumptions[path] = {bytes, why};
  return Unresumable(path, "its scene failed as it was resumed: " + why, slot);
}

engine::Result<void> Data::Migrate() {
  // Only this version has a conversion. A record of any other version passes through unchanged and
  // keeps its version text.
  if (Version != "0.0.1") return {};
  auto [initial, err] = New("initial");
  // Despite its name, err is a Result that is true on success. Returning here leaves the record
  // untouched, as nothing has been changed yet.
  if (!err) return err;
  // Has to run before the initial survivors are added below; one of those who starts out not
  // present would otherwise be marked dead as well.
  for (auto& s : Survivors) {
    if (!s.IsPresent) s.IsDead = true;
  }
  // The IDs are gathered before anything is appended, so the lists below only gain members the
  // record lacks; those it has keep their own state.
  std::set<std::string> had_survivors, had_items;
  for (const auto& s : Survivors) had_survivors.insert(s.ID);
  for (const auto& i : Inventory) had_items.insert(i.ID);
  for (const auto& s : initial.Survivors) {
    if (!had_survivors.count(s.ID)) Survivors.push_back(s);
  }
  for (const auto& i : initial.Inventory) {
    if (!had_items.count(i.ID)) Inventory.push_back(Item{i.ID, i.IsPresent});
  }
  // Put writes a list that still counts as null as null, whatever it contains, so the lists filled
  // here are marked as set.
  if (!Survivors.empty()) Survivors.MarkSet();
  if (!Inventory.empty()) Inventory.MarkSet();
  // Whatever object map the file held is dropped. A game past the prologue starts over with one
  // "omamori"; one still in the prologue starts with none.
  ObjectMap = std::map<ObjectMapKey, int>{};
  if (!(Progress.SceneName == "basic" && Progress.SceneID == "prologue")) ObjectMap[ObjectMapKey{"omamori", ""}] = 1;
  if (Progress.SceneName == "demoend") {
    // Sends a game saved at "demoend" on to the midnight of day 1, with one "cookie" besides the
    // "omamori". The type is qualified because the member Progress hides its name.
    Progress = savedata::Progress{"midnight", "1", ""};
    ObjectMap[ObjectMapKey{"cookie", ""}] = 1;
  }
  // Comes last, so a migration that fails keeps the old version text.
  Version = std::string(CurrentVersion);
  return {};
}

// Reads the record from the data file of that name, "initial" giving "initial.json". A Data is
// returned even on failure, so the second value must be tested before the first is used.
std::pair<Data, engine::Result<void>> New(std::string_view name) {
  Data data;
  auto bytes = util::OpenDataFile(std::string(name) + ".json");
  if (!bytes) return {std::move(data), engine::Fail(engine::Wrapf(bytes.error(), "failed to read initial resource data"))};
  auto decoded = Decode(*bytes, data);
  if (data.ObjectMap.IsNull()) data.ObjectMap.SetEmpty();
  if (!decoded) return {std::move(data), engine::Fail(engine::Wrapf(decoded.error(), "failed to unmarshal initial resource json"))};
  return {std::move(data), engine::Result<void>{}};
}

// A file that cannot be read, decoded or resumed does not fail the call: its slot is listed with
// the reason in NotLoadable. Only a number without a file is left out of the map.
engine::Result<std::map<int, Slot>> LoadSlotInfos(PlayableCheck playable) {
  std::map<int, Slot> slots;
  for (int i = 1; i <= SLOT_SIZE; ++i) {
    const std::string slot = std::to_string(i), path = SlotPath(slot);
    auto text = util::ReadWholeFile(path);
    if (!text && text.error().Is(engine::ErrorKind::NotExist)) continue;
    Slot s;
    Data data;
    if (!text) {
      s.NotLoadable = engine::Wrapf(text.error(), "failed to open file").Message();
    } else if (auto decoded = Decode(*text, data); !decoded) {
      s.NotLoadable = Undecoded(path, *text, decoded.error(), slot).Message();
    } else {
      // Filled before Resume runs, since a migration there would change the version, progress and
      // survivors that the list shows.
      s = Slot{data.Version, data.Progress, data.Survivors, data.KnownCharacters, data.SavedAt, ""};
      // The snapshot's survivors and known characters take precedence over the record's, each on
      // its own: a snapshot with survivors but no known characters replaces the first and leaves
      // the second.
      if (!data.Snapshot.Survivors.empty()) s.Survivors = data.Snapshot.Survivors;
      if (!data.Snapshot.KnownCharacters.empty()) s.KnownCharacters = data.Snapshot.KnownCharacters;
      // Shown as it is in the file; checked as a load would take it.
      if (auto resumed = Resume(data, *text, slot, path, playable); !resumed) s.NotLoadable = resumed.error().Message();
    }
    if (!s.CanLoad()) engine::Logf("slot {} cannot be loaded: {}", i, s.NotLoadable);
    slots.emplace(i, std::move(s));
  }
  return slots;
}

// ---------------------------------------------------------------- labels

std::string GetLocalizedProgress(const Progress& progress) {
  std::string scene = util::GetLocalizedText("menu", "scene_" + progress.SceneName);
  // A scene with no label (a record from a newer game, or edited by hand)
  // gets none either, rather than a day whose dash leads to nothing.
  if (progress.SceneID.empty() || scene.empty()) return scene;
  std::string variant = util::GetLocalizedText("menu", "variant_" + progress.Variant);
  // Chosen by whether the variant has a label, not by whether the progress has a variant; one
  // without a label is shown in the plain format.
  const char* format = variant.empty() ? "progress_format" : "progress_format_with_variant";
  auto text = util::GetLocalizedTextWithInterpolation(
      "menu", format, {{"date", progress.SceneID}, {"scene", scene}, {"variant", variant}});
  // A text that cannot be put together is treated as a fault of the game, not as a missing label.
  if (!text) engine::Fault(text.error().Message());
  return *text;
}

Route GetRoute(const ObjectMap& objects) {
  auto owned = [&](const char* id, const char* variant) {
    auto it = objects.find(ObjectMapKey{id, variant});
    // An entry with a count of 0 does not count as owned, so the key's presence alone decides
    // nothing.
    return it != objects.end() && it->second > 0;
  };
  // The "p" variant of "horagai" is asked first: without it the route is "g", even if the
  // "atonement" handmirror is owned. With it, the handmirror decides between the two "p_" routes.
  if (!owned("horagai", "p")) return "g";
  return owned("handmirror", "atonement") ? "p_atonement" : "p_suicide";
}

// The first scolding for a reason enters it as yellow, and each further one raises it a step until
// red, where it stays.
void Scolds::Add(const resource::ScoldReason& reason) {
  auto it = find(reason);
  if (it == end()) {
    emplace(reason, ScoldStatusYellow);
  } else if (it->second < ScoldStatusRed) {
    ++it->second;
  }
}

// ---------------------------------------------------------------- abnormal end

namespace {
constexpr std::string_view kAbnormalEndName = "abnormal_end";
std::string AbnormalEndPath() { return (fs::path(Dir()) / kAbnormalEndName).string(); }

// What this run's preface asks about, held until the answer.
struct AbnormalEndClaim {
  // The folder the claim was made for. Comparing it with Dir() tells whether the claim still
  // belongs to the current language.
  std::string folder;
  // Empty when the end is known only from the marks in ended, or when another copy of the game
  // holds the marker.
  std::optional<engine::FileHold> marker;
  engine::EndedRuns ended;
};
std::optional<AbnormalEndClaim> claim;
}  // namespace

engine::Result<void> WriteAbnormalEnd() {
  // Without a language there is no save folder the next start would look in.
  if (!settings::IsKnownLang(settings::Current().Lang)) {
    return engine::Fail(engine::Wrapf(engine::Errorf("no save folder: no language chosen"), "failed to create abnormal end file"));
  }
  return WriteAbnormalEndIn(Dir());
}

engine::Result<void> WriteAbnormalEndIn(const std::string& folder) {
  const std::string text = util::FormatTime(util::Now(), "2006-01-02 15:04:05");
  // In place, without the folder's lock: the run may be ending because
  // another copy keeps that lock, and the next start must still ask. A link
  // in its place is not followed.
  const std::string path = (fs::path(folder) / kAbnormalEndName).string();
  // This run already holds the marker at that path, so it is there for the next start and need not
  // be taken a second time.
  if (claim && claim->marker && claim->marker->Path() == path) return {};
  auto held = engine::FileHold::Take(path, true);
  if (!held) return engine::Fail(engine::Wrapf(held.error(), "failed to create abnormal end file"));
  if (auto written = held->Rewrite(text); !written) {
    return engine::Fail(engine::Wrapf(written.error(), "failed to write abnormal end file"));
  }
  return {};
}

bool ClaimAbnormalEnd() {
  // Still held (a preface gone before its answer): asked again.
  if (claim && claim->folder == Dir()) return true;
  // A claim on another language's folder is let go before this one is searched; at most one is
  // held at a time.
  claim.reset();
  AbnormalEndClaim found;
  found.folder = Dir();
  auto present = CheckAbnormalEnd();
  // A check that fails counts as no marker.
  if (!present) engine::LogLine(present.error().Message());
  if (present && *present) {
    auto held = engine::FileHold::Take(AbnormalEndPath(), false);
    if (held) {
      found.marker = std::move(*held);
    } else if (held.error().Is(engine::ErrorKind::Busy)) {
      // No marker is claimed in this case, but the function goes on: marks of ended runs found
      // below can still make it return true.
      engine::Logf("another copy of the game asks about the abnormal end noted in {}: it is not asked here", Dir());
    } else if (!held.error().Is(engine::ErrorKind::NotExist)) {
      engine::LogLine(engine::Wrapf(held.error(), "failed to check abnormal end file").Message());
    }
  }
  // Runs that ended unseen before their first scene change left nothing to
  // offer; their marks are the next start's to clear.
  std::error_code ec;
  if (fs::is_regular_file(SlotPath(AutoSlot), ec)) found.ended = engine::EndedRuns::Hold(Dir());
  // With neither a marker nor marks, claim stays empty, and DeleteAbnormalEnd would then work by
  // path.
  if (!found.marker && found.ended.Empty()) return false;
  claim = std::move(found);
  return true;
}

engine::Result<void> DeleteAbnormalEnd() {
  if (claim) {
    // Moved out and cleared first, so the claim is over even if removing the marker fails below; a
    // later ClaimAbnormalEnd looks at the folder afresh.
    AbnormalEndClaim answered = std::move(*claim);
    claim.reset();
    // Taken before the marker is looked at, because a claim may consist of marks alone.
    answered.ended.Take();
    if (!answered.marker) return {};
    if (auto removed = answered.marker->Remove(); !removed) {
      return engine::Fail(engine::Wrapf(removed.error(), "failed to remove abnormal end file"));
    }
    return {};
  }
  // With no claim the marker of the current language is removed by its path, and its absence is an
  // error here.
  const std::string path = AbnormalEndPath();
  std::error_code ec;
  bool removed = fs::remove(path, ec);
  if (ec || !removed) {
    // fs::remove reports a file that was not there by returning false with no error code, so the
    // text for that case is supplied here.
    std::string why = ec ? ec.message() : "no such file or directory";
    return engine::Fail(engine::Wrapf(engine::Errorf("remove {}: {}", path, why), "failed to remove abnormal end file"));
  }
  return {};
}

// Gives up the hold without removing the marker, so the question is left for a later start;
// DeleteAbnormalEnd is the one that settles it.
void LetAbnormalEndGo() { claim.reset(); }

engine::Result<bool> CheckAbnormalEnd() {
  const std::string path = AbnormalEndPath();
  std::error_code ec;
  // symlink_status describes a link itself and not its target, so a link to a regular file is
  // refused below too.
  const auto type = fs::symlink_status(path, ec).type();
  // Tested before ec, which may be set as well when the file is merely missing; the other order
  // could turn the ordinary case into an error.
  if (type == fs::file_type::not_found) return false;
  if (ec) return engine::Fail(engine::Wrapf(engine::Errorf("stat {}: {}", path, ec.message()), "failed to check abnormal end file"));
  // Only the game's own file is a marker: a folder (or a link, a pipe) in
  // its place could never be written or removed as one, and would ask at
  // every start.
  if (type != fs::file_type::regular) {
    return engine::Fail(engine::Wrapf(engine::Errorf("{}: not a regular file", path), "failed to check abnormal end file"));
  }
  return true;
}

}  // namespace game::savedata
