#include "game/drawer/day/day.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <fmt/format.h>

#include <set>

#include "engine/random.hpp"
#include "game/script/game_tables.hpp"
#include "game/script/loader.hpp"
#include "game/util/sprite.hpp"
#include "lib/assets.hpp"
#include "game/util/animation.hpp"
#include "../../state/day/day_fixture.hpp"
#include "day_drawer_fixture.hpp"

namespace {

using namespace daytest;
using game::state::day::Day;
namespace dd = game::drawer::day;
using namespace daydrawtest;

const std::string kRoom =
    "skit,1\n"
    "show,moko,normal\n"
    "moko,Hello there.\n"
    "select\n"
    "zad,Whom?\n"
    "label,1,moko\n"
    "moko,Hi.\n"
    "jump,back\n";

// Each layer of the room where it must be, at both window sizes.
TEST_F(DayDrawerTest, RoomLayersAtKnownPoints) {
  for (const std::string res : {"1920x1080", "1280x720"}) {
    game::settings::Current().Resolution = res;
    record.KnownCharacters = std::vector<std::string>{"zad", "moko"};
    record.Inventory = std::vector<game::savedata::Item>{{"tissue", true}};
    Start(kRoom);
    PassIntro();
    ASSERT_EQ(CurrentLine(*st), "Hello there.");
    auto px = Shot();
    EXPECT_TRUE(Shows(px, S(300), S(4), "images/room/header.png", 300, 4)) << res;
    EXPECT_TRUE(Shows(px, S(100), S(200), "images/room/background.png", 100, 200)) << res;
    // Moko stands alone at x 280 from y 40; her picture is 400 wide.
    EXPECT_TRUE(Shows(px, S(480), S(270), "images/characters/moko/normal", 200, 230)) << res;
    EXPECT_TRUE(Shows(px, S(100), S(530), "images/room/footer/normal", 100, 530)) << res;
    EXPECT_TRUE(Shows(px, S(925), S(474), "images/ui/day/skip.png", 4, 4)) << res;
    // No survivor picture outside a branch.
    const auto zizo = game::resource::GetFace("zizo").Position;
    EXPECT_TRUE(Shows(px, S(zizo.Cx().v), S(zizo.Cy().v), "images/room/background.png", int(zizo.Cx().v), int(zizo.Cy().v)));

    // In the choice, the talkable survivor is highlighted and the others not.
    Press({40, 40});
    Steps(120, MouseAt(40, 40));
    ASSERT_EQ(st->Scripter.BranchState, 1);
    px = Shot();
    const auto moko = game::resource::GetFace("moko").Position;
    const int mw = int(moko.Width().v), mh = int(moko.Height().v);
    EXPECT_TRUE(Shows(px, S(moko.Left.v + mw / 2.0), S(moko.Top.v + mh / 2.0), "images/room/sd/moko_selected.png", mw / 2, mh / 2))
        << res;
    EXPECT_TRUE(Shows(px, S(zizo.Cx().v), S(zizo.Cy().v), "images/room/sd/zizo_normal.png", int(zizo.Width().v / 2),
                      int(zizo.Height().v / 2)))
        << res;
    // The bubble above the talkable picture: 4 right, 36 up.
    EXPECT_TRUE(Shows(px, S(moko.Left.v + 4 + 12), S(moko.Top.v - 36 + 10), "images/room/bubbles/normal.png", 12, 10)) << res;
  }
}

TEST_F(DayDrawerTest, HeaderSlotsSitCentredAndCountTowardTheirValues) {
  record.KnownCharacters = std::vector<std::string>{"zad", "moko", "taki", "zizo"};
  record.EffectInQueue = {"moko", 20};
  Start("skit,1\nm,First.\neffect\nm,Second.\nm,Third.\n");
  PassIntro();
  // Shown from the first update: no counting at the start of a day.
  EXPECT_EQ(dr->DisplayedSurvivors().at("moko").Appeal, 0);
  EXPECT_EQ(dr->DisplayedSurvivors().at("taki").Appeal, 10);
  Press({40, 40});
  ASSERT_EQ(st->GetSurvivor("moko").first.Appeal, 20);
  Steps(40);
  const int midway = dr->DisplayedSurvivors().at("moko").Appeal;
  EXPECT_GT(midway, 5);
  EXPECT_LT(midway, 15);
  Steps(60);
  EXPECT_EQ(dr->DisplayedSurvivors().at("moko").Appeal, 20);

  // Three shown survivors (taki, zizo, moko; zad is not in the record): the
  // slots start at 960 - 360 = 600, the first face at x 612, y 12 (a face
  // shows a mark at the left of its slot between the header's text rows,
  // 0 to 16 across it and 20 to 28 down it).
  const auto px = Shot();
  EXPECT_TRUE(Shows(px, 612 + 16, 12 + 48, "images/faces/taki", 8, 24));
  EXPECT_TRUE(Shows(px, 612 + 240 + 16, 12 + 48, "images/faces/zizo", 8, 24));
}

TEST_F(DayDrawerTest, NumberColours) {
  struct Case {
    int value;
    engine::Color appeal, health;
  };
  const engine::Color grey{200, 200, 200, 255}, red{255, 20, 30, 255}, yellow{255, 255, 0, 255};
  for (const auto& c : std::vector<Case>{{49, grey, grey}, {50, red, grey}, {10, grey, grey}, {9, grey, yellow},
                                         {0, grey, yellow}, {-1, grey, red}}) {
    EXPECT_EQ(dd::Day::getAppealColor(c.value), c.appeal) << c.value;
    EXPECT_EQ(dd::Day::getHealthColor(c.value), c.health) << c.value;
  }
}

TEST_F(DayDrawerTest, PopupSitsBesideItsItem) {
  struct Case {
    std::string res, item;
    std::int64_t left;
  };
  // Right of an item in the left half, left of one in the right half.
  for (const auto& c : std::vector<Case>{{"1920x1080", "ipod", 1604 - 40 - 880},
                                         {"1920x1080", "tissue", 40 + 416},
                                         {"1280x720", "ipod", 1069 - 27 - 587},
                                         {"1280x720", "tissue", 27 + 277}}) {
    game::settings::Current().Resolution = c.res;
    EXPECT_EQ(dd::Day::getPopupLeftX(game::resource::GetItem(c.item)), c.left) << c.res << " " << c.item;
  }
}

TEST_F(DayDrawerTest, HoverJitterStaysSmall) {
  engine::random::Seed(7);
  bool movedX = false, movedY = false;
  for (int i = 0; i < 2000; ++i) {
    const auto [x, y] = dd::Day::getHoverOffset();
    ASSERT_GE(x, -8);
    ASSERT_LE(x, 0);
    ASSERT_GE(y, -8);
    ASSERT_LE(y, 9);
    movedX = movedX || x != 0;
    movedY = movedY || y != 0;
  }
  EXPECT_TRUE(movedX);
  EXPECT_TRUE(movedY);
}

const std::string kGive =
    "skit,1\n"
    "pick\n"
    "zad,Give something.\n"
    "label,1,moko,milk\n"
    "moko,Thanks.\n"
    "label,1,other,other\n"
    "m,Taken.\n";

TEST_F(DayDrawerTest, ConfirmationAndResultTexts) {
  record.Survivors = std::vector<game::savedata::Survivor>{Survivor("moko", 35), Survivor("taki", 10)};
  Start(kGive);
  PassIntro();
  DragOnto("milk", "moko");
  ASSERT_EQ(st->PickStatus(), 3);
  // Moko's name is not known yet.
  EXPECT_EQ(dr->ConfirmHead(), "Really give the milk to ????");
  EXPECT_EQ(dr->ConfirmSub(), "Appeal: 35 → 55 (+20)");
  auto px = Shot();
  EXPECT_TRUE(Shows(px, S(210), S(140), "images/ui/confirm.png", 10, 10));
  EXPECT_TRUE(Shows(px, S(230), S(290), "images/effects/candidate/gray", 5, 45));

  Press(Centre(game::layout::day::ConfirmOptions().at("yes")));
  ASSERT_EQ(st->PickStatus(), 4);
  EXPECT_EQ(dr->ConfirmHead(), "");
  EXPECT_EQ(dr->ResultText(), "You gave the milk to ???.");
  px = Shot();
  EXPECT_TRUE(Shows(px, S(205), S(183), "images/ui/result.png", 5, 5));
  Steps(50);
  EXPECT_EQ(dr->ResultText(), "");
  EXPECT_EQ(CurrentLine(*st), "Thanks.");
}

TEST_F(DayDrawerTest, FadeInterruptDarkensThenShowsTheRoomAgain) {
  Start("skit,1\nm,Before.\ninterrupt,fade\nm,After.\n");
  PassIntro();
  Press({40, 40});
  ASSERT_EQ(st->InterruptTick.GetState(), "fade");
  while (st->InterruptTick.Elapsed() < 60) Step();
  auto px = Shot();
  EXPECT_EQ(px.At(S(100), S(200)), (engine::Color{0, 0, 0, 255}));
  while (st->InterruptTick.Elapsed() < 125) Step();
  px = Shot();
  EXPECT_TRUE(Shows(px, S(100), S(200), "images/room/background.png", 100, 200));
}

TEST_F(DayDrawerTest, VocalCutInClosesItsMouth30TicksAfterTheLine) {
  Start("skit,1\ncutin,vuze_karaoke-vocal\nvuze,La la la la la la la la.\nm,Next.\n");
  Step();
  Press({40, 40});
  Steps(6);
  ASSERT_TRUE(dr->HasCutIn());
  ASSERT_FALSE(st->ShouldMessageFullyShown);
  // The square sits between the header and the footer, centred.
  const int cx = S(480), cy = S(213);
  auto px = Shot();
  EXPECT_TRUE(Shows(px, cx, cy, "images/cutins/vuze_karaoke-vocal", 130, 130));
  // Counted from the update that completed the line.
  while (!st->ShouldMessageFullyShown) Step();
  Steps(29);
  EXPECT_TRUE(Shows(Shot(), cx, cy, "images/cutins/vuze_karaoke-vocal", 130, 130));
  Steps(2);
  EXPECT_TRUE(Shows(Shot(), cx, cy, "images/cutins/vuze_karaoke-shut", 130, 130));
}

TEST_F(DayDrawerTest, BacklogDimsTheRoomAroundItsPanel) {
  for (const std::string res : {"1920x1080", "1280x720"}) {
    game::settings::Current().Resolution = res;
    Start("skit,1\nm,One.\nm,Two.\nm,Three.\n");
    PassIntro();
    Press({40, 40});
    Steps(60);
    Press(Centre(game::layout::day::FooterIcons()[1]));
    ASSERT_TRUE(st->IsBacklogVisible);
    const auto px = Shot();
    const auto bg = Pictures("images/room/background.png").front().At(50, 200);
    const auto c = px.At(S(50), S(200));
    EXPECT_NEAR(c.r, bg.r * 105 / 255, 2) << res;
    EXPECT_NEAR(c.g, bg.g * 105 / 255, 2) << res;
    EXPECT_TRUE(Shows(px, S(480), S(20), "images/ui/backlog_bg.png", 362, 20)) << res;
  }
}

TEST_F(DayDrawerTest, OpenSceneGameOverFlashesRedThenShowsTheMask) {
  Start("skit,1\nopen\npose,smile,normal\noriha,Hello.\ninterrupt,gameover\nm,After.\n");
  PassIntro();
  ASSERT_TRUE(st->IsOpen);
  // The character is drawn through her layered animation, under the
  // footer's band.
  auto px = Shot();
  EXPECT_TRUE(Shows(px, 12, 540, "images/cakes/open/bg/default", 2, 60));
  Press({40, 40});
  ASSERT_EQ(st->InterruptTick.GetState(), "gameover");
  EXPECT_EQ(dr->GameOverTick().GetState(), "1");
  while (dr->GameOverTick().Elapsed() < 46) Step();
  px = Shot();
  const auto c = px.At(3, 3);
  EXPECT_GT(c.r, 200);
  EXPECT_LT(c.g, 20);
  while (dr->GameOverTick().Elapsed() < 100) Step();
  // The flash is over; the mask keeps its last frame in the middle.
  px = Shot();
  EXPECT_TRUE(Shows(px, 960, 540, "images/night/death/mask", 160, 90));
}

TEST_F(DayDrawerTest, ShiftShowsItsPicturesAndHidesTheHeaderAfter) {
  record.Inventory = std::vector<game::savedata::Item>{{"milk", true}, {"tissue", true}};
  Start("skit,1\nm,Before.\ninterrupt,shift\nm,After.\n");
  PassIntro();
  Press({40, 40});
  ASSERT_EQ(st->InterruptTick.GetState(), "shift");
  Steps(5);
  // The room's shift picture, raised by 35.
  auto px = Shot();
  EXPECT_TRUE(Shows(px, S(20), S(60), "images/room/shift/bg", 20, 95));
  const long long during = engine::LiveTextures().bytes;
  Steps(200);
  ASSERT_TRUE(st->IsHeaderHidden);
  px = Shot();
  EXPECT_TRUE(Shows(px, S(300), S(4), "images/room/background.png", 300, 4));
  // The room's and the milk's shift frames (screen-sized) are let go.
  ASSERT_NE(st->InterruptTick.GetState(), "shift");
  EXPECT_LE(engine::LiveTextures().bytes, during - 2LL * 960 * 540 * 4);
}

// Day 1 as shipped, played with the mouse from its first line to its night,
// drawing along the way.
TEST_F(DayDrawerTest, DayOnePlaysToItsNight) {
  record.Progress = {"day", "1", ""};
  record.Chapter = "1";
  record.KnownCharacters = std::vector<std::string>{"zad", "debug", "moko"};
  record.Survivors = std::vector<game::savedata::Survivor>{
      Survivor("zad", 10), Survivor("moko", 40), Survivor("zizo", 20), Survivor("taki", 20), Survivor("dovu", 35, false)};
  record.Inventory = std::vector<game::savedata::Item>{{"ipod", true}, {"napkin", true}, {"milk", false}, {"peanuts", true}};
  auto s = std::make_unique<Day>();
  ASSERT_TRUE(s->Load(record, false));
  Begin(std::move(s));
  PassIntro();
  // At each stop, what the player must see on the frame.
  int frames = 0;
  auto draw = [&](const std::function<void(const engine::Pixmap&)>& check) {
    check(Shot());
    ++frames;
  };
  auto centreOf = [](const game::layout::day::Box& b) { return std::pair<int, int>{int(b.Cx().ToInt()), int(b.Cy().ToInt())}; };
  auto halfOf = [](const game::layout::day::Box& b) { return std::pair<int, int>{int(b.Width().v / 2), int(b.Height().v / 2)}; };
  ClickTo("Whom should I talk to?");
  draw([&](const engine::Pixmap& px) {
    // Zizo can be talked to: her room picture is lit.
    const auto b = game::resource::GetFace("zizo").Position;
    EXPECT_TRUE(Shows(px, centreOf(b).first, centreOf(b).second, "images/room/sd/zizo_selected.png", halfOf(b).first,
                      halfOf(b).second));
  });
  Press(FaceCentre("zizo"));
  Steps(120, MouseAt(40, 40));
  ClickTo("Whom should I talk to?");
  Press(FaceCentre("taki"));
  Steps(120, MouseAt(40, 40));
  ClickTo("Who should I give something to?");
  Steps(100, MouseAt(40, 40));
  draw([&](const engine::Pixmap& px) {
    // The items are live: the milk lies lit in its place.
    const auto b = game::resource::GetItem("milk").Position;
    EXPECT_TRUE(Shows(px, centreOf(b).first, centreOf(b).second, "images/room/items/milk_selected.png", halfOf(b).first,
                      halfOf(b).second));
  });
  const auto [ix, iy] = ItemCentre("milk");
  const auto [fx, fy] = FaceCentre("moko");
  Step(MouseAt(ix, iy));
  Step(MouseAt(ix, iy, true));
  Step(MouseAt((ix + fx) / 2, (iy + fy) / 2, true));
  draw([&](const engine::Pixmap& px) {
    // The milk follows the cursor by the point it was taken at (give or
    // take the hover jitter of a few pixels).
    const auto b = game::resource::GetItem("milk").Position;
    const int cx = int((ix + fx) / 2), cy = int((iy + fy) / 2);
    EXPECT_TRUE(Shows(px, cx + 10, cy + 10, "images/room/items/milk_selected.png", halfOf(b).first + 5,
                      halfOf(b).second + 5));
  });
  Step(MouseAt(fx, fy, true));
  Step(MouseAt(fx, fy, false));
  ASSERT_EQ(st->PickStatus(), 3);
  draw([&](const engine::Pixmap& px) { EXPECT_TRUE(PictureAt(px, "images/ui/confirm.png", S(200), S(130), W() / 960)); });
  Press(Centre(game::layout::day::ConfirmOptions().at("yes")));
  Steps(60, MouseAt(40, 40));
  EXPECT_EQ(st->GetSurvivor("moko").first.Appeal, 60);
  // Moko is full, so the judge picks her.
  ClickTo("I will keep watch tonight. Sleep.");
  draw([&](const engine::Pixmap& px) {
    // No branch: the room pictures are gone, the background shows.
    const auto b = game::resource::GetFace("zizo").Position;
    EXPECT_TRUE(Shows(px, centreOf(b).first, centreOf(b).second, "images/room/background.png", int(b.Cx().v),
                      int(b.Cy().v)));
  });
  ClickTo("The lights go out one by one.");
  Press({40, 40});
  for (int i = 0; i < 40 && !st->Destination(); ++i) Step();
  ASSERT_TRUE(st->Destination());
  EXPECT_EQ(st->Destination()->SceneName, "night");
  EXPECT_EQ(st->Destination()->ID, "1");
  draw([&](const engine::Pixmap& px) {
    // The fade-out is complete.
    EXPECT_EQ(px.At(S(100), S(200)), (engine::Color{0, 0, 0, 255}));
    EXPECT_EQ(px.At(S(480), S(470)), (engine::Color{0, 0, 0, 255}));
  });
  EXPECT_EQ(frames, 6);
  EXPECT_TRUE(std::find(st->KnownCharacters.begin(), st->KnownCharacters.end(), "dovu") != st->KnownCharacters.end());
}

}  // namespace

