/*
 * Builds a stage from its JSON blueprint and runs its tick. The blueprint is read, decoded and
 * checked for range first; then its blocks, flowers, papers and giant become tagged shapes in a
 * new Space, and the runner is added last. Blueprint heights count up from the stage's bottom
 * while the Space counts down from its top, and the ToBox methods convert between them. After
 * that, update advances the timers and moves hazards, runner and view in a fixed order.
 */
#include <cmath>

#include "game/state/midnight/rovezostate/rovezostate.hpp"
#include "game/util/csv.hpp"

namespace game::state::midnight::rovezostate {

std::string TagNames(sp::Tags tags) {
  // A name's place is its tag's bit number, so a new tag needs its name at the same place and a
  // higher loop bound. TagDanger with TagBoots gives "danger boots".
  static constexpr const char* kNames[] = {"player", "platform", "obstacle", "danger", "flower",
                                           "boots",  "paper",    "finger",   "oriha"};
  std::string out;
  for (int i = 0; i < 9; ++i) {
    if (tags & (1u << i)) {
      if (!out.empty()) out += ' ';
      out += kNames[i];
    }
  }
  return out;
}

// ---------------------------------------------------------------- blueprint

Box BlueprintBlock::ToBox(int height) const {
  // A segment is a column 3 units wide. In a stage 1000 high, segment 2 with Top 10 and Bottom 30
  // spans x 6 to 9 and y 970 to 990.
  return Box{Segment * 3, height - Bottom, Segment * 3 + 3, height - Top};
}

void BlueprintBlock::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  if (!d.Object(j, where)) return;
  d.Field(j, "Segment", Segment, where);
  d.Field(j, "Top", Top, where);
  d.Field(j, "Bottom", Bottom, where);
}

Box BlueprintObject::ToBox(int height, int w, int h) const {
  // Top is the lower edge here, so the object's height is taken off as well: in a stage 1000 high,
  // a flower 17 high with Top 20 spans y 963 to 980.
  return Box{Left, height - Top - h, Left + w, height - Top};
}

void BlueprintObject::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  if (!d.Object(j, where)) return;
  d.Field(j, "Left", Left, where);
  d.Field(j, "Top", Top, where);
}

namespace {

// A stage file's numbers go into int and pixel arithmetic: anything a stage
// cannot hold is refused here rather than overflowing later.
void InRange(util::JsonDecoder& d, const std::string& where, const char* field, int v, int lo, int hi) {
  if (v < lo || v > hi) {
    d.Fail(engine::Errorf("{}.{}: {} is outside {} to {}", where, field, v, lo, hi));
  }
}

}  // namespace

void Blueprint::Decode(const util::Json& j, util::JsonDecoder& d, const std::string& where) {
  if (!d.Object(j, where)) return;
  d.Field(j, "Height", Height, where);
  d.Field(j, "Platforms", Platforms, where);
  d.Field(j, "Obstacles", Obstacles, where);
  d.Field(j, "Flowers", Flowers, where);
  d.Field(j, "Papers", Papers, where);
  d.Field(j, "Oriha", Oriha, where);
  // Values are checked only after every field was read, and Height before the blocks, because it
  // is the upper bound for theirs.
  if (d.Error()) return;
  InRange(d, where, "Height", Height, 0, MAX_STAGE_HEIGHT);
  if (d.Error()) return;
  // Blocks lie in the stage's columns (the last one overhangs the right
  // edge) and between its bottom and top edges.
  for (const auto* list : {&Platforms, &Obstacles}) {
    const char* name = list == &Platforms ? "Platforms" : "Obstacles";
    for (std::size_t i = 0; i < list->size(); ++i) {
      const auto& b = (*list)[i];
      const std::string at = where + "." + name + "[" + std::to_string(i) + "]";
      InRange(d, at, "Segment", b.Segment, 0, MAX_SEGMENT);
      InRange(d, at, "Top", b.Top, 0, Height);
      InRange(d, at, "Bottom", b.Bottom, 0, Height);
    }
  }
  // Objects may stand outside the stage (the title hides its giant far
  // away), within a bound that keeps their boxes in range.
  auto object = [&](const BlueprintObject& o, const std::string& at) {
    InRange(d, at, "Left", o.Left, -MAX_OBJECT_OFFSET, MAX_OBJECT_OFFSET);
    InRange(d, at, "Top", o.Top, -MAX_OBJECT_OFFSET, MAX_OBJECT_OFFSET);
  };
  for (std::size_t i = 0; i < Flowers.size(); ++i) object(Flowers[i], where + ".Flowers[" + std::to_string(i) + "]");
  for (std::size_t i = 0; i < Papers.size(); ++i) object(Papers[i], where + ".Papers[" + std::to_string(i) + "]");
  object(Oriha, where + ".Oriha");
}

