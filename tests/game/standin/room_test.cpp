// The day room shows what a press takes. The game gives a press to the
// first present entry of the survivors (or of the inventory) whose box
// holds the point, and draws each list in its order, the later pictures
// over the earlier ones and the items over the survivors: so at every
// point of the room the picture seen on top must be the one a press there
// takes, and a click that does not move must give nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "game/constant/pixel/pixel.hpp"
#include "game/drawer/day/day.hpp"
#include "game/script/game_tables.hpp"
#include "game/standin/standin_days.hpp"
#include "game/standin/standin_pictures.hpp"
#include "../languages.hpp"

namespace {

using daytest::Day;
using game::constant::pixel::DayPixel;
using storytest::MouseAt;

// The room between the header bar and the dialogue band (day units): in a
// branch nothing else is drawn over it.
constexpr std::int64_t kRoomTop = 60, kRoomBottom = 370;

// The first picture of a path of the tree, read once.
const engine::Pixmap* Picture(const std::string& path) {
  static std::map<std::string, engine::Pixmap> cache;
  auto it = cache.find(path);
  if (it == cache.end()) {
    auto pics = standin::Pictures(path);
    if (pics.empty()) return nullptr;
    it = cache.emplace(path, std::move(pics.front())).first;
  }
  return &it->second;
}

// A survivor or item as the room draws it: at its box, with every picture
// it may show there (normal and highlighted, and over the music player its
// small screen).
struct Drawn {
  std::string id;
  bool face = false;
  game::layout::day::Box box;
  std::vector<const engine::Pixmap*> pictures;
};

// The room's pictures in drawing order: in a branch the present survivors
// the script does not hide, then the present items. Each with both its
// pictures, or only the one the room draws now.
std::vector<Drawn> RoomPictures(const Day& d, bool asDrawn = false) {
  std::vector<Drawn> out;
  auto add = [&](Drawn dr, const std::vector<std::string>& paths) {
    for (const auto& p : paths) {
      const auto* pic = Picture(p);
      EXPECT_NE(pic, nullptr) << p;
      if (pic != nullptr) dr.pictures.push_back(pic);
    }
    out.push_back(std::move(dr));
  };
  auto shown = [&](const std::string& normal, const std::string& highlighted, bool lit) {
    if (!asDrawn) return std::vector<std::string>{normal, highlighted};
    return std::vector<std::string>{lit ? highlighted : normal};
  };
  const bool picking = d.Scripter.BranchState == 2;
  for (const auto& s : d.Survivors) {
    if (!s.IsPresent || s.ID == d.PlayerCharacter || std::ranges::count(d.HiddenCharacters, s.ID) > 0) continue;
    const std::string base = "images/room/sd/" + s.ID + (s.Variant.empty() ? "" : "-" + s.Variant);
    const bool lit = picking ? d.IsPickingFace() || d.IsDraggingToFace() : d.Scripter.IsTalkable(s.ID);
    add({s.ID, true, game::resource::GetFace(s.ID).Position, {}},
        shown(base + "_normal.png", base + "_selected.png", lit));
  }
  for (const auto& it : d.Inventory) {
    if (!it.IsPresent) continue;
    const std::string base = "images/room/items/" + it.ID;
    const bool lit = picking && (d.IsPickingItem() || d.Pick.SelectedItem == it.ID);
    auto paths = shown(base + "_normal.png", base + "_selected.png", lit);
    if (it.ID == "ipod") {
      const auto pod = shown("images/room/ipod/small/error_normal.png", "images/room/ipod/small/error_highlighted.png",
                             d.IsPickingItem() || d.Pick.SelectedItem == "ipod");
      paths.insert(paths.end(), pod.begin(), pod.end());
    }
    add({it.ID, false, game::resource::GetItem(it.ID).Position, {}}, paths);
  }
  return out;
}

// What the room shows: for each screen pixel of the room the picture seen
// on top, the last one drawn that is not transparent under the pixel's
// centre. Each is drawn from its box's corner rounded to a screen pixel and
// scaled by the day scale.
struct View {
  std::vector<Drawn> room;
  int width = 0, top = 0, bottom = 0;
  std::vector<int> shown;  // into `room`; -1: the background

