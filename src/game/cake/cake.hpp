// Layered animations: a picture of stacked layers, each showing one frame
// sequence ("variant") chosen by the actions in force. Intro variants play
// once before the main ones; a main and a second timeline can be restarted by
// actions. Frames are decoded the first time their variant shows. Positions
// are in night-grid pixels, drawn through the caller's matrix.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/tick/tick.hpp"

namespace game::cake {

// The width after which a scrolling layer repeats.
inline constexpr int SHOP_AROUND_SLIDE_WIDTH = 1280;

struct Frame {
  engine::Image image;
  int left = 0;
  int top = 0;
};

struct Variant {
  std::string ID;
  int Order = 0;  // depth; lower draws first
  int Speed = 0;  // ticks per frame; 0 holds the first frame
  bool IsLoop = false;
  // Absent until loaded; shared by copies of the cake.
  std::shared_ptr<const std::vector<Frame>> frames;

  const Frame* Current(std::int64_t elapsed) const;
  int CurrentID(std::int64_t elapsed) const;
  bool Over(std::int64_t elapsed) const;
};

struct Layer {
  std::string ID;
  std::vector<Variant> Variants;
  bool SubTimeline = false;
  std::string CurrentName;
  std::string CausedBy;
  constant::pixel::NightPixelf ScrollLeft = 0.0;

  const Variant& CurrentVariant() const;
  Variant* FindVariant(const std::string& id);
};

struct Action {
  std::string ID;
  std::map<std::string, std::string> Variants;            // layer to variant
  std::optional<std::map<std::string, std::string>> Intro;  // layer to intro variant
  bool ResetTimeline = false;
  bool ResetSubTimeline = false;
};

class Cake {
 public:
  // One tick with the actions in force; returns the first loading error.
  engine::Result<void> Update(const std::vector<std::string>& actions, int speed);
  void Draw(engine::Image& screen, const engine::DrawImageOptions& opts) const;
  bool IntroOver() const { return introOver; }

  std::string Name;
  std::vector<Layer> Layers;
  std::vector<Action> Actions;
  tick::State Tick;
  tick::State SubTick;
  tick::State IntroTick;

 private:
  engine::Result<void> loadVariant(Layer& layer, Variant& v);
  void scroll(Layer& layer, const std::vector<std::string>& actions, std::int64_t elapsed, int speed);

  bool introOver = false;
};

// Reads images/cakes/<name>/config.json; no frame is loaded yet.
engine::Result<Cake> NewCake(std::string_view name);
// The same from the text of a config.json.
engine::Result<Cake> DecodeCake(std::string_view name, std::string_view json);

}  // namespace game::cake