namespace {

// Every picture, sound and layered-animation action that the shipped day
// scripts make the drawer load or send exists, so no day ends in an asset
// error halfway through.
TEST_F(DayDrawerTest, EverythingTheDayScriptsNameExists) {
  auto cake = game::cake::NewCake("open");
  ASSERT_TRUE(cake) << cake.error().Message();
  std::set<std::string> actions;
  for (const auto& a : cake->Actions) actions.insert(a.ID);
  auto hasAction = [&](const std::string& a) { return actions.count(a) > 0; };
  EXPECT_TRUE(hasAction("default"));
  EXPECT_TRUE(hasAction("exp-smile-shut"));  // the expression after Load
  for (const auto& name : game::script::InterruptNames) EXPECT_TRUE(hasAction("int-" + std::string(name))) << name;
  for (int day = 1; day <= 7; ++day) EXPECT_TRUE(lib::Exists(lib::FsPath(fmt::format("fx/swallow/swallow_{}.ogg", day)))) << day;

  auto tables = game::script::GameTables();
  for (const std::string name : {"1", "2", "3", "4", "5", "6", "7g", "7p"}) {
    auto list = game::script::LoadDayCSV(game::script::DayCsvLoader{}, name, "en", *tables);
    ASSERT_TRUE(list) << name;
    for (const auto& c : **list) {
      if (const auto* s = std::get_if<game::script::Show>(&c)) {
        for (const auto& ch : s->Characters) {
          // Moko wears her coat from day 2 on, so both pictures are needed.
          for (const std::string& variant : ch.Character == "moko" ? std::vector<std::string>{"", "coat"} : std::vector<std::string>{""}) {
            auto sp = game::util::NewSprite(ch.Character, variant, ch.Expression);
            EXPECT_TRUE(sp) << name << " " << ch.Character << "-" << variant << " " << ch.Expression << ": "
                            << (sp ? "" : sp.error().Message());
            const std::string folder = variant.empty() ? ch.Character : ch.Character + "-" + variant;
            EXPECT_TRUE(game::util::LoadImage("images/characters/" + folder + "/line.png")) << folder;
          }
        }
      } else if (const auto* ci = std::get_if<game::script::CutIn>(&c); ci && !ci->ID.empty()) {
        EXPECT_TRUE(game::util::NewAnimation("images/cutins/" + ci->ID, 3, true)) << ci->ID;
      } else if (const auto* p = std::get_if<game::script::OpenPose>(&c)) {
        if (!p->Expression.empty()) {
          EXPECT_TRUE(hasAction("exp-" + p->Expression + "-vocal")) << name << " " << p->Expression;
          EXPECT_TRUE(hasAction("exp-" + p->Expression + "-shut")) << name << " " << p->Expression;
        }
        EXPECT_TRUE(hasAction("pose-" + p->Pose)) << name << " " << p->Pose;
        if (!p->Prey.empty()) { EXPECT_TRUE(hasAction("prey-" + p->Prey)) << name << " " << p->Prey; }
      } else if (const auto* m = std::get_if<game::script::Play>(&c); m && !m->ID.empty()) {
        EXPECT_TRUE(lib::Exists(lib::FsPath("musics/" + m->Directory + "/" + m->ID + ".ogg"))) << m->ID;
      } else if (const auto* v = std::get_if<game::script::Variant>(&c)) {
        EXPECT_TRUE(lib::Exists(lib::FsPath("images/room/sd/" + v->Target + "-" + v->Name + "_normal.png"))) << v->Name;
      }
    }
  }
}

}  // namespace

