#include <gtest/gtest.h>

#include "engine/fault.hpp"
#include "engine/run.hpp"
#include "game/util/animation.hpp"

namespace {

using namespace game::util;

class AnimationLoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(engine::InitHeadless()); }
};

TEST_F(AnimationLoad, FolderInLexicalOrder) {
  auto a = NewAnimation("images/ui/indicator", 3, true);
  ASSERT_TRUE(a) << a.error().Message();
  ASSERT_EQ(a->Frames.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(a->Frames[i].Order, i);
    EXPECT_EQ(a->Frames[i].Length, 3);
    EXPECT_TRUE(a->Frames[i].Image.Valid());
  }
  EXPECT_EQ(a->Frames[0].filename, "full_cmp/images/ui/indicator/indicator_0000.png");
  EXPECT_EQ(a->Frames[0].Image.Width(), 20);

  // Given names keep the given order, not the numbers.
  auto named = LoadAnimationWithNames(
      {"images/ui/indicator/indicator_0001.png", "images/ui/indicator/indicator_0000.png"}, 2, false);
  ASSERT_TRUE(named);
  EXPECT_EQ(named->Frames[0].Order, 1);
  EXPECT_EQ(named->Frames[1].Order, 0);
}

TEST_F(AnimationLoad, Errors) {
  auto missing = NewAnimation("images/nothing", 3, true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "directory or file not found: images/nothing");
  // "rs_hovered.png", "night_start.png": letters after the last underscore.
  auto letters = NewAnimation("images/ui/gamepad/x", 3, true);
  ASSERT_FALSE(letters);
  EXPECT_NE(letters.error().Message().find("invalid syntax"), std::string::npos) << letters.error().Message();
  auto absent = LoadAnimationWithNames({"images/ui/indicator/indicator_0100.png"}, 3, true);
  ASSERT_FALSE(absent);
  EXPECT_TRUE(absent.error().Is(engine::ErrorKind::NotExist));
}

// A streamed animation holds one picture, the frame on show, with the same
// pixels and timing as the animation that holds them all; errors stay load
// errors. A looping one, which shows its frames again and again, keeps
// them packed; a run shown once keeps nothing.
TEST_F(AnimationLoad, StreamedHoldsOnlyTheFrameOnShow) {
  for (const bool loop : {true, false}) {
    SCOPED_TRACE(loop ? "looping" : "once");
    auto all = NewAnimation("images/ui/indicator", 3, loop);
    ASSERT_TRUE(all);
    const auto start = engine::LiveTextures();
    auto one = NewStreamedAnimation("images/ui/indicator", 3, loop);
    ASSERT_TRUE(one) << one.error().Message();
    EXPECT_TRUE(one->Streamed());
    EXPECT_EQ(engine::LiveTextures().count, start.count) << "nothing is held before a frame is shown";
    ASSERT_EQ(one->Frames.size(), all->Frames.size());
    for (std::size_t i = 0; i < all->Frames.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(one->Frames[i].Packed != nullptr, loop);
      EXPECT_EQ(one->CurrentID(), all->CurrentID());
      const auto& f = one->Current();
      EXPECT_EQ(f.filename, all->Current().filename);
      EXPECT_EQ(f.Order, all->Current().Order);
      EXPECT_EQ(f.Length, 3);
      EXPECT_EQ(f.Image.ReadPremultiplied(), all->Current().Image.ReadPremultiplied());
      EXPECT_EQ(engine::LiveTextures().count, start.count + 1);
      EXPECT_EQ(engine::LiveTextures().bytes, start.bytes + 20 * 20 * 4);
      one->Update(3);
      all->Update(3);
    }
    EXPECT_EQ(one->CurrentID(), loop ? 0 : int(all->Frames.size()) - 1) << "it loops, or stays on its last frame";
    one = NewAnimation("images/nothing", 3, true);  // drops the animation
    EXPECT_EQ(engine::LiveTextures().count, start.count);
  }

  auto lengths = NewStreamedFreeAnimation("images/effects/candidate/gray", {1, 2, 3, 4, 5}, false);
  ASSERT_TRUE(lengths);
  EXPECT_EQ(lengths->Frames[4].Length, 5);
  auto missing = NewStreamedAnimation("images/nothing", 3, true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "directory or file not found: images/nothing");
  auto letters = NewStreamedAnimation("images/ui/gamepad/x", 3, true);
  EXPECT_FALSE(letters);
}

