// Short sounds decoded whole once; every Play makes a new player over the
// shared bytes, so a sound can overlap itself.
#pragma once

#include <string_view>

#include "engine/audio.hpp"
#include "engine/error.hpp"

namespace game::util {

class FX {
 public:
  FX() = default;
  explicit FX(engine::audio::Pcm src) : src_(std::move(src)) {}

  // Starts a new player at the settings' effect volume and returns it; keep
  // it only to stop the sound early or to ask whether it still plays.
  engine::audio::Player Play() const;

  const engine::audio::Pcm& Source() const { return src_; }

 private:
  engine::audio::Pcm src_;
};

// A tree path such as "fx/ui_hover.ogg"; open and decoder errors come back
// as they are.
engine::Result<FX> LoadFXFromOGG(std::string_view path);

}  // namespace game::util