namespace {

// A player that clicks through lines, talks to whoever can be talked to,
// gives food to the survivor closest to full and says yes; it restarts the
// day after a death as the scene does.
class DayBot : public DayDrawerTest {
 protected:
  void PlayToNight(const std::string& dataName, const std::string& night) {
    auto bytes = lib::ReadFile(lib::FsPath("data/" + dataName + ".json"));
    ASSERT_TRUE(bytes) << dataName;
    record = game::savedata::Data{};
    ASSERT_TRUE(game::savedata::Decode(std::string(bytes->begin(), bytes->end()), record)) << dataName;
    if (record.Progress.SceneName != "day") record.Progress = {"day", "1", ""};
    auto s = std::make_unique<Day>();
    auto r = s->Load(record, false);
    ASSERT_TRUE(r) << r.error().Message();
    Begin(std::move(s));
    int deaths = 0, frames = 0;
    for (int round = 0; round < 400 && !st->Destination(); ++round) {
      if (st->IsDead) {
        ++deaths;
        st->QuickSave(record);
        auto again = std::make_unique<Day>();
        ASSERT_TRUE(again->Load(record, true));
        Begin(std::move(again));
      }
      if (round % 10 == 0) Shot(), ++frames;
      ASSERT_NO_FATAL_FAILURE(Act());
    }
    ASSERT_TRUE(st->Destination()) << dataName << " stuck at " << CurrentLine(*st);
    EXPECT_EQ(st->Destination()->SceneName + " " + st->Destination()->ID, night) << dataName;
    EXPECT_LE(deaths, 1) << dataName;
  }

