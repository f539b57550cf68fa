// A standing character picture that lives: the eyes move and blink every
// BLINK_CYCLE ticks, a one-shot opening plays once, the mouth moves while the
// character speaks and a little after, and an overlay can be laid on top.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "game/tick/tick.hpp"
#include "game/util/animation.hpp"

namespace game::util {

inline constexpr int SPRITE_FRAME_SPEED = 3;
inline constexpr int BLINK_CYCLE = 150;

using SpriteStatus = int;
inline constexpr SpriteStatus SpriteStatusNormal = 0;
inline constexpr SpriteStatus SpriteStatusFull = 1;

struct counts {
  int oneshot = 0;
  int open = 0;
  int blink = 0;
};

struct eye {
  engine::Image current;
  std::optional<Animation> oneshot;
  Animation open;
  Animation blink;
  tick::Tick ticks;  // the eye's updates
  void Update();
};

class Sprite {
 public:
  // One tick; call before the first Draw.
  void Update(bool speaking);
  void Draw(engine::Image& screen, const engine::DrawImageOptions& opts, SpriteStatus status) const;
  void Init();
  // Lets the pictures go while the sprite is off stage, keeping its clocks
  // (so it blinks on where it left off); LoadPictures brings them back.
  void DropPictures();
  engine::Result<void> LoadPictures();
  bool PicturesDropped() const { return eyes.open.PicturesDropped(); }
  // Horizontal shake of a blink, in screen pixels.
  double BlinkOffsetX() const;
  // The shake when speech starts: active flag and offset in day pixels.
  std::pair<bool, int> FlashX() const;

  // Read by tests and drawers.
  const tick::State& TalkTick() const { return talkTick; }
  const engine::Image& CurrentImage() const { return current; }
  const engine::Image* CurrentMouth() const { return currentMouth ? &*currentMouth : nullptr; }
  const struct eye& Eyes() const { return eyes; }
  const Animation* Mouth() const { return mouth ? &*mouth : nullptr; }

 private:
  friend engine::Result<Sprite> NewSprite(std::string_view character, std::string_view variant,
                                          std::string_view expression);

  engine::Image current;
  std::optional<engine::Image> currentMouth;
  struct eye eyes;
  std::optional<Animation> full;
  std::optional<Animation> mouth;
  tick::Tick ticks;  // the sprite's updates
  tick::State talkTick;  // "vocal" while speaking, "shut" otherwise
  bool isTalking = false;
  counts frameCounts;
};

engine::Result<Sprite> NewSprite(std::string_view character, std::string_view variant, std::string_view expression);

// Whether the mouth should move for the characters typed so far.
bool IsVocal(std::u32string_view shown);
bool IsVocal(std::string_view shownUTF8);

}  // namespace game::util
