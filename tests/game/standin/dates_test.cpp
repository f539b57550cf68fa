// The stand-in texts keep to the story's calendar: day 1 is 5 October 2008
// and day 7 is 11 October; what the phone lists comes in date order, each on
// its own day, and the endings' cards name a day of the story.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "game/script/game_tables.hpp"
#include "game/script/loader.hpp"
#include "game/state/midnight/midnight.hpp"
#include "game/tick/tick.hpp"
#include "game/util/timefmt.hpp"
#include "../state/midnight/phone_fixture.hpp"
#include "../languages.hpp"

namespace {

using gametest::kLangs;

std::string Date(const game::util::Time& t) {
  const auto c = game::util::ToCivil(t);
  return fmt::format("{:04}-{:02}-{:02}", c.Year, c.Month, c.Day);
}

// The date of a story day.
std::string DayDate(int day) { return Date(game::resource::Time(day, "day", game::tick::Tick{})); }

class StandinDates : public phonetest::PhoneTest {};

TEST_F(StandinDates, PhoneListsComeInDateOrderEachOnItsDay) {
  for (const std::string lang : kLangs) {
    SCOPED_TRACE(lang);
    game::settings::Current().Lang = lang;
    ASSERT_TRUE(game::util::LoadUIText(lang));
    game::state::midnight::Midnight m;
    game::savedata::Data r;
    m.ID = "7";
    auto loaded = m.Load(r);
    ASSERT_TRUE(loaded) << loaded.error().Message();
    ASSERT_GE(m.ReceivedMails.size(), 2u);
    for (std::size_t i = 0; i < m.ReceivedMails.size(); ++i) {
      const auto& mail = m.ReceivedMails[i];
      EXPECT_EQ(Date(mail.ReceivedAt), DayDate(mail.From)) << mail.ID;
      if (i > 0) {
        EXPECT_LE(m.ReceivedMails[i - 1].ReceivedAt.Unix, mail.ReceivedAt.Unix) << m.ReceivedMails[i - 1].ID << " before " << mail.ID;
      }
    }
    ASSERT_FALSE(m.IncomingCalls.empty());
    for (std::size_t i = 0; i < m.IncomingCalls.size(); ++i) {
      const auto& call = m.IncomingCalls[i];
      EXPECT_EQ(Date(call.ReceivedAt), DayDate(call.From)) << i;
      if (i > 0) { EXPECT_LE(m.IncomingCalls[i - 1].ReceivedAt.Unix, call.ReceivedAt.Unix) << i; }
    }
  }
  game::settings::Current().Lang = "en";
  ASSERT_TRUE(game::util::LoadUIText("en"));
}

// The first line of an ending's card is a day of the story, written the way
// each language writes a month and a day.
TEST_F(StandinDates, EndingCardsNameADayOfTheStory) {
  auto written = [](const std::string& lang, int month, int day) {
    if (lang == "en") {
      static const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
      return fmt::format("{} {}", months[month - 1], day);
    }
    if (lang == "ko") return fmt::format("{}월 {}일", month, day);
    return fmt::format("{}月{}日", month, day);
  };
  for (const std::string lang : kLangs) {
    ASSERT_TRUE(game::resource::Load(lang));
    std::vector<std::string> days;
    for (int d = 1; d <= 7; ++d) {
      const auto c = game::util::ToCivil(game::resource::Time(d, "day", game::tick::Tick{}));
      days.push_back(written(lang, c.Month, c.Day));
    }
    auto tables = game::script::GameTables();
    game::script::BasicCsvLoader loader;
    int cards = 0;
    for (const std::string id : {"ending_g", "ending_p"}) {
      SCOPED_TRACE(lang + " " + id);
      auto list = game::script::LoadBasicCSV(loader, id, lang, *tables);
      ASSERT_TRUE(list) << list.error().Message();
      for (const auto& c : **list) {
        const auto* card = std::get_if<game::script::Intro>(&c);
        if (card == nullptr) continue;
        ++cards;
        const std::string first = card->Statement.substr(0, card->Statement.find('\n'));
        EXPECT_NE(std::find(days.begin(), days.end(), first), days.end()) << first;
      }
    }
    EXPECT_EQ(cards, 2) << lang;
  }
  ASSERT_TRUE(game::resource::Load("en"));
}

}  // namespace
