/*
 * Loads picture configs by name, steps them with lists of actions, and checks which variant each
 * layer then shows, how the main, sub and intro timelines count, when frames are decoded, what is
 * drawn and how layers scroll. Counts, chosen variants and scroll offsets carry over from one
 * update to the next, so the number and order of steps in a test is part of what it expects. The
 * fixture turns load and update errors into test failures. Decoding of frame notes is tested
 * apart, without the fixture.
 */
#include "game/cake/cake.hpp"

#include <gtest/gtest.h>

#include "engine/run.hpp"
#include "game/settings_fixture.hpp"
#include "game/tools/compile/compile.hpp"

namespace {

using game::cake::Cake;
using game::cake::NewCake;
using Actions = std::vector<std::string>;

class CakeTest : public game::testing::HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    // The wrap check in the scrolling test expects a slide width of 1280, the width of this
    // resolution.
    Use("1280x720");
  }

  static Cake Load(const char* name) {
    auto c = NewCake(name);
    EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().Message());
    // The failure above does not end the test, so an empty cake is handed back in place of the
    // missing one.
    return c ? *c : Cake{};
  }
  static void Step(Cake& c, const Actions& a, int speed = 1) {
    auto r = c.Update(a, speed);
    // A failed assertion leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(r.has_value()) << r.error().Message();
  }
  // The reference points into the cake itself, so one that is kept shows the results of later
  // updates too.
  static const game::cake::Layer& L(const Cake& c, const char* id) {
    for (const auto& l : c.Layers)
      if (l.ID == id) return l;
    ADD_FAILURE() << "no layer " << id;
    return c.Layers.front();
  }
};

TEST_F(CakeTest, ConfigIsReadWithoutFrames) {
  Cake c = Load("test");
  EXPECT_EQ(c.Name, "test");
  ASSERT_EQ(c.Layers.size(), 2u);
  EXPECT_EQ(c.Layers[1].ID, "front");
  EXPECT_TRUE(c.Layers[1].SubTimeline);
  ASSERT_EQ(c.Actions.size(), 6u);
  EXPECT_FALSE(c.Actions[0].Intro.has_value());
  ASSERT_TRUE(c.Actions[2].Intro.has_value());
  EXPECT_EQ(c.Actions[2].Intro->at("front"), "intro");
  EXPECT_TRUE(c.Actions[1].ResetTimeline);
  EXPECT_TRUE(c.Actions[2].ResetSubTimeline);
  // Reading the config decodes no pictures; a variant gets its frames in the update that first
  // chooses it.
  for (const auto& l : c.Layers)
    for (const auto& v : l.Variants) EXPECT_FALSE(v.frames) << v.ID;

  EXPECT_TRUE(NewCake("shop-around").has_value());  // "Loop" is ignored
  auto missing = NewCake("nothing");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(engine::ErrorKind::NotExist));
  // The first text is cut off before its closing brace; the second is well-formed JSON with a
  // number where the ID's text belongs.
  EXPECT_FALSE(game::cake::DecodeCake("x", "{\"Layers\": 3"));
  EXPECT_FALSE(game::cake::DecodeCake("x", "{\"Layers\": [{\"ID\": 5}]}"));
}

