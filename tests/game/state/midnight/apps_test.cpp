// The phone's applications over tiny tables and the stand-in tables: day
// filtering, load errors, read marks and the screens' footers.
#include <gtest/gtest.h>

#include "game/state/midnight/midnight.hpp"
#include "game/util/textwidth.hpp"
#include "phone_fixture.hpp"

namespace game::state::midnight {

struct MidnightTestAccess {
  static bool& ShouldUpdateIndex(Midnight& m) { return m.shouldUpdateIndex; }
  static bool ReadSentMail(const Midnight& m) { return m.readSentMail; }
  static bool ReadIncomingCall(const Midnight& m) { return m.readIncomingCall; }
  static bool ReadOutgoingCall(const Midnight& m) { return m.readOutgoingCall; }
};

}  // namespace game::state::midnight

namespace {

using game::state::midnight::Level;
using game::state::midnight::Midnight;
using Access = game::state::midnight::MidnightTestAccess;
using Rows = std::vector<game::util::Record>;
namespace gm = game::state::midnight;

class AppsTest : public phonetest::PhoneTest {
 protected:
  // Opens an application's first screen over the home screen.
  void Open(Midnight& m, const gm::Mode& mode, const std::string& id = {}) {
    Level l;
    l.Mode = mode;
    l.ID = id;
    m.Hierarchy.push(l);
  }
  void Press(Midnight& m, engine::Key k) {
    Tick(m, phonetest::KeyHeld(k));
    Tick(m);
  }
  void LoadPhoneWith(Midnight& m, game::savedata::Data& r, const std::string& day) {
    m.ID = day;
    auto loaded = m.Load(r);
    ASSERT_TRUE(loaded) << loaded.error().Message();
  }
  void Enter(Midnight& m) { Press(m, engine::Key::Digit2); }
  void Back(Midnight& m) { Press(m, engine::Key::Digit3); }
};

// ------------------------------------------------------------- tables

TEST_F(AppsTest, MailRowsAreFilteredByDayAndCheckedForShape) {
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
  const std::vector<Bad> bad = {
      {{{"a", "1", "2008/10/05 9:12", "Town", "Hello"}}, "received_box.csv row 1: want 6 fields, got 5"},
      {{rows[0], {"b", "two", "2008/10/05 9:12", "T", "S", "B"}}, "received_box.csv row 2: from \"two\" is not a day"},
      {{{"a", "1", "2008/10/5 9:12", "T", "S", "B"}}, "failed to parse sentAt: "},
  };
  for (const auto& b : bad) {
    Midnight m;
    m.ID = "7";
    auto mails = m.mailsFromRows("received_box.csv", b.rows);
    ASSERT_FALSE(mails);
    EXPECT_TRUE(mails.error().Message().starts_with(b.message)) << mails.error().Message();
  }
}

TEST_F(AppsTest, EveryStandInTableOfEveryLanguageLoads) {
  for (const std::string lang : {"ja", "en", "ko", "zh-cn", "zh-tw"}) {
    game::settings::Current().Lang = lang;
    ASSERT_TRUE(game::util::LoadUIText(lang));
    for (const std::string day : {"1", "2", "3", "4", "5", "6", "7"}) {
      Midnight m;
      game::savedata::Data r;
      m.ID = day;
      auto loaded = m.Load(r);
      ASSERT_TRUE(loaded) << lang << " day " << day << ": " << loaded.error().Message();
      EXPECT_FALSE(m.Newses.empty()) << lang << " day " << day;
      EXPECT_FALSE(m.NovelSections.empty()) << lang << " day " << day;
      if (day == "7") {
        EXPECT_GE(m.ReceivedMails.size(), 7u) << lang;
        EXPECT_FALSE(m.IncomingCalls.empty()) << lang;
      }
    }
  }
  game::settings::Current().Lang = "en";
}

// --------------------------------------------------------------- mail

TEST_F(AppsTest, ReceivedBoxRowShowsTheReadMarkAndCutsLongTexts) {
  gm::Mail m;
  m.ReceivedAt = game::util::Date(2008, 10, 5, 9, 12);
  m.Address = "Mom";
  m.Sub = std::string(30, 's');
  EXPECT_EQ(gm::ReceivedBoxRow(m, false), "\U0001F4EB10/05 Mom\n" + std::string(19, 's') + "...");
  m.Sub = "Short";
  EXPECT_EQ(gm::ReceivedBoxRow(m, true), "\U0001F4EC10/05 Mom\nShort");
  m.Address = std::string(30, 'a');
  const auto head = gm::ReceivedBoxRow(m, true);
  EXPECT_EQ(game::util::StringWidth(head.substr(0, head.find('\n'))), 22);
}

TEST_F(AppsTest, MailIDsSplitIntoBoxAndMail) {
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
  const auto boxPage = m.GetLevel().Page;
  Enter(m);
  ASSERT_EQ(m.GetLevel().ID, "received_box_" + first);
  Tick(m);
  EXPECT_TRUE(m.ReadMails->at(first));
  EXPECT_TRUE(game::savedata::global::Get().ReadMails.at(first));
  EXPECT_EQ(m.GetLevel().Title, game::util::GetLocalizedText("mail", "received_box_mail"));
  Back(m);
  ASSERT_EQ(m.GetLevel().ID, "received_box");
  // The box found the refresh flag and was rebuilt with the mark.
  EXPECT_NE(m.GetLevel().Page, boxPage);
  EXPECT_FALSE(Access::ShouldUpdateIndex(m));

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
  m.currentLevel().CursorY = int(m.ReceivedMails.size());
  const auto depth = m.Hierarchy.size();
  Enter(m);
  EXPECT_EQ(m.Hierarchy.size(), depth);
}

TEST_F(AppsTest, TheSentBoxOpensOnTheLastDayOnly) {
  {
    Midnight m;
    LoadPhone(m, "6");
    Open(m, gm::ModeMail, "sent_box");
    Tick(m);
    EXPECT_TRUE(m.ShouldZadStop());
    for (int i = 0; i < 40; i++) Tick(m);
    EXPECT_EQ(m.GetLevel().Mode, gm::ModeMenu);
    EXPECT_FALSE(Access::ReadSentMail(m));
  }
  {
    Midnight m;
    LoadPhone(m, "7");
    Open(m, gm::ModeMail, "sent_box");
    Tick(m);
    EXPECT_TRUE(Access::ReadSentMail(m));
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
    if (c.penitent) r.ObjectMap[{"horagai", "p"}] = 1;
    LoadPhoneWith(m, r, c.day);
    m.NovelSections.clear();
    ASSERT_TRUE(m.novelPagesFromRows("novelpages.csv", kNovel));
    EXPECT_EQ(Sections(m), c.sections) << "day " << c.day << (c.penitent ? " route p" : "");
  }
  Midnight m;
  m.ID = "3";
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
  EXPECT_EQ(m.rodovPreviousPage(0), std::nullopt);
  EXPECT_EQ(m.rodovNextPage(1), 2);
  EXPECT_EQ(m.rodovPreviousPage(4), 3);
  EXPECT_EQ(m.rodovNextPage(5), std::nullopt);

  Midnight p;
  game::savedata::Data rp;
  rp.ObjectMap[{"horagai", "p"}] = 1;
  LoadPhoneWith(p, rp, "7");
  p.NovelSections.clear();
  ASSERT_TRUE(p.novelPagesFromRows("novelpages.csv", kNovel));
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
  const auto index = m.GetLevel().Page;
  Enter(m);
  const auto& first = m.NovelSections.front();
  ASSERT_EQ(m.GetLevel().ID, std::to_string(first.Pages.front().ID));
  // Walk the offered pages with "next"; each step is a new screen.
  int pages = 1;
  for (;;) {
    Tick(m);
    if (m.GetLevel().Footers[1].Label.empty()) break;
    Enter(m);
    pages++;
    ASSERT_LT(pages, 100);
  }
  EXPECT_TRUE(m.GetLevel().Footers[0].Label == game::util::GetLocalizedText("settings", "previous") || pages == 1);
  for (const auto& s : m.NovelSections) {
    for (const auto& p : s.Pages) {
      EXPECT_TRUE(m.ReadNovelPages->at(p.ID));
      EXPECT_TRUE(game::savedata::global::Get().ReadNovelPages.at(p.ID));
    }
  }
  Back(m);  // straight to the site index
  ASSERT_EQ(m.GetLevel().Mode, gm::ModeRodov);
  ASSERT_EQ(m.GetLevel().ID, "");
  EXPECT_NE(m.GetLevel().Page, index);
  m.refreshModeInfoMap();
  EXPECT_FALSE(m.ModeInfoMap.at(gm::ModeRodov).HasBadge);
}

}  // namespace

