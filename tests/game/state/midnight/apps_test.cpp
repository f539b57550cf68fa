// The phone's applications over tiny tables and the stand-in tables: day
// filtering, load errors, read marks and the screens' footers.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/log.hpp"

#include "game/state/midnight/midnight.hpp"
#include "game/util/animation.hpp"
#include "game/util/textwidth.hpp"
#include "midnight_access.hpp"
#include "page_check.hpp"
#include "phone_fixture.hpp"

namespace {

using game::state::midnight::Level;
using game::state::midnight::Midnight;
using Access = game::state::midnight::MidnightTestAccess;
using Rows = std::vector<game::util::Record>;
namespace gm = game::state::midnight;

// Adds to the phone fixture the means to start on a chosen screen, press keys and load a record of
// the test's own. A test loads the phone, opens a screen, ticks to have it built, and then reads
// the top level's page, footers and ID.
class AppsTest : public phonetest::PhoneTest {
 protected:
  // Opens an application's first screen over the home screen.
  void Open(Midnight& m, const gm::Mode& mode, const std::string& id = {}) {
    // The level gets just a mode and an ID, so it has no page or footers of its own yet. A Tick
    // must follow before a test looks at them.
    Level l;
    l.Mode = mode;
    l.ID = id;
    m.Hierarchy.push(l);
  }
  void Press(Midnight& m, engine::Key k) {
    // One tick with the key held, then one without it, so that a following Press of the same key
    // starts from a released key.
    Tick(m, phonetest::KeyHeld(k));
    Tick(m);
  }
  void LoadPhoneWith(Midnight& m, game::savedata::Data& r, const std::string& day) {
    // The day must be set before Load, because the tables are filtered by it while they are being
    // read.
    m.ID = day;
    auto loaded = m.Load(r);
    ASSERT_TRUE(loaded) << loaded.error().Message();
  }
  void Enter(Midnight& m) { Press(m, engine::Key::Digit2); }
  void Back(Midnight& m) { Press(m, engine::Key::Digit3); }
};

// ------------------------------------------------------------- tables

TEST_F(AppsTest, MailRowsAreFilteredByDayAndCheckedForShape) {
  // The fields are ID, first day, time stamp, sender, subject and body.
  const Rows rows = {
      {"a", "1", "2008/10/05 9:12", "Town", "Hello", "Body"},
      {"b", "5", "2008/10/09 21:40", "Mom", "Later", "Body"},
      // A later day's time stamp is never read.
      {"c", "6", "not a time", "X", "Y", "Z"},
  };
  struct Case {
    std::string day;
    std::vector<std::string> ids;
  };
  // The first day is inclusive: row b starts on day 5, so it is missing on day 4 and present on
  // day 5. Row c starts on day 6, so both cases must skip it before its time stamp could cause an
  // error.
  for (const Case& c : {Case{"4", {"a"}}, Case{"5", {"a", "b"}}}) {
    Midnight m;
    m.ID = c.day;
    auto mails = m.mailsFromRows("received_box.csv", rows);
    ASSERT_TRUE(mails) << mails.error().Message();
    std::vector<std::string> ids;
    for (const auto& mail : *mails) ids.push_back(mail.ID);
    EXPECT_EQ(ids, c.ids) << "day " << c.day;
  }

  struct Bad {
    Rows rows;
    std::string message;
  };
  // Rows are numbered from 1 in the messages. The day of the month needs two digits ("2008/10/5"
  // fails), while the hour may have one, as the "9:12" of the good rows shows. Messages are
  // compared by their beginning, so the second case leaves the parser's own wording open.
  const std::vector<Bad> bad = {
      {{{"a", "1", "2008/10/05 9:12", "Town", "Hello"}}, "received_box.csv row 1: want 6 fields, got 5"},
      {{{"a", "1", "2008/10/5 9:12", "T", "S", "B"}}, "failed to parse sentAt: received_box.csv row 1: "},
      // A date that does not exist names its table and row.
      {{rows[0], {"b", "1", "2008/02/30 9:00", "T", "S", "B"}},
       "failed to parse sentAt: received_box.csv row 2: parsing time \"2008/02/30 9:00\": day out of range"},
  };
  for (const auto& b : bad) {
    Midnight m;
    // Day 7 lies past the first day of the bad rows, which is 1. With an earlier day than a row's
    // first one, its time stamp would be skipped and the error would not appear.
    m.ID = "7";
    auto mails = m.mailsFromRows("received_box.csv", b.rows);
    ASSERT_FALSE(mails);
    EXPECT_TRUE(mails.error().Message().starts_with(b.message)) << mails.error().Message();
  }
}

// A first day that is not a number counts as day 0 (shown from day 1 on) and
// is named once in the log, for mails and calls alike; it does not stop the
// rest of the table from loading.
TEST_F(AppsTest, AFirstDayThatIsNotANumberCountsAsZeroAndIsLogged) {
  // The log goes to a file of this test's own under the temporary configuration, so the counts
  // below see what these two calls wrote.
  const auto logPath = std::filesystem::path(config.Root()) / "phone.log";
  ASSERT_TRUE(engine::OpenLogFile(logPath.string()));
  Midnight m;
  m.ID = "1";
  auto mails = m.mailsFromRows("received_box.csv", {{"a", "two", "2008/10/05 9:12", "T", "S", "B"},
                                                    {"b", "", "2008/10/06 9:12", "T", "S", "B"},
                                                    {"c", "2", "2008/10/06 9:12", "T", "S", "B"}});
  // "1st" begins with a digit but still does not count as day 1. The whole field has to be a
  // number, or the row falls back to day 0.
  auto calls = m.callsFromRows("incoming_calls.csv", {{"1", "x", "2008/10/05 9:00", "A", "B"},
                                                      {"1st", "y", "2008/10/05 9:30", "C", "D"}});
  // The log is closed before it is read back, so that all its lines are in the file.
  engine::CloseLogFile();
  ASSERT_TRUE(mails) << mails.error().Message();
  ASSERT_TRUE(calls) << calls.error().Message();
  std::vector<std::pair<std::string, int>> gotMails;
  for (const auto& mail : *mails) gotMails.emplace_back(mail.ID, mail.From);
  // Row c is a proper row that starts on day 2, so on day 1 it is left out, while the two rows
  // that fell back to 0 are kept.
  EXPECT_EQ(gotMails, (std::vector<std::pair<std::string, int>>{{"a", 0}, {"b", 0}}));
  ASSERT_EQ(calls->size(), 2u);
  EXPECT_EQ((*calls)[1].Address, "C");
  EXPECT_EQ((*calls)[1].From, 0);

  const std::string log = testing_support::ReadFile(logPath.string());
  auto count = [&](const std::string& part) {
    std::size_t n = 0;
    // Searching on from at + 1 finds repeated entries too, which is what lets the checks below
    // tell "once" from "at least once".
    for (auto at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) n++;
    return n;
  };
  EXPECT_EQ(count("received_box.csv row 1: from \"two\""), 1u) << log;
  EXPECT_EQ(count("received_box.csv row 2: from \"\""), 1u) << log;
  EXPECT_EQ(count("incoming_calls.csv row 2: from \"1st\""), 1u) << log;
  // These rows have proper numbers. Being left out because of the day, as mail row 3 is, must not
  // be logged as a fault in the table.
  EXPECT_EQ(count("received_box.csv row 3"), 0u) << log;
  EXPECT_EQ(count("incoming_calls.csv row 1"), 0u) << log;
}

TEST_F(AppsTest, EveryStandInTableOfEveryLanguageLoads) {
  for (const std::string lang : {"ja", "en", "ko", "zh-cn", "zh-tw"}) {
    game::settings::Current().Lang = lang;
    // The interface texts are reloaded together with the language setting, so that the tables and
    // the texts they are shown with belong to the same language.
    ASSERT_TRUE(game::util::LoadUIText(lang));
    for (const std::string day : {"1", "2", "3", "4", "5", "6", "7"}) {
      Midnight m;
      game::savedata::Data r;
      m.ID = day;
      auto loaded = m.Load(r);
      ASSERT_TRUE(loaded) << lang << " day " << day << ": " << loaded.error().Message();
      EXPECT_FALSE(m.Newses.empty()) << lang << " day " << day;
      EXPECT_FALSE(m.NovelSections.empty()) << lang << " day " << day;
      // The last day is where mails and calls have had the most time to gather, so the lower
      // bounds on them are checked there; news and novel sections must exist on all seven days.
      if (day == "7") {
        EXPECT_GE(m.ReceivedMails.size(), 7u) << lang;
        EXPECT_FALSE(m.IncomingCalls.empty()) << lang;
      }
    }
  }
  // The setting is global and outlives this test, so it is put back to the language the other
  // tests expect.
  game::settings::Current().Lang = "en";
}

// --------------------------------------------------------------- mail

TEST_F(AppsTest, ReceivedBoxRowShowsTheReadMarkAndCutsLongTexts) {
  gm::Mail m;
  m.ReceivedAt = game::util::Date(2008, 10, 5, 9, 12);
  m.Address = "Mom";
  // Thirty letters do not fit: 19 of them and the three dots make 22 columns. The address line is
  // held to the same 22 below, with its symbol and date counted in.
  m.Sub = std::string(30, 's');
  EXPECT_EQ(gm::ReceivedBoxRow(m, false), "\U0001F4EB10/05 Mom\n" + std::string(19, 's') + "...");
  m.Sub = "Short";
  EXPECT_EQ(gm::ReceivedBoxRow(m, true), "\U0001F4EC10/05 Mom\nShort");
  m.Address = std::string(30, 'a');
  const auto head = gm::ReceivedBoxRow(m, true);
  EXPECT_EQ(game::util::StringWidth(head.substr(0, head.find('\n'))), 22);
}

TEST_F(AppsTest, MailIDsSplitIntoBoxAndMail) {
  // The box names contain an underscore themselves. Splitting at the first one would give
  // "received" and "box_4" instead of the box and its mail.
  EXPECT_EQ(gm::ParseMailID("received_box_4"), std::make_pair(std::string("received_box"), std::string("4")));
  EXPECT_EQ(gm::ParseMailID("sent_box_x"), std::make_pair(std::string("sent_box"), std::string("x")));
}

TEST_F(AppsTest, OpeningAMailMarksItReadHereAndGlobally) {
  Midnight m;
  LoadPhone(m, "7");
  ASSERT_FALSE(m.ReceivedMails.empty());
  const std::string first = m.ReceivedMails.front().ID;
  Open(m, gm::ModeMail);
  Tick(m);  // builds the index
  Enter(m);
  ASSERT_EQ(m.GetLevel().ID, "received_box");
  Tick(m);  // builds the box
  // The copied pointer keeps the first page alive, so the later inequality compares two living
  // pages and cannot be fooled by a reused address.
  const auto boxPage = m.GetLevel().Page;
  Enter(m);
  ASSERT_EQ(m.GetLevel().ID, "received_box_" + first);
  Tick(m);
  EXPECT_TRUE(m.ReadMails->at(first));
  EXPECT_TRUE(game::savedata::global::Get().ReadMails.at(first));
  EXPECT_EQ(m.GetLevel().Title, game::util::GetLocalizedText("mail", "received_box_mail"));
  Back(m);
  ASSERT_EQ(m.GetLevel().ID, "received_box");
  // The box found the refresh flag and was rebuilt with the mark: the read
  // mail's row now begins with the opened mailbox, the others still closed.
  EXPECT_NE(m.GetLevel().Page, boxPage);
  // Rebuilding the box must also clear the flag, or the index would be built again on later ticks.
  EXPECT_FALSE(Access::shouldUpdateIndex(m));
  const auto* box = phonetest::AsTable(m.GetLevel().Page);
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->Rows.size(), m.ReceivedMails.size());
  auto opened = game::util::LoadImage(game::layout::midnight::page::EmojiPath(0x1F4EC));
  auto closed = game::util::LoadImage(game::layout::midnight::page::EmojiPath(0x1F4EB));
  ASSERT_TRUE(opened && closed);
  // If both pictures were the same, the row checks below would pass whatever mark was drawn, so
  // their difference is made sure of first.
  ASSERT_FALSE(phonetest::SamePixels(*opened, *closed)) << "the two mailboxes must look different";
  for (std::size_t i = 0; i < box->Rows.size(); i++) {
    ASSERT_FALSE(box->Rows[i].lines.empty());
    ASSERT_FALSE(box->Rows[i].lines[0].Items.empty());
    const auto& symbol = box->Rows[i].lines[0].Items[0].img;
    // Just the first mail was opened. The remaining rows must keep the closed mailbox, which shows
    // that the mark goes by mail ID and not by box.
    EXPECT_TRUE(phonetest::SamePixels(symbol, i == 0 ? *opened : *closed)) << "row " << i;
  }