TEST_F(CakeTest, ActionsChooseVariantsAndLoadThemOnce) {
  Cake c = Load("test");
  Step(c, {"default"});
  EXPECT_EQ(L(c, "back").CurrentName, "still");
  EXPECT_EQ(L(c, "front").CurrentName, "hold");
  EXPECT_EQ(L(c, "front").CausedBy, "default");
  const auto& hold = L(c, "front").CurrentVariant();
  ASSERT_TRUE(hold.frames);
  ASSERT_EQ(hold.frames->size(), 3u);
  // A name listed twice is decoded once.
  EXPECT_EQ((*hold.frames)[0].image.impl(), (*hold.frames)[1].image.impl());
  EXPECT_NE((*hold.frames)[1].image.impl(), (*hold.frames)[2].image.impl());
  EXPECT_EQ((*hold.frames)[2].left, 2);
  for (const auto& v : L(c, "back").Variants)
    if (v.ID == "four") {
      // No action has chosen this variant yet, so it must still be without frames.
      EXPECT_FALSE(v.frames);
    }

  // A later action in file order wins, whatever the list order.
  Step(c, {"four", "default", "no-such-action", ""});
  // Both known actions set this layer, and "four" wins although it is listed first. The unknown
  // and the empty name are passed over without an error.
  EXPECT_EQ(L(c, "back").CurrentName, "four");
  EXPECT_EQ(L(c, "back").CausedBy, "four");
  EXPECT_EQ(c.Tick.GetState(), "four");
  auto frames = L(c, "back").CurrentVariant().frames;
  Step(c, {"four", "default"});
  EXPECT_EQ(L(c, "back").CurrentVariant().frames, frames);  // not loaded again

  // A layer no listed action names shows nothing.
  Step(c, {"four"});
  EXPECT_EQ(L(c, "front").CurrentName, "");
  EXPECT_EQ(L(c, "front").CurrentVariant().ID, "");
}

TEST_F(CakeTest, TimelinesAndIntro) {
  Cake c = Load("test");
  // Intro frames: 2 at speed 3, over from intro tick 3.
  struct Want {
    std::int64_t intro, tick, sub;
    const char* front;
    const char* back;
  } want[] = {
      {1, 0, 0, "intro", "still"},
      {2, 0, 0, "intro", "still"},
      {3, 0, 0, "hold", "still"},  // the intro naming "back" has no effect
      {3, 1, 1, "hold", "still"},
      {3, 2, 2, "hold", "still"},
  };
  // Each row is the state after one more update. The third brings the intro count to 3 and already
  // shows "hold", but the main and sub counts leave 0 only on the fourth, while the intro count
  // stays at 3.
  for (const auto& w : want) {
    Step(c, {"default", "greet"});
    EXPECT_EQ(c.IntroTick.GetState(), "greet");
    EXPECT_EQ(c.IntroTick.Elapsed(), w.intro);
    EXPECT_EQ(c.Tick.Elapsed(), w.tick);
    EXPECT_EQ(c.SubTick.Elapsed(), w.sub);
    EXPECT_EQ(L(c, "front").CurrentName, w.front);
    EXPECT_EQ(L(c, "back").CurrentName, w.back);
  }
  EXPECT_EQ(c.SubTick.GetState(), "greet");
  EXPECT_TRUE(c.IntroOver());

  // Dropping the intro action restarts the intro timeline with no name and
  // holds the main ones at 0 for that update.
  Step(c, {"default"});
  EXPECT_EQ(c.IntroTick.GetState(), "");
  EXPECT_EQ(c.IntroTick.Elapsed(), 1);
  EXPECT_EQ(c.Tick.Elapsed(), 0);
  EXPECT_EQ(c.SubTick.Elapsed(), 0);
  Step(c, {"default"}, 2);
  // The speed is added to the count, so a single update takes it from 0 to 2.
  EXPECT_EQ(c.Tick.Elapsed(), 2);

  // A restart sets the count to 0 before this update's step; the action
  // staying listed does not restart it again.
  Step(c, {"default", "four"});
  EXPECT_EQ(c.Tick.GetState(), "four");
  EXPECT_EQ(c.Tick.Elapsed(), 1);
  Step(c, {"default", "four"});
  EXPECT_EQ(c.Tick.Elapsed(), 2);
  // The new action restarted the main timeline alone; the sub timeline keeps the name of the
  // action that last restarted it, though that one is no longer listed.
  EXPECT_EQ(c.SubTick.GetState(), "greet");
}

