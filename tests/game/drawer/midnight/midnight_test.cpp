#include "game/drawer/midnight/midnight.hpp"

#include <gtest/gtest.h>

#include "game/util/timefmt.hpp"
#include "../../state/midnight/phone_fixture.hpp"

namespace {

namespace dm = game::drawer::midnight;
namespace sm = game::state::midnight;

TEST(ScrollThumb, Arithmetic) {
  struct Case {
    int total, shown, offset;
    dm::Thumb want;
  };
  const std::vector<Case> cases = {
      {25, 10, 5, {28, 85}},   // 28.4 and 85.2, truncated
      {10, 10, 0, {0, 142}},   // everything shown
      {3, 10, 0, {0, 142}},    // fewer lines than the view
      {7, 4, 3, {60, 142}},
      {0, 4, 0, {0, 142}},     // no rows: the whole track
      {10, 10, -2, {0, 113}},  // a negative top counts as 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dm::ScrollThumb(c.total, c.shown, c.offset), c.want) << c.total << " " << c.offset;
  }
}

TEST(FooterLabel, GamepadGlyphs) {
  struct Case {
    bool pad;
    std::string type;
    int position;
    std::string label, want;
  };
  const std::vector<Case> cases = {
      {true, "x", 1, "Select", "(A) Select"},  {true, "x", 0, "Prev", "(X) Prev"},
      {true, "ps", 2, "Return", "(◯) Return"}, {true, "ps", 0, "Prev", "(□) Prev"},
      {false, "ps", 2, "Return", "Return"},    {true, "", 1, "Select", "Select"},
      {true, "x", 1, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dm::addGamepadButtonToFooterLabel(c.pad, c.type, c.position, c.label), c.want);
  }
}

class PhoneDrawerTest : public phonetest::PhoneTest {};

TEST_F(PhoneDrawerTest, StoryTimeAndWeekdayByDay) {
  struct Case {
    std::string day;
    int month, date, weekday;
  };
  for (const auto& c : std::vector<Case>{{"1", 10, 5, 0}, {"7", 10, 11, 6}}) {
    auto d = dm::NewMidnight(c.day);
    ASSERT_TRUE(d) << d.error().Message();
    const auto civil = game::util::ToCivil(d->StoryTime());
    EXPECT_EQ(civil.Month, c.month);
    EXPECT_EQ(civil.Day, c.date);
    EXPECT_EQ(civil.Weekday, c.weekday);
    EXPECT_GE(civil.Hour * 60 + civil.Minute, 22 * 60);
    EXPECT_LE(civil.Hour * 60 + civil.Minute, 23 * 60 + 29);
  }
}

TEST_F(PhoneDrawerTest, FirstFrameIsBlackAndAMissingSoundFailsTheUpdate) {
  sm::Midnight m;
  LoadPhone(m, "1");
  auto d = dm::NewMidnight("1");
  ASSERT_TRUE(d) << d.error().Message();
  Tick(m);
  ASSERT_TRUE(d->Update(m));
  engine::Image screen = engine::Image::New(1280, 720);
  d->Draw(screen);
  EXPECT_EQ(screen.At(640, 300), (engine::Color{0, 0, 0, 255}));

  m.FXTick.Change("no_such_sound");
  Tick(m);
  auto r = d->Update(m);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message().rfind("failed to update fx: failed to load fx: ", 0), 0u) << r.error().Message();
}

TEST_F(PhoneDrawerTest, AScreenWithoutAPageDrawsNoDisplayContent) {
  sm::Midnight m;
  LoadPhone(m, "1");
  auto d = dm::NewMidnight("1");
  ASSERT_TRUE(d);
  sm::Level l;
  l.Mode = "news";
  m.Hierarchy.push(l);
  for (int i = 0; i < 31; i++) Tick(m);
  m.currentLevel().Page = nullptr;  // the news application builds one; this screen has none
  ASSERT_TRUE(d->Update(m));
  engine::Image without = engine::Image::New(1280, 720);
  d->Draw(without);
  // With a page the scroll thumb is drawn on the track at x 390-393.
  auto page = game::layout::midnight::page::NewArticle();
  page->AddRow(0, {game::layout::midnight::page::TextCompound{"hello", {}, 0}});
  m.currentLevel().Page = page;
  ASSERT_TRUE(d->Update(m));
  engine::Image with = engine::Image::New(1280, 720);
  d->Draw(with);
  EXPECT_EQ(with.At(391 * 2, 100 * 2), (engine::Color{204, 222, 235, 255}));
  EXPECT_NE(without.At(391 * 2, 100 * 2), (engine::Color{204, 222, 235, 255}));
}

}  // namespace