  game::savedata::Data saved;
  m.Save(saved);
  EXPECT_TRUE(saved.ReadMails.at(first));
}

TEST_F(AppsTest, AnEmptyRowOfTheReceivedBoxOpensNothing) {
  Midnight m;
  LoadPhone(m, "7");
  Open(m, gm::ModeMail, "received_box");
  Tick(m);
  Tick(m);  // the target now names the first mail
  // The last mail is at index size - 1, so this is the first row without one. The enter target
  // still names the first mail from the ticks before, and it has to be dropped when the cursor
  // stands here.
  m.currentLevel().CursorY = int(m.ReceivedMails.size());
  const auto depth = m.Hierarchy.size();
  Enter(m);
  EXPECT_EQ(m.Hierarchy.size(), depth);
}

TEST_F(AppsTest, TheSentBoxOpensOnTheLastDayOnly) {
  {
    Midnight m;
    LoadPhone(m, "6");
    // The level is pushed directly, past the index, so the sent box itself has to refuse the day
    // and not just its link.
    Open(m, gm::ModeMail, "sent_box");
    Tick(m);
    EXPECT_TRUE(m.ShouldZadStop());
    // No key is held during these ticks: the screen has to return to the menu by itself. The sent
    // mail must not count as read afterwards.
    for (int i = 0; i < 40; i++) Tick(m);
    EXPECT_EQ(m.GetLevel().Mode, gm::ModeMenu);
    EXPECT_FALSE(Access::readSentMail(m));
  }
  {
    Midnight m;
    LoadPhone(m, "7");
    Open(m, gm::ModeMail, "sent_box");
    Tick(m);
    EXPECT_TRUE(Access::readSentMail(m));
    // The page is held through its base type, so the cast also checks that the sent mail is shown
    // as an article and not as a table.
    const auto* page = dynamic_cast<const game::layout::midnight::page::Article*>(m.GetLevel().Page.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->TotalLineCount(), 5);
  }
}

}  // namespace