TEST_F(CakeTest, VariantFrameIndex) {
  Cake c = Load("test");
  Step(c, {"four"});
  const auto& v = L(c, "back").CurrentVariant();
  ASSERT_EQ(v.ID, "four");
  ASSERT_TRUE(v.frames);
  struct Case {
    std::int64_t e;
    int id;
    bool over;
  } cases[] = {{0, 0, false}, {5, 0, false}, {6, 1, false}, {17, 2, false}, {18, 3, true}, {100, 3, true}};
  // The cases fit four frames at speed 6: the index is the count divided by 6, held at 3. The
  // variant is over as soon as its last frame begins, at 3 * 6 = 18, not after that frame has had
  // its own 6 ticks.
  for (const auto& k : cases) {
    EXPECT_EQ(v.CurrentID(k.e), k.id) << k.e;
    EXPECT_EQ(v.Over(k.e), k.over) << k.e;
    EXPECT_EQ(v.Current(k.e), &(*v.frames)[k.id]);
  }
  game::cake::Variant loop = v;
  loop.IsLoop = true;
  // 24 / 6 = 4 wraps round to frame 0, and a loop is never over.
  EXPECT_EQ(loop.CurrentID(24), 0);
  EXPECT_FALSE(loop.Over(100));
  game::cake::Variant still = v;
  // Speed 0 holds the first frame for good, so such a variant never counts as over.
  still.Speed = 0;
  EXPECT_EQ(still.CurrentID(100), 0);
  EXPECT_FALSE(still.Over(100));
  game::cake::Variant unloaded;
  unloaded.Speed = 3;
  EXPECT_EQ(unloaded.Current(5), nullptr);
  EXPECT_FALSE(unloaded.Over(100));
}

TEST_F(CakeTest, LoadErrorsAreRetried) {
  Cake c = Load("test");
  auto r = c.Update({"default", "broken"}, 1);
  ASSERT_FALSE(r);
  // The message names the variant, the layer and the image in turn, and the error kind must
  // survive this wrapping.
  EXPECT_TRUE(r.error().Message().starts_with(
      "failed to load variant broken of layer front: failed to load image missing_0000.png: "))
      << r.error().Message();
  EXPECT_TRUE(r.error().Is(engine::ErrorKind::NotExist));
  // A failed load is not remembered as done: the same list fails again, and dropping the broken
  // action makes the cake usable once more.
  EXPECT_FALSE(c.Update({"default", "broken"}, 1));
  EXPECT_TRUE(c.Update({"default"}, 1));
}

TEST_F(CakeTest, DrawsByDepthAndSkipsEmptyFrames) {
  Cake c = Load("test");
  // Looks up the variant chosen by the latest step, so it must be called after the step whose
  // frame is wanted.
  auto frameOf = [&](const char* layer) { return L(c, layer).CurrentVariant().Current(0)->image; };
  engine::DrawImageOptions opts;
  opts.geom.Translate(2, 1);

  Step(c, {"default"});
  engine::Image screen = engine::Image::New(16, 16);
  c.Draw(screen, opts);
  engine::Image back = frameOf("back"), front = frameOf("front");
  EXPECT_EQ(screen.At(2, 1), back.At(0, 0));
  // Less the translation of (2, 1), this is picture point (3, 3). The front frame's own (1, 1)
  // lands there, so that frame starts at (2, 2).
  EXPECT_EQ(screen.At(5, 4), front.At(1, 1));  // equal depth: file order, front on top
  EXPECT_EQ(screen.At(0, 0).a, 0);

  Step(c, {"default", "empty"});
  // Without this, the back pixel left from the last draw could pass the check even if nothing were
  // drawn.
  screen.Clear();
  c.Draw(screen, opts);
  EXPECT_EQ(screen.At(3, 2), back.At(1, 1));

  Step(c, {"default", "edge"});
  screen.Clear();
  c.Draw(screen, opts);
  // Picture point (1, 1) shows the frame's (2, 1), so the frame's corner lies at (-1, 0), past the
  // left edge.
  EXPECT_EQ(screen.At(3, 2), frameOf("front").At(2, 1));
}