  explicit View(const Day& d, bool asDrawn = false) : room(RoomPictures(d, asDrawn)) {
    const double s = game::constant::pixel::DayScale();
    width = int(game::constant::pixel::ScreenWidth());
    top = int(DayPixel(kRoomTop).ToInt());
    bottom = int(DayPixel(kRoomBottom).ToInt());
    shown.assign(std::size_t(width) * std::size_t(bottom - top), -1);
    for (std::size_t i = 0; i < room.size(); ++i) {
      const auto& r = room[i];
      const int ox = int(r.box.Left.ToInt()), oy = int(r.box.Top.ToInt());
      for (const auto* p : r.pictures) {
        // Drawn in their order: over the player, its small screen.
        const int right = ox + int(std::ceil(p->width * s)), lowest = oy + int(std::ceil(p->height * s));
        for (int y = std::max(oy, top); y < std::min(lowest, bottom); ++y) {
          const int v = int(std::floor((y + 0.5 - oy) / s));
          for (int x = std::max(ox, 0); x < std::min(right, width); ++x) {
            const int u = int(std::floor((x + 0.5 - ox) / s));
            if (u < p->width && v < p->height && p->At(u, v).a != 0) shown[Index(x, y)] = int(i);
          }
        }
      }
    }
  }
  std::size_t Index(int x, int y) const { return std::size_t(y - top) * std::size_t(width) + std::size_t(x); }
  const Drawn* At(int x, int y) const {
    if (x < 0 || x >= width || y < top || y >= bottom) return nullptr;
    const int i = shown[Index(x, y)];
    return i < 0 ? nullptr : &room[std::size_t(i)];
  }

  // The screen pixel nearest a point where the picture of r is seen on
  // top; none when it shows nowhere.
  std::optional<std::pair<int, int>> SeenNear(const Drawn& r, double tx, double ty) const {
    std::optional<std::pair<int, int>> best;
    double dist = 0;
    for (int y = std::max(int(r.box.Top.ToInt()), top); y <= std::min(int(r.box.Bottom.ToInt()), bottom - 1); ++y) {
      for (int x = std::max(int(r.box.Left.ToInt()), 0); x <= std::min(int(r.box.Right.ToInt()), width - 1); ++x) {
        const Drawn* on = At(x, y);
        const double d = (x - tx) * (x - tx) + (y - ty) * (y - ty);
        if (on != nullptr && on->id == r.id && on->face == r.face && (!best || d < dist)) {
          best = std::pair{x, y}, dist = d;
        }
      }
    }
    return best;
  }
};

// Survivors take a press in a choice and in a face-first pick, items in
// any other pick.
bool FacesTake(const Day& d) { return d.Scripter.BranchState == 1 || d.Scripter.PickOption == "face-first"; }

class StandinRoom : public standin::DayPlay {
 protected:
  void TearDown() override {
    game::settings::Current().Resolution = "1920x1080";
    EXPECT_TRUE(game::resource::Load("en"));
    DayPlay::TearDown();
  }

  // The game's own hit test at a screen point, the day left as it is.
  std::string Hit(const Day& d, int x, int y) {
    engine::SetScriptedInput(MouseAt(x, y));
    EXPECT_TRUE(engine::StepGame(probe, false));
    return FacesTake(d) ? d.GetHoveredSD() : d.GetHoveredItem();
  }

