// The phone's four tables (received mails, incoming calls, news, novel pages)
// from arbitrary bytes: the first byte picks the day (a digit, or anything as
// the day's text), the rest is read as a table with its header. Every load
// ends in rows or an error, never a crash, and what it keeps follows the day.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/state/midnight/midnight.hpp"
#include "game/util/csv.hpp"

namespace {

namespace sm = game::state::midnight;

void Check(bool ok) {
  if (!ok) std::abort();
}

std::vector<game::util::Record> Rows(std::string_view text) {
  game::util::CsvReader reader(text);
  std::vector<game::util::Record> rows;
  if (!reader.Read()) return rows;  // the header
  for (int i = 0; i < 10000; ++i) {
    auto row = reader.Read();
    if (!row) break;
    rows.push_back(std::move(*row));
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char first = char(data[0]);
  const std::string day = first >= '1' && first <= '7' ? std::string(1, first) : std::string(1, first) + "x";
  const auto rows = Rows(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  sm::Midnight m;
  m.ID = day;
  if (auto mails = m.mailsFromRows("received_box.csv", rows)) {
    for (const auto& mail : *mails) {
      Check(mail.From <= m.Day());
      (void)sm::ReceivedBoxRow(mail, true);
      (void)sm::ParseMailID("received_box_" + mail.ID);
    }
  }
  if (auto calls = m.callsFromRows("incoming_calls.csv", rows)) {
    for (const auto& call : *calls) {
      Check(call.From <= m.Day());
      (void)sm::IncomingCallRow(call);
    }
  }
  if (m.newsFromRows("news.csv", rows)) {
    // Only the rows dated with the day as written.
    for (const auto& news : m.Newses) Check(news.From == m.Day());
  }
  if (m.novelPagesFromRows("novelpages.csv", rows)) {
    // Page IDs are data-row numbers: rising, each section a run of rows.
    int last = -1;
    for (std::size_t s = 0; s < m.NovelSections.size(); ++s) {
      const auto& section = m.NovelSections[s];
      Check(!section.Pages.empty());
      if (s > 0) Check(section.ID != m.NovelSections[s - 1].ID);
      for (const auto& page : section.Pages) {
        Check(page.ID > last && page.ID < int(rows.size()));
        last = page.ID;
      }
    }
  }
  return 0;
}