namespace {

// ----------------------------------------------------- calls and news

TEST_F(AppsTest, CallRowsAreFilteredByDayButEveryTimeStampIsRead) {
  const Rows rows = {
      {"1", "\U0001F4DE", "2008/10/05 9:02", "Mom", "0:42"},
      {"8", "\U0001F4F2", "2008/10/12 23:59", "Unknown", "missed"},
  };
  Midnight m;
  m.ID = "7";
  auto calls = m.callsFromRows("incoming_calls.csv", rows);
  ASSERT_TRUE(calls) << calls.error().Message();
  ASSERT_EQ(calls->size(), 1u);
  EXPECT_EQ(gm::IncomingCallRow(calls->front()), "\U0001F4DE 10/05 09:02 0:42\nMom");

  auto later = m.callsFromRows("incoming_calls.csv", {rows[0], {"9", "x", "2008/13/01 9:00", "A", "B"}});
  ASSERT_FALSE(later);
  EXPECT_TRUE(later.error().Message().starts_with("failed to parse sentAt: ")) << later.error().Message();
  auto notADay = m.callsFromRows("incoming_calls.csv", {{"", "x", "2008/10/01 9:00", "A", "B"}});
  ASSERT_FALSE(notADay);
  EXPECT_EQ(notADay.error().Message(), "incoming_calls.csv row 1: from \"\" is not a day");
}

TEST_F(AppsTest, NewsRowsMatchTheDayAsWritten) {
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
  EXPECT_TRUE(Access::ReadIncomingCall(m));
  EXPECT_EQ(m.GetLevel().Page->TotalLineCount(), int(m.IncomingCalls.size()));
  Back(m);
  m.currentLevel().CursorY = 1;
  Tick(m);
  Enter(m);
  ASSERT_EQ(m.GetLevel().ID, "outgoing_calls");
  Tick(m);
  EXPECT_TRUE(Access::ReadOutgoingCall(m));
  EXPECT_EQ(m.GetLevel().Page->TotalLineCount(), 4);
  m.refreshModeInfoMap();
  EXPECT_FALSE(m.ModeInfoMap.at(gm::ModeCall).HasBadge);
}

TEST_F(AppsTest, OpeningAnArticleMarksItAndRebuildsTheIndex) {
  Midnight m;
  LoadPhone(m, "1");
  ASSERT_FALSE(m.Newses.empty());
  Open(m, gm::ModeNews);
  Tick(m);
  const auto index = m.GetLevel().Page;
  Tick(m);  // sets the target of the first article
  Enter(m);
  ASSERT_EQ(m.GetLevel().ID, m.Newses[0].ID);
  Tick(m);
  EXPECT_TRUE(m.ReadNews->at(m.Newses[0].ID));
  Back(m);
  EXPECT_NE(m.GetLevel().Page, index);
  EXPECT_FALSE(Access::ShouldUpdateIndex(m));
}

}  // namespace

