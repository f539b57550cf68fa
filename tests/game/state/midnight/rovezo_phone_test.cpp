// The minigame as the phone runs it: opened from the home grid, its footers,
// and leaving it.
#include <gtest/gtest.h>

#include "game/state/midnight/midnight.hpp"
#include "game/state/midnight/rovezostate/rovezostate.hpp"
#include "phone_fixture.hpp"

namespace {

namespace sm = game::state::midnight;
namespace rs = game::state::midnight::rovezostate;
using namespace phonetest;

class RovezoPhone : public PhoneTest {
 protected:
  void Open(sm::Midnight& m) {
    Tick(m, PointerAt(320, 140));
    Tick(m, PointerAt(100, 300, true));
    Tick(m, PointerAt(100, 300, false));
    ASSERT_EQ(m.currentLevel().Mode, "rovezo");
  }
  void Release(sm::Midnight& m, engine::Key k) {
    Tick(m, KeyHeld(k));
    Tick(m);
  }
};

TEST_F(RovezoPhone, FootersFollowTheModeAndLeavingDiscardsTheAttempt) {
  sm::Midnight m;
  record.Rovezo = {12, 1, "1", false};
  LoadPhone(m, "2");
  Open(m);
  Tick(m);
  ASSERT_TRUE(m.Rovezo);
  EXPECT_EQ(m.Rovezo->Stats, &m.RovezoStats);
  EXPECT_EQ(m.RovezoStats.Life, 3) << "a new day";
  EXPECT_EQ(m.RovezoStats.ID, "2");
  auto& f = m.currentLevel().Footers;
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].Label, "");
  EXPECT_EQ(f[1].Label, game::util::GetLocalizedText("settings", "enter"));
  EXPECT_EQ(f[2].Label, game::util::GetLocalizedText("settings", "back"));
  EXPECT_TRUE(f[2].IsBack);

  Release(m, engine::Key::Space);
  Tick(m);
  ASSERT_EQ(m.Rovezo->Mode, rs::ModeStage);
  ASSERT_EQ(m.Rovezo->Stage->ID, "normal");
  EXPECT_EQ(m.currentLevel().Footers[1].Label, game::util::GetLocalizedText("rovezo", "jump"));
  EXPECT_EQ(m.currentLevel().Mode, "rovezo") << "the hint footer pushes nothing";
  m.Rovezo->Stage->Player->Dead = true;
  Tick(m);
  EXPECT_EQ(m.currentLevel().Footers[1].Label, game::util::GetLocalizedText("rovezo", "retry"));
  EXPECT_EQ(m.RovezoStats.Life, 2);

  // Start again, then leave mid-run: no life is lost, and the next visit
  // begins at the title.
  Release(m, engine::Key::Space);
  Release(m, engine::Key::Space);
  Tick(m);
  ASSERT_EQ(m.Rovezo->Stage->ID, "normal");
  Release(m, engine::Key::Escape);
  EXPECT_EQ(m.Hierarchy.size(), 1u);
  EXPECT_EQ(m.RovezoStats.Life, 2);
  ASSERT_TRUE(m.Rovezo);
  EXPECT_EQ(m.Rovezo->Mode, rs::ModeIndex) << "the release of back itself makes a fresh controller";
  Open(m);
  Tick(m);
  EXPECT_EQ(m.Rovezo->Mode, rs::ModeIndex);
  EXPECT_EQ(m.Rovezo->Stage->ID, "index");

  game::savedata::Data saved;
  m.Save(saved);
  EXPECT_EQ(saved.Rovezo.Life, 2);
  EXPECT_EQ(saved.Rovezo.HighScore, 12);
}

// A click on the phone's settings or quit entry opens its window and is the
// minigame's no more: it neither starts a run from the title, nor jumps, nor
// leaves a run after a death. The same click elsewhere does each.
TEST_F(RovezoPhone, AClickOnAPhoneEntryNeverReachesTheGame) {
  enum class At { kTitle, kRunning, kDead };
  struct Case {
    const char* name;
    At at;
    double x;  // phone units; the entries lie at y 6 to 22
    double y;
    bool reaches;
  };
  const Case cases[] = {
      {"settings, title", At::kTitle, 598, 14, false},   {"quit, title", At::kTitle, 622, 14, false},
      {"settings, running", At::kRunning, 598, 14, false}, {"quit, dead", At::kDead, 622, 14, false},
      {"display, title", At::kTitle, 320, 200, true},     {"display, running", At::kRunning, 320, 200, true},
      {"display, dead", At::kDead, 320, 200, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sm::Midnight m;
    record.Rovezo = {0, 3, "2", false};
    LoadPhone(m, "2");
    Open(m);
    Tick(m);
    if (c.at != At::kTitle) {
      Release(m, engine::Key::Space);
      Tick(m);
      ASSERT_EQ(m.Rovezo->Mode, rs::ModeStage);
      // On the ground, free to jump.
      for (int i = 0; i < 120 && !m.Rovezo->Stage->Player->OnGround; ++i) Tick(m);
      ASSERT_TRUE(m.Rovezo->Stage->Player->OnGround);
      ASSERT_EQ(m.Rovezo->Stage->Player->JumpCount, 0);
      if (c.at == At::kDead) m.Rovezo->Stage->Player->Dead = true;
    }
    Tick(m, PointerAt(c.x, c.y));
    Tick(m, PointerAt(c.x, c.y, true));
    if (c.at == At::kRunning) { EXPECT_EQ(m.Rovezo->Stage->Player->JumpCount, c.reaches ? 1 : 0); }
    Tick(m, PointerAt(c.x, c.y));
    const rs::Mode before = c.at == At::kTitle ? rs::ModeIndex : rs::ModeStage;
    const rs::Mode after = c.at == At::kTitle ? rs::ModeStage : rs::ModeIndex;
    if (c.at != At::kRunning) { EXPECT_EQ(m.Rovezo->Mode, c.reaches ? after : before); }
    EXPECT_EQ(!m.MenuWindow.Mode.empty() || m.ExitConfirm.has_value(), !c.reaches) << "the entry's window";
  }
}

}  // namespace