engine::Result<Blueprint> DecodeBlueprint(std::string_view text, std::string_view name) {
  Blueprint b;
  if (auto r = util::DecodeJson(text, b, std::string(name)); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to decode {}.json", name));
  }
  return b;
}

engine::Result<Blueprint> LoadBlueprint(std::string_view name) {
  auto text = util::OpenDataFile("rovezo/" + std::string(name) + ".json");
  if (!text) return engine::Fail(engine::Wrapf(text.error(), "failed to open {}.json", name));
  return DecodeBlueprint(*text, name);
}

// ---------------------------------------------------------------- building

namespace {

// Head and body are drawn from the same corner and meet at y 25. They are separate shapes because
// landing on the head is the goal, while touching the body kills.
constexpr sp::Vec kHead[] = {{75, 0}, {87, 8}, {93, 25}, {48, 25}, {55, 8}, {67, 0}};
constexpr sp::Vec kBody[] = {{93, 25},  {93, 59},  {113, 69}, {119, 163}, {119, 178}, {101, 180}, {92, 223}, {95, 250},
                             {89, 289}, {90, 329}, {85, 332}, {52, 332},  {47, 329},  {48, 289},  {42, 250}, {45, 223},
                             {38, 180}, {20, 178}, {20, 163}, {26, 69},   {46, 59},   {46, 25}};

sp::Shape Tagged(sp::Shape s, sp::Tags t) {
  s.AddTags(t);
  return s;
}

sp::Shape BlockShape(const BlueprintBlock& blk, int height) {
  Box b = blk.ToBox(height);
  // Bottom is the upper edge in the blueprint, so Bottom - Top is the block's height.
  return sp::Shape::Rectangle({double(b.Left.v), double(b.Top.v)}, {3, double(blk.Bottom - blk.Top)});
}

}  // namespace

engine::Result<void> Stage::LoadStageFromBlueprint(const Blueprint& b) {
  Height = b.Height;
  // Replaces all shapes, so ids taken from the former Space no longer hold.
  Space = sp::Space(VIEW_WIDTH, Height, CELL_SIZE, CELL_SIZE);
  for (const auto& blk : b.Platforms) Space.Add(Tagged(BlockShape(blk, Height), TagPlatform));
  // With both tags an obstacle turns the runner at its side and can also be landed on.
  for (const auto& blk : b.Obstacles) Space.Add(Tagged(BlockShape(blk, Height), TagObstacle | TagPlatform));
  for (const auto& f : b.Flowers) {
    Box box = f.ToBox(Height, FLOWER_WIDTH, FLOWER_HEIGHT);
    Space.Add(Tagged(sp::Shape::Rectangle({double(box.Left.v), double(box.Top.v)}, {FLOWER_WIDTH, FLOWER_HEIGHT}),
                     TagFlower));
  }
  PaperMap.clear();
  for (const auto& p : b.Papers) {
    Box box = p.ToBox(Height, PAPER_SIZE, PAPER_SIZE);
    // The corner before any flight: the key stays the same while the paper moves, and updatePaper
    // and updateFinger work out start and finger position from it.
    PaperKey key{box.Left.v, box.Top.v};
    Paper paper;
    paper.object = Space.Add(Tagged(
        sp::Shape::Rectangle({double(box.Left.v), double(box.Top.v)}, {PAPER_SIZE, PAPER_SIZE}), TagDanger | TagPaper));
    // A paper whose middle is at 75 or beyond flies left, so one with Left 59 does and one with
    // Left 58 flies right. updateFinger uses the same test to put the finger on the opposite side.
    paper.IsFacingLeft = double(p.Left + PAPER_SIZE / 2) >= Space.GridWidth() / 2;
    PaperMap[key] = paper;
  }
  // The width is 0 because just the top-left corner is used.
  Box giant = b.Oriha.ToBox(Height, 0, ORIHA_HEIGHT);
  sp::Vec corner{double(giant.Left.v), double(giant.Top.v)};
  Space.Add(Tagged(sp::Shape::Polygon(corner, {std::begin(kHead), std::end(kHead)}), TagOrihaHead));
  Space.Add(Tagged(sp::Shape::Polygon(corner, {std::begin(kBody), std::end(kBody)}), TagDanger));
  return {};
}