namespace {

// --------------------------------------------------------- novel site

// Rows 0-1 section "1", 2 section "2" (day 2), 3 section "3" (day 5),
// 4-5 "7g", 6 "7p".
const Rows kNovel = {
    {"1", "1", "a"}, {"1", "1", "b"}, {"2", "2", "c"}, {"3", "5", "d"},
    {"7g", "7g", "e"}, {"7g", "7g", "f"}, {"7p", "7p", "g"},
};

// Reduces the sections to their page IDs. An ID is the row's index in the whole table, counted
// from 0, and rows that are not offered still use up theirs: with "7g" left out, the page of "7p"
// is still 6.
std::vector<std::vector<int>> Sections(const Midnight& m) {
  std::vector<std::vector<int>> out;
  for (const auto& s : m.NovelSections) {
    out.emplace_back();
    for (const auto& p : s.Pages) out.back().push_back(p.ID);
  }
  return out;
}

TEST_F(AppsTest, NovelPagesAreOfferedByDayAndRoute) {
  struct Case {
    std::string day;
    bool penitent;
    std::vector<std::vector<int>> sections;
  };
  // On days 1 to 6 the numbered sections appear from their first day on, whatever the route. On
  // day 7 one of "7g" and "7p" joins them. The day 6 case with route p shows that "7p" is not
  // offered early.
  const std::vector<Case> cases = {
      {"1", false, {{0, 1}}},
      {"3", false, {{0, 1}, {2}}},
      {"6", true, {{0, 1}, {2}, {3}}},
      {"7", false, {{0, 1}, {2}, {3}, {4, 5}}},
      {"7", true, {{0, 1}, {2}, {3}, {6}}},
  };
  for (const auto& c : cases) {
    Midnight m;
    game::savedata::Data r;
    // This one object in the record decides the route: with it day 7 offers "7p", without it "7g".
    if (c.penitent) r.ObjectMap[{"horagai", "p"}] = 1;
    LoadPhoneWith(m, r, c.day);
    // Load has already filled the sections from the regular table. They are emptied so that the
    // comparison sees the rows of kNovel alone.
    m.NovelSections.clear();
    ASSERT_TRUE(m.novelPagesFromRows("novelpages.csv", kNovel));
    EXPECT_EQ(Sections(m), c.sections) << "day " << c.day << (c.penitent ? " route p" : "");
  }
  Midnight m;
  m.ID = "3";
  // Unlike in the mail and call tables, a first day that is not a number stops the novel table
  // with an error and is not taken as 0.
  auto bad = m.novelPagesFromRows("novelpages.csv", {{"1", "one", "x"}});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().Message().starts_with("failed to check if rodov page is loadable: invalid from format: "))
      << bad.error().Message();
  auto shortRow = m.novelPagesFromRows("novelpages.csv", {{"1", "1"}});
  ASSERT_FALSE(shortRow);
  EXPECT_EQ(shortRow.error().Message(), "novelpages.csv row 1: want 3 fields, got 2");
}

TEST_F(AppsTest, PreviousAndNextStepAcrossSectionsAndSkipTheOtherRoute) {
  Midnight m;
  game::savedata::Data r;
  LoadPhoneWith(m, r, "7");  // route g
  m.NovelSections.clear();
  ASSERT_TRUE(m.novelPagesFromRows("novelpages.csv", kNovel));
  // The first page has nothing before it, and the answer is an empty optional. Page 0 is a valid
  // ID, so 0 could not serve as "none".
  EXPECT_EQ(m.rodovPreviousPage(0), std::nullopt);
  EXPECT_EQ(m.rodovNextPage(1), 2);
  EXPECT_EQ(m.rodovPreviousPage(4), 3);
  // The table goes on with page 6, but that belongs to the other route, so page 5 is the last one
  // here.
  EXPECT_EQ(m.rodovNextPage(5), std::nullopt);

  Midnight p;
  game::savedata::Data rp;
  rp.ObjectMap[{"horagai", "p"}] = 1;
  LoadPhoneWith(p, rp, "7");
  p.NovelSections.clear();
  ASSERT_TRUE(p.novelPagesFromRows("novelpages.csv", kNovel));
  // Pages 4 and 5 lie between 3 and 6 in the table but are not offered on this route, so stepping
  // by one would land on the wrong page. Going back has to skip them as well.
  EXPECT_EQ(p.rodovNextPage(3), 6);
  EXPECT_EQ(p.rodovPreviousPage(6), 3);
}

