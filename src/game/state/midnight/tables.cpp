// The phone's tables of the current language: received mails, incoming
// calls, news and the novel site's pages.
#include <fmt/format.h>

#include <charconv>

#include "engine/log.hpp"
#include "lib/assets.hpp"
#include "game/savedata/savedata.hpp"
#include "game/settings/settings.hpp"
#include "game/state/midnight/midnight.hpp"
#include "game/util/csv.hpp"
#include "game/util/uitext.hpp"

namespace game::state::midnight {

namespace {

// The whole text must be a number: "12" gives 12, while "", "12a", " 12", "+12" and a value too
// large for int give nullopt. A leading minus is accepted, so a caller that needs digits alone
// must test for that itself.
std::optional<int> ToInt(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}


// The language is read from the settings at each call, so tables loaded before a language change
// keep the old texts until they are loaded again.
engine::Result<util::OpenedCsv> Open(const std::string& name) {
  return util::OpenCSV(lib::FsPath(util::ScriptPath(name, util::StoryModeProduction, settings::Current().Lang)), true);
}

// Every data row, or the read error.
engine::Result<std::vector<util::Record>> Rows(util::OpenedCsv& opened) {
  // End of input while reading the header means an empty table, which is no fault and gives zero
  // rows. Another header error fails the load.
  if (opened.has_header_error && !opened.header_error.Is(engine::ErrorKind::EndOfInput)) {
    return engine::Fail(opened.header_error);
  }
  std::vector<util::Record> rows;
  if (opened.has_header_error) return rows;
  for (;;) {
    auto row = opened.reader.Read();
    if (!row) {
      // End of input is the normal way out. A different error drops the rows read so far, so
      // callers never get half a table.
      if (row.error().Is(engine::ErrorKind::EndOfInput)) return rows;
      return engine::Fail(row.error());
    }
    rows.push_back(std::move(*row));
  }
}

// The month indexes the array and must be 1 to 12; ParseTableTime checks that range before it
// calls. 2000 is a leap year (divisible by 400), 1900 is not.
int DaysInMonth(int year, int month) {
  static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

// Reads the fields by fixed position and finds the colon from the end, which lets the hour have
// one digit or two: "2008/02/03 4:05" has 15 characters and its colon at 12, "2008/02/03 14:05"
// has 16 and its colon at 13.
engine::Result<util::Time> ParseTableTime(std::string_view text) {
  auto bad = [&] {
    return engine::Fail(engine::Error(fmt::format("parsing time \"{}\" as \"2006/01/02 15:04\": cannot parse", text)));
  };
  // yyyy/mm/dd h:mm or yyyy/mm/dd hh:mm
  if (text.size() != 15 && text.size() != 16) return bad();
  // The length test above must come first: it keeps these indexes and the substr calls below
  // inside the text.
  if (text[4] != '/' || text[7] != '/' || text[10] != ' ') return bad();
  const std::size_t colon = text.size() - 3;
  if (text[colon] != ':') return bad();
  auto year = ToInt(text.substr(0, 4));
  auto month = ToInt(text.substr(5, 2));
  auto day = ToInt(text.substr(8, 2));
  auto hour = ToInt(text.substr(11, colon - 11));
  auto minute = ToInt(text.substr(colon + 1, 2));
  if (!year || !month || !day || !hour || !minute) return bad();
  // Hour and minute are checked only from above here, as a minus sign is caught by the digit loop.
  // The month range also protects the lookup in DaysInMonth.
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59) return bad();
  // Digits only: "-1:-5" would otherwise read as a time of the day before.
  for (std::size_t i = 0; i < text.size(); i++) {
    if (i == 4 || i == 7 || i == 10 || i == colon) continue;
    if (text[i] < '0' || text[i] > '9') return bad();
  }
  // The clock would carry 2008/02/30 over into March: a date that does not
  // exist is a typing error in the table, not a later day.
  if (*day > DaysInMonth(*year, *month)) {
    return engine::Fail(engine::Error(fmt::format("parsing time \"{}\": day out of range", text)));
  }
  return util::Date(*year, *month, *day, *hour, *minute);
}

namespace {

// A row cut short would otherwise slip in as empty texts: a fault of the
// table, named with its row.
engine::Result<void> CheckFields(const std::string& table, std::size_t row, const util::Record& r, std::size_t want) {
  // Extra fields are accepted, only missing ones fail. Row indexes start at 0 in the code and at 1
  // in messages, so index 4 is reported as row 5.
  if (r.size() >= want) return {};
  return engine::Fail(engine::Error(fmt::format("{} row {}: want {} fields, got {}", table, row + 1, want, r.size())));
}

// A first day that is not a number counts as day 0, so the row is shown from
// the first day on; the table's row is named in the log.
int DayField(const std::string& table, std::size_t row, const std::string& from) {
  // A negative number is still a number and is returned as it stands, without a log line.
  if (auto v = ToInt(from)) return *v;
  engine::Logf("{} row {}: from \"{}\" is not a day, counted as 0", table, row + 1, from);
  return 0;
}

// The row's time stamp, or the parse error naming the table and row.
engine::Result<util::Time> TimeField(const std::string& table, std::size_t row, const std::string& text) {
  auto at = ParseTableTime(text);
  if (!at) return engine::Fail(engine::Wrapf(at.error(), "failed to parse sentAt: {} row {}", table, row + 1));
  return *at;
}

}  // namespace

// The box name picks the table, so a box "x" reads "x.csv". Opening and reading fail here; the
// contents of the rows are judged in mailsFromRows.
engine::Result<std::vector<Mail>> Midnight::loadMails(const std::string& box) const {
  const std::string name = box + ".csv";
  auto opened = Open(name);
  if (!opened) return engine::Fail(engine::Wrapf(opened.error(), "failed to open {}", name));
  auto rows = Rows(*opened);
  if (!rows) return engine::Fail(engine::Wrapf(rows.error(), "failed to read {}", name));
  return mailsFromRows(name, *rows);
}

// Keeps the mails whose first day has come, in table order. One broken row fails the whole list,
// so a caller gets either all the visible mails or an error.
engine::Result<std::vector<Mail>> Midnight::mailsFromRows(const std::string& table,
                                                         const std::vector<util::Record>& rows) const {
  std::vector<Mail> mails;
  const int day = Day();
  for (std::size_t i = 0; i < rows.size(); i++) {
    const auto& row = rows[i];
    // Must stay ahead of the row[n] reads: 6 fields cover the indexes 0 to 5. It also runs for
    // rows of later days.
    if (auto r = CheckFields(table, i, row, 6); !r) return engine::Fail(r.error());
    Mail m;
    m.From = DayField(table, i, row[1]);
    // Rows of a later day leave before their time stamp is parsed, so a bad stamp shows up only
    // once that day is reached. Calls do this the other way round.
    if (m.From > day) continue;
    auto at = TimeField(table, i, row[2]);
    if (!at) return engine::Fail(at.error());
    m.ID = row[0];
    m.ReceivedAt = *at;
    m.Address = row[3];
    m.Sub = row[4];
    m.Body = row[5];
    mails.push_back(std::move(m));
  }
  return mails;
}

engine::Result<std::vector<Call>> Midnight::loadIncomingCalls() const {
  const std::string name = "incoming_calls.csv";
  auto opened = Open(name);
  if (!opened) return engine::Fail(engine::Wrapf(opened.error(), "failed to open {}", name));
  auto rows = Rows(*opened);
  if (!rows) return engine::Fail(engine::Wrapf(rows.error(), "failed to read {}", name));
  return callsFromRows(name, *rows);
}

// Same day filter as for mails, but in this table the first day stands in column 0 and not in
// column 1.
engine::Result<std::vector<Call>> Midnight::callsFromRows(const std::string& table,
                                                         const std::vector<util::Record>& rows) const {
  std::vector<Call> calls;
  const int day = Day();
  for (std::size_t i = 0; i < rows.size(); i++) {
    const auto& row = rows[i];
    if (auto r = CheckFields(table, i, row, 5); !r) return engine::Fail(r.error());
    // The time stamp is read first: a bad one fails even on a later day.
    auto at = TimeField(table, i, row[2]);
    if (!at) return engine::Fail(at.error());
    Call c;
    c.From = DayField(table, i, row[0]);
    if (c.From > day) continue;
    c.Emoji = row[1];
    c.ReceivedAt = *at;
    c.Address = row[3];
    c.Length = row[4];
    calls.push_back(std::move(c));
  }
  return calls;
}

engine::Result<void> Midnight::loadNews() {
  auto opened = Open("news.csv");
  if (!opened) return engine::Fail(engine::Wrapf(opened.error(), "failed to open news.csv"));
  auto rows = Rows(*opened);
  if (!rows) return engine::Fail(rows.error());
  return newsFromRows("news.csv", *rows);
}

// Appends to Newses without clearing it, so rows matched before a failing one stay in the list,
// and a second call would add the same news again.
engine::Result<void> Midnight::newsFromRows(const std::string& table, const std::vector<util::Record>& rows) {
  for (std::size_t i = 0; i < rows.size(); i++) {
    const auto& row = rows[i];
    if (auto r = CheckFields(table, i, row, 4); !r) return engine::Fail(r.error());
    // The day is compared as text: a cell "07" does not match the ID "7".
    if (row[1] != ID) continue;
    Newses.push_back(News{row[0], ToInt(row[1]).value_or(0), row[2], row[3]});
  }
  return {};
}

// Two kinds of condition: "7p" and "7g" hold only when ID is "7" and the route begins with that
// second letter; other values are day numbers that must have been reached. A cell that is neither
// is an error, not a hidden page.
engine::Result<bool> Midnight::isROdovPageLoadable(const std::string& from) const {
  if (from == "7p" || from == "7g") {
    if (ID != "7") return false;
    // Without a local object map the route is worked out from an empty one.
    const auto route = savedata::GetRoute(localObjectMap ? *localObjectMap : savedata::ObjectMap());
    // The empty test guards route[0]. With from "7g", from[1] is 'g', so a route starting with 'p'
    // hides the page.
    return !route.empty() && route[0] == from[1];
  }
  auto f = ToInt(from);
  if (!f) {
    return engine::Fail(engine::Wrapf(engine::Error(fmt::format("strconv.Atoi: parsing \"{}\": invalid syntax", from)),
                                      "invalid from format"));
  }
  auto d = ToInt(ID);
  if (!d) {
    return engine::Fail(engine::Wrapf(engine::Error(fmt::format("strconv.Atoi: parsing \"{}\": invalid syntax", ID)),
                                      "invalid id format"));
  }
  // With ID "5", pages from "3" and "5" can be loaded and one from "6" cannot.
  return *f <= *d;
}

engine::Result<void> Midnight::loadNovelPages() {
  auto opened = Open("novelpages.csv");
  if (!opened) return engine::Fail(opened.error());
  auto rows = Rows(*opened);
  if (!rows) return engine::Fail(engine::Wrapf(rows.error(), "failed to read csv"));
  return novelPagesFromRows("novelpages.csv", *rows);
}

// Groups the loadable pages into sections in table order. Sections are appended to NovelSections,
// and one whose pages are all held back does not appear.
engine::Result<void> Midnight::novelPagesFromRows(const std::string& table, const std::vector<util::Record>& rows) {
  for (std::size_t i = 0; i < rows.size(); i++) {
    const auto& row = rows[i];
    if (auto r = CheckFields(table, i, row, 3); !r) return engine::Fail(r.error());
    const std::string& section = row[0];
    const std::string& from = row[1];
    auto ok = isROdovPageLoadable(from);
    if (!ok) return engine::Fail(engine::Wrapf(ok.error(), "failed to check if rodov page is loadable"));
    if (!*ok) continue;
    // Only the last section is compared, so rows of one section must stand together in the table;
    // an ID that comes back after another one opens a second section.
    if (NovelSections.empty() || NovelSections.back().ID != section) {
      NovelSection s;
      s.ID = section;
      // The cells "7p" and "7g" are not numbers and would end up as 0 through ToInt, so a section
      // starting with "7" gets 7 directly. For others the first loadable row decides.
      s.From = section.starts_with("7") ? 7 : ToInt(from).value_or(0);
      s.Title = util::GetLocalizedText("novel", "section_" + section);
      NovelSections.push_back(std::move(s));
    }
    // The page keeps its index in the whole table, skipped rows included: if rows 0 and 1 are held
    // back, the first page gets 2. The number thus does not shift with what is loadable.
    NovelSections.back().Pages.push_back(NovelPage{int(i), row[2]});
  }
  return {};
}

}  // namespace game::state::midnight
