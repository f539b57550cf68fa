/*
 * Keeps one listener for the whole process and calls it with each sound just before that sound
 * starts.
 */
#include "game/windowstate/sound.hpp"

namespace game::windowstate {

namespace {
SoundListener& Listener() {
  static SoundListener listener;
  return listener;
}
}  // namespace

void SetSoundListener(SoundListener listener) { Listener() = std::move(listener); }

void Play(const util::FX& sound) {
  if (Listener()) Listener()(sound);
  sound.Play();
}

}  // namespace game::windowstate
