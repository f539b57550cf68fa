/*
 * Shows the language choices and, a short countdown after a pick, loads everything that depends on
 * the language before going to the preface. Update moves the cursor or reads the pointer, records
 * the pick in the settings, and only then lets the drawer follow the same choice.
 */
#include "game/scene/launch.hpp"

#include "game/constant/language.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/scene/scenemanager.hpp"
#include "game/settings/settings.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"
#include "game/windowstate/pointer.hpp"

namespace game::scene {

namespace input = util::input;

namespace {
// Ticks from the pick to the preface, the pick's own tick counted.
constexpr std::int64_t SUBMIT_DELAY = 10;
}  // namespace

engine::Result<void> Launch::Update(SceneManager& game) {
  if (!drawer) {
    auto d = drawer::launch::NewLaunch();
    if (!d) return engine::Fail(d.error());
    drawer = std::move(*d);
  }
  if (auto r = updateLanguageMenu(game); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update language menu"));
  // The preface has taken over: no sound of this menu may start now.
  if (game.Current() != this) return {};
  if (auto r = drawer->Update(state.SelectedLanguage, getHoveredOptionID()); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to update launch drawer"));
  }
  return {};
}

void Launch::Draw(engine::Image& screen) {
  if (drawer) drawer->drawLanguageMenu(screen);
}

std::string Launch::getHoveredOptionID() const {
  if (switchedThisTick) return "";
  const auto& langs = constant::AllLanguages;
  if (input::UsingGamepad()) return std::string(langs.at(std::size_t(CursorPos)).ID);
  const auto p = windowstate::Pointer();
  const auto boxes = state::launch::OptionBoxes();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    // Box i stands for language i, so both lists must keep the same order; at() throws if there
    // are more boxes than languages.
    if (boxes[i].Contains(p.x, p.y)) return std::string(langs.at(i).ID);
  }
  return "";
}

engine::Result<void> Launch::updateLanguageMenu(SceneManager& game) {
  util::debugprint::Add("usingGamepad:", input::UsingGamepad());
  switchedThisTick = input::UsingGamepadSwitched();
  // Returning here keeps the input that caused the switch from also moving the cursor or picking a
  // language. The countdown does not advance on this tick either.
  if (switchedThisTick) return {};

  const int n = int(constant::AllLanguages.size());
  if (input::IsUpJustPressed() && CursorPos > 0) --CursorPos;
  if (input::IsDownJustPressed() && CursorPos < n - 1) ++CursorPos;

  if (input::IsForwardJustReleased()) {
    // A release over no row stores an empty choice, and the check below then holds the countdown
    // back.
    state.SelectedLanguage = getHoveredOptionID();
    settings::Current().Lang = state.SelectedLanguage;
  }
  if (state.SelectedLanguage.empty()) return {};

  // Advancing before the test counts the pick's own tick as 1, so with a delay of 10 the loads run
  // nine ticks after the pick.
  submitTick.Advance(1);
  // A return inside the lambda leaves only the lambda, so failures are carried out through this
  // variable. Each one also skips the remaining loads and the move to the preface.
  engine::Result<void> result;
  submitTick.Once(SUBMIT_DELAY, [&] {
    const std::string lang = settings::Current().Lang;
    if (auto r = util::LoadUIText(lang); !r) {
      result = engine::Fail(engine::Wrapf(r.error(), "failed to load UI text"));
      return;
    }
    if (auto r = resource::Load(lang); !r) {
      result = engine::Fail(engine::Wrapf(r.error(), "failed to load resource"));
      return;
    }
    if (auto r = savedata::global::Load(); !r) {
      result = engine::Fail(engine::Wrapf(r.error(), "failed to load global data"));
      return;
    }
    game.GoTo("preface", "", "");
  });
  return result;
}

}  // namespace game::scene
