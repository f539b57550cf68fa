// The recording of one frame's draws onto the screen, shared by the frame
// (recording and running draws) and its damage (comparing it with the last
// one). Engine-only.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/draw_ops.hpp"

namespace engine::detail {

// The recording of the draws onto the screen during one frame.
struct Journal {
  bool open = false;
  std::uint64_t serial = 1;  // changes whenever the recorded draws run
  std::shared_ptr<Texture> screen;
  std::vector<Op> pending;
  std::vector<std::uint64_t> words, last_words;
  // Per recorded draw: where its words start and the pixels it may change.
  std::vector<std::size_t> starts, last_starts;
  std::vector<SDL_Rect> boxes, last_boxes;
  // Per recorded draw: its source's tile sums, when they describe it.
  std::vector<std::shared_ptr<const Texture::Tiles>> tiles, last_tiles;
  std::uint64_t last_screen = 0, last_version = 0;
  std::uint64_t last_losses = 0;  // of pixels, by the GPU, at the last frame
  bool ran = false;   // some of this frame's draws ran already
  bool force = false; // the screen changed outside a recording
};

Journal& J();

// Runs the recorded draws now.
void Flush();
// Runs the recorded draws before t changes, when one of them reads it.
void BeforeChange(const Texture& t);
// The same before pixels are uploaded into t, and the screen's upload
// makes the frame unlike any other.
void BeforeUpload(const Texture& t);
// Runs the recorded draws before t's pixels are read, when t is the screen.
void BeforeRead(const Texture& t);
// Records the op when it draws onto the screen of an open recording, or
// runs it now.
void Submit(Op op);

}  // namespace engine::detail
