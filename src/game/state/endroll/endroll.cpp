/*
 * Turns a tick counter into the headline card to show and, once the scroll has ended, into the
 * scene that follows. The prompt's wording and the destination both hang on the same owned object,
 * so the prompt offers a restart exactly when the destination is the preface.
 */
#include "game/state/endroll/endroll.hpp"

#include "game/util/debug.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/input/input.hpp"

namespace game::state::endroll {

namespace {
bool owned(const savedata::ObjectMap& objects, const char* id, const char* variant) {
  auto it = objects.find(savedata::ObjectMapKey{id, variant});
  return it != objects.end() && it->second > 0;
}
}  // namespace

script::GoTo DestinationFor(const savedata::ObjectMap& objects) {
  script::GoTo g;
  if (!owned(objects, "horagai", "p")) {
    g.SceneName = "preface";
  } else if (owned(objects, "handmirror", "atonement")) {
    g.SceneName = "basic";
    g.ID = "postend_atonement";
  } else {
    g.SceneName = "basic";
    g.ID = "postend_suicide";
  }
  return g;
}

std::string PromptKey(const savedata::ObjectMap& objects, bool gamepad) {
  const std::string device = gamepad ? "gamepad-" : "mouse-";
  return device + (owned(objects, "horagai", "p") ? "click_to_forward" : "click_to_restart");
}

void Endroll::Update() {
  if (!IsIntroOver) {
    IntroTick.Advance(1);
    if (IntroTick.Elapsed() >= INTRO_DURATION) IsIntroOver = true;
  }
  Tick.Advance(1);
  const std::int64_t t = Tick.Elapsed();
  const std::int64_t bars = (t - BGM_STARTS_AT) / TICK_PER_HEADLINE;
  util::debugprint::Add("bars:", bars);
  if (bars >= 0 && bars < NUM_HEADLINES) {
    IsHeadlineVisible = true;
    HeadlineNo = int(bars);
  } else if (bars == NUM_HEADLINES) {
    // The last card is held for one more bar: t = 338 gives (338 - 18) / 40 = 8, and at t = 378
    // the quotient is 9 and the card goes.
    IsHeadlineVisible = true;
    HeadlineNo = NUM_HEADLINES - 1;
  } else {
    IsHeadlineVisible = false;
  }
  static const savedata::ObjectMap none;
  // Without a map nothing counts as owned, so the destination is the preface.
  const auto& objects = ObjectMap ? *ObjectMap : none;
  if (util::DebugSkipToNextScene()) Destination = DestinationFor(objects);
  if (t >= SCROLL_END && util::input::IsForwardJustReleased()) Destination = DestinationFor(objects);
}

}  // namespace game::state::endroll