  // Every pixel of the room in the branch the day is in: the picture on
  // top, when it is of the kind a press takes, is the one the press takes
  // there; when it is of the other kind, a press there takes nothing.
  void ExpectRoomShowsWhatAPressTakes(const Day& d) {
    const bool faces = FacesTake(d);
    const View view(d);
    // A hit test of boxes answers alike between two edges of the boxes:
    // it is asked once for each cell of the grid the edges make.
    std::set<int> xs{0, view.width}, ys{view.top, view.bottom};
    for (const auto& r : view.room) {
      xs.insert(std::clamp(int(r.box.Left.ToInt()), 0, view.width));
      xs.insert(std::clamp(int(r.box.Right.ToInt()) + 1, 0, view.width));
      ys.insert(std::clamp(int(r.box.Top.ToInt()), view.top, view.bottom));
      ys.insert(std::clamp(int(r.box.Bottom.ToInt()) + 1, view.top, view.bottom));
    }
    // What shows on top and what a press takes there, where they differ.
    struct Wrong {
      int pixels = 0, x = 0, y = 0;
    };
    std::map<std::pair<std::string, std::string>, Wrong> wrong;
    for (auto y0 = ys.begin(); std::next(y0) != ys.end(); ++y0) {
      for (auto x0 = xs.begin(); std::next(x0) != xs.end(); ++x0) {
        const std::string hit = Hit(d, *x0, *y0);
        for (int y = *y0; y < *std::next(y0); ++y) {
          for (int x = *x0; x < *std::next(x0); ++x) {
            const Drawn* shown = view.At(x, y);
            if (shown == nullptr) continue;
            const std::string want = shown->face == faces ? shown->id : "";
            if (hit == want) continue;
            auto& w = wrong[{shown->id, hit}];
            if (w.pixels++ == 0) w.x = x, w.y = y;
          }
        }
      }
    }
    for (const auto& [pair, w] : wrong) {
      ADD_FAILURE() << pair.first << " is seen on top at " << w.pixels << " pixels, first at (" << w.x << "," << w.y
                    << "), where a press takes " << (pair.second.empty() ? "nothing" : pair.second);
    }
  }

  // In a pick, a click on each survivor or item that can be taken, where
  // its picture shows: the click takes it and lets it go where it lay,
  // over nothing, so nothing is given and the pick waits as before.
  void ExpectAClickInPlaceGivesNothing(const Day& d) {
    if (d.Scripter.BranchState != 2) return;
    const bool faces = FacesTake(d);
    const View view(d);
    std::set<std::string> clicked;
    for (const auto& r : view.room) {
      if (r.face != faces || !clicked.insert(r.id).second) continue;
      const auto at = view.SeenNear(r, double(r.box.Cx().ToInt()), double(r.box.Cy().ToInt()));
      if (!at) {
        ADD_FAILURE() << r.id << " is held but shows nowhere";
        continue;
      }
      Day click = d;
      Tick(click, MouseAt(at->first, at->second));
      Tick(click, MouseAt(at->first, at->second, true));
      EXPECT_EQ(faces ? click.Pick.SelectedFace : click.Pick.SelectedItem, r.id) << "a press where it shows";
      Tick(click, MouseAt(at->first, at->second, false));
      EXPECT_EQ(click.PickStatus(), 1) << "a click on " << r.id << " gives " << click.Pick.SelectedItem << " to "
                                       << click.Pick.SelectedFace;
    }
  }

  // Every item the player may hold on a day whatever was given before:
  // those of a new game and those the days before it hand over.
  static std::set<std::string> HeldBy(int day) {
    std::set<std::string> out;
    for (const auto& it : StartRecord("initial").Inventory) {
      if (it.IsPresent) out.insert(it.ID);
    }
    const auto tables = game::script::GameTables();
    for (const char* script : {"1", "2", "3", "4", "5", "6", "7g", "7p"}) {
      if (std::atoi(script) >= day) continue;
      auto list = game::script::LoadDayCSV(game::script::DayCsvLoader{}, script, "en", *tables);
      EXPECT_TRUE(list) << script;
      if (!list) continue;
      for (const auto& c : **list) {
        const auto* item = std::get_if<game::script::Item>(&c);
        if (item != nullptr && item->Operation == "add") out.insert(item->Target);
      }
    }
    return out;
  }

