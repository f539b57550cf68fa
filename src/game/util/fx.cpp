/*
 * Decodes a whole Ogg Vorbis asset into shared sample bytes and plays them, each time through a
 * new player.
 */
#include "game/util/fx.hpp"

#include "game/settings/settings.hpp"
#include "lib/assets.hpp"

namespace game::util {

engine::audio::Player FX::Play() const {
  engine::audio::EnsureOutput();
  auto p = engine::audio::NewPlayerFromBytes(src_);
  // Read at each start, so players already running keep theirs; a setting of 5 gives 0.5.
  p.SetVolume(settings::Current().FXVolume / 10.0);
  p.Play();
  return p;
}

engine::Result<FX> LoadFXFromOGG(std::string_view path) {
  auto data = lib::ReadFile(lib::FsPath(path));
  if (!data) return engine::Fail(data.error());
  auto pcm = engine::audio::DecodeVorbis(*data);
  if (!pcm) return engine::Fail(pcm.error());
  return FX(std::make_shared<const std::vector<std::uint8_t>>(std::move(*pcm)));
}

}  // namespace game::util
