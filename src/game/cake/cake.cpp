/*
 * Builds a layered animation from its JSON config, then steps and draws it. Each Update moves the
 * timelines on, lets the actions in force pick a variant name for each layer, loads the frames of
 * newly picked variants and scrolls the layers. Draw changes nothing: it turns the names and
 * timelines left by Update into frames, so Update has to run first. introOver links the two,
 * deciding which timeline advances and which one the main layers are drawn from.
 */
#include "game/cake/cake.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "engine/fault.hpp"
#include "game/tools/compile/compile.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "lib/assets.hpp"

namespace game::cake {

namespace {

using nlohmann::json;

// A missing or null key leaves the default in out. A value of the wrong type throws, which
// DecodeCake turns into an error.
template <class T>
void Field(const json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it != j.end() && !it->is_null()) out = it->get<T>();
}

Variant ParseVariant(const json& j) {
  Variant v;
  Field(j, "ID", v.ID);
  Field(j, "Order", v.Order);
  Field(j, "Speed", v.Speed);
  Field(j, "IsLoop", v.IsLoop);
  return v;
}

Layer ParseLayer(const json& j) {
  Layer l;
  Field(j, "ID", l.ID);
  Field(j, "SubTimeline", l.SubTimeline);
  if (auto it = j.find("Variants"); it != j.end() && !it->is_null()) {
    for (const auto& v : *it) l.Variants.push_back(ParseVariant(v));
  }
  return l;
}

Action ParseAction(const json& j) {
  Action a;
  Field(j, "ID", a.ID);
  Field(j, "Variants", a.Variants);
  // Intro stays unset when the key is absent, while an empty object still counts as having an
  // intro in Update.
  if (auto it = j.find("Intro"); it != j.end() && !it->is_null()) {
    a.Intro = it->get<std::map<std::string, std::string>>();
  }
  Field(j, "ResetTimeline", a.ResetTimeline);
  Field(j, "ResetSubTimeline", a.ResetSubTimeline);
  return a;
}

bool Has(const std::vector<std::string>& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

const Action* FindAction(const std::vector<Action>& actions, const std::string& id) {
  for (const auto& a : actions) {
    if (a.ID == id) return &a;
  }
  return nullptr;
}

}  // namespace

const Frame* Variant::Current(std::int64_t elapsed) const {
  if (!frames || frames->empty()) {
    if (frames && Speed != 0) engine::Fault(fmt::format("variant {} has no frames", ID));
    return nullptr;
  }
  return &engine::At(*frames, CurrentID(elapsed));
}

// With 4 frames at Speed 3, elapsed 20 gives step 6: a loop shows frame 2, a single run stays on
// frame 3. The double modulo keeps a negative step in range, so step -2 also gives frame 2.
int Variant::CurrentID(std::int64_t elapsed) const {
  if (Speed == 0 || !frames) return 0;
  auto n = static_cast<std::int64_t>(frames->size());
  if (n == 0) engine::Fault(fmt::format("variant {} has no frames", ID));
  std::int64_t i = elapsed / Speed;
  if (IsLoop) return static_cast<int>(((i % n) + n) % n);
  return static_cast<int>(std::clamp<std::int64_t>(i, 0, n - 1));
}

// True as soon as the last frame is reached, not after it has been held: 4 frames at Speed 3 are
// over at elapsed 9. Unloaded, looping and Speed 0 variants are never over, so an intro not yet
// loaded still counts as running and gets picked and loaded.
bool Variant::Over(std::int64_t elapsed) const {
  if (!frames || Speed == 0 || IsLoop) return false;
  return elapsed / Speed >= static_cast<std::int64_t>(frames->size()) - 1;
}

const Variant& Layer::CurrentVariant() const {
  // Static so that the returned reference stays valid; it has no frames, so Draw skips the layer.
  static const Variant empty;
  for (const auto& v : Variants) {
    if (v.ID == CurrentName) return v;
  }
  return empty;
}

Variant* Layer::FindVariant(const std::string& id) {
  for (auto& v : Variants) {
    if (v.ID == id) return &v;
  }
  return nullptr;
}

engine::Result<Cake> DecodeCake(std::string_view name, std::string_view text) {
  Cake c;
  c.Name = std::string(name);
  try {
    auto j = json::parse(text);
    if (!j.is_object()) return engine::Fail(engine::Error("config is not an object"));
    if (auto it = j.find("Layers"); it != j.end() && !it->is_null()) {
      for (const auto& l : *it) c.Layers.push_back(ParseLayer(l));
    }
    if (auto it = j.find("Actions"); it != j.end() && !it->is_null()) {
      for (const auto& a : *it) c.Actions.push_back(ParseAction(a));
    }
  } catch (const json::exception& e) {
    return engine::Fail(engine::Error(e.what()));
  }
  return c;
}

engine::Result<Cake> NewCake(std::string_view name) {
  auto data = lib::ReadFile(lib::FsPath(fmt::format("images/cakes/{}/config.json", name)));
  if (!data) return engine::Fail(data.error());
  return DecodeCake(name, std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
}

// Sets v.frames only once every image has loaded. After a failure it is still null, so the next
// Update that picks this variant tries again.
engine::Result<void> Cake::loadVariant(Layer& layer, Variant& v) {
  std::string folder = fmt::format("images/cakes/{}/{}/{}", Name, layer.ID, v.ID);
  auto data = lib::ReadFile(lib::FsPath(folder + "/note.json"));
  if (!data) return engine::Fail(engine::Wrapf(data.error(), "failed to open animation note"));
  auto note = tools::compile::DecodeNote(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
  if (!note) return engine::Fail(engine::Wrapf(note.error(), "failed to unmarshal animation note"));
  auto frames = std::make_shared<std::vector<Frame>>();
  // A note may name one file several times; a sequence a, b, a decodes two images and yields three
  // frames.
  std::map<std::string, Frame> loaded;
  for (const auto& file : note->Frames) {
    auto it = loaded.find(file);
    if (it == loaded.end()) {
      auto png = lib::ReadFile(lib::FsPath(folder + "/" + file));
      auto img = png ? engine::Image::FromPNG(*png) : engine::Result<engine::Image>(engine::Fail(png.error()));
      if (!img) return engine::Fail(engine::Wrapf(img.error(), "failed to load image {}", file));
      Frame f{*img, 0, 0};
      if (auto off = note->Offsets.find(file); off != note->Offsets.end()) {
        f.left = off->second[0];
        f.top = off->second[1];
      }
      it = loaded.emplace(file, f).first;
    }
    frames->push_back(it->second);
  }
  v.frames = std::move(frames);
  return {};
}

void Cake::scroll(Layer& layer, const std::vector<std::string>& actions, std::int64_t elapsed, int speed) {
  if (Name != "shop-around") return;
  double a = 0;
  if (layer.ID == "people") a = -0.6;
  if (layer.ID == "bg") a = -0.5;
  double e = static_cast<double>(elapsed);
  if (Has(actions, "stand")) a = elapsed >= 5 ? 0 : a / (10 - e);
  if (Has(actions, "zad_appear")) a = 0;
  // Walking stands still for 5 ticks, then eases in up to tick 20: for "people", tick 10 gives
  // -0.6 / 10 = -0.06 and tick 19 the full -0.6.
  if (Has(actions, "walk")) {
    if (elapsed < 5) {
      a = 0;
    } else if (elapsed < 20) {
      a = a / (20 - e);
    }
  }
  layer.ScrollLeft += a * speed;
  // Wrapping by one whole slide width leaves the picture unchanged: -1280.5 becomes -0.5.
  if (layer.ScrollLeft.v < -SHOP_AROUND_SLIDE_WIDTH) layer.ScrollLeft += SHOP_AROUND_SLIDE_WIDTH;
}

engine::Result<void> Cake::Update(const std::vector<std::string>& actions, int speed) {
  util::debugprint::Add(fmt::format("actions: [{}]", fmt::join(actions, " ")));

  // Timelines.
  std::string introName;
  for (const auto& id : actions) {
    const Action* a = FindAction(Actions, id);
    if (a == nullptr) continue;
    if (a->ResetTimeline && Tick.GetState() != a->ID) Tick.Change(a->ID);
    if (a->ResetSubTimeline && SubTick.GetState() != a->ID) SubTick.Change(a->ID);
    // With several intro actions in force, the last in the caller's list names the one intro
    // timeline they share.
    if (a->Intro) introName = a->ID;
  }
  // Runs also when the last intro action ends and the name becomes empty. The main timelines are
  // then reset once, and introOver turns true again at the end of the same Update.
  if (introName != IntroTick.GetState()) {
    IntroTick.Change(introName);
    introOver = false;
  }
  if (introOver) {
    Tick.Advance(speed);
    SubTick.Advance(speed);
  } else {
    IntroTick.Advance(speed);
    Tick.Reset();
    SubTick.Reset();
  }

  // Variants.
  for (auto& l : Layers) l.CurrentName.clear();
  bool inIntro = false;
  // Goes in config order, not the caller's, so for a layer that several actions set, the one later
  // in the config wins.
  for (const auto& a : Actions) {
    if (!Has(actions, a.ID)) continue;
    for (auto& l : Layers) {
      auto v = a.Variants.find(l.ID);
      if (v == a.Variants.end()) continue;
      std::string choice = v->second;
      if (a.Intro && !IntroTick.GetState().empty()) {
        if (auto in = a.Intro->find(l.ID); in != a.Intro->end()) {
          const Variant* intro = l.FindVariant(in->second);
          if (intro == nullptr || !intro->Over(IntroTick.Elapsed())) {
            choice = in->second;
            inIntro = true;
          }
        }
      }
      l.CurrentName = choice;
      l.CausedBy = a.ID;
    }
  }
  if (!inIntro) introOver = true;

  // Frames and scrolling.
  for (auto& l : Layers) {
    if (Variant* v = l.FindVariant(l.CurrentName); v != nullptr && !v->frames) {
      if (auto r = loadVariant(l, *v); !r) {
        return engine::Fail(engine::Wrapf(r.error(), "failed to load variant {} of layer {}", v->ID, l.ID));
      }
    }
    // Tick is held at its start while the intro runs and IntroTick stops afterwards, so the sum
    // counts on across the change from intro to main.
    scroll(l, actions, IntroTick.Elapsed() + Tick.Elapsed(), speed);
  }
  return {};
}

void Cake::Draw(engine::Image& screen, const engine::DrawImageOptions& opts) const {
  struct Item {
    const Frame* frame;
    int order;
    double scroll;
  };
  std::vector<Item> items;
  items.reserve(Layers.size());
  for (const auto& l : Layers) {
    const tick::State& timeline = l.SubTimeline ? SubTick : (introOver ? Tick : IntroTick);
    const Variant& v = l.CurrentVariant();
    const Frame* f = v.Current(timeline.Elapsed());
    if (f != nullptr) items.push_back({f, v.Order, l.ScrollLeft.v});
  }
  // Stable, so layers of equal Order keep their config order.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.order < b.order; });
  const double ns = constant::pixel::NightScale();
  for (const auto& it : items) {
    if (it.frame->left < 0 && it.frame->top < 0) continue;
    engine::GeoM caller = opts.geom;
    // Scroll is in night pixels, while the caller's offset is already in screen pixels, hence the
    // scaling.
    caller.tx += it.scroll * ns;
    engine::DrawImageOptions o;
    o.geom.Translate(it.frame->left, it.frame->top);
    o.geom.Concat(caller);
    screen.DrawImage(it.frame->image, o);
    // A second copy one slide width to the right fills the gap: at scroll -1000 the copies start
    // at -1000 and 280, which covers a 320 wide grid.
    if (it.scroll < 0) {
      o.geom.tx += SHOP_AROUND_SLIDE_WIDTH * ns;
      screen.DrawImage(it.frame->image, o);
    }
  }
}

}  // namespace game::cake