std::shared_ptr<Stage> newStageFromBlueprint(const std::string& id, const Blueprint& b) {
  auto s = std::make_shared<Stage>();
  s->ID = id;
  // On the title the runner runs by itself and ignores jumps.
  s->IsFrozen = id == "index";
  (void)s->LoadStageFromBlueprint(b);
  s->loadPlayer();
  // A play stage starts with the view at its bottom, which puts the runner about 122 units down
  // the view, inside the band where updateScroll leaves it alone. Having a FlowerMap, even an
  // empty one, is what lets flowers call boots; the title has none.
  if (id != "index") {
    s->ScrollY = s->Height - VIEW_HEIGHT;
    s->FlowerMap.emplace();
  }
  return s;
}

engine::Result<std::shared_ptr<Stage>> newIndexStage() {
  auto b = LoadBlueprint("index");
  if (!b) return engine::Fail(engine::Wrapf(b.error(), "failed to load blueprint"));
  return newStageFromBlueprint("index", *b);
}

engine::Result<std::shared_ptr<Stage>> newNormalStage() {
  auto b = LoadBlueprint("normal");
  if (!b) return engine::Fail(engine::Wrapf(b.error(), "failed to load stage blueprint"));
  return newStageFromBlueprint("normal", *b);
}

// ---------------------------------------------------------------- tick

engine::Result<void> Stage::update(const Controls& in) {
  ++Updates;
  FXTick.Advance(1);
  KilledOrihaTick.Advance(1);
  // Boots move before the runner, so it is tested against their place in this tick, and a flower
  // touched now gets its boot in the next. Papers move after it, so they start by its new height
  // and their own step is felt a tick later. The view follows last, once the runner's place is
  // final.
  updateFlower();
  updatePlayer(in);
  updatePaper();
  updateScroll();
  return {};
}

void Stage::updateScroll() {
  if (!Player) return;
  // The runner's y within the view. Between 100 and 134 the view rests; outside that band it
  // follows by 3 units a tick, so a faster fall runs ahead of it. The upward step is taken from 0
  // too, so ScrollY can go down to -3.
  const int r = int(std::trunc(Space.At(Player->Object).Position().y)) - ScrollY;
  if (r > 134 && ScrollY < Height - VIEW_HEIGHT) ScrollY += 3;
  if (r < 100 && ScrollY >= 0) ScrollY -= 3;
}

int Stage::Centimeter() const {
  if (!Player) return 0;
  const auto bottom = std::int64_t(std::trunc(Space.At(Player->Object).Box().Bottom));
  // Four units make a centimetre, counted from the top of the ground: in a stage 1000 high, feet
  // at 880 give (1000 - 880 - 20) * 0.25 = 25. Fractions are dropped.
  return int(double(Height - bottom - GROUND) * 0.25);
}

// The state is checked as well because update advances this timer from the first tick, goal or
// not. Cleared stays true from then on, while JustCleared holds for a single update.
bool Stage::Cleared() const { return !KilledOrihaTick.GetState().empty() && KilledOrihaTick.Elapsed() >= CLEAR_TICKS; }
bool Stage::JustCleared() const {
  return !KilledOrihaTick.GetState().empty() && KilledOrihaTick.Elapsed() == CLEAR_TICKS;
}

const Boots* Stage::CurrentBoot() const {
  if (!CurrentBoots) return nullptr;
  auto it = BootsMap.find(*CurrentBoots);
  // The pointer leads into the map's own entry, which stays in place when other boots are added.
  return it == BootsMap.end() ? nullptr : &it->second;
}

const Finger* Stage::CurrentFingerRecord() const {
  if (!CurrentFinger) return nullptr;
  auto it = FingerMap.find(*CurrentFinger);
  return it == FingerMap.end() ? nullptr : &it->second;
}

const Finger* Stage::FingerOf(sp::ShapeID id) const {
  // Goes through every finger, not just the current one, since several papers can be under way at
  // once.
  for (const auto& [k, f] : FingerMap) {
    if (f.object == id) return &f;
  }
  return nullptr;
}

const Boots* Stage::BootsOf(sp::ShapeID id) const {
  for (const auto& [k, b] : BootsMap) {
    if (b.object == id) return &b;
  }
  return nullptr;
}

}  // namespace game::state::midnight::rovezostate
