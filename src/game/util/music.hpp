// Decoded music tracks: 16-bit stereo PCM at 44100 Hz, read and sought as
// the audio output plays them. The player that starts, fades and holds
// them is resource::MusicPlayer (game/resource/music.hpp).
#pragma once

#include <memory>
#include <string_view>

#include "engine/audio.hpp"
#include "engine/error.hpp"

namespace game::util {

using Music = std::shared_ptr<engine::audio::Stream>;

// musics/<directory>/<id>.ogg of the tree; an open error comes back as it is.
engine::Result<Music> LoadStreamFromOGG(std::string_view directory, std::string_view id);

}  // namespace game::util
