/*
 * Holds the game's data tables in one function-static store and fills them from per-language CSV
 * files and one JSON file. CSV rows pass from ReadTable through ReadRecords to a row function: a
 * maker under LoadKeyed where one row is one entry, or ItemAdder and ObjectAdder where several
 * rows build one. The loaders here parse into a local container and move it into the store only
 * after the whole file was read, so a failure leaves that table as it was. The getters read the
 * same store and return default-made records for unknown keys. The calendar functions at the end
 * use none of the tables.
 */
#include "game/resource/resource.hpp"

#include "game/resource/music.hpp"

#include <fmt/ranges.h>

#include <charconv>

#include "engine/fault.hpp"
#include "engine/random.hpp"
#include "game/util/csv.hpp"
#include "game/util/jsondec.hpp"
#include "lib/assets.hpp"

namespace game::resource {

namespace {

struct Tables {
  std::map<std::string, Speaker> speakers;
  std::map<ItemID, Item> items;
  std::map<FaceID, Face> faces;
  std::map<CandidateID, Candidate> candidates;
  std::map<ScoldReason, Scold> scolds;
  std::map<std::string, NightInfo> nights;
  // A vector, not a map, to keep file order; the same ID can occur twice when its rows are not
  // adjacent.
  std::vector<Object> objects;
  // Set at the end of a successful Load and not cleared anywhere, so it stays true even if a later
  // Load fails.
  bool loaded = false;
};

// The tables are constructed on the first call, so code that runs during static initialisation can
// call this as well.
Tables& T() {
  static Tables tables;
  return tables;
}

using util::Record;

std::string RecordText(const Record& r) { return fmt::format("[{}]", fmt::join(r, " ")); }

// n is a minimum: longer records pass. The callers index the record up to n - 1 right after this
// with no further bounds check, so this call must stay ahead of them.
void NeedFields(std::string_view file, const Record& r, std::size_t n) {
  if (r.size() < n) engine::Fault(fmt::format("{} record {} has {} fields, needs {}", file, RecordText(r), r.size(), n));
}

engine::Result<std::int64_t> ParseInt(const std::string& s) {
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole field must be a number: "12x" stops before the end and fails, and so do an empty
  // field and a leading '+'; a leading '-' is accepted. An out-of-range result is let through here
  // because from_chars still consumes all the digits, which keeps "too large" apart from "not a
  // number" for the next check.
  if (s.empty() || ptr != s.data() + s.size() || (ec != std::errc() && ec != std::errc::result_out_of_range) || s[0] == '+') {
    return engine::Fail(engine::Errorf("parsing \"{}\": invalid syntax", s));
  }
  if (ec == std::errc::result_out_of_range) return engine::Fail(engine::Errorf("parsing \"{}\": value out of range", s));
  return v;
}

// An unsigned decimal that fits in 8 bits.
engine::Result<std::uint8_t> ParseColorValue(const std::string& s) {
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars takes no minus sign for an unsigned type, so "-1" is a syntax error here, while
  // "256" parses and is turned down by the range check below.
  if (s.empty() || ptr != s.data() + s.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    return engine::Fail(engine::Errorf("parsing \"{}\": invalid syntax", s));
  }
  if (ec == std::errc::result_out_of_range || v > 255) return engine::Fail(engine::Errorf("parsing \"{}\": value out of range", s));
  return std::uint8_t(v);
}

// Reads three consecutive fields starting at first as red, green and blue; alpha stays 255. The
// record must have at least first + 3 fields, which the callers ensure through the field count
// they give LoadKeyed.
engine::Result<engine::Color> ParseColor(const Record& r, std::size_t first) {
  engine::Color c{0, 0, 0, 255};
  std::uint8_t* parts[3] = {&c.r, &c.g, &c.b};
  for (std::size_t i = 0; i < 3; ++i) {
    auto v = ParseColorValue(r[first + i]);
    if (!v) return engine::Fail(v.error());
    *parts[i] = *v;
  }
  return c;
}

// Opens a table of the language with its header skipped and hands each
// record to add; a read error is returned as it is (or wrapped by wrap).
template <class Add>
engine::Result<void> ReadRecords(util::CsvReader& reader, Add&& add, const char* wrap_read) {
  auto read_error = [&](const engine::Error& e) {
    return wrap_read ? engine::Fail(engine::Wrapf(e, "{}", wrap_read)) : engine::Fail(e);
  };
  while (true) {
    auto record = reader.Read();
    if (!record) {
      // Running out of records is the normal way out and counts as success; any other read error
      // ends the table.
      if (record.error().Is(engine::ErrorKind::EndOfInput)) return {};
      return read_error(record.error());
    }
    // The first record that add turns down stops the reading, and its error goes back without the
    // wrap_read text, which is for read errors alone.
    if (auto added = add(*record); !added) return added;
  }
}

template <class Add>
engine::Result<void> ReadTable(std::string_view file, std::string_view lang, Add&& add, const char* wrap_read = nullptr) {
  auto opened = util::OpenCSV(lib::FsPath(util::ScriptPath(file, util::StoryModeProduction, lang)), true);
  // A file that cannot be opened is reported without the wrap_read text; a header that cannot be
  // read is treated like any other read error and gets it.
  if (!opened) return engine::Fail(opened.error());
  if (opened->has_header_error) {
    return wrap_read ? engine::Fail(engine::Wrapf(opened->header_error, "{}", wrap_read)) : engine::Fail(opened->header_error);
  }
  return ReadRecords(opened->reader, std::forward<Add>(add), wrap_read);
}

// Reads a keyed table whose records make (record) turns into entries; the
// table is replaced only when the whole file has been read.
template <class M, class Make>
engine::Result<void> LoadKeyed(std::string_view file, std::string_view lang, std::size_t fields, M& target, Make&& make) {
  M table;
  auto read = ReadTable(file, lang, [&](const Record& r) -> engine::Result<void> {
    // Checked before make runs, so the makers can index any field below the given count.
    NeedFields(file, r, fields);
    auto entry = make(r);
    if (!entry) return engine::Fail(entry.error());
    // The first field is the key. A repeated key overwrites the earlier entry, so the last row
    // wins.
    table[r[0]] = std::move(*entry);
    return {};
  });
  if (!read) return read;
  target = std::move(table);
  return {};
}

}  // namespace

// ---------------------------------------------------------------- tables

const std::map<std::string, Speaker>& AllSpeakers() { return T().speakers; }
// The reference itself outlives a reload, but iterators and references to single entries do not,
// as a loader replaces the whole content.
const std::map<ItemID, Item>& AllItems() { return T().items; }
const std::map<FaceID, Face>& AllFaces() { return T().faces; }
const std::map<CandidateID, Candidate>& AllCandidates() { return T().candidates; }
const std::vector<Object>& AllObjects() { return T().objects; }
bool IsLoaded() { return T().loaded; }

namespace {
template <class M>
typename M::mapped_type Lookup(const M& m, std::string_view key) {
  // find is used rather than operator[], so asking for an unknown key does not add an empty entry
  // to the table. The result is a copy and is unaffected by a later reload.
  auto it = m.find(std::string(key));
  return it == m.end() ? typename M::mapped_type{} : it->second;
}
}  // namespace

Speaker GetSpeaker(std::string_view id) { return Lookup(T().speakers, id); }
Item GetItem(std::string_view id) { return Lookup(T().items, id); }
Face GetFace(std::string_view id) { return Lookup(T().faces, id); }
Candidate GetCandidate(std::string_view id) { return Lookup(T().candidates, id); }
Scold GetScold(std::string_view reason) { return Lookup(T().scolds, reason); }
NightInfo Night(std::string_view picture) { return Lookup(T().nights, picture); }

// A linear search in file order; if an ID occurs twice, the first object is the one returned.
Object GetObject(std::string_view id) {
  for (const auto& o : T().objects) {
    if (o.ID == id) return o;
  }
  return Object{};
}

// With quotes by {A, B} and then {B}, and only B present, the first fails on A and the second is
// returned. File order is therefore priority: a quote placed after one that needs fewer of the
// same speakers is not reached.
ItemQuote Item::GetQuote(const std::vector<FaceID>& present) const {
  for (const auto& quote : Quotes) {
    bool all = true;
    for (const auto& st : quote) {
      if (std::find(present.begin(), present.end(), st.Speaker) == present.end()) all = false;
    }
    if (all) return quote;
  }
  return ItemQuote{};
}

// ---------------------------------------------------------------- loaders

engine::Result<void> LoadSpeakers(std::string_view lang) {
  // Columns: ID, name, then red, green and blue at 2 to 4, which makes the minimum of five.
  return LoadKeyed("speakers.csv", lang, 5, T().speakers, [](const Record& r) -> engine::Result<Speaker> {
    auto color = ParseColor(r, 2);
    if (!color) return engine::Fail(color.error());
    return Speaker{r[0], r[1], *color};
  });
}

engine::Result<void> LoadFaces(std::string_view lang) {
  return LoadKeyed("faces.csv", lang, 9, T().faces, [](const Record& r) -> engine::Result<Face> {
    auto color = ParseColor(r, 2);
    if (!color) return engine::Fail(color.error());
    // Columns 5 to 8 go into the box in order. ParseInt accepts negative values, which the -1 of a
    // face without a place needs.
    std::int64_t box[4];
    for (std::size_t i = 0; i < 4; ++i) {
      auto v = ParseInt(r[5 + i]);
      if (!v) return engine::Fail(v.error());
      box[i] = *v;
    }
    return Face{r[0], r[1], *color, layout::day::Box{box[0], box[1], box[2], box[3]}};
  });
}

namespace {
// Returns the row function shared by ReadItems and LoadItems. It holds a reference to table, so
// the table must outlive it.
auto ItemAdder(std::map<ItemID, Item>& table) {
  return
      [&](const Record& r) -> engine::Result<void> {
        // The required width depends on the row: 11 fields for a further quote with one statement,
        // 12 when field 10 names a second speaker, and 13 for the first row of an item, which also
        // carries the appeal.
        NeedFields("items.csv", r, 11);
        ItemQuote quote{ItemQuoteStatement{r[8], r[9]}};
        if (!r[10].empty()) {
          NeedFields("items.csv", r, 12);
          quote.push_back(ItemQuoteStatement{r[10], r[11]});
        }
        // A known ID only adds its quote; name, box, description and appeal come from the item's
        // first row and are not read again. The rows of an item need not be adjacent, since the
        // whole table is searched.
        if (auto it = table.find(r[0]); it != table.end()) {
          it->second.Quotes.push_back(std::move(quote));
          return {};
        }
        NeedFields("items.csv", r, 13);
        static constexpr const char* kEdges[] = {"left", "top", "right", "bottom"};
        std::int64_t box[4];
        for (std::size_t i = 0; i < 4; ++i) {
          auto v = ParseInt(r[2 + i]);
          if (!v) return engine::Fail(engine::Wrapf(v.error(), "failed to parse row {} {}", RecordText(r), kEdges[i]));
          box[i] = *v;
        }
        int appeal = 0;
        // An empty appeal field means 0 and is not an error.
        if (!r[12].empty()) {
          auto v = ParseInt(r[12]);
          // ParseInt yields 64 bits, so the range is checked before narrowing to int. The test of
          // v comes first because *v may be read only on success.
          if (!v || *v < INT32_MIN || *v > INT32_MAX) {
            engine::Error cause = v ? engine::Errorf("parsing \"{}\": value out of range", r[12]) : v.error();
            return engine::Fail(engine::Wrapf(cause, "failed to parse row {} appeal", RecordText(r)));
          }
          appeal = int(*v);
        }
        // Only the exact text "true" turns the shift animation on; "True" or "1" leaves it off.
        Item item{r[0], r[1], layout::day::Box{box[0], box[1], box[2], box[3]}, r[7], {std::move(quote)}, r[6] == "true",
                  ItemEffect{appeal}};
        table.emplace(r[0], std::move(item));
        return {};
      };
}
}  // namespace

engine::Result<std::map<ItemID, Item>> ReadItems(util::CsvReader& records) {
  std::map<ItemID, Item> table;
  auto read = ReadRecords(records, ItemAdder(table), "failed to read items.csv");
  if (!read) return engine::Fail(read.error());
  return table;
}

engine::Result<void> LoadItems(std::string_view lang) {
  // LoadKeyed does not fit here: a repeated ID must add a quote to the item instead of replacing
  // it.
  std::map<ItemID, Item> table;
  auto read = ReadTable("items.csv", lang, ItemAdder(table), "failed to read items.csv");
  if (!read) return read;
  T().items = std::move(table);
  return {};
}

engine::Result<void> LoadCandidates(std::string_view lang) {
  return LoadKeyed("candidates.csv", lang, 2, T().candidates,
                   [](const Record& r) -> engine::Result<Candidate> { return Candidate{r[0], r[1]}; });
}

engine::Result<void> LoadScolds(std::string_view lang) {
  return LoadKeyed("scolds.csv", lang, 2, T().scolds, [](const Record& r) -> engine::Result<Scold> { return Scold{r[0], r[1]}; });
}

namespace {
// Like ItemAdder, the returned function refers to the caller's list, which must outlive it.
auto ObjectAdder(std::vector<Object>& list) {
  return [&](const Record& r) -> engine::Result<void> {
    NeedFields("objects.csv", r, 7);
    ObjectVariant variant{r[1], r[3], r[4], r[5], r[6]};
    // Only the last object is compared, so the variants of an object must stand in adjacent rows.
    // IDs a, a, b, a give three objects: a with two variants, b, and a again with one.
    if (!list.empty() && list.back().ID == r[0]) {
      list.back().Variants.push_back(std::move(variant));
      return {};
    }
    // The order is read from the first row of a run only; in the rows that follow, field 2 is
    // ignored, even if it is no number.
    auto order = ParseInt(r[2]);
    if (!order) return engine::Fail(order.error());
    if (*order < INT32_MIN || *order > INT32_MAX) return engine::Fail(engine::Errorf("parsing \"{}\": value out of range", r[2]));
    list.push_back(Object{r[0], int(*order), {std::move(variant)}});
    return {};
  };
}
}  // namespace

engine::Result<std::vector<Object>> ReadObjects(util::CsvReader& records) {
  std::vector<Object> list;
  auto read = ReadRecords(records, ObjectAdder(list), nullptr);
  if (!read) return engine::Fail(read.error());
  return list;
}

engine::Result<void> LoadObjects(std::string_view lang) {
  std::vector<Object> list;
  auto read = ReadTable("objects.csv", lang, ObjectAdder(list));
  if (!read) return read;
  T().objects = std::move(list);
  return {};
}

namespace {

// Returns nothing: problems are left with the decoder d, and the caller must ask d.Result() before
// using out. The where string grows with each level, as in "nights[x].Candidate.Positions[0]", so
// a report can name the exact place.
void DecodeNight(const util::Json& j, util::JsonDecoder& d, const std::string& where, NightInfo& out) {
  if (!d.Object(j, where)) return;
  if (auto w = j.find("Whisper"); w != j.end() && d.Object(*w, where + ".Whisper")) {
    d.Field(*w, "Left", out.Whisper.Left.v, where + ".Whisper");
    d.Field(*w, "Top", out.Whisper.Top.v, where + ".Whisper");
    d.Field(*w, "Runewidth", out.Whisper.Runewidth, where + ".Whisper");
  }
  if (auto c = j.find("Candidate"); c != j.end() && d.Object(*c, where + ".Candidate")) {
    const std::string cw = where + ".Candidate";
    if (auto p = c->find("Positions"); p != c->end()) {
      if (p->is_array()) {
        std::vector<CakeCandidatePosition> positions;
        for (std::size_t i = 0; i < p->size(); ++i) {
          CakeCandidatePosition pos;
          const std::string pw = cw + ".Positions[" + std::to_string(i) + "]";
          if (d.Object((*p)[i], pw)) {
            d.Field((*p)[i], "Cx", pos.Cx.v, pw);
            d.Field((*p)[i], "Cy", pos.Cy.v, pw);
          }
          // Added even when the element could not be read as an object, so that index i here still
          // matches element i of the JSON list.
          positions.push_back(pos);
        }
        out.Candidate.Positions = std::move(positions);
      } else if (p->is_null()) {
        // An explicit null counts as an empty list, while a value of any other type is a type
        // error; a missing key leaves the default.
        out.Candidate.Positions.clear();
      } else {
        d.TypeError(*p, "list", cw + ".Positions");
      }
    }
    d.Field(*c, "RandomWidth", out.Candidate.RandomWidth.v, cw);
    d.Field(*c, "RandomHeight", out.Candidate.RandomHeight.v, cw);
  }
}

}  // namespace

engine::Result<void> LoadNights() {
  auto bytes = util::OpenDataFile("nights.json");
  if (!bytes) return engine::Fail(bytes.error());
  auto doc = util::ParseJson(*bytes);
  if (!doc) return engine::Fail(doc.error());
  // One decoder serves all nights, so a single check after the loop covers every entry.
  util::JsonDecoder d;
  std::map<std::string, NightInfo> table;
  if (d.Object(*doc, "nights")) {
    for (auto it = doc->begin(); it != doc->end(); ++it) {
      NightInfo info;
      DecodeNight(it.value(), d, "nights[" + it.key() + "]", info);
      table[it.key()] = std::move(info);
    }
  }
  // Must come before the table is stored, or nights with decoding problems would replace the good
  // ones.
  if (auto r = d.Result(); !r) return r;
  T().nights = std::move(table);
  return {};
}

// Each table is replaced as soon as its own loader succeeds, so a failure partway leaves a
// mixture: if the faces fail, speakers and items are already those of the new language, and the
// tables after them are still the previous ones.
engine::Result<void> Load(std::string_view lang) {
  if (auto r = LoadSpeakers(lang); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load speaker resource"));
  if (auto r = LoadItems(lang); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load item resource"));
  if (auto r = LoadFaces(lang); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load face resource"));
  if (auto r = LoadCandidates(lang); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load candidate resource"));
  if (auto r = LoadAllMusics(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load music resource"));
  if (auto r = LoadScolds(lang); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load scold resource"));
  if (auto r = LoadNights(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load night resource"));
  if (auto r = LoadObjects(lang); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load object resource"));
  T().loaded = true;
  return {};
}

// ---------------------------------------------------------------- calendar

util::Time TimeWithJitter(int day, std::string_view scene, const tick::Tick& counter, std::int64_t jitter_nanos) {
  // Day 1 gives 5 + 0, the 5th; day 4 gives 5 + 3, the 8th.
  util::Time t = util::Date(2008, 10, 5 + (day - 1));
  if (scene != "midnight") return t;
  // 22 * 3600 is 22:00 in seconds, and 30 counter ticks make one second, so 900 ticks add 30
  // seconds. With the jitter below 90 minutes the clock starts before 23:30, which leaves at least
  // 30 minutes, or 54000 ticks, before the date changes.
  return t.AddSeconds(22 * 3600).AddNanos(jitter_nanos).AddSeconds(counter.Elapsed() / 30);
}

util::Time Time(int day, std::string_view scene, const tick::Tick& counter) {
  constexpr std::int64_t kNinetyMinutes = 90LL * 60 * 1000000000;
  // A new random part is drawn on each call, even for scenes that ignore it, so two calls for the
  // same midnight can differ. A clock that must run on steadily needs one jitter kept and passed
  // to TimeWithJitter.
  return TimeWithJitter(day, scene, counter, engine::random::Below(kNinetyMinutes));
}

}  // namespace game::resource
