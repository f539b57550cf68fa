/*
 * Starts the phone from a save record, runs its tick and decides when and where it leaves. Load
 * points the read marks and the object map into the live record, so changes to them land there at
 * once; the flags and minigame stats are copies that reach it through Save. Update needs a
 * successful Load, since it reads the top of a stack that Load fills. Leaving takes two steps: a
 * choice sets `destination`, then updateFade raises canGoToNextScene, and Destination returns
 * nothing until both are set.
 */
#include "game/state/midnight/midnight.hpp"

#include <charconv>

#include "engine/input.hpp"
#include "engine/log.hpp"
#include "game/fx/fx.hpp"
#include "game/layout/midnight/midnight.hpp"
#include "game/resource/music.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/util/debug.hpp"
#include "game/util/input/input.hpp"

namespace game::state::midnight {

namespace {

// A decimal integer with nothing around it.
engine::Result<int> Atoi(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Parsing must reach the end of the text: "7a" stops at the "a" and fails. Empty text, a leading
  // space or plus sign, and a number too large for int fail as well; a minus sign is accepted.
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) {
    return engine::Fail(engine::Error(fmt::format("strconv.Atoi: parsing \"{}\": invalid syntax", s)));
  }
  return v;
}

template <class M>
M* Shared(M& m) {
  // A null map is made empty in the record itself, so the returned pointer leads to a map that can
  // be searched and filled.
  if (m.IsNull()) m.SetEmpty();
  return &m;
}

}  // namespace

Theme ThemeOf(const Mode& mode) { return mode == ModeRodov ? Theme("rodov") : Theme(); }

int Midnight::Day() const {
  auto v = Atoi(ID);
  return v ? *v : 0;
}