// A trimmed animation of band frames draws the same pixels, scaled and
// moved as the game draws them, from far fewer bytes. (At scales where a
// pixel centre falls on a texel edge, rounding may pick the other texel.)
TEST_F(AnimationLoad, TrimmedDrawsTheSamePixelsFromLess) {
  auto full = NewAnimation("images/room/footer/normal", 2, true);
  ASSERT_TRUE(full);
  const auto before = engine::LiveTextures();
  auto trimmed = NewTrimmedAnimation("images/room/footer/normal", 2, true);
  ASSERT_TRUE(trimmed) << trimmed.error().Message();
  const long long held = engine::LiveTextures().bytes - before.bytes;
  long long fullBytes = 0;
  for (const auto& f : full->Frames) fullBytes += std::int64_t(f.Image.Width()) * f.Image.Height() * 4;
  EXPECT_LT(held, fullBytes / 2);
  ASSERT_EQ(trimmed->Frames.size(), full->Frames.size());
  EXPECT_EQ(trimmed->Frames[0].OffsetX, 0);
  EXPECT_GT(trimmed->Frames[0].OffsetY, 0) << "the band lies along the bottom";

  // At each screen size's scale of the 960-wide day pictures.
  for (const double scale : {4.0 / 3.0, 2.0, 8.0 / 3.0}) {
    SCOPED_TRACE(scale);
    const int w = int(960 * scale), h = int(540 * scale);
    engine::Image a = engine::Image::New(w, h), b = engine::Image::New(w, h);
    full->Init();
    trimmed->Init();
    for (std::size_t i = 0; i < full->Frames.size(); ++i) {
      SCOPED_TRACE(i);
      for (auto* img : {&a, &b}) img->Fill(engine::Color{0, 0, 60, 255});
      engine::DrawImageOptions o;
      o.geom.Scale(scale, scale);
      o.geom.Translate(0, -35 * scale);
      o.color.ScaleAlpha(0.5f);
      full->Draw(a, o);
      trimmed->Draw(b, o);
      EXPECT_TRUE(a.ReadPremultiplied() == b.ReadPremultiplied());
      full->Update(2);
      trimmed->Update(2);
    }
  }
  EXPECT_FALSE(NewTrimmedAnimation("images/nothing", 2, true));
}

// A small mark on a phone-sized layer, trimmed alone or as the frames of a
// streamed run, placed by its offset at the phone's scale draws what the
// whole layer draws.
TEST_F(AnimationLoad, TrimmedLayersAtTheirPlaceDrawTheWholeLayer) {
  const auto place = [](const Frame& f) {
    engine::DrawImageOptions o;
    o.geom.Translate(f.OffsetX, f.OffsetY);
    o.geom.Scale(3, 3);
    return o;
  };
  const auto same = [&](const engine::Image& whole, const Frame& part) {
    engine::Image a = engine::Image::New(1920, 1080), b = engine::Image::New(1920, 1080);
    engine::DrawImageOptions o;
    o.geom.Scale(3, 3);
    a.DrawImage(whole, o);
    b.DrawImage(part.Image, place(part));
    return a.ReadPremultiplied() == b.ReadPremultiplied();
  };
  auto whole = LoadImage("images/midnight/root/badges/mail.png");
  auto badge = LoadTrimmedImage("images/midnight/root/badges/mail.png");
  ASSERT_TRUE(whole);
  ASSERT_TRUE(badge) << badge.error().Message();
  EXPECT_GT(badge->OffsetX, 0);
  EXPECT_LT(badge->Image.Width(), whole->Width());
  EXPECT_TRUE(same(*whole, *badge));
  EXPECT_FALSE(LoadTrimmedImage("images/nothing.png"));

  auto full = NewAnimation("images/midnight/root/icons/mail", 6, false);
  auto run = NewStreamedAnimation("images/midnight/root/icons/mail", 6, false, true);
  ASSERT_TRUE(full);
  ASSERT_TRUE(run) << run.error().Message();
  for (std::size_t i = 0; i < full->Frames.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(run->Current().Image.Width(), full->Current().Image.Width());
    EXPECT_TRUE(same(full->Current().Image, run->Current()));
    full->Update(6);
    run->Update(6);
  }
}

TEST_F(AnimationLoad, FreeLengths) {
  auto a = NewFreeAnimation("images/effects/candidate/gray", {1, 2, 3, 4, 5, 6}, false);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Frames.size(), 5u);
  EXPECT_EQ(a->Frames[4].Length, 5);
  EXPECT_THROW(NewFreeAnimation("images/effects/candidate/gray", {1, 2}, false), engine::FaultError);
}

TEST_F(AnimationLoad, Icon) {
  auto icon = NewIcon("test_icon");
  ASSERT_TRUE(icon) << icon.error().Message();
  EXPECT_EQ(icon->Current(false).impl(), icon->Normal.impl());
  EXPECT_EQ(icon->Current(true).impl(), icon->Highlighted.Frames[0].Image.impl());
  icon->Highlighted.Update(3);
  EXPECT_EQ(icon->Current(true).impl(), icon->Highlighted.Frames[1].Image.impl());
  EXPECT_FALSE(NewIcon("nothing"));
}

TEST_F(AnimationLoad, FadesAndStrokeDrawInsideTheScreen) {
  engine::Image screen = engine::Image::New(1920, 1080);
  game::tick::Tick t;
  t.Advance(4);
  DrawFadeOut(screen, t, 30, 3);
  EXPECT_EQ(screen.At(1919, 1079).a, 51);
  screen.Clear();
  DrawFadeIn(screen, t.Sub(100), 30, 3);  // before the fade: nothing
  EXPECT_EQ(screen.At(0, 0).a, 0);

  engine::Image box = engine::Image::New(20, 20);
  StrokeRect(box, 0, 0, 20, 20, 4, engine::Color{255, 0, 0, 255}, false);
  EXPECT_EQ(box.At(0, 0).a, 255);    // the stroke reaches the given edge
  EXPECT_EQ(box.At(19, 19).a, 255);
  EXPECT_EQ(box.At(10, 10).a, 0);    // and stays inside it
  EXPECT_EQ(box.At(4, 10).a, 0);
}

}  // namespace