TEST_F(AppsTest, ReadingEveryPageOfASectionMarksItAndClearsTheBadge) {
  Midnight m;
  LoadPhone(m, "1");
  ASSERT_FALSE(m.NovelSections.empty());
  EXPECT_TRUE(m.ModeInfoMap.at(gm::ModeRodov).HasBadge);
  Open(m, gm::ModeRodov);
  Tick(m);
  // Kept for comparison: after the reading, the index must be a new page and not this one.
  const auto index = m.GetLevel().Page;
  Enter(m);
  const auto& first = m.NovelSections.front();
  ASSERT_EQ(m.GetLevel().ID, std::to_string(first.Pages.front().ID));
  // Walk the offered pages with "next"; each step is a new screen.
  int pages = 1;
  for (;;) {
    // The tick builds the page and its footers and marks the page read. It has to come before the
    // look at the "next" label, which is empty on the last offered page.
    Tick(m);
    if (m.GetLevel().Footers[1].Label.empty()) break;
    Enter(m);
    pages++;
    // Stops the loop if "next" went round in circles instead of ending.
    ASSERT_LT(pages, 100);
  }
  // With a single offered page there is nothing to go back to, so the label is required just when
  // the loop moved on at least once.
  EXPECT_TRUE(m.GetLevel().Footers[0].Label == game::util::GetLocalizedText("settings", "previous") || pages == 1);
  for (const auto& s : m.NovelSections) {
    for (const auto& p : s.Pages) {
      EXPECT_TRUE(m.ReadNovelPages->at(p.ID));
      EXPECT_TRUE(game::savedata::global::Get().ReadNovelPages.at(p.ID));
    }
  }
  // One press is enough however many pages were walked, so "next" must replace the current screen
  // and not stack a new one on it.
  Back(m);  // straight to the site index
  ASSERT_EQ(m.GetLevel().Mode, gm::ModeRodov);
  ASSERT_EQ(m.GetLevel().ID, "");
  EXPECT_NE(m.GetLevel().Page, index);
  // The section's link is now drawn visited.
  const auto* site = phonetest::AsArticle(m.GetLevel().Page);
  ASSERT_NE(site, nullptr);
  // Links are numbered from 0 in page order, so 0 is the first section. The top of its position is
  // the line whose colour is looked at.
  ASSERT_EQ(site->linkPositions.count(0), 1u);
  EXPECT_EQ(phonetest::LineColor(*site, std::size_t(site->linkPositions.at(0).Top())), phonetest::kVisitedColor);
  // The badge is stored in the map and worked out anew by this call, so it is called before the
  // badge is looked at.
  m.refreshModeInfoMap();
  EXPECT_FALSE(m.ModeInfoMap.at(gm::ModeRodov).HasBadge);
}

}  // namespace