namespace {

// --------------------------------------------------------- dictionary

TEST_F(AppsTest, CensoringCountsDisplayColumns) {
  EXPECT_EQ(gm::Censor("abcdef"), "??????");
  EXPECT_EQ(gm::Censor("鏡の中"), "??????");
  EXPECT_EQ(gm::Censor(""), "");
}

TEST_F(AppsTest, DictionaryPageIDsParse) {
  struct Case {
    std::string id;
    gm::DictionaryPageID want;
  };
  for (const auto& c : std::vector<Case>{{"", {false, 0, 0}},
                                         {"global-index", {true, 0, 0}},
                                         {"3_1", {false, 3, 1}},
                                         {"global_12_2", {true, 12, 2}},
                                         {"x_y", {false, 0, 0}}}) {
    EXPECT_EQ(gm::ParseDictionaryPageID(c.id), c.want) << c.id;
  }
}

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
  EXPECT_EQ(m.SelectedObject(), "jewelrybox");
  Back(m);
  ASSERT_EQ(m.GetLevel().Mode, gm::ModeDictionary);
  m.currentLevel().CursorY = camera;
  Tick(m);
  Enter(m);
  Tick(m);
  EXPECT_EQ(m.ReadObjects->count("camera"), 0u);
  EXPECT_FALSE(Access::ShouldUpdateIndex(m));
}

TEST_F(AppsTest, GlobalSwitchCyclesTheVariantsAndBackReturnsAtOnce) {
  const int mirror = ObjectIndex("handmirror");
  ASSERT_GE(mirror, 0);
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
  for (int v : {1, 2, 0}) {
    Tick(m);
    Press(m, engine::Key::Digit1);
    EXPECT_EQ(m.GetLevel().ID, fmt::format("global_{}_{}", mirror, v));
  }
  Tick(m);
  Back(m);
  EXPECT_EQ(m.GetLevel().ID, "global-index");
  Tick(m);
  Press(m, engine::Key::Digit1);  // the global switch is back to the local index
  EXPECT_EQ(m.GetLevel().ID, "");
  EXPECT_EQ(m.GetLevel().Mode, gm::ModeDictionary);
}

}  // namespace