TEST_F(CakeTest, ShopAroundIntroThenWalk) {
  Cake c = Load("shop-around");
  for (int k = 1; k <= 12; ++k) {
    Step(c, {"default", "walk"});
    // The main timeline takes the action's name on the first update, although its count is held at
    // 0 until the intro ends.
    EXPECT_EQ(c.Tick.GetState(), "walk");
    EXPECT_EQ(c.IntroTick.Elapsed(), std::min(k, 9));
    EXPECT_EQ(c.Tick.Elapsed(), std::max(0, k - 9));
    // start: 4 frames at speed 3, over from intro tick 9.
    const char* want = k < 9 ? "start" : "walk";
    for (const char* layer : {"body", "eye", "mouth"}) EXPECT_EQ(L(c, layer).CurrentName, want) << k << layer;
  }
}

TEST_F(CakeTest, ShopAroundScrolls) {
  Cake c = Load("shop-around");
  double prev = 0;
  for (int k = 1; k <= 30; ++k) {
    Step(c, {"default", "walk"});
    // elapsed = intro count + main count.
    int e = std::min(k, 9) + std::max(0, k - 9);
    // The offset adds up over the updates, so the speed of one update is the difference from the
    // offset before it.
    double step = L(c, "people").ScrollLeft.v - prev;
    prev = L(c, "people").ScrollLeft.v;
    // Nothing moves up to count 4. Then the speed ramps up: 0.6 / 15 = 0.04 at count 5, 0.3 at 18,
    // and the full 0.6 from 19 on.
    double want = e < 5 ? 0 : (e < 20 ? -0.6 / (20 - e) : -0.6);
    EXPECT_NEAR(step, want, 1e-12) << e;
  }
  EXPECT_LT(L(c, "bg").ScrollLeft.v, 0);
  EXPECT_EQ(L(c, "body").ScrollLeft.v, 0);

  // Wrap at the slide width.
  for (auto& l : c.Layers)
    if (l.ID == "people") l.ScrollLeft = -1279.7;
  Step(c, {"default", "walk"});
  // -1279.7 - 0.6 = -1280.3, and adding the width of 1280 leaves -0.3: the overshoot is kept, so
  // the slide does not jump.
  EXPECT_NEAR(L(c, "people").ScrollLeft.v, -0.3, 1e-9);

  // Standing slows down to a stop; the entrance stops at once.
  Cake s = Load("shop-around");
  Step(s, {"default", "stand"});
  EXPECT_NEAR(L(s, "people").ScrollLeft.v, -0.6 / 9, 1e-12);
  // With the step above these make eleven updates, by which the slowdown must have ended; one more
  // has to leave the offset exactly as it was.
  for (int i = 0; i < 10; ++i) Step(s, {"default", "stand"});
  double stopped = L(s, "people").ScrollLeft.v;
  Step(s, {"default", "stand"});
  EXPECT_EQ(L(s, "people").ScrollLeft.v, stopped);
  Cake z = Load("shop-around");
  Step(z, {"default", "zad_appear"});
  EXPECT_EQ(L(z, "people").ScrollLeft.v, 0);

  // Other pictures never scroll, whatever their layers are called.
  Cake t = Load("title");
  for (int i = 0; i < 30; ++i) Step(t, {"default", "walk"});
  EXPECT_EQ(L(t, "bg").ScrollLeft.v, 0);
}

TEST(FrameNote, Decode) {
  auto n = game::tools::compile::DecodeNote(R"({"Frames": ["a_0000.png", "a_0000.png"], "Offsets": {"a_0000.png": [3, -4]}})");
  ASSERT_TRUE(n);
  // A repeated name stays in the list, while offsets are keyed by picture name, so one entry
  // serves both frames.
  EXPECT_EQ(n->Frames.size(), 2u);
  EXPECT_EQ(n->Offsets.at("a_0000.png")[1], -4);
  // Both keys may be absent, but a key that is present must have the right shape: a list of names,
  // and two numbers to an offset.
  EXPECT_TRUE(game::tools::compile::DecodeNote("{}"));
  EXPECT_FALSE(game::tools::compile::DecodeNote(R"({"Frames": "a"})"));
  EXPECT_FALSE(game::tools::compile::DecodeNote(R"({"Offsets": {"a": [1]}})"));
  EXPECT_FALSE(game::tools::compile::DecodeNote("[1,"));
}

}  // namespace
