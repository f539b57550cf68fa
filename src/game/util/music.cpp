/*
 * Builds a track's path from directory and id, reads the file and opens its bytes as a Vorbis
 * stream.
 */
#include "game/util/music.hpp"

#include <fmt/format.h>

#include "lib/assets.hpp"

namespace game::util {

engine::Result<Music> LoadStreamFromOGG(std::string_view directory, std::string_view id) {
  auto data = lib::ReadFile(lib::FsPath(fmt::format("musics/{}/{}.ogg", directory, id)));
  if (!data) return engine::Fail(data.error());
  return engine::audio::OpenVorbisStream(*data);
}

}  // namespace game::util