namespace {

// ----------------------------------------------------- calls and news

TEST_F(AppsTest, CallRowsAreFilteredByDayButEveryTimeStampIsRead) {
  // The fields are first day, symbol, time stamp, caller and length. On day 7 the second row,
  // which starts on day 8, is read but not returned.
  const Rows rows = {
      {"1", "\U0001F4DE", "2008/10/05 9:02", "Mom", "0:42"},
      {"8", "\U0001F4F2", "2008/10/12 23:59", "Unknown", "missed"},
  };
  Midnight m;
  m.ID = "7";
  auto calls = m.callsFromRows("incoming_calls.csv", rows);
  ASSERT_TRUE(calls) << calls.error().Message();
  ASSERT_EQ(calls->size(), 1u);
  // The hour is padded on output: "9:02" in the table is shown as "09:02".
  EXPECT_EQ(gm::IncomingCallRow(calls->front()), "\U0001F4DE 10/05 09:02 0:42\nMom");

  // This row starts on day 9 and would be filtered out on day 7, yet its month 13 is still an
  // error. Calls parse the time stamp before looking at the day, the reverse of the mail table.
  auto later = m.callsFromRows("incoming_calls.csv", {rows[0], {"9", "x", "2008/13/01 9:00", "A", "B"}});
  ASSERT_FALSE(later);
  EXPECT_TRUE(later.error().Message().starts_with("failed to parse sentAt: ")) << later.error().Message();
  // 2007 is not a leap year, so 29 February is well formed but does not exist.
  auto impossible = m.callsFromRows("incoming_calls.csv", {rows[0], {"9", "x", "2007/02/29 9:00", "A", "B"}});
  ASSERT_FALSE(impossible);
  EXPECT_EQ(impossible.error().Message(),
            "failed to parse sentAt: incoming_calls.csv row 2: parsing time \"2007/02/29 9:00\": day out of range");
  auto shortRow = m.callsFromRows("incoming_calls.csv", {rows[0], {"1", "x", "2008/10/01 9:00", "A"}});
  ASSERT_FALSE(shortRow);
  EXPECT_EQ(shortRow.error().Message(), "incoming_calls.csv row 2: want 5 fields, got 4");
}

TEST_F(AppsTest, NewsRowsMatchTheDayAsWritten) {
  // The day is compared as text, so "02" is not day "2". News also belongs to its one day and does
  // not stay on afterwards, unlike mails and calls.
  const Rows rows = {{"a", "2", "A", "x"}, {"b", "02", "B", "y"}, {"c", "3", "C", "z"}};
  Midnight m;
  m.ID = "2";
  ASSERT_TRUE(m.newsFromRows("news.csv", rows));
  ASSERT_EQ(m.Newses.size(), 1u);
  EXPECT_EQ(m.Newses[0].ID, "a");
  EXPECT_EQ(m.Newses[0].From, 2);
  auto bad = m.newsFromRows("news.csv", {{"a", "2", "A"}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().Message(), "news.csv row 1: want 4 fields, got 3");
}

TEST_F(AppsTest, OpeningTheCallListsSetsTheirMarks) {
  Midnight m;
  LoadPhone(m, "7");
  EXPECT_TRUE(m.ModeInfoMap.at(gm::ModeCall).HasBadge);
  Open(m, gm::ModeCall);
  Tick(m);
  Enter(m);
  ASSERT_EQ(m.GetLevel().ID, "incoming_calls");
  Tick(m);
  EXPECT_TRUE(Access::readIncomingCall(m));
  EXPECT_EQ(m.GetLevel().Page->TotalLineCount(), int(m.IncomingCalls.size()));
  // A plain list: Up and Down only scroll it.
  ASSERT_NE(phonetest::AsTable(m.GetLevel().Page), nullptr);
  EXPECT_FALSE(phonetest::AsTable(m.GetLevel().Page)->isLink());
  Back(m);
  // The cursor moves to the second link, the outgoing calls. The tick after it updates the enter
  // target, which would otherwise still be the incoming list.
  m.currentLevel().CursorY = 1;
  Tick(m);
  Enter(m);
  ASSERT_EQ(m.GetLevel().ID, "outgoing_calls");
  Tick(m);
  EXPECT_TRUE(Access::readOutgoingCall(m));
  EXPECT_EQ(m.GetLevel().Page->TotalLineCount(), 4);
  // The badge is looked at after both lists have been opened, because both have a read mark of
  // their own.
  m.refreshModeInfoMap();
  EXPECT_FALSE(m.ModeInfoMap.at(gm::ModeCall).HasBadge);
}

TEST_F(AppsTest, OpeningAnArticleMarksItAndRebuildsTheIndex) {
  Midnight m;
  LoadPhone(m, "1");
  ASSERT_FALSE(m.Newses.empty());
  Open(m, gm::ModeNews);
  Tick(m);
  // The page built before the article was read, held so that the one after Back can be told from
  // it.
  const auto index = m.GetLevel().Page;
  Tick(m);  // sets the target of the first article
  Enter(m);
  ASSERT_EQ(m.GetLevel().ID, m.Newses[0].ID);
  Tick(m);
  // The mark is stored under the article's ID, not under its place in the list.
  EXPECT_TRUE(m.ReadNews->at(m.Newses[0].ID));
  Back(m);
  EXPECT_NE(m.GetLevel().Page, index);
  EXPECT_FALSE(Access::shouldUpdateIndex(m));
  // Its title is now drawn visited.
  const auto* news = phonetest::AsArticle(m.GetLevel().Page);
  ASSERT_NE(news, nullptr);
  ASSERT_EQ(news->linkPositions.count(0), 1u);
  EXPECT_EQ(phonetest::LineColor(*news, std::size_t(news->linkPositions.at(0).Top())), phonetest::kVisitedColor);
}

}  // namespace

namespace {

// --------------------------------------------------------- dictionary

TEST_F(AppsTest, CensoringCountsDisplayColumns) {
  // One question mark stands for one display column, not for a character or byte. The three
  // Japanese characters are two columns wide and give six, so a censored text takes as much room
  // as the real one.
  EXPECT_EQ(gm::Censor("abcdef"), "??????");
  EXPECT_EQ(gm::Censor("鏡の中"), "??????");
  EXPECT_EQ(gm::Censor(""), "");
}

TEST_F(AppsTest, DictionaryPageIDsParse) {
  struct Case {
    std::string id;
    gm::DictionaryPageID want;
  };
  // An ID is object and variant, with "global_" in front on the global side. Both indexes parse to
  // 0, 0 and differ in the flag alone. Parts that are not numbers also become 0 and raise no
  // error, as "x_y" shows.
  for (const auto& c : std::vector<Case>{{"", {false, 0, 0}},
                                         {"global-index", {true, 0, 0}},
                                         {"3_1", {false, 3, 1}},
                                         {"global_12_2", {true, 12, 2}},
                                         {"x_y", {false, 0, 0}}}) {
    EXPECT_EQ(gm::ParseDictionaryPageID(c.id), c.want) << c.id;
  }
}

// An object's place in the table is also its cursor row in the index and the first number of its
// page ID. The result is -1 for an unknown ID, so callers assert that it is not negative before
// using it as an index.
int ObjectIndex(const std::string& id) {
  const auto& all = game::resource::AllObjects();
  for (int i = 0; i < int(all.size()); i++) {
    if (all[std::size_t(i)].ID == id) return i;
  }
  return -1;
}

TEST_F(AppsTest, LocalPagesMarkOnlyOwnedObjectsRead) {
  const int box = ObjectIndex("jewelrybox"), camera = ObjectIndex("camera");
  ASSERT_GE(box, 0);
  ASSERT_GE(camera, 0);
  // The record is filled before the phone is loaded, so that the phone starts out owning both
  // variants.
  record.ObjectMap[{"jewelrybox", "a"}] = 1;
  record.ObjectMap[{"jewelrybox", "b"}] = 2;
  Midnight m;
  LoadPhone(m, "3");
  Open(m, gm::ModeDictionary);
  m.currentLevel().CursorY = box;
  Tick(m);
  // Owned in two variants: enter opens the earlier one.
  EXPECT_EQ(m.GetLevel().Footers[1].Link.ID, fmt::format("{}_0", box));
  EXPECT_EQ(m.SelectedObject(), "jewelrybox");
  Enter(m);
  Tick(m);
  EXPECT_TRUE(m.ReadObjects->at("jewelrybox"));
  // The selected object is the same on the index and on the page opened from it, though one takes
  // it from the cursor and the other from the page ID.
  EXPECT_EQ(m.SelectedObject(), "jewelrybox");
  Back(m);
  ASSERT_EQ(m.GetLevel().Mode, gm::ModeDictionary);
  // The camera is not owned. Its page can still be opened, but it must leave no read mark, and
  // with nothing changed it must not ask for the index to be rebuilt.
  m.currentLevel().CursorY = camera;
  Tick(m);
  Enter(m);
  Tick(m);
  EXPECT_EQ(m.ReadObjects->count("camera"), 0u);
  EXPECT_FALSE(Access::shouldUpdateIndex(m));
}

TEST_F(AppsTest, GlobalSwitchCyclesTheVariantsAndBackReturnsAtOnce) {
  const int mirror = ObjectIndex("handmirror");
  ASSERT_GE(mirror, 0);
  // The sequence 1, 2, 0 below assumes three variants. If the table changes, this fails first and
  // says why.
  ASSERT_EQ(game::resource::AllObjects()[std::size_t(mirror)].Variants.size(), 3u);
  Midnight m;
  LoadPhone(m, "3");
  Open(m, gm::ModeDictionary);
  Tick(m);
  Press(m, engine::Key::Digit1);  // switch
  ASSERT_EQ(m.GetLevel().ID, "global-index");
  m.currentLevel().CursorY = mirror;
  Tick(m);
  Tick(m);
  Enter(m);
  ASSERT_EQ(m.GetLevel().ID, fmt::format("global_{}_0", mirror));
  // The page starts at variant 0, so switching goes to 1, then 2, and wraps round to 0. The tick
  // before each press builds the new page, whose footer names the next variant.
  for (int v : {1, 2, 0}) {
    Tick(m);
    Press(m, engine::Key::Digit1);
    EXPECT_EQ(m.GetLevel().ID, fmt::format("global_{}_{}", mirror, v));
  }
  Tick(m);
  // Three switches were made, but one Back reaches the index: switching replaces the page and does
  // not stack it.
  Back(m);
  EXPECT_EQ(m.GetLevel().ID, "global-index");
  Tick(m);
  Press(m, engine::Key::Digit1);  // the global switch is back to the local index
  EXPECT_EQ(m.GetLevel().ID, "");
  EXPECT_EQ(m.GetLevel().Mode, gm::ModeDictionary);
}

}  // namespace

namespace {

namespace pg = game::layout::midnight::page;
using phonetest::AsArticle;
using phonetest::LineColor;
using phonetest::SameLines;

// Builds a piece of expected text with its style classes. The 0 stands where W, further down,
// passes its 21 columns.
pg::TextCompound T(const std::string& text, std::vector<std::string> classes = {}) {
  return pg::TextCompound{text, std::move(classes), 0};
}

// ------------------------------------------------ what the lists show

TEST_F(AppsTest, TheSentBoxLineIsGreyUntilTheLastDay) {
  for (const std::string day : {"4", "6", "7"}) {
    Midnight m;
    game::savedata::Data r;
    LoadPhoneWith(m, r, day);
    Open(m, gm::ModeMail);
    Tick(m);
    const auto* index = AsArticle(m.GetLevel().Page);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(LineColor(*index, 0), phonetest::kLinkColor) << "day " << day;
    EXPECT_EQ(LineColor(*index, 1), day == "7" ? phonetest::kLinkColor : phonetest::kDisabledColor) << "day " << day;
  }
}

TEST_F(AppsTest, NovelIndexShowsASectionVisitedOnlyWhenEveryPageIsRead) {
  Midnight m;
  LoadPhone(m, "7");  // route g: sections "1" {0, 1}, "2" {2}, "3" {3}, "7g" {4, 5}
  m.NovelSections.clear();
  ASSERT_TRUE(m.novelPagesFromRows("novelpages.csv", kNovel));
  // Section "7g" has its last page read, not its first.
  for (int read : {0, 1, 5}) (*m.ReadNovelPages)[read] = true;
  (*m.ReadNovelPages)[3] = false;  // a mark that is false is no mark
  Open(m, gm::ModeRodov);
  Tick(m);
  const auto* site = AsArticle(m.GetLevel().Page);
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(site->linkPositions.size(), 4u);
  const std::vector<engine::Color> want = {phonetest::kVisitedColor, phonetest::kLinkColor, phonetest::kLinkColor,
                                           phonetest::kLinkColor};
  for (int link = 0; link < 4; link++) {
    EXPECT_EQ(LineColor(*site, std::size_t(site->linkPositions.at(link).Top())), want[std::size_t(link)])
        << "section " << link;
  }
  // Enter opens the first page of the section under the cursor.
  m.currentLevel().CursorY = 3;
  Tick(m);
  EXPECT_EQ(m.GetLevel().Footers[1].Link.ID, "4");
}

TEST_F(AppsTest, NewsIndexHeadingUpdateLineAndVisitedTitles) {
  Midnight m;
  LoadPhone(m, "2");
  // The loaded news is replaced by two known articles, and the second is marked read, so the two
  // titles must come out in different colours.
  m.Newses = {{"a", 2, "Alpha", "first"}, {"b", 2, "Beta", "second"}};
  (*m.ReadNews)["b"] = true;
  Open(m, gm::ModeNews);
  Tick(m);
  const auto* index = AsArticle(m.GetLevel().Page);
  ASSERT_NE(index, nullptr);
  // The time of the update line depends on the day, so the key's ending has to match the day the
  // phone was loaded with.
  auto updated = game::util::GetLocalizedTextWithInterpolation(
      "news", "updated_format", {{"time", game::util::GetLocalizedText("news", "updated_at_2")}});
  ASSERT_TRUE(updated);
  auto want = pg::NewArticle();
  want->AddRow(pg::ALIGN_CENTER, {T(game::util::GetLocalizedText("news", "title"))});
  want->AddRow(pg::ALIGN_RIGHT, {T(*updated)});
  want->AddRow(pg::ALIGN_LEFT, {});
  want->AddRow(pg::ALIGN_LEFT, {T("Alpha", {"link"})});
  want->AddRow(pg::ALIGN_LEFT, {});
  want->AddRow(pg::ALIGN_LEFT, {T("Beta", {"link", "visited"})});
  want->AddRow(pg::ALIGN_LEFT, {});
  EXPECT_TRUE(SameLines(*index, *want));
  // The update line ends at the display's right edge.
  ASSERT_GE(index->Lines.size(), 2u);
  EXPECT_DOUBLE_EQ(pg::Article::LineLeft(index->Lines[1]) + double(index->Lines[1].width.v), 387.0);
  EXPECT_EQ(LineColor(*index, 3), phonetest::kLinkColor);
  EXPECT_EQ(LineColor(*index, 5), phonetest::kVisitedColor);
  // Enter follows the article under the cursor.
  m.currentLevel().CursorY = 1;
  Tick(m);
  EXPECT_EQ(m.GetLevel().Footers[1].Link.ID, "b");
}

// An object page shows the owned variant plainly with its picture, and
// question marks as wide as the texts for what is not owned; the unlock
// condition is always readable.
TEST_F(AppsTest, DictionaryPagesCensorWhatIsNotOwned) {
  const int box = ObjectIndex("jewelrybox"), camera = ObjectIndex("camera");
  ASSERT_GE(box, 0);
  ASSERT_GE(camera, 0);
  const auto& all = game::resource::AllObjects();
  // Variant b is owned both here and in the global record, a and the camera in neither, so the
  // cases can set an owned variant beside one that is not. The global record joins object and
  // variant into one key, while the local one keeps them as a pair.
  record.ObjectMap[{"jewelrybox", "b"}] = 1;
  // This is a copy. Changing it has no effect on the phone until it is handed back through Set.
  auto g = game::savedata::global::Get();
  g.ObjectMap["jewelrybox_b"] = true;
  game::savedata::global::Set(g);
  const std::string condition = game::util::GetLocalizedText("dictionary", "condition");
  // Builds the expected page. An owned variant puts its name and picture in two columns; otherwise
  // the name stands alone, readable if named is set and censored if not. The named flag affects
  // nothing but the name.
  auto page = [&](const game::resource::ObjectVariant& v, bool owned, bool named, const std::string& picture) {
    auto p = pg::NewArticle();
    if (owned) {
      p->AddRow(pg::ALIGN_TWO_COLUMNS, {T(v.Name), pg::ImageCompound{picture}});
    } else {
      p->AddRow(pg::ALIGN_LEFT, {T(named ? v.Name : gm::Censor(v.Name))});
    }
    p->AddRow(pg::ALIGN_LEFT, {});
    p->AddRow(pg::ALIGN_LEFT, {});
    p->AddRow(pg::ALIGN_LEFT, {T(owned ? v.Description : gm::Censor(v.Description))});
    p->AddRow(pg::ALIGN_LEFT, {});
    // The quotation marks are added after censoring, so they stay visible round the question
    // marks.
    p->AddRow(pg::ALIGN_LEFT, {T("\"" + (owned ? v.Quote : gm::Censor(v.Quote)) + "\"")});
    p->AddRow(pg::ALIGN_LEFT, {});
    p->AddRow(pg::ALIGN_LEFT, {T(condition)});
    p->AddRow(pg::ALIGN_LEFT, {T(v.Condition)});
    return p;
  };
  const auto& boxA = all[std::size_t(box)].Variants.at(0);
  const auto& boxB = all[std::size_t(box)].Variants.at(1);
  const auto& cam = all[std::size_t(camera)].Variants.at(0);
  // Without this, a description made of question marks alone would let the censored cases pass
  // even if nothing were censored.
  ASSERT_NE(gm::Censor(boxA.Description), boxA.Description);
  struct Case {
    std::string id;
    std::shared_ptr<pg::Article> want;
  };
  // The same page, variant a while b is owned, differs between the two sides: locally its name is
  // censored too, globally it is shown. The description and the quote stay hidden on both.
  const std::vector<Case> cases = {
      {fmt::format("{}_1", box), page(boxB, true, true, "dictionary_jewelrybox_b")},
      {fmt::format("{}_0", box), page(boxA, false, false, "")},
      {fmt::format("{}_0", camera), page(cam, false, false, "")},
      // Globally: another variant owned names this one, but hides the rest.
      {fmt::format("global_{}_0", box), page(boxA, false, true, "")},
      {fmt::format("global_{}_1", box), page(boxB, true, true, "dictionary_jewelrybox_b")},
      {fmt::format("global_{}_0", camera), page(cam, false, false, "")},
  };
  for (const auto& c : cases) {
    Midnight m;
    // Opening a page can change what the phone has loaded, so each case works on its own copy of
    // the record.
    game::savedata::Data r = record;
    LoadPhoneWith(m, r, "3");
    Open(m, gm::ModeDictionary, c.id);
    Tick(m);
    const auto* got = AsArticle(m.GetLevel().Page);
    ASSERT_NE(got, nullptr) << c.id;
    EXPECT_TRUE(SameLines(*got, *c.want)) << c.id;
  }
}

TEST_F(AppsTest, DictionaryIndexNamesOwnedObjectsAndMarksReadOnes) {
  const int box = ObjectIndex("jewelrybox"), camera = ObjectIndex("camera");
  ASSERT_GE(box, 0);
  ASSERT_GE(camera, 0);
  const auto& all = game::resource::AllObjects();
  // Two variants are owned so that the choice shows: the index line uses the name of the later
  // one, b, although enter opens the earlier one, a.
  record.ObjectMap[{"jewelrybox", "a"}] = 1;
  record.ObjectMap[{"jewelrybox", "b"}] = 1;
  record.ReadObjects.SetEmpty();
  record.ReadObjects["jewelrybox"] = true;
  Midnight m;
  LoadPhone(m, "3");
  Open(m, gm::ModeDictionary);
  Tick(m);
  const auto* index = AsArticle(m.GetLevel().Page);
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->Lines.size(), all.size());
  auto line = [](const std::string& text, std::vector<std::string> classes) {
    auto p = pg::NewArticle();
    p->AddRow(pg::ALIGN_LEFT, {T(text, std::move(classes))});
    return p;
  };
  // Takes one line out of the index for comparison. Links are numbered through the whole page,
  // while the expected article holds a single link with number 0, so the number is reset before
  // the two are compared.
  auto only = [&](int i) {
    pg::Article a;
    a.Lines = {index->Lines[std::size_t(i)]};
    for (auto& it : a.Lines[0].Items) it.linkID = 0;
    return a;
  };
  // The later owned variant's name, visited; an object not owned censored.
  EXPECT_TRUE(SameLines(only(box), *line(all[std::size_t(box)].Variants.at(1).Name, {"link", "visited"})));
  EXPECT_TRUE(SameLines(only(camera), *line(gm::Censor(all[std::size_t(camera)].Variants.at(0).Name), {"link"})));
}

}  // namespace

