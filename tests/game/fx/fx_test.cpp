/*
 * Checks that the interface sounds load as sample data, that load failures come back as errors,
 * and that plays overlap, follow the volume setting and leave the live count once mixed through.
 * The volume setting is shared and the fixture does not put it back, so a test that relies on it
 * sets it before Play.
 */
#include "game/fx/fx.hpp"

#include <gtest/gtest.h>

#include "game/settings/settings.hpp"
#include "game/util/fx.hpp"

namespace {

class FxTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::audio::MixForTest(nullptr, 0); }
};

TEST_F(FxTest, LoadsTheInterfaceSounds) {
  ASSERT_TRUE(game::fx::Load());
  EXPECT_TRUE(game::fx::IsLoaded);
  for (const auto* fx : {&game::fx::Hover, &game::fx::Submit, &game::fx::Select, &game::fx::Cancel, &game::fx::Skip}) {
    ASSERT_TRUE(fx->Source());
    EXPECT_GT(fx->Source()->size(), 0u);
    EXPECT_EQ(fx->Source()->size() % 4, 0u);
  }
  // Each sounds like itself.
  EXPECT_NE(*game::fx::Hover.Source(), *game::fx::Submit.Source());
}

TEST_F(FxTest, LoadErrorsComeBackUnchanged) {
  auto missing = game::util::LoadFXFromOGG("fx/none.ogg");
  ASSERT_FALSE(missing);
  // The caller passes a relative path, but the message carries the full one with its full_cmp/
  // root.
  EXPECT_EQ(missing.error().Message(), "open full_cmp/fx/none.ogg: file does not exist");
  auto not_ogg = game::util::LoadFXFromOGG("data/musics.csv");
  ASSERT_FALSE(not_ogg);
}

TEST_F(FxTest, PlaysOverlapAtSettingsVolume) {
  auto fx = game::util::LoadFXFromOGG("fx/ui_select.ogg");
  ASSERT_TRUE(fx);
  struct Case {
    int setting;
    double volume;
  } cases[] = {{0, 0.0}, {5, 0.5}, {10, 1.0}};
  for (const auto& c : cases) {
    // Settings run in tenths, so 5 must give 0.5; it is set before Play because the new players
    // take it from there.
    game::settings::Current().FXVolume = c.setting;
    auto a = fx->Play();
    auto b = fx->Play();
    EXPECT_TRUE(a.IsPlaying() && b.IsPlaying()) << c.setting;  // made and started even when silent
    EXPECT_NEAR(a.Volume(), c.volume, 1e-6);
    ASSERT_TRUE(a.Close());
    ASSERT_TRUE(b.Close());
  }
}

TEST_F(FxTest, ManyPlaysDoNotGrowThePlayerCount) {
  auto fx = game::util::LoadFXFromOGG("fx/ui_hover.ogg");
  ASSERT_TRUE(fx);
  game::settings::Current().FXVolume = 10;
  // Four bytes make one frame, so 4000 bytes give 1000 frames, and the 16 extra carry the mix past
  // the end.
  const int frames = static_cast<int>(fx->Source()->size() / 4) + 16;
  // Voices left by earlier tests may end at any moment; only our own 500
  // are counted: they all appear, and the count never ends above its start.
  engine::audio::MixForTest(nullptr, frames);
  const std::size_t before = engine::audio::LivePlayerCount();
  for (int i = 0; i < 500; ++i) (void)fx->Play();
  EXPECT_GE(engine::audio::LivePlayerCount(), before + 500);
  engine::audio::MixForTest(nullptr, frames);
  EXPECT_LE(engine::audio::LivePlayerCount(), before);
}

}  // namespace