  void Act() {
    const auto branch = st->Scripter.BranchState;
    if (branch == 1 && st->ShouldMessageFullyShown) {
      for (const auto& s : st->Survivors) {
        if (s.IsPresent && st->Scripter.IsTalkable(s.ID)) {
          Press(FaceCentre(s.ID));
          Steps(100, MouseAt(1, 1));
          return;
        }
      }
    }
    if (branch == 2 && st->ShouldMessageFullyShown) {
      Give();
      return;
    }
    Press({1, 1});
    Steps(100, MouseAt(1, 1));
  }

  void Give() {
    // The present survivor with the most Appeal, and the best food.
    std::string face, item;
    int best = -1;
    for (const auto& s : st->Survivors) {
      if (s.IsPresent && s.ID != st->PlayerCharacter && s.Appeal > best) best = s.Appeal, face = s.ID;
    }
    int appeal = -1;
    for (const auto& it : st->Inventory) {
      const int a = game::resource::GetItem(it.ID).Effect.Appeal;
      if (it.IsPresent && a > appeal) appeal = a, item = it.ID;
    }
    ASSERT_FALSE(face.empty());
    ASSERT_FALSE(item.empty());
    const bool faceFirst = st->Scripter.PickOption == "face-first";
    auto from = faceFirst ? FaceCentre(face) : ItemCentre(item);
    auto to = faceFirst ? ItemCentre(item) : FaceCentre(face);
    Step(MouseAt(from.first, from.second));
    Step(MouseAt(from.first, from.second, true));
    Step(MouseAt((from.first + to.first) / 2, (from.second + to.second) / 2, true));
    Step(MouseAt(to.first, to.second, true));
    Step(MouseAt(to.first, to.second, false));
    if (st->PickStatus() == 3) Press(Centre(game::layout::day::ConfirmOptions().at("yes")));
    Steps(60, MouseAt(1, 1));
  }
};

TEST_F(DayBot, EveryDayPlaysToItsNight) {
  struct Case {
    std::string data, night;
  };
  for (const auto& c : std::vector<Case>{{"initial", "night 1"},
                                         {"day2", "night 2"},
                                         {"day3", "night 3"},
                                         {"day4_vuze", "night 4"},
                                         {"day5_shimon", "night 5"},
                                         {"day5_vuze", "night 5"},
                                         {"day6", "night 6"},
                                         {"day7_g", "night 7"},
                                         {"day7_p", "night 7"}}) {
    SCOPED_TRACE(c.data);
    ASSERT_NO_FATAL_FAILURE(PlayToNight(c.data, c.night));
  }
}

}  // namespace