namespace {

namespace pg2 = game::layout::midnight::page;

// The counterpart of T for the novel site, whose rows wrap at 21 columns. It must be used for both
// sides' texts there, or the line breaks would differ.
pg2::TextCompound W(const std::string& text, std::vector<std::string> classes = {}) {
  return pg2::TextCompound{text, std::move(classes), 21};
}

// The site index, every row centred and wrapped at 21 columns: weather,
// horoscope, banner between rules, the novel's title, a blank line, then
// one link per section.
TEST_F(AppsTest, TheNovelSiteIndexLaysOutItsRows) {
  Midnight m;
  LoadPhone(m, "3");
  m.NovelSections.clear();
  ASSERT_TRUE(m.novelPagesFromRows("novelpages.csv", kNovel));  // "1" {0, 1}, "2" {2}
  ASSERT_EQ(m.NovelSections.size(), 2u);
  // The title is changed after the rows are read and before the screen is opened, because the page
  // is built from the section on the first tick.
  m.NovelSections[0].Title = "A title of twenty-two!";  // one column too many
  (*m.ReadNovelPages)[2] = true;
  Open(m, gm::ModeRodov);
  Tick(m);
  const auto* got = phonetest::AsArticle(m.GetLevel().Page);
  ASSERT_NE(got, nullptr);
  auto text = [](const std::string& key) { return game::util::GetLocalizedText("novel", key); };
  auto want = pg2::NewArticle();
  // The weather and horoscope keys carry the day's number and so go with the "3" the phone is
  // loaded with.
  want->AddRow(pg2::ALIGN_CENTER, {W(text("day_3_weather"))});
  want->AddRow(pg2::ALIGN_CENTER, {W(text("libra"), {"purple"}), W(text("horoscope_space")), W(text("day_3_horoscope"))});
  want->AddRow(pg2::ALIGN_CENTER, {pg2::ImageCompound{"rodov_hr"}});
  want->AddRow(pg2::ALIGN_CENTER, {W(text("recommend"), {"yellow"})});
  want->AddRow(pg2::ALIGN_CENTER, {pg2::ImageCompound{"rodov_hr"}});
  want->AddRow(pg2::ALIGN_CENTER, {W(text("title"))});
  want->AddRow(pg2::ALIGN_CENTER, {W("")});
  want->AddRow(pg2::ALIGN_CENTER, {W("A title of twenty-two!", {"link"})});
  want->AddRow(pg2::ALIGN_CENTER, {W(m.NovelSections[1].Title, {"link", "visited"})});
  EXPECT_TRUE(phonetest::SameLines(*got, *want));
  EXPECT_EQ(got->Lines.size(), want->Lines.size());
  EXPECT_EQ(m.GetLevel().Title, text("mode_title"));
}

// A novel page shows its body indented and wrapped at 21 columns.
TEST_F(AppsTest, ANovelPageIsIndentedAndWrappedAt21) {
  Midnight m;
  LoadPhone(m, "3");
  const std::string body = "twenty-two columns of text, and a little more after that";
  m.NovelSections.clear();
  ASSERT_TRUE(m.novelPagesFromRows("novelpages.csv", {{"1", "1", body}, {"1", "1", "b"}}));
  // The screen is opened by page ID, which is the row index: "0" is the row with the long body.
  Open(m, gm::ModeRodov, "0");
  Tick(m);
  const auto* got = phonetest::AsArticle(m.GetLevel().Page);
  ASSERT_NE(got, nullptr);
  auto want = pg2::NewArticle();
  want->AddRow(pg2::ALIGN_INDENT, {W(body)});
  EXPECT_TRUE(phonetest::SameLines(*got, *want));
  ASSERT_FALSE(got->Lines.empty());
  EXPECT_EQ(pg2::Article::LineLeft(got->Lines[0]), 253.0);
}

}  // namespace