  gametest::Stepper probe;  // steps the engine only, for the cursor
};

// Every branch of every stand-in day, as it is played (at 1920x1080), and
// with everything held that the player may still hold by then, where the
// most boxes meet (at 1280x720, where the boxes' edges round apart).
TEST_F(StandinRoom, EveryBranchOfEveryDayShowsWhatAPressTakes) {
  for (const char* data : standin::kDayStarts) {
    SCOPED_TRACE(data);
    const auto start = StartRecord(data);
    const auto held = HeldBy(std::atoi(start.Progress.SceneID.c_str()));
    std::set<std::pair<int, std::int64_t>> seen;
    PlayDay(start, [&](const Day& d) {
      if (d.Scripter.BranchState == 0 || !d.ShouldMessageFullyShown || d.PickStatus() > 1) return;
      if (!seen.insert({d.Scripter.BranchState, d.Scripter.CurrentID()}).second) return;
      SCOPED_TRACE(fmt::format("{} branch at {}",
                               d.Scripter.BranchState == 1 ? "choice" : d.Scripter.PickOption + " pick",
                               d.Scripter.CurrentID()));
      ExpectRoomShowsWhatAPressTakes(d);
      ExpectAClickInPlaceGivesNothing(d);
      Day all = d;
      for (auto& it : all.Inventory) it.IsPresent = it.IsPresent || held.count(it.ID) > 0;
      game::settings::Current().Resolution = "1280x720";
      {
        SCOPED_TRACE("all held, 1280x720");
        ExpectRoomShowsWhatAPressTakes(all);
        ExpectAClickInPlaceGivesNothing(all);
      }
      game::settings::Current().Resolution = "1920x1080";
    });
    EXPECT_FALSE(seen.empty()) << "no branch";
  }
}

// The room as the game draws it is the room these checks see: at every
// pixel of a pick with everyone in the room and everything held, the
// picture they find on top, at its pixel, or else the background.
TEST_F(StandinRoom, TheChecksSeeTheRoomAsTheGameDrawsIt) {
  record = StartRecord("day6");
  record.Progress = {"day", "1", ""};
  for (auto& s : record.Survivors) s.IsPresent = true;
  for (auto& it : record.Inventory) it.IsPresent = true;
  auto d = LoadDay("skit,1\npick\nzad,Which?\nlabel,1,other,other\nm,Back.\njump,back\n");
  PassIntro(*d);
  ASSERT_EQ(d->PickStatus(), 1);
  auto drawer = game::drawer::day::NewDay(*d);
  ASSERT_TRUE(drawer) << drawer.error().Message();
  gametest::Stepper both;
  both.update = [&] {
    ASSERT_TRUE(d->Update());
    ASSERT_TRUE(drawer->Update(*d, {d->GetHoveredSD(), d->GetHoveredItem()}));
  };
  for (const std::string resolution : {"1920x1080", "1280x720"}) {
    SCOPED_TRACE(resolution);
    game::settings::Current().Resolution = resolution;
    for (int i = 0; i < 3; ++i) {
      engine::SetScriptedInput(MouseAt(40, 40));
      ASSERT_TRUE(engine::StepGame(both, false));
    }
    auto screen = engine::Image::New(int(game::constant::pixel::ScreenWidth()),
                                     int(game::constant::pixel::ScreenWidth()) * 9 / 16);
    drawer->Draw(screen);
    const auto shot = screen.ReadPixels();
    const View view(*d, true);
    const double s = game::constant::pixel::DayScale();
    const auto* background = Picture("images/room/background.png");
    ASSERT_NE(background, nullptr);
    int wrong = 0;
    for (int y = view.top; y < view.bottom; ++y) {
      for (int x = 0; x < view.width; ++x) {
        const Drawn* on = view.At(x, y);
        // The pixel of the picture under the screen pixel's centre.
        auto under = [&](const engine::Pixmap& p, int ox, int oy) {
          return p.At(int(std::floor((x + 0.5 - ox) / s)), int(std::floor((y + 0.5 - oy) / s)));
        };
        engine::Color want = under(*background, 0, 0);
        if (on != nullptr) {
          for (const auto* p : on->pictures) {
            const auto c = under(*p, int(on->box.Left.ToInt()), int(on->box.Top.ToInt()));
            if (c.a != 0) want = c;
          }
        }
        if (shot.At(x, y) != want && wrong++ == 0) {
          ADD_FAILURE() << "(" << x << "," << y << ") shows " << int(shot.At(x, y).r) << "," << int(shot.At(x, y).g)
                        << "," << int(shot.At(x, y).b) << ", not " << (on ? on->id : "the background");
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The pictures are cut to the English tables' boxes: every language's
// tables put the survivors and the items in those boxes.
TEST_F(StandinRoom, EveryLanguagePutsTheRoomInTheSameBoxes) {
  ASSERT_TRUE(game::resource::Load("en"));
  const auto items = game::resource::AllItems();
  const auto faces = game::resource::AllFaces();
  for (const char* lang : gametest::kLangs) {
    SCOPED_TRACE(lang);
    ASSERT_TRUE(game::resource::Load(lang));
    EXPECT_EQ(game::resource::AllItems().size(), items.size());
    EXPECT_EQ(game::resource::AllFaces().size(), faces.size());
    for (const auto& [id, item] : items) EXPECT_EQ(game::resource::GetItem(id).Position, item.Position) << id;
    for (const auto& [id, face] : faces) EXPECT_EQ(game::resource::GetFace(id).Position, face.Position) << id;
  }
}

// The box of a survivor or an item.
game::layout::day::Box BoxOf(const std::string& id) {
  return game::resource::AllFaces().count(id) > 0 ? game::resource::GetFace(id).Position
                                                  : game::resource::GetItem(id).Position;
}

// The four places where the room used to show one thing and take another.
TEST_F(StandinRoom, WhatShowsIsWhatIsTaken) {
  struct Case {
    const char* name;
    const char* data;
    bool faceFirst;
    std::vector<std::string> held;
    std::string press;  // the picture pressed on, where it shows nearest `near`
    std::string near;   // a survivor or item; empty: the pressed one itself
    std::string taken;  // what the press takes
    std::string onto;   // the survivor it is dropped on; empty: let go where pressed, which gives nothing
  };
  const Case cases[] = {
      {"dragging the rolled omelette gives the omelette, not the peanuts", "day4_yui", false,
       {"peanuts", "tamagoyaki", "cherry", "takuan"}, "tamagoyaki", "", "tamagoyaki", "vuze"},
      {"dragging the pickled radish gives the radish, not the peanuts", "day7_g", false,
       {"peanuts", "tamagoyaki", "takuan", "cake"}, "takuan", "", "takuan", "akari"},
      {"a click on the milk takes nobody", "day2", true, {"milk", "cake"}, "milk", "", "", ""},
      {"a click on a survivor next to a tool gives no tool", "day2", true, {"tissue", "napkin"}, "zizo", "tissue",
       "zizo", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    record = StartRecord(c.data);
    record.Progress = {"day", "1", ""};
    for (auto& it : record.Inventory) it.IsPresent = std::ranges::count(c.held, it.ID) > 0;
    auto d = LoadDay(std::string("skit,1\npick") + (c.faceFirst ? ",face-first" : "") +
                     "\nzad,Which?\nlabel,1,other,other\nm,Back.\njump,back\n");
    PassIntro(*d);
    ASSERT_EQ(d->PickStatus(), 1);
    const View view(*d);
    const auto pressed = std::ranges::find(view.room, c.press, &Drawn::id);
    ASSERT_NE(pressed, view.room.end());
    const auto aim = BoxOf(c.near.empty() ? c.press : c.near);
    const auto at = view.SeenNear(*pressed, double(aim.Cx().ToInt()), double(aim.Cy().ToInt()));
    ASSERT_TRUE(at) << c.press << " shows nowhere";
    Tick(*d, MouseAt(at->first, at->second));
    Tick(*d, MouseAt(at->first, at->second, true));
    EXPECT_EQ(c.faceFirst ? d->Pick.SelectedFace : d->Pick.SelectedItem, c.taken);
    const auto drop = c.onto.empty() ? std::pair<double, double>(at->first, at->second) : daytest::FaceCentre(c.onto);
    Tick(*d, MouseAt(drop.first, drop.second, true));
    Tick(*d, MouseAt(drop.first, drop.second, false));
    if (c.onto.empty()) {
      EXPECT_EQ(d->PickStatus(), 1) << "gives " << d->Pick.SelectedItem << " to " << d->Pick.SelectedFace;
    } else {
      EXPECT_EQ(d->PickStatus(), 3);
      EXPECT_EQ(d->Pick.SelectedItem, c.taken);
      EXPECT_EQ(d->Pick.SelectedFace, c.onto);
    }
  }
}

}  // namespace