engine::Result<void> Midnight::Load(savedata::Data& record) {
  if (IsLoaded) return {};
  // Without a day there is no phone to build: every later step needs the
  // home screen, so this is an error rather than an empty stack.
  if (ID.empty()) return engine::Fail(engine::Error("empty midnight scene ID"));

  localObjectMap = Shared(record.ObjectMap);
  globalObjectMap = &savedata::global::ObjectMap();

  // Picks one variant per object, the first in table order that is owned here or globally. With
  // variants a and b, owning only b gives b, and owning both gives a. Objects never owned get no
  // entry.
  priorVariantMap.clear();
  for (const auto& object : resource::AllObjects()) {
    for (const auto& variant : object.Variants) {
      savedata::ObjectMapKey key{object.ID, variant.ID};
      auto local = localObjectMap->find(key);
      auto global = globalObjectMap->find(key.String());
      if ((local != localObjectMap->end() && local->second > 0) || (global != globalObjectMap->end() && global->second)) {
        priorVariantMap[object.ID] = variant.ID;
        break;
      }
    }
  }

  RovezoStats = record.Rovezo;
  ReadMails = Shared(record.ReadMails);
  ReadNovelPages = Shared(record.ReadNovelPages);
  ReadNews = Shared(record.ReadNews);
  ReadObjects = Shared(record.ReadObjects);
  readSentMail = record.ReadSentMail;
  readOutgoingCall = record.ReadOutgoingCall;
  readIncomingCall = record.ReadIncomingCall;

  if (Hierarchy.empty()) {
    Level home;
    home.Mode = ModeMenu;
    Hierarchy.push(home);
  }

  if (auto r = loadNews(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load news"));
  if (auto r = loadNovelPages(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load novel pages"));
  auto mails = loadMails("received_box");
  if (!mails) return engine::Fail(engine::Wrapf(mails.error(), "failed to load received mails"));
  ReceivedMails = std::move(*mails);
  auto calls = loadIncomingCalls();
  if (!calls) return engine::Fail(engine::Wrapf(calls.error(), "failed to load incoming calls"));
  IncomingCalls = std::move(*calls);

  // Has to follow the table loads, because the badges are worked out from the mails, novel pages
  // and news.
  refreshModeInfoMap();

  HoveredNav = NAV_NONE;
  MenuWindow.HasCurrentData = true;
  ZadAction.Change(ZadIdle);
  FadeTick.Change("in");

  // Whatever was playing is closed here; updateMusic then asks for the phone's own track on the
  // first tick. A failure leaves IsLoaded false, so Load can be called again.
  if (auto r = resource::CurrentMusicPlayer.Close(); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to close music player"));
  }
  IsLoaded = true;
  return {};
}

void Midnight::Save(savedata::Data& record) const {
  // The maps are the live record's own; another record gets copies.
  if (ReadMails && ReadMails != &record.ReadMails) record.ReadMails = *ReadMails;
  if (ReadNews && ReadNews != &record.ReadNews) record.ReadNews = *ReadNews;
  if (ReadNovelPages && ReadNovelPages != &record.ReadNovelPages) record.ReadNovelPages = *ReadNovelPages;
  if (ReadObjects && ReadObjects != &record.ReadObjects) record.ReadObjects = *ReadObjects;
  record.ReadSentMail = readSentMail;
  record.ReadIncomingCall = readIncomingCall;
  record.ReadOutgoingCall = readOutgoingCall;
  record.Rovezo = RovezoStats;
}

std::optional<script::GoTo> Midnight::Destination() const {
  if (!canGoToNextScene) return std::nullopt;
  return destination;
}

engine::Result<void> Midnight::Update() {
  cursorTick.Advance(1);
  FXTick.Advance(1);
  if (auto r = updateMusic(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update music"));
  if (ExitConfirm) {
    handleExitConfirm();
    return {};
  }
  if (!MenuWindow.Mode.empty()) return MenuWindow.Update();
  // The order matters: updateHierarchy relies on the reaction count already advanced for this
  // tick, and on HoveredNav and backLeftNav as updateNav has just set them.
  updateFade();
  updateZadAction();
  updateNav();
  if (auto r = updateHierarchy(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update hierarchy"));
  if (util::IsDebug() && engine::KeyPressDuration(engine::Key::I) == 1) debugAddAllObjects();
  return {};
}

engine::Result<void> Midnight::updateMusic() {
  if (currentLevel().Mode == ModeRovezo) return {};
  // Leaving: the track fades out for good; asked for again once the fade has
  // closed it, it would start anew.
  if (FadeTick.GetState() == "out") return {};
  auto& player = resource::CurrentMusicPlayer;
  auto info = player.CurrentMusicInfo();
  // Without this test the track would be requested again on every tick.
  if (info.Directory == "midnight" && info.ID == "midnight") return {};
  if (auto r = player.SetMusic("midnight", "midnight"); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to fade out and play new music"));
  }
  return {};
}

void Midnight::updateFade() {
  FadeTick.Advance(1);
  if (!destination) return;
  if (destination->SceneName == "title") {
    canGoToNextScene = true;
    return;
  }
  // The first tick after the choice only starts the fade. The music begins to fade at 89 and the
  // scene is released at 150, which leaves the music 61 ticks. The title, handled above, skips all
  // this.
  if (FadeTick.GetState() != "out") {
    FadeTick.Change("out");
    return;
  }
  FadeTick.Once(MUSIC_FADE_OUT_START, [] { resource::CurrentMusicPlayer.FadeOut(); });
  if (FadeTick.Elapsed() >= FADE_OUT_DURATION) canGoToNextScene = true;
}

void Midnight::updateZadAction() {
  ZadAction.Advance(1);
  const std::string& name = ZadAction.GetState();
  if (name == ZadStop) {
    // The callbacks only set flags, and the state is changed after Once has returned. A refusal
    // drops its screen at tick 9 but holds the pose until 39.
    bool pop = false, idle = false;
    ZadAction.Once(9, [&] { pop = true; });
    ZadAction.Once(39, [&] { idle = true; });
    if (pop) Hierarchy.pop();
    if (idle) ZadAction.Change(ZadIdle);
    return;
  }
  bool toIdle = false, toSleep = false;
  // Passing reactions such as "down" end after 10 ticks. Idle is excluded so that it can run on to
  // 450 and become sleep, and sleep so that it lasts until another reaction replaces it.
  ZadAction.Once(10, [&] { toIdle = name != ZadIdle && name != ZadSleep; });
  ZadAction.Once(450, [&] { toSleep = name == ZadIdle; });
  if (toIdle) ZadAction.Change(ZadIdle);
  if (toSleep) ZadAction.Change(ZadSleep);
}

void Midnight::updateNav() {
  backLeftNav = false;
  // Once the phone is leaving, the entries stay still: a window opened now
  // would not be drawn behind the outro, and would hold the fade.
  if (destination) {
    HoveredNav = NAV_NONE;
    return;
  }
  if (util::input::UsingGamepad()) {
    if (util::input::IsBackJustReleased()) {
      // Must be read before the next line clears HoveredNav; handleDisplayInput uses it to ignore
      // this same release.
      backLeftNav = HoveredNav != NAV_NONE;
      HoveredNav = NAV_NONE;
      fx::Cancel.Play();
      return;
    }
    auto dir = util::input::RightStickJustPressed();
    if (!dir.empty()) {
      // Any stick direction enters at 0, and the tests below then act in the same tick: from none,
      // "right" ends on 1 and "left" on 0.
      if (HoveredNav == NAV_NONE) HoveredNav = 0;
      if (dir == "left" && HoveredNav > 0) HoveredNav--;
      if (dir == "right" && HoveredNav <= 0) HoveredNav++;
    }
  } else {
    HoveredNav = NAV_NONE;
    double x = 0, y = 0;
    engine::CursorPosition(&x, &y);
    for (int i = 0; i < int(layout::midnight::Navs.size()); i++) {
      if (layout::midnight::Navs[i].Contains(std::int64_t(x), std::int64_t(y))) HoveredNav = i;
    }
  }
  if (!util::input::IsForwardJustReleased()) return;
  if (HoveredNav == layout::midnight::NAV_SETTINGS) {
    MenuWindow.Mode = "settings";
    fx::Select.Play();
  } else if (HoveredNav == layout::midnight::NAV_QUIT) {
    ExitConfirm = windowstate::confirmstate::New("exit");
    fx::Cancel.Play();
  }
}

void Midnight::handleExitConfirm() {
  ExitConfirm->Update();
  // Any value other than "yes" or "no" keeps the window open, and Update runs nothing past it
  // meanwhile.
  if (ExitConfirm->Value == "yes") {
    ExitConfirm.reset();
    destination = script::GoTo{"title", "", ""};
  } else if (ExitConfirm->Value == "no") {
    ExitConfirm.reset();
  }
}

engine::Result<void> Midnight::goToNextDay() {
  script::GoTo to;
  if (ID == "3") {
    to = {"basic", "chapter2", ""};
  } else if (ID == "6") {
    to = {"basic", "chapter3", ""};
  } else if (ID == "7") {
    auto route = savedata::GetRoute(*localObjectMap);
    to = {"basic", route == "g" ? "ending_g" : "ending_p", ""};
  } else {
    // Days without a chapter or ending lead to the following day: "4" gives "5". An ID that is not
    // a number fails and leaves `destination` unset.
    auto day = Atoi(ID);
    if (!day) return engine::Fail(day.error());
    to = {"day", std::to_string(*day + 1), ""};
  }
  destination = to;
  return {};
}

void Midnight::debugAddAllObjects() {
  for (const auto& object : resource::AllObjects()) {
    bool owned = false;
    for (const auto& variant : object.Variants) {
      auto it = localObjectMap->find({object.ID, variant.ID});
      if (it != localObjectMap->end() && it->second > 0) owned = true;
    }
    // Only objects without an owned variant get one, their first. The stored value is the day
    // number, so on day 5 it is 5.
    if (!owned && !object.Variants.empty()) (*localObjectMap)[{object.ID, object.Variants.front().ID}] = Day();
  }
  const Level& top = currentLevel();
  if (top.Mode == ModeDictionary && top.ID.empty()) currentLevel().Page.reset();
}

std::vector<savedata::ObjectMapKey> Midnight::VisibleObjects() const {
  std::vector<savedata::ObjectMapKey> keys;
  const Level* top = Hierarchy.empty() ? nullptr : &Hierarchy.back();
  if (top && top->Mode == ModeDictionary && (top->ID == "global-index" || top->ID.starts_with("global_"))) {
    // The prior variant may be owned only in this record, hence the global check. This list has at
    // most one variant per object, while the local one below can hold several.
    for (const auto& [object, variant] : priorVariantMap) {
      if (ownsGlobally(object, variant)) keys.push_back({object, variant});
    }
    return keys;
  }
  if (!localObjectMap) return keys;
  for (const auto& [key, count] : *localObjectMap) {
    if (count > 0) keys.push_back(key);
  }
  return keys;
}

std::string Midnight::SelectedObject() const {
  if (Hierarchy.empty()) return {};
  const Level& top = Hierarchy.back();
  if (top.Mode != ModeDictionary) return {};
  const auto& all = resource::AllObjects();
  int o = top.CursorY;
  // On an index the cursor row is the object's position; on an object's page the position comes
  // from the ID, so "12_0" selects object 12.
  if (!top.ID.empty() && top.ID != "global-index") o = ParseDictionaryPageID(top.ID).Object;
  if (o < 0 || o >= int(all.size())) return {};
  return all[std::size_t(o)].ID;
}

}  // namespace game::state::midnight
