/*
 * Plays numbered pictures in sequence and types localized text over them. The picture number is
 * kept as FrameTick's state name and parsed back on each update; dialogueState copies that name,
 * and a difference between the two is what clears the text for a new picture. The first update
 * also reads the slot list, once, to settle whether skipping is allowed.
 */
#include "game/state/intro/intro.hpp"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

#include "engine/fault.hpp"
#include "game/savedata/savedata.hpp"
#include "game/settings/settings.hpp"
#include "game/util/input/input.hpp"
#include "game/util/textwidth.hpp"
#include "game/util/uitext.hpp"
#include "game/util/wrap.hpp"

namespace game::state::intro {

engine::Result<int> FrameNumber(const tick::State& frameTick) {
  const auto& name = frameTick.GetState();
  int n = 0;
  auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  // from_chars stops quietly at the first non-digit, so the end pointer is compared too: "3x" is
  // refused rather than read as 3.
  if (name.empty() || ec != std::errc{} || end != name.data() + name.size()) {
    return engine::Fail(engine::Errorf("strconv.Atoi: parsing \"{}\": invalid syntax", name));
  }
  return n;
}

int Intro::TicksPerLetter() const { return settings::Current().Lang == "en" ? 2 : 4; }

engine::Result<void> Intro::Update() {
  if (!isLoaded) {
    FrameTick.Change("0");
    auto slots = savedata::LoadSlotInfos();
    if (!slots) {
      return engine::Fail(
          engine::Wrapf(engine::Wrapf(slots.error(), "failed to load slot infos"), "failed to get skippable"));
    }
    // Only a game the player could continue lets the narration be skipped.
    isSkippable = std::any_of(slots->begin(), slots->end(), [](const auto& slot) { return slot.second.CanLoad(); });
    isLoaded = true;
  }
  if (isSkippable && util::input::IsSceneChangeKeyJustReleased()) IsSceneOver = true;

  FrameTick.Advance(1);
  auto picture = FrameNumber(FrameTick);
  if (!picture) return engine::Fail(picture.error());
  if (*picture < 0 || *picture >= FRAME_COUNT) engine::Fault(fmt::format("invalid intro frame: {}", *picture));
  FrameTick.Once(Duration[std::size_t(*picture)], [&] {
    const int next = *picture + 1;
    // The owner must leave now: the state becomes "7", which the range check above turns into a
    // fault on another update.
    if (next == FRAME_COUNT) IsSceneOver = true;
    FrameTick.Change(std::to_string(next));
  });
  updateShownMsg(*picture);
  return {};
}

std::string Intro::getFullMsg(int picture) const {
  if (picture == 0) return util::GetLocalizedText("intro", "frame0");
  if (picture == 1) return util::GetLocalizedText("intro", "frame1");
  return "";
}

void Intro::updateShownMsg(int picture) {
  if (dialogueState.GetState() != std::to_string(picture)) {
    dialogueState.Change(std::to_string(picture));
    ShownMsg.clear();
    FullMsg.clear();
    ShouldMessageFullyShown = false;
  }
  dialogueState.Advance(1);
  dialogueState.Every(BlackFrameDuration[std::size_t(picture)] + DIALOGUE_START_AT, TicksPerLetter(),
                      [&](std::int64_t n) {
                        FullMsg = getFullMsg(picture);
                        bool whole = false;
                        ShownMsg = getShownMsg(n, &whole);
                        if (whole) ShouldMessageFullyShown = true;
                      });
}

std::string Intro::getShownMsg(std::int64_t letters, bool* whole) const {
  const auto chars = util::DecodeUTF8(util::WrapText(FullMsg, LETTERS_PER_ROW, settings::Current().Lang));
  const std::int64_t total = std::int64_t(chars.size());
  std::int64_t blanks = 0;
  for (std::int64_t i = 0; i < std::min(letters, total); ++i) {
    // Blanks cost no typing time: for "ab cd" and 3 letters, the space among the first 3
    // characters adds one, so "ab c" is shown.
    if (chars[std::size_t(i)] == U' ' || chars[std::size_t(i)] == U'\n') ++blanks;
  }
  if (!ShouldMessageFullyShown && letters + blanks < total) {
    *whole = false;
    return util::EncodeUTF8(std::u32string_view(chars).substr(0, std::size_t(letters + blanks)));
  }
  *whole = true;
  return util::EncodeUTF8(chars);
}

}  // namespace game::state::intro