namespace {

// "enter" on the local index opens the first variant owned here, whatever
// the global record holds; on the global index the variant last shown.
TEST_F(AppsTest, DictionaryEnterOpensTheVariantOwned) {
  const int box = ObjectIndex("jewelrybox");
  ASSERT_GE(box, 0);
  // Variant b is owned here and variant a in the global record, so the two indexes have to give
  // different answers. Had both records held the same variant, a mix-up between them would go
  // unnoticed.
  record.ObjectMap[{"jewelrybox", "b"}] = 1;
  auto g = game::savedata::global::Get();
  g.ObjectMap["jewelrybox_a"] = true;
  game::savedata::global::Set(g);
  Midnight m;
  LoadPhone(m, "3");
  Open(m, gm::ModeDictionary);
  m.currentLevel().CursorY = box;
  Tick(m);
  // The second variant has index 1. The global record's variant a would have given 0.
  EXPECT_EQ(m.GetLevel().Footers[1].Link.ID, fmt::format("{}_1", box));
  Press(m, engine::Key::Digit1);  // the global index
  ASSERT_EQ(m.GetLevel().ID, "global-index");
  m.currentLevel().CursorY = box;
  Tick(m);
  Tick(m);
  // Of a and b, a comes first in the table and is owned ever.
  EXPECT_EQ(m.GetLevel().Footers[1].Link.ID, fmt::format("global_{}_0", box));
}

}  // namespace

