// The phone's platform minigame: a runner climbs a tall column of blocks past
// flowers that call down boots and papers that fingers flick up, to the head
// of the giant at the top. The controller switches between the title and the
// play stage and keeps the lives, the high score and the cleared mark.
//
// Stage geometry lives in phone units (640 to the screen width) rather than
// in screen pixels, so a resolution change during play leaves the stage
// whole; the pixel-sized margins of the ray casts are converted with the
// scale of the tick that uses them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/layout/box.hpp"
#include "game/savedata/savedata.hpp"
#include "game/tick/tick.hpp"
#include "game/util/jsondec.hpp"
#include "game/util/space/space.hpp"

namespace game::state::midnight::rovezostate {

namespace sp = util::space;
using constant::pixel::CellphonePixel;
using Box = layout::GridBox<CellphonePixel>;

// ---------------------------------------------------------------- tags

inline constexpr sp::Tags TagPlayer = 1u << 0;
inline constexpr sp::Tags TagPlatform = 1u << 1;
inline constexpr sp::Tags TagObstacle = 1u << 2;
inline constexpr sp::Tags TagDanger = 1u << 3;
inline constexpr sp::Tags TagFlower = 1u << 4;
inline constexpr sp::Tags TagBoots = 1u << 5;
inline constexpr sp::Tags TagPaper = 1u << 6;
inline constexpr sp::Tags TagFinger = 1u << 7;
inline constexpr sp::Tags TagOrihaHead = 1u << 8;

// The names of the set bits, space separated, in registration order.
std::string TagNames(sp::Tags tags);

// ---------------------------------------------------------------- sizes

inline constexpr int VIEW_WIDTH = 150;
inline constexpr int VIEW_HEIGHT = 184;
inline constexpr int CELL_SIZE = 40;
inline constexpr int GROUND = 20;
inline constexpr int FLOWER_WIDTH = 15, FLOWER_HEIGHT = 17;
inline constexpr int PAPER_SIZE = 32;
inline constexpr int ORIHA_HEIGHT = 333;
inline constexpr int RUNNER_WIDTH = 5, RUNNER_HEIGHT = 7;
inline constexpr int RUN_SPEED = 2;
inline constexpr double JUMP_SPEED = -8;
inline constexpr int MAX_JUMPS = 2;
inline constexpr double FATAL_SPEED = 13.9;
inline constexpr int NEIGHBOURHOOD = 4;  // cells around the runner
inline constexpr int CLEAR_TICKS = 170;  // goal to clear text
inline constexpr int FLOWER_END = 124;
inline constexpr int FINGER_END = 120;
// What a stage file may hold, in units.
inline constexpr int MAX_STAGE_HEIGHT = 100000;
inline constexpr int MAX_SEGMENT = VIEW_WIDTH / 3;  // overhangs the right edge
inline constexpr int MAX_OBJECT_OFFSET = 1000000;

// ---------------------------------------------------------------- blueprint

struct BlueprintBlock {
  int Segment = 0;
  int Top = 0;     // height of the lower edge above the stage's bottom
  int Bottom = 0;  // height of the upper edge
  Box ToBox(int height) const;
  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
};

struct BlueprintObject {
  int Left = 0;
  int Top = 0;  // height of the bottom edge above the stage's bottom
  Box ToBox(int height, int w, int h) const;
  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
};

struct Blueprint {
  int Height = 0;
  std::vector<BlueprintBlock> Platforms;
  std::vector<BlueprintBlock> Obstacles;
  std::vector<BlueprintObject> Flowers;
  std::vector<BlueprintObject> Papers;
  BlueprintObject Oriha;
  void Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where);
};

// data/rovezo/<name>.json of the tree.
engine::Result<Blueprint> LoadBlueprint(std::string_view name);
// The same from text already read.
engine::Result<Blueprint> DecodeBlueprint(std::string_view text, std::string_view name);

// ---------------------------------------------------------------- hazards

// A flower by its box: horizontal centre and bottom edge, in units. Flowers
// never move, so the same flower always gives the same key.
struct FlowerKey {
  double Cx = 0;
  double Bottom = 0;
  auto operator<=>(const FlowerKey&) const = default;
};

// A paper by its initial top-left corner, in units.
struct PaperKey {
  std::int64_t InitialLeft = 0;
  std::int64_t InitialTop = 0;
  auto operator<=>(const PaperKey&) const = default;
};

struct Boots {
  FlowerKey fk;
  sp::ShapeID object = -1;
  bool IsFacingLeft = false;
};

struct Paper {
  bool IsFacingLeft = false;
  sp::ShapeID object = -1;
  tick::Tick tick;
  bool isLaunchStarted = false;
  double yspeed = 0;  // units per tick, down
};

