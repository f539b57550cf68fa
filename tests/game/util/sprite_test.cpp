#include "game/util/sprite.hpp"

#include <gtest/gtest.h>

#include "engine/run.hpp"
#include "game/settings_fixture.hpp"

namespace {

using game::util::NewSprite;
using game::util::Sprite;

class SpriteTest : public game::testing::HeadlessFixture {
 protected:
  void SetUp() override {
    // The base fixture has to be set up before a resolution can be chosen; the offsets expected
    // below depend on that resolution.
    HeadlessFixture::SetUp();
    Use("1920x1080");
  }
  static Sprite Load(const char* expression = "normal") {
    auto s = NewSprite("testchar", "", expression);
    // EXPECT is used because ASSERT cannot leave a function that returns a value. After a failed
    // load the test goes on with an empty Sprite.
    EXPECT_TRUE(s.has_value()) << (s ? "" : s.error().Message());
    return s ? *s : Sprite{};
  }
  // Compares the handles, not the pixels, so it tells which frame is meant even when two frames
  // look alike.
  static bool Same(const engine::Image& a, const engine::Image& b) { return a.impl() == b.impl(); }
};

// The talk counter goes up by two per update, starting at 1. The flash stays at 0 up to count 5,
// moves to -4 for 7 to 11 and to 4 for 13 to 17, returns to 0 until 23, and is over at 25 although
// the sprite is still speaking.
TEST_F(SpriteTest, SpeakingFlash) {
  Sprite s = Load();
  struct Step {
    int talk;
    bool active;
    int x;
  } want[] = {
      {1, true, 0},  {3, true, 0},  {5, true, 0},  {7, true, -4},  {9, true, -4}, {11, true, -4},
      {13, true, 4}, {15, true, 4}, {17, true, 4}, {19, true, 0},  {21, true, 0}, {23, true, 0},
      {25, false, 0}, {27, false, 0},
  };
  for (const auto& w : want) {
    s.Update(true);
    EXPECT_EQ(s.TalkTick().Elapsed(), w.talk);
    EXPECT_EQ(s.TalkTick().GetState(), "vocal");
    EXPECT_EQ(s.FlashX(), (std::pair<bool, int>{w.active, w.x})) << w.talk;
  }
}

TEST_F(SpriteTest, MouthLingersThenCloses) {
  Sprite s = Load();
  ASSERT_NE(s.Mouth(), nullptr);
  for (int i = 0; i < 4; ++i) s.Update(true);
  std::vector<int> frames;
  for (int i = 0; i < 5; ++i) {
    s.Update(false);
    // Falling silent restarts the counter, so the five updates give 1, 3, 5, 7 and 9 while the
    // mouth keeps moving.
    EXPECT_EQ(s.TalkTick().Elapsed(), 1 + 2 * i);
    EXPECT_EQ(s.TalkTick().GetState(), "shut");
    frames.push_back(s.Mouth()->CurrentID());
  }
  // Stepped for counts 1 to 9: four updates while speaking and five after
  // make nine ticks, three frames of three ticks.
  EXPECT_NE(frames.front(), frames.back());
  // The counter now reads 11 and more: the mouth rests on its first frame but is still there to be
  // drawn.
  for (int i = 0; i < 6; ++i) {
    s.Update(false);
    EXPECT_EQ(s.Mouth()->CurrentID(), 0);
    ASSERT_NE(s.CurrentMouth(), nullptr);
    EXPECT_TRUE(Same(*s.CurrentMouth(), s.Mouth()->Frames[0].Image));
  }
  EXPECT_FALSE(s.FlashX().first);
}

TEST_F(SpriteTest, BlinkTimings) {
  Sprite s = Load();
  const double scale = 2;  // day scale at 1920
  std::vector<int> blinkTicks;
  // 310 updates cover two full cycles of 150 and the start of a third.
  for (int t = 1; t <= 310; ++t) {
    s.Update(false);
    if (Same(s.Eyes().current, s.Eyes().blink.Current().Image)) blinkTicks.push_back(t);
    EXPECT_TRUE(Same(s.CurrentImage(), s.Eyes().current));
    double want = 0;
    // Ticks 1, 151 and 301 shift by -20, and ticks 2, 152 and 302 by 10. The second shift comes
    // when the blink frame is already gone.
    if (t % 150 == 1) want = -10 * scale;
    if (t % 150 == 2) want = 5 * scale;
    EXPECT_DOUBLE_EQ(s.BlinkOffsetX(), want) << t;
  }
  EXPECT_EQ(blinkTicks, (std::vector<int>{1, 150, 151, 300, 301}));
  // Never while talking.
  Sprite v = Load();
  // A silent first update would shift by -20, so this tick would show a blink offset if there were
  // one.
  v.Update(true);
  EXPECT_DOUBLE_EQ(v.BlinkOffsetX(), 0);
}

TEST_F(SpriteTest, OneShotOpeningPlaysOnce) {
  Sprite s = Load("opening");
  ASSERT_TRUE(s.Eyes().oneshot.has_value());
  for (int t = 1; t <= 18; ++t) {
    s.Update(false);
    EXPECT_TRUE(Same(s.Eyes().current, s.Eyes().oneshot->Current().Image)) << t;
  }
  // Ids count from 0, so the eighteenth tick still shows the sixth frame, the final one before the
  // open eyes take over.
  EXPECT_EQ(s.Eyes().oneshot->CurrentID(), 5);
  s.Update(false);  // t 19: the open-eye cycle
  EXPECT_TRUE(Same(s.Eyes().current, s.Eyes().open.Current().Image));
  EXPECT_EQ(s.Mouth(), nullptr);
  EXPECT_EQ(s.CurrentMouth(), nullptr);
  // Init rewinds the one-shot, which otherwise would not play again.
  s.Init();
  s.Update(false);
  EXPECT_TRUE(Same(s.Eyes().current, s.Eyes().oneshot->Current().Image));
}

TEST_F(SpriteTest, LoadErrors) {
  auto bad = NewSprite("testchar", "b", "normal");  // counts.csv holds a letter
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().Message().starts_with("failed to load frame counts: ")) << bad.error().Message();
  auto missing = NewSprite("testchar", "", "nothing");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Message().starts_with("failed to load frame counts: ")) << missing.error().Message();
  // The added message prefix must not hide the cause: the error still answers to NotExist.
  EXPECT_TRUE(missing.error().Is(engine::ErrorKind::NotExist));
}

