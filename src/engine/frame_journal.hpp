// The recording of one frame's draws onto the screen, shared by the frame
// (recording and running draws) and its damage (comparing it with the last
// one). Engine-only.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/draw_ops.hpp"

namespace engine::detail {

// Where each word of a draw's words sits. Equal words, equal pixels (given
// equal starting pixels). Every draw begins with its kind, its target
// texture and the target's rectangle (two words). A fill goes on with its
// colour; a quad with its colour, its mode and its corners; an image draw
// with its source texture and the source's version (all that differs when
// only the picture drawn changed), then the source's rectangle, geometry,
// colour scale, and blend and filter.
struct DrawWords {
  static constexpr std::size_t kKind = 0, kTarget = 1, kTargetRect = 2;
  static constexpr std::size_t kHead = 4;  // the words every draw begins with
  static constexpr std::size_t kSource = kHead, kSourceVersion = kHead + 1;
  static constexpr std::size_t kImageHead = kHead + 2;
};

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

  // The words of recorded draw i of this frame, and of draw k of the last.
  std::span<const std::uint64_t> Words(std::size_t i) const { return WordsOf(words, starts, i); }
  std::span<const std::uint64_t> LastWords(std::size_t k) const { return WordsOf(last_words, last_starts, k); }

 private:
  // A draw's words run to where the next one starts (or to the end).
  static std::span<const std::uint64_t> WordsOf(const std::vector<std::uint64_t>& all,
                                                const std::vector<std::size_t>& at, std::size_t i) {
    const std::size_t end = i + 1 < at.size() ? at[i + 1] : all.size();
    return std::span<const std::uint64_t>(all).subspan(at[i], end - at[i]);
  }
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
