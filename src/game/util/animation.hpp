// Frame animations from folders of numbered PNG frames, hover icons, slides,
// fades and two rectangle helpers shared by every drawer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "game/tick/tick.hpp"

namespace game::util {

inline constexpr int UI_FADE_DURATION = 30;
inline constexpr int UI_FADE_GRAIN = 3;

// Decodes a PNG of the asset tree (path below full_cmp).
engine::Result<engine::Image> LoadImage(std::string_view path);
// Decodes it only to see that it can be: no picture is made (path as
// given by lib::FsPath).
engine::Result<void> CheckImage(std::string_view treePath);

struct Frame {
  std::string filename;
  engine::Image Image;
  int Order = 0;  // the number after the last underscore of the file name
  int Length = 0;  // ticks on screen
  // Where Image sits in the frame as drawn: non-zero only in a trimmed
  // animation, whose pictures keep just the part that is not transparent.
  int OffsetX = 0, OffsetY = 0;
  // The frame's pixels packed, in a looping streamed animation.
  std::shared_ptr<const engine::PackedPixmap> Packed;
};

class Animation {
 public:
  // Steps the clock; passes at most one frame per call. True when it did.
  bool Update(std::uint64_t step);
  bool Over() const;
  void Init();
  void Next();
  // Advances by a random 0 to n-1 frames, so copies get different phases.
  void RandomNext(int n);
  // Shows the frame whose span holds count (frames laid end to end).
  void SetCount(std::uint64_t count);
  void Draw(engine::Image& screen, const engine::DrawImageOptions& opts) const;
  int CurrentID() const { return currentID; }
  // The frame on show. A streamed animation decodes it here when the frame
  // has changed and lets the one before go.
  const Frame& Current() const;
  bool Streamed() const { return streamed; }
  // Lets every picture go while keeping the clock and the frame on show;
  // LoadPictures decodes them again from the same files (a picture held
  // elsewhere is not affected). For an animation off screen for a while.
  void DropPictures();
  engine::Result<void> LoadPictures();
  bool PicturesDropped() const { return dropped; }

  // Every frame; in a streamed animation their Image is null.
  std::vector<Frame> Frames;

  // Used by the loaders.
  static Animation Make(std::vector<Frame> frames, bool loop);

 private:
  friend engine::Result<Animation> LoadFrames(const std::vector<std::string>&, const std::vector<int>&, bool, bool,
                                              bool);

  bool streamed = false;
  bool trimmed = false;
  bool dropped = false;
  // The decoded frame of a streamed animation and which one it is.
  mutable Frame shown;
  mutable int shownID = -1;
  std::uint64_t count = 0;
  int currentID = 0;
  std::uint64_t currentStartedAt = 0;
  bool isLoop = false;
};

// Every ".png" of the folder, in lexical order, each frame lasting tpf ticks.
engine::Result<Animation> NewAnimation(std::string_view folder, int tpf, bool loop);
// Frame i lasting lengths[i]; a list shorter than the frames is a fault.
engine::Result<Animation> NewFreeAnimation(std::string_view folder, const std::vector<int>& lengths, bool loop);
// Exactly these files in this order.
engine::Result<Animation> LoadAnimationWithNames(const std::vector<std::string>& paths, int tpf, bool loop);
// As NewAnimation and NewFreeAnimation, but only the frame on show is held
// as a picture: for long runs of large frames seen once or for a short time
// (each frame change decodes a file, a few ms for a full-screen one). Every
// frame is decoded once here, so a bad file is still a load error. A
// looping one, whose frames come again and again, keeps them packed (a
// few bytes for flat parts) and unpacks the one on show instead.
engine::Result<Animation> NewStreamedAnimation(std::string_view folder, int tpf, bool loop, bool trimmed = false);
engine::Result<Animation> NewStreamedFreeAnimation(std::string_view folder, const std::vector<int>& lengths, bool loop);
// As NewAnimation, with each frame's transparent margins cut away (a frame
// mostly empty, such as a band along one edge, takes only the band's
// memory). Draw places each part where it was: the same pixels for
// source-over and nearest filtering. A frame's Image is its part only.
engine::Result<Animation> NewTrimmedAnimation(std::string_view folder, int tpf, bool loop);
// One picture trimmed the same way, as a frame with its place (path below
// full_cmp, as for LoadImage).
engine::Result<Frame> LoadTrimmedImage(std::string_view path);

// The ".png" files of a folder of the tree in lexical order (paths below
// full_cmp); "directory or file not found: <folder>" when there is none.
engine::Result<std::vector<std::string>> ListFrames(std::string_view folder);

struct Icon {
  engine::Image Normal;
  Animation Highlighted;
  const engine::Image& Current(bool hovered) const;
};

// images/ui/day/<name>.png with the hover frames of images/ui/day/<name>_hover.
engine::Result<Icon> NewIcon(std::string_view name);

struct SlideNode {
  int StartX = 0;
  int StartY = 0;
  int Duration = 0;  // ticks from this node to the next
};

class SlideEffect {
 public:
  SlideEffect() = default;
  explicit SlideEffect(std::vector<SlideNode> nodes);
  void Update() { ++count; }
  void Init() { count = 0; }
  bool Over() const { return count >= totalDuration; }
  // Adds the current offset to the options' translation.
  void Apply(engine::DrawImageOptions& opts) const;
  std::pair<int, int> currentPosition() const;

 private:
  int count = 0;
  std::vector<SlideNode> nodes;
  int totalDuration = 0;
};

inline SlideEffect NewSlideEffect(std::vector<SlideNode> nodes) { return SlideEffect(std::move(nodes)); }

// Stepped black fades over the whole logical screen; t is counter.Elapsed().
void DrawFadeOut(engine::Image& screen, const tick::Tick& counter, int duration, int grain);
void DrawFadeIn(engine::Image& screen, const tick::Tick& counter, int duration, int grain);
// The alphas of those fades at t (-1 when nothing is drawn).
int FadeOutAlpha(std::int64_t t, int duration, int grain);
int FadeInAlpha(std::int64_t t, int duration, int grain);

// A stroke lying inside the given rectangle.
void StrokeRect(engine::Image& screen, float x, float y, float width, float height, float strokeWidth,
                engine::Color color, bool antialias);

struct Rectangle {
  int Top = 0, Bottom = 0, Left = 0, Right = 0;
};

// Overlap with positive area; touching edges do not count.
bool IsRectCollided(const Rectangle& a, const Rectangle& b);

}  // namespace game::util
