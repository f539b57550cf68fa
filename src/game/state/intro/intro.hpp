// The opening narration's rules: seven timed pictures, the narration typed
// over the first two, and the skip allowed once a save slot can be loaded.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/error.hpp"
#include "game/tick/tick.hpp"

namespace game::state::intro {

inline constexpr int FRAME_COUNT = 7;
inline constexpr int LETTERS_PER_ROW = 56;
inline constexpr std::int64_t DIALOGUE_START_AT = 20;

// Length and black lead-in of each picture, in ticks.
inline constexpr std::array<std::int64_t, FRAME_COUNT> Duration = {240, 222, 135, 60, 51, 42, 90};
inline constexpr std::array<std::int64_t, FRAME_COUNT> BlackFrameDuration = {10, 5, 5, 15, 5, 5, 10};

// The picture number of a FrameTick name; a malformed one is an error.
engine::Result<int> FrameNumber(const tick::State& frameTick);

struct Intro {
  engine::Result<void> Update();
  // 2 in English, 4 in every other language.
  int TicksPerLetter() const;

  bool isLoaded = false;
  tick::State FrameTick;
  bool IsSceneOver = false;
  std::string ShownMsg;
  std::string FullMsg;
  bool isSkippable = false;
  tick::State dialogueState;
  bool ShouldMessageFullyShown = false;

 private:
  void updateShownMsg(int picture);
  std::string getFullMsg(int picture) const;
  std::string getShownMsg(std::int64_t letters, bool* whole) const;
};

}  // namespace game::state::intro