// Eyes, mouth and (full status only) the full layer, each at the options'
// place. The stand-in mouth lies on a clear corner of the eyes picture, so
// the eyes-then-mouth order cannot show here; the full layer's can.
TEST_F(SpriteTest, DrawsLayers) {
  Sprite s = Load();
  // Speaking makes sure there is a current mouth to draw and to read pixels from.
  s.Update(true);
  ASSERT_NE(s.CurrentMouth(), nullptr);
  const auto eyes = s.CurrentImage().ReadPixels();
  const auto mouth = s.CurrentMouth()->ReadPixels();
  engine::DrawImageOptions opts;
  opts.geom.Translate(10, 20);
  const auto draw = [&](game::util::SpriteStatus status) {
    engine::Image screen = engine::Image::New(80, 130);
    s.Draw(screen, opts, status);
    return screen.ReadPixels();
  };
  const auto normal = draw(game::util::SpriteStatusNormal);
  const auto full = draw(game::util::SpriteStatusFull);

  // Both sample points must be opaque, or the drawn pixel would be a blend and could not equal the
  // source.
  ASSERT_EQ(eyes.At(30, 50).a, 255);
  ASSERT_EQ(mouth.At(6, 3).a, 255);
  for (const auto* px : {&normal, &full}) {
    // Left of and above the translation (10, 20). The other points are shifted by it: (6, 3) lands
    // on (16, 23), and (30, 50) on (40, 70).
    EXPECT_EQ(px->At(5, 15).a, 0) << "drawn outside the translation";
    EXPECT_EQ(px->At(16, 23), mouth.At(6, 3)) << "mouth not at the origin";
  }
  EXPECT_EQ(normal.At(40, 70), eyes.At(30, 50)) << "eyes not at the origin";
  EXPECT_EQ(full.At(40, 70).a, 255);
  EXPECT_NE(full.At(40, 70), eyes.At(30, 50)) << "full layer not drawn over the eyes";
}

// Off stage a sprite lets its pictures go but keeps its clocks: brought
// back, it draws what a sprite that never left draws, tick for tick, and
// while away it holds no picture.
TEST_F(SpriteTest, DroppedPicturesComeBackWithTheSameFrames) {
  Sprite kept = Load(), dropped = Load();
  const auto draw = [](const Sprite& s) {
    engine::Image screen = engine::Image::New(80, 130);
    s.Draw(screen, engine::DrawImageOptions{}, game::util::SpriteStatusFull);
    return screen.ReadPremultiplied();
  };
  for (int t = 0; t < 40; ++t) {
    // Four ticks of speech and five of silence in turn, so the mouth opens and closes again and
    // again.
    kept.Update(t % 9 < 4);
    dropped.Update(t % 9 < 4);
  }
  // Taken with both sprites loaded. A third one must raise the count and, once dropped, bring it
  // back exactly.
  const auto before = engine::LiveTextures();
  {
    Sprite other = Load();
    other.Update(false);
    EXPECT_GT(engine::LiveTextures().count, before.count);
    other.DropPictures();
    EXPECT_EQ(engine::LiveTextures().count, before.count) << "every picture goes";
  }
  dropped.DropPictures();
  EXPECT_TRUE(dropped.PicturesDropped());
  EXPECT_LT(engine::LiveTextures().count, before.count);
  ASSERT_TRUE(dropped.LoadPictures());
  EXPECT_FALSE(dropped.PicturesDropped());
  // Blinks and talking over a whole blink cycle and more.
  for (int t = 40; t < 40 + game::util::BLINK_CYCLE + 20; ++t) {
    SCOPED_TRACE(t);
    kept.Update(t % 9 < 4);
    dropped.Update(t % 9 < 4);
    // Both sprites got the same updates, so a clock that stopped or restarted while the pictures
    // were away would show as a differing frame.
    ASSERT_EQ(draw(kept), draw(dropped));
  }
}

TEST(IsVocal, Marks) {
  using game::util::IsVocal;
  EXPECT_FALSE(IsVocal(std::string_view("")));
  EXPECT_TRUE(IsVocal(std::string_view("あ")));
  EXPECT_TRUE(IsVocal(std::string_view("え\u2026")));
  for (const char* silent : {"a.", "a,", "あ。", "あ、", "あ？", "あ！", "a?", "a!", "あ\u2015"}) {
    EXPECT_FALSE(IsVocal(std::string_view(silent))) << silent;
  }
}

}  // namespace