namespace {

TEST_F(DayDrawerTest, MissingPicturesEndTheUpdateWithTheirStep) {
  struct Case {
    std::string script, message;
  };
  for (const auto& c : std::vector<Case>{
           {"skit,1\ncutin,nosuch\nm,Look.\n", "error updating cutin: "},
           {"skit,1\nshow,nobody,normal\nm,Look.\n", "failed to load line image: "},
       }) {
    Start(c.script);
    engine::SetScriptedInput(Idle());
    engine::Error err("");
    stepper.update = [&] {
      const dd::Input hovered{};
      ASSERT_TRUE(st->Update());
      auto r = dr->Update(*st, hovered);
      ASSERT_FALSE(r) << c.script;
      err = r.error();
    };
    ASSERT_TRUE(engine::StepGame(stepper, false));
    EXPECT_EQ(err.Message().rfind(c.message, 0), 0u) << err.Message();
  }
}

}  // namespace

namespace {

// The pop-up's Appeal note adds red light onto the pop-up instead of
// covering it; an item without Appeal has none.
TEST_F(DayDrawerTest, PopupAppealNoteAddsRedOntoThePopup) {
  record.Inventory = std::vector<game::savedata::Item>{{"milk", true}, {"tissue", true}};
  Start(kGive);
  PassIntro();
  struct Case {
    std::string item;
    bool note;
  };
  for (const auto& c : std::vector<Case>{{"milk", true}, {"tissue", false}}) {
    const auto [x, y] = ItemCentre(c.item);
    Steps(3, MouseAt(x, y));
    ASSERT_EQ(dr->State().GetHoveredItem(), c.item);
    const auto px = Shot();
    const auto item = game::resource::GetItem(c.item);
    const int left = int(dd::Day::getPopupLeftX(item));
    const auto fill = Pictures("images/ui/popup.png").front().At(220, 150);
    // The row of the name, right of the name (" milk" is at most 8 glyphs).
    int redder = 0;
    for (int yy = S(88); yy < S(88) + 24; ++yy) {
      for (int xx = left + S(20) + S(60); xx < left + S(420); ++xx) {
        const auto p = px.At(xx, yy);
        if (p.r > fill.r && p.g <= fill.g + 20) ++redder;
      }
    }
    EXPECT_EQ(redder > 0, c.note) << c.item << " " << redder;
  }
}

}  // namespace