namespace {

// A mail page: time stamp, sender and subject after their icons, a rule,
// the body, and a centred end line.
TEST_F(AppsTest, AMailPageLaysOutItsRows) {
  Midnight m;
  LoadPhone(m, "4");
  // The mail is built by hand and replaces the loaded ones. Its ID "m1" must match the end of the
  // level's ID below, since that is how the page finds its mail.
  gm::Mail mail;
  mail.ID = "m1";
  // Day, hour and minute have one digit here, which shows that the page pads them: 7 and 8:05
  // become "07" and "08:05".
  mail.ReceivedAt = game::util::Date(2008, 10, 7, 8, 5);
  mail.Address = "Mom";
  mail.Sub = "Hello";
  mail.Body = "Line one\nLine two";
  m.ReceivedMails = {mail};
  Open(m, gm::ModeMail, "received_box_m1");
  Tick(m);
  const auto* got = phonetest::AsArticle(m.GetLevel().Page);
  ASSERT_NE(got, nullptr);
  namespace pg3 = game::layout::midnight::page;
  auto plain = [](const std::string& t) { return pg3::TextCompound{t, {}, 0}; };
  auto want = pg3::NewArticle();
  want->AddRow(pg3::ALIGN_LEFT, {pg3::ImageCompound{"mail_clock"}, plain("2008/10/07 08:05")});
  want->AddRow(pg3::ALIGN_LEFT, {pg3::ImageCompound{"mail_from"}, plain("Mom")});
  want->AddRow(pg3::ALIGN_LEFT, {pg3::ImageCompound{"mail_sub"}, plain("Hello")});
  want->AddRow(pg3::ALIGN_LEFT, {pg3::ImageCompound{"mail_hr"}});
  // The line break inside the body stays in one piece of text; the page's layout turns it into
  // separate lines.
  want->AddRow(pg3::ALIGN_LEFT, {plain("Line one\nLine two")});
  want->AddRow(pg3::ALIGN_CENTER, {plain("---END---")});
  EXPECT_TRUE(phonetest::SameLines(*got, *want));
  // The texts beside the three icons start 22 units in.
  for (std::size_t i = 0; i < 3; i++) {
    // An icon row needs at least two items, the icon and its text. This is checked before the
    // first item's width is taken as the text's start.
    ASSERT_GE(got->Lines[i].Items.size(), 2u);
    EXPECT_EQ(got->Lines[i].Items[0].width.v, 22) << "row " << i;
  }
}

}  // namespace

namespace {

// The global index names what any playthrough owned and censors the rest.
TEST_F(AppsTest, GlobalIndexNamesWhatWasEverOwned) {
  const int box = ObjectIndex("jewelrybox"), camera = ObjectIndex("camera");
  ASSERT_GE(box, 0);
  ASSERT_GE(camera, 0);
  const auto& all = game::resource::AllObjects();
  auto g = game::savedata::global::Get();
  // The two records are set against each other: the jewelry box is owned in the global one and the
  // camera just in this playthrough, so naming the camera would show that the wrong record was
  // read.
  g.ObjectMap["jewelrybox_b"] = true;
  game::savedata::global::Set(g);
  record.ObjectMap[{"camera", ""}] = 1;  // owned here only
  Midnight m;
  LoadPhone(m, "3");
  Open(m, gm::ModeDictionary);
  Tick(m);
  Press(m, engine::Key::Digit1);
  ASSERT_EQ(m.GetLevel().ID, "global-index");
  Tick(m);
  // The desk shows what was ever owned, not what is owned here.
  EXPECT_EQ(m.VisibleObjects(), (std::vector<game::savedata::ObjectMapKey>{{"jewelrybox", "b"}}));
  const auto* index = phonetest::AsArticle(m.GetLevel().Page);
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->Lines.size(), all.size());
  auto line = [](const std::string& text) {
    auto p = pg::NewArticle();
    p->AddRow(pg::ALIGN_LEFT, {T(text, {"link"})});
    return p;
  };
  auto only = [&](int i) {
    pg::Article a;
    a.Lines = {index->Lines[std::size_t(i)]};
    for (auto& it : a.Lines[0].Items) it.linkID = 0;
    return a;
  };
  // Variant b has index 1, and its name is expected because it is the variant that was ever owned,
  // not because it comes first.
  EXPECT_TRUE(SameLines(only(box), *line(all[std::size_t(box)].Variants.at(1).Name)));
  EXPECT_TRUE(SameLines(only(camera), *line(gm::Censor(all[std::size_t(camera)].Variants.at(0).Name))));
}

}  // namespace

namespace {

// A news page shows its own article's body.
TEST_F(AppsTest, ANewsPageShowsItsArticle) {
  Midnight m;
  LoadPhone(m, "2");
  // Two articles are needed, with the second one opened. A page that showed the first article
  // whatever its ID would pass with a list of one.
  m.Newses = {{"a", 2, "Alpha", "first body"}, {"b", 2, "Beta", "second body"}};
  Open(m, gm::ModeNews, "b");
  Tick(m);
  const auto* got = phonetest::AsArticle(m.GetLevel().Page);
  ASSERT_NE(got, nullptr);
  auto want = pg::NewArticle();
  want->AddRow(pg::ALIGN_LEFT, {T("second body")});
  EXPECT_TRUE(SameLines(*got, *want));
  // The screen's title is the application's name from the phone menu, not the headline "Beta".
  EXPECT_EQ(m.GetLevel().Title, game::util::GetLocalizedText("cellphone", "menu_news"));
}

}  // namespace