struct Finger {
  bool IsFacingLeft = false;
  bool IsShot = false;
  PaperKey pk;
  sp::ShapeID object = -1;
};

// The boot's and the finger's outlines, in units from their position.
sp::Shape createNewBootsPolygon(bool facingLeft, sp::Vec position);
sp::Shape createNewFingerPolygon(bool facingLeft, sp::Vec position);

// ---------------------------------------------------------------- runner

struct Player {
  sp::ShapeID Object = -1;  // 5 x 7 box, position at its centre
  sp::Vec Movement;         // run step of this tick, units
  bool IsFacingLeft = false;
  double YSpeed = 0;  // units per tick, down
  bool OnGround = false;
  bool Dead = false;
  int JumpCount = 0;
  bool DeathDataUpdated = false;

  // Falling fast enough to die on landing.
  bool IsDropping() const { return YSpeed > FATAL_SPEED && !OnGround; }
};

// What the stage reads of the player's input in one tick.
struct Controls {
  bool JumpJustPressed = false;  // forward's press began in this tick
  bool WarpJustReleased = false;  // development aid (debug switch and key A)
};

// ---------------------------------------------------------------- stage

class Stage {
 public:
  std::string ID;
  tick::State FXTick;  // the sound slot
  bool IsFrozen = false;
  int Height = 0;
  sp::Space Space;
  std::optional<rovezostate::Player> Player;
  // Every boot and finger follows its own flower's or paper's timer; the
  // current one is the one made last.
  std::map<FlowerKey, rovezostate::Boots> BootsMap;
  std::optional<FlowerKey> CurrentBoots;
  std::optional<std::map<FlowerKey, tick::Tick>> FlowerMap;
  std::map<PaperKey, rovezostate::Paper> PaperMap;
  std::map<PaperKey, rovezostate::Finger> FingerMap;
  std::optional<PaperKey> CurrentFinger;
  tick::State KilledOrihaTick;  // the goal timer
  int ScrollY = 0;              // stage y of the view's top edge, units
  // Updates run so far: while the phone holds the stage still, its last
  // sound request stays pending, and this tells the drawer it has played it.
  std::int64_t Updates = 0;

  engine::Result<void> LoadStageFromBlueprint(const Blueprint& b);
  void loadPlayer();
  // One tick.
  engine::Result<void> update(const Controls& in);

  int Centimeter() const;
  bool Cleared() const;
  bool JustCleared() const;

  const rovezostate::Boots* CurrentBoot() const;
  const rovezostate::Finger* CurrentFingerRecord() const;
  // The finger whose shape this is, if any.
  const rovezostate::Finger* FingerOf(sp::ShapeID id) const;
  const rovezostate::Boots* BootsOf(sp::ShapeID id) const;

  // Steps of update, public for tests.
  void updateFlower();
  void updatePlayer(const Controls& in);
  void updatePaper();
  void updateScroll();

 private:
  void updateFinger(const PaperKey& key, rovezostate::Paper& paper);
  void updatePaperFlight(rovezostate::Paper& paper);
};

engine::Result<std::shared_ptr<Stage>> newIndexStage();
engine::Result<std::shared_ptr<Stage>> newNormalStage();
// The same from a blueprint already loaded (tests, benchmarks).
std::shared_ptr<Stage> newStageFromBlueprint(const std::string& id, const Blueprint& b);

// ---------------------------------------------------------------- controller

using Mode = int;
inline constexpr Mode ModeIndex = 0;
inline constexpr Mode ModeStage = 1;

class Rovezo {
 public:
  Rovezo() = default;
  Rovezo(std::string id, savedata::Rovezo* stats) : ID(std::move(id)), Stats(stats) {}

  std::string ID;  // the phone's day
  rovezostate::Mode Mode = ModeIndex;
  std::shared_ptr<rovezostate::Stage> Stage;
  // The phone state's own record (not owned): every change is a change of
  // it. The phone outlives every controller it makes.
  savedata::Rovezo* Stats = nullptr;
  tick::Tick Tick;

  // One tick. Deaf (the pointer or pad cursor on one of the phone's own
  // entries), it hears no forward: the click that opens the settings or the
  // quit question neither jumps, starts nor leaves a run.
  engine::Result<void> Update(bool deaf = false);
  bool IsLaunchable() const;

  // The label of the middle footer: "enter" on the title, "retry" after a
  // death, "jump" while running.
  std::string Footer1Label() const;

 private:
  void renewStats();
  engine::Result<void> updateMenu();
  engine::Result<void> updateStage();
  engine::Result<void> updateSound();
  Controls readControls() const;
  bool forwardReleased() const;

  bool deaf = false;  // this tick's, from Update
};

}  // namespace game::state::midnight::rovezostate
