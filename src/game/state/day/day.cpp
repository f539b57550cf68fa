/*
 * Runs a day scene: dialogue, choosing a person, giving an item by drag and drop, timed interrupts
 * and the karaoke passage. Load rebuilds a saved day by replaying its backlog through the same
 * script handlers that serve the live scene, so state has to be set up before the replay and the
 * saved letter put back after it. Update then takes input, advances the script and lets the timers
 * follow the command now current. Clicks are routed by the interpreter's branch state, and Pick
 * together with DragAndDrop carries a give from the first press to its submission. Menu, exit
 * question and backlog stop the scene beneath them.
 */
#include "game/state/day/day.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <thread>

#include "engine/fault.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "game/fx/fx.hpp"
#include "game/layout/day/story.hpp"
#include "game/platform/platform.hpp"
#include "game/resource/music.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/script/game_tables.hpp"
#include "game/script/row.hpp"
#include "game/settings/settings.hpp"
#include "game/util/textwidth.hpp"
#include "game/util/animation.hpp"
#include "game/util/debug.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/input/input.hpp"
#include "game/util/wrap.hpp"
#include "game/windowstate/sound.hpp"

namespace game::state::day {

namespace {

int screenWidth() { return settings::Width(settings::Current().Resolution); }
int screenHeight() { return settings::Height(settings::Current().Resolution); }

// Turns day units into screen pixels; cursor positions and backlog heights are kept in the latter.
std::int64_t px(std::int64_t dayUnits) { return DayPixel(dayUnits).ToInt(); }

// A box of the day grid as a screen rectangle, edge by edge.
util::Rectangle rectOf(const layout::day::Box& b) {
  return {static_cast<int>(b.Top.ToInt()), static_cast<int>(b.Bottom.ToInt()), static_cast<int>(b.Left.ToInt()),
          static_cast<int>(b.Right.ToInt())};
}

// The dragged picture: its grip at the cursor, the size of its box.
util::Rectangle draggedRect(const layout::day::Box& b, std::int64_t x, std::int64_t y, std::int64_t offX,
                            std::int64_t offY) {
  // Taking off the grip offset keeps the picture under the cursor where it was seized: gripped 20
  // pixels from its left edge, with the cursor at 500, it starts at 480.
  const std::int64_t left = x - offX;
  const std::int64_t top = y - offY;
  const std::int64_t w = DayPixel(b.Right.v - b.Left.v).ToInt();
  const std::int64_t h = DayPixel(b.Bottom.v - b.Top.v).ToInt();
  return {static_cast<int>(top), static_cast<int>(top + h), static_cast<int>(left), static_cast<int>(left + w)};
}

// An unknown or empty ID gets a blank record instead of an error. updatePick counts on that when
// nothing is under the cursor. The blank one is static, so the reference stays valid.
const resource::Item& itemRecord(const resource::ItemID& id) {
  static const resource::Item none;
  const auto& all = resource::AllItems();
  auto it = all.find(id);
  return it == all.end() ? none : it->second;
}

const resource::Face& faceRecord(const resource::FaceID& id) {
  static const resource::Face none;
  const auto& all = resource::AllFaces();
  auto it = all.find(id);
  return it == all.end() ? none : it->second;
}

// Script data decides these sums: held inside the record's integer range.
int addClamped(int value, std::int64_t delta) {
  // The delta is clamped before the addition, so the 64-bit sum cannot overflow; the second clamp
  // brings it back into range. 2147483647 plus 5 stays 2147483647.
  const std::int64_t sum = std::clamp<std::int64_t>(delta, INT32_MIN, INT32_MAX) + value;
  return static_cast<int>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
}

bool contains(const std::vector<std::string>& list, const std::string& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// The player character's own record is never a drop target.
constexpr std::string_view PLAYER_FACE = "zad";

}  // namespace

// Length in ticks of a named interrupt. A new effect name needs an entry here: an unknown one is a
// fault, and the return below it relies on the fault not coming back.
std::int64_t interruptDuration(std::string_view name) {
  static const std::map<std::string_view, std::int64_t> durations = {
      {"eat", 192},          {"eat_serious", 192}, {"fade", 140},      {"lick", 104},     {"shift", 200},
      {"vuze-2", 72},        {"vuze-3", 112},      {"dovu-4", 84},     {"squeeze", 240},  {"swallow", 90},
      {"zizo-g1", 62},       {"zizo-g2", 62},      {"dorud-p1", 88},   {"dorud-p2", 104}, {"dorud-p3", 88},
      {"dorud-p4", 168},     {"gameover", 75},     {"teardrop", 80},   {"side_closed", 60},
      {"open_sliding_in", 250},
  };
  auto it = durations.find(name);
  if (it == durations.end()) engine::Fault("invalid interrupt effect");
  return it->second;
}

// A section lasts its number of bars times the ticks per bar, which need not be whole, so the
// fractional elapsed time is compared. A state that is no known cue, the empty one included, is
// never over.
bool isKaraokeOver(const tick::State& section) {
  for (std::size_t i = 0; i < karaokeCues.size(); ++i) {
    if (karaokeCues[i] == section.GetState()) {
      return section.Elapsedf() >= double(karaokeBars[i]) * KARAOKE_TICKS_PER_BAR;
    }
  }
  return false;
}

// ---------------------------------------------------------------- loading and saving

engine::Result<void> Day::Load(const savedata::Data& record, bool restart) {
  auto id = script::ParseDecimal(record.Progress.SceneID);
  if (!id) return engine::Fail(engine::Wrapf(id.error(), "failed to convert day id to int"));
  ID = *id;
  ScriptName = record.Progress.Variant;
  // The replay further down applies the day's changes to these values again. They are therefore
  // the ones the day began with, and the flag counts start from nothing.
  PlayerCharacter = record.PlayerCharacter;
  Chapter = record.Chapter;
  EffectInQueue = record.EffectInQueue;
  Inventory = record.Inventory;
  Survivors = record.Survivors;
  KnownCharacters = record.KnownCharacters;
  flagMap = {};

  Scripter = scripter::day::Day{};
  Scripter.Loader = Loader ? Loader : std::make_shared<script::DayCsvLoader>();
  // A day without a variant runs the script named after its number.
  Scripter.Name = ScriptName.empty() ? std::to_string(ID) : ScriptName;
  Scripter.Lang = settings::Current().Lang;
  Scripter.Tables = script::GameTables();
  Scripter.Backlog = record.Backlog;
  if (auto r = Scripter.Load(); !r) return engine::Fail(engine::Wrapf(r.error(), "scene failed to load day {} script", ID));
  // The first tick runs the script while it stands at its first command; a
  // line there would be run again on every tick.
  const auto& list = Scripter.Scripts();
  if (list.empty()) return engine::Fail(engine::Errorf("scene failed to load day {} script: day {} has no commands", ID, Scripter.Name));
  if (script::IsContinuous(list.front())) {
    return engine::Fail(engine::Errorf(
        "scene failed to load day {} script: day {} begins with a line or an interrupt at row 1; it must begin with "
        "an instant command such as skit",
        ID, Scripter.Name));
  }
  if (util::IsDebug()) {
    // The thread gets its own copy of the interpreter, since it is detached and can outlive the
    // scene.
    std::thread([s = Scripter] { s.Watch(); }).detach();
  }
  gamepadCursorX = px(layout::day::GAMEPAD_CURSOR_INITIAL_X);
  gamepadCursorY = px(layout::day::GAMEPAD_CURSOR_INITIAL_Y);
  // Resume below runs the handlers, so they have to be registered first.
  registerEvents();
  Date = resource::Time(static_cast<int>(ID), "day", tick::Tick{});

  // Gives in the saved backlog: the pending effect belongs to the last one.
  savedGives = 0;
  for (const auto& key : Scripter.Backlog) {
    const auto pos = scripter::KeyPosition(key, static_cast<std::int64_t>(list.size()), "day " + Scripter.Name);
    // A label with a suboption marks the reaction to a give; replayGiveLabel uses the same test,
    // so both counts agree.
    if (const auto* l = std::get_if<script::Label>(&list[static_cast<std::size_t>(pos)]); l && !l->Suboption.empty()) {
      ++savedGives;
    }
  }
  replayedGives = 0;
  // Without a saved give, an effect command in the replay can only mean the effect that was
  // already queued. Otherwise replayGiveLabel sets the value at each give.
  replayEffect = savedGives == 0 ? EffectInQueue : savedata::ItemEffect{};
  savedGiveList = record.Gives;
  gives.clear();
  // The flag covers just the replay: it makes the effect handler read replayEffect and lets label
  // commands rebuild the list of gives.
  isReplaying = true;
  Scripter.Resume(restart);
  isReplaying = false;
  savedGiveList.clear();
  // A restart goes back to its cue; the letter as it was at the death does
  // not belong there.
  if (!restart) restoreLetter(record.Letter);
  // A death replayed by the restart would restart the day on every tick.
  // The load check passes only backlogs that are paths of the script, so
  // only a script with a death that no cue goes before comes here.
  if (restart && IsDead) {
    std::string at = "?";
    for (const auto& key : Scripter.Backlog) {
      const auto pos = scripter::KeyPosition(key, static_cast<std::int64_t>(list.size()), "day " + Scripter.Name);
      if (std::holds_alternative<script::Dead>(list[static_cast<std::size_t>(pos)])) at = key;
    }
    engine::Fault(fmt::format("day {}: the dead command at {} has no cue before it, so the restart dies again", Scripter.Name, at));
  }

  initBacklogHeight();
  backlogHeightWidth = screenWidth();
  // The current line is already counted above.
  if (!Scripter.Backlog.empty()) dialogueState.Change(std::to_string(Scripter.CurrentID()));
  // The replay is over, so blinks start from a clean map, which updateFace fills again.
  BlinkTickMap = {};
  // The intro card belongs to the start of the day; a day resumed further on goes without it.
  IsIntro = Scripter.CurrentID() == 0;
  OpenExpression = "smile";
  if (auto r = resource::CurrentMusicPlayer.Close(); !r) engine::Logf("failed to close music: {}", r.error().Message());
  MenuWindow.HasCurrentData = true;
  IsLoaded = true;
  return {};
}

// Writes the outcome of a finished day over the record's main fields, which the next Load starts
// from. QuickSave is the one for the middle of a day.
void Day::Save(savedata::Data& record) const {
  record.Inventory = std::vector<savedata::Item>(Inventory);
  record.Survivors = std::vector<savedata::Survivor>(Survivors);
  record.KnownCharacters = std::vector<std::string>(KnownCharacters);
  record.PlayerCharacter = PlayerCharacter;
  // The next scene starts afresh: nothing of this day is to be replayed.
  record.Gives.SetNull();
  record.Letter = {};
}

// The present survivors and acquaintances go into the snapshot, not into the fields Load reads.
// Those keep their values from the start of the day; with the present ones in them, the replay
// would add the same appeal and health a second time.
void Day::QuickSave(savedata::Data& record) const {
  record.Backlog = std::vector<savedata::ScriptKey>(Scripter.Backlog);
  record.EffectInQueue = EffectInQueue;
  record.Snapshot.Survivors = std::vector<savedata::Survivor>(Survivors);
  record.Snapshot.KnownCharacters = std::vector<std::string>(KnownCharacters);
  record.Gives = std::vector<savedata::ItemEffect>(gives);
  // The leading true marks the letter as saved, which restoreLetter asks for. The elapsed ticks
  // are clamped because the record holds an int.
  record.Letter = {true, LetterEffect, karaokeTick.GetState(),
                   static_cast<int>(std::clamp<std::int64_t>(karaokeTick.Elapsed(), 0, INT32_MAX))};
}

// Puts back the letter effect and the place in the karaoke passage. Unknown names are turned away
// before a field is changed, so the result is either the saved letter or the replayed one, not a
// mixture.
void Day::restoreLetter(const savedata::DayLetter& letter) {
  if (!letter.IsSaved) return;  // an older slot: the replay's letter stands
  if (letter.Effect != "karaoke" && letter.Effect != "phone" && !letter.Effect.empty()) {
    engine::Logf("day {}: saved letter effect {} is not known; kept as replayed", Scripter.Name, letter.Effect);
    return;
  }
  std::int64_t before = 0;  // ticks of the passage before the saved section
  std::size_t section = karaokeCues.size();
  for (std::size_t i = 0; i < karaokeCues.size(); ++i) {
    if (karaokeCues[i] == letter.Section) {
      section = i;
      break;
    }
    // Rounded up because a section ends on the first whole tick at or past its length: 100.5 ticks
    // are over at tick 101.
    before += static_cast<std::int64_t>(std::ceil(double(karaokeBars[i]) * KARAOKE_TICKS_PER_BAR));
  }
  if (!letter.Section.empty() && section == karaokeCues.size()) {
    engine::Logf("day {}: saved karaoke section {} is not known; kept as replayed", Scripter.Name, letter.Section);
    return;
  }
  LetterEffect = letter.Effect;
  karaokeTick = tick::State{};
  // No section was saved, so the passage has not begun and the timer stays fresh.
  if (section == karaokeCues.size()) return;
  const auto length = static_cast<std::int64_t>(std::ceil(double(karaokeBars[section]) * KARAOKE_TICKS_PER_BAR));
  // A saved time outside the section is held to its bounds.
  const std::int64_t elapsed = std::clamp<std::int64_t>(letter.Elapsed, 0, length);
  karaokeTick.Change(letter.Section);
  karaokeTick.Advance(elapsed);
  // The song was handed over one tick after the passage began.
  if (LetterEffect == "karaoke") musicStartTicks = std::max<std::int64_t>(before + elapsed - 1, 0);
}

// ---------------------------------------------------------------- script handlers

void Day::registerEvents() {
  // Handlers registered with true hold the lasting state and run in the replay as well, which is
  // why some of them ask isReplaying. Those with false hold passing things such as transitions,
  // blinks and slides, or steps like the destination and the judgement. The lambdas capture this,
  // so they write to this very object.
  auto& s = Scripter;
  // The lasting half sets the picture without effect or option, so a resumed day shows it at once;
  // the other half adds the transition.
  s.Register<script::BG>(true, [this](const script::BG& c) {
    BG = {Scripter.CurrentID(), c.Name, "", ""};
  });
  s.Register<script::BG>(false, [this](const script::BG& c) {
    BG = {Scripter.CurrentID(), c.Name, c.Effect, c.Option};
  });
  // A branch begins without the characters that an earlier show command put up.
  s.Register<script::Select>(true, [this](const script::Select&) { Show = {}; });
  s.Register<script::Pick>(true, [this](const script::Pick&) { Show = {}; });
  s.Register<script::Show>(true, [this](const script::Show& c) { Show.Characters = c.Characters; });
  s.Register<script::Know>(true, [this](const script::Know& c) { KnownCharacters.push_back(c.Target); });
  s.Register<script::Know>(false, [this](const script::Know& c) {
    // Looked up without creating an entry: a character that updateFace has not given a blink timer
    // is left out.
    if (auto it = BlinkTickMap.find(c.Target); it != BlinkTickMap.end()) it->second.Change("appear");
  });
  s.Register<script::Hide>(true, [this](const script::Hide& c) { HiddenCharacters = c.Targets; });
  s.Register<script::Flash>(false, [this](const script::Flash&) { Scripter.IsFlashing = true; });
  s.Register<script::Open>(true, [this](const script::Open&) { IsOpen = true; });
  s.Register<script::OpenPose>(true, [this](const script::OpenPose& c) {
    if (!c.Expression.empty()) OpenExpression = c.Expression;
    if (!c.Pose.empty()) OpenPose = c.Pose;
    Prey = c.Prey;
  });
  s.Register<script::CutIn>(true, [this](const script::CutIn& c) { CutIn = c.ID; });
  s.Register<script::Effect>(true, [this](const script::Effect&) {
    // In a replay EffectInQueue holds just the last saved effect, while earlier gives had their
    // own. replayGiveLabel puts the fitting one into replayEffect before the effect command comes.
    const savedata::ItemEffect& e = isReplaying ? replayEffect : EffectInQueue;
    for (auto& sv : Survivors) {
      // An effect without a matching survivor, such as one with an empty target, changes nothing.
      if (sv.ID == e.Target) {
        sv.Appeal = addClamped(sv.Appeal, e.Appeal);
        break;
      }
    }
  });
  s.Register<script::Effect>(false, [this](const script::Effect&) {
    if (auto it = BlinkTickMap.find(EffectInQueue.Target); it != BlinkTickMap.end()) it->second.Change("effect");
  });
  s.Register<script::Health>(true, [this](const script::Health& c) {
    for (auto& sv : Survivors) {
      if (sv.ID == c.Target) {
        sv.Health = addClamped(sv.Health, c.Delta);
        break;
      }
    }
  });
  s.Register<script::GoTo>(false, [this](const script::GoTo& c) { destination = c; });
  s.Register<script::Survivor>(true, [this](const script::Survivor& c) {
    for (auto& sv : Survivors) {
      if (sv.ID != c.Target) continue;
      if (c.Operation == "add") {
        sv.IsPresent = true;
      } else if (c.Operation == "remove") {
        sv.IsPresent = false;
        sv.IsDead = true;
        KilledCharas.push_back(c.Target);
      }
    }
  });
  s.Register<script::Item>(true, [this](const script::Item& c) {
    for (auto& it : Inventory) {
      // Changes items already in the inventory list; an ID that is not there has no effect.
      if (it.ID != c.Target) continue;
      if (c.Operation == "add") {
        it.IsPresent = true;
      } else if (c.Operation == "remove") {
        it.IsPresent = false;
      }
    }
  });
  s.Register<script::Judge>(false, [this](const script::Judge&) { judge(); });
  s.Register<script::Slide>(false, [this](const script::Slide& c) {
    Slide = {Scripter.CurrentID(), c.Target, c.Way, c.Direction};
  });
  s.Register<script::Variant>(true, [this](const script::Variant& c) {
    for (auto& sv : Survivors) {
      if (sv.ID == c.Target) sv.Variant = c.Name;
    }
  });
  s.Register<script::Dead>(true, [this](const script::Dead&) { IsDead = true; });
  s.Register<script::Attempt>(true, [](const script::Attempt& c) {
    const auto& attempts = savedata::global::Get().AttemptMap;
    // An attempt already recorded is not written again, so replaying a day does not save on every
    // pass.
    if (auto it = attempts.find(c.Target); it != attempts.end() && it->second) return;
    if (auto r = savedata::global::SaveAttempt(c.Target); !r) engine::Logf("failed to save attempt: {}", r.error().Message());
  });
  s.Register<script::Play>(true, [this](const script::Play& c) {
    // Asking for the track already requested changes nothing, so the music plays on instead of
    // starting over.
    if (music && music->ID == c.ID && music->Directory == c.Directory) return;
    music = c;
    newMusicRegistered = true;
  });
  s.Register<script::FX>(false, [this](const script::FX& c) {
    // The 90 equals the length of the "swallow" interrupt in interruptDuration. Without an audio
    // player there is nothing to mute.
    if (c.Name == "swallow" && resource::CurrentMusicPlayer.AudioPlayer()) resource::CurrentMusicPlayer.Mute(90);
    FXTick.Change(c.Name);
  });
  // Flags are counted, not just set, so that the "flag" condition can ask for a number of times.
  s.Register<script::Flag>(true, [this](const script::Flag& c) { ++flagMap[c.Name]; });
  s.Register<script::Letter>(true, [this](const script::Letter& c) {
    if (c.Operation == "start") {
      LetterEffect = c.LetterEffect;
    } else {
      LetterEffect.clear();
    }
  });
  s.Register<script::Achieve>(true, [](const script::Achieve& c) { platform::SetAchievement(c.Name); });
  s.Register<script::Label>(true, [this](const script::Label& c) {
    if (isReplaying) replayGiveLabel(c);
  });

  s.RegisterIfCondition("survived", [this](const std::string& face, const std::string&) {
    for (const auto& sv : Survivors) {
      if (sv.ID == face) return sv.IsPresent;
    }
    return false;
  });
  s.RegisterIfCondition("killed", [this](const std::string& face, const std::string&) {
    return contains(KilledCharas, face);
  });
  s.RegisterIfCondition("flag", [this](const std::string& name, const std::string& threshold) {
    // A flag raised twice meets a threshold of "2" but not "3". A threshold that is not a number
    // counts as 0, which any flag meets.
    const std::int64_t n = script::ParseDecimal(threshold).value_or(0);
    return FlagCount(name) >= n;
  });
}

// A replayed reaction label of a pick stands for one give: the effect that
// give queued is rebuilt from the label where it names both sides, taken
// from the saved record for the last give of the saved backlog.
void Day::replayGiveLabel(const script::Label& label) {
  if (label.Suboption.empty()) return;  // a select or judge label
  // The index counts from zero and replayedGives is already one higher, so at the last of three
  // gives the index is 2 and the count 3, equal to savedGives.
  const auto index = static_cast<std::size_t>(replayedGives++);
  const bool faceNamed = label.Option != "other";
  // The saved list comes first, but an entry is taken only if its target agrees with the face on
  // the label. A label for "other" names no face, so there is nothing to compare.
  if (index < savedGiveList.size() && (!faceNamed || savedGiveList[index].Target == label.Option)) {
    replayEffect = savedGiveList[index];
  } else if (faceNamed && label.Suboption != "other") {
    // Face and item are both named, so the item's own record gives the appeal.
    replayEffect = {label.Option, itemRecord(label.Suboption).Effect.Appeal};
  } else if (replayedGives == savedGives && (!faceNamed || EffectInQueue.Target == label.Option)) {
    replayEffect = EffectInQueue;  // a slot without its list of gives
  } else {
    replayEffect = {faceNamed ? label.Option : "", 0};
    engine::Logf("day {}: the item given before label {} {} {} is not known on replay; its effect counts as 0",
                 Scripter.Name, label.Name, label.Option, label.Suboption);
  }
  // The rebuilt effect joins the list so that the next quick save carries the earlier gives along
  // with the new ones.
  gives.push_back(replayEffect);
}

std::int64_t Day::FlagCount(const std::string& name) const {
  auto it = flagMap.find(name);
  return it == flagMap.end() ? 0 : it->second;
}

// Answers the script's judge command with the first survivor in list order who is present and
// full, and with "nop" if there is none. The order of the list decides between several.
void Day::judge() {
  for (const auto& sv : Survivors) {
    if (sv.IsPresent && sv.IsFull()) {
      Scripter.SubmitJudge(sv.ID);
      return;
    }
  }
  Scripter.SubmitJudge("nop");
}

// ---------------------------------------------------------------- the tick

std::optional<script::GoTo> Day::Destination() const {
  if (canGoToNextScene) return destination;
  return std::nullopt;
}

// Kept apart from updatePhases, which returns early in many cases: the music has to hear about an
// open window on those ticks too.
engine::Result<void> Day::Update() {
  auto r = updatePhases();
  resource::CurrentMusicPlayer.HoldUnderWindow(LetterEffect == "karaoke", HasMetaScreen());
  return r;
}

engine::Result<void> Day::updatePhases() {
  // The opening commands run once, on the first tick of a day that stands at its first command. A
  // day resumed further on was brought there by the replay.
  if (Scripter.CurrentID() == 0 && !isInitialExecuted) {
    isInitialExecuted = true;
    Scripter.Exec();
  }
  tick.Advance(1);
  FXTick.Advance(1);

  // With a menu page or the exit question open, the rest of the scene stands still, the fade
  // included.
  if (!MenuWindow.Mode.empty()) return MenuWindow.Update();
  if (ExitConfirm) {
    handleExitConfirm();
    return {};
  }
  updateIntro();
  if (IsIntro) return {};
  // Before any line of this tick is reached: those are added as they come.
  fitBacklogHeight();
  updateFade();
  updateFace();
  if (auto r = updateMusic(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update music"));
  if (auto r = handleInput(); !r) return r;
  updateBacklog();
  if (IsBacklogVisible) return {};
  // The fade has run and the target is available, so the script is not moved any further.
  if (Destination()) return {};

  // IsSuspended keeps skipping from running through branches, interrupts and the karaoke passage.
  if ((util::input::IsSkipButtonPressed() || IsSkipping) && !IsSuspended()) clickOnNormal();
  if (util::DebugSkipToNextScene()) destination = Scripter.DefaultDestination();

  // Interrupts and karaoke can move the script on; updateDialogue comes after them so that a line
  // reached this way starts typing in the same tick.
  updateInterrupt();
  updateKaraoke();
  updateOpen();
  updateDialogue();
  updatePick();
  return {};
}

void Day::updateFade() {
  FadeTick.Advance(1);
  if (!destination) return;
  // The fade is started on one tick and timed on the following ones, until FADE_OUT_DURATION lets
  // Destination answer.
  if (FadeTick.GetState() != "out") {
    FadeTick.Change("out");
  } else if (FadeTick.Elapsed() >= FADE_OUT_DURATION) {
    canGoToNextScene = true;
  }
}

// A click starts the card's closing animation, and the day begins when that has run for
// INTRO_OUT_DURATION ticks. Without a click the card stays.
void Day::updateIntro() {
  if (!IsIntro) return;
  IntroTick.Advance(1);
  if (IntroTick.GetState() != "out" && util::input::IsForwardJustReleased()) {
    IntroTick.Change("out");
  } else if (IntroTick.GetState() == "out" && IntroTick.Elapsed() >= INTRO_OUT_DURATION) {
    IsIntro = false;
  }
}

void Day::handleExitConfirm() {
  ExitConfirm->Update();
  if (ExitConfirm->Value == "yes") {
    ExitConfirm.reset();
    script::GoTo title;
    title.SceneName = "title";
    // Quitting takes the same way out as a goto command, so the scene fades before the title
    // appears.
    destination = title;
  } else if (ExitConfirm->Value == "no") {
    ExitConfirm.reset();
  }
}

void Day::updateFace() {
  for (const auto& sv : Survivors) {
    // The brackets create a missing timer. These entries are the ones that the know and effect
    // handlers look for.
    if (sv.IsPresent) BlinkTickMap[sv.ID].Advance(1);
  }
}

engine::Result<void> Day::updateMusic() {
  if (!newMusicRegistered) return {};
  auto& player = resource::CurrentMusicPlayer;
  if (music && (!music->Directory.empty() || !music->ID.empty())) {
    // The offset is taken and set back to zero in one step: it belongs to the song of a restored
    // karaoke passage, and later tracks start at their beginning.
    const double start = double(std::exchange(musicStartTicks, 0)) / TICKS_PER_SECOND;
    if (auto r = player.SetMusic(music->Directory, music->ID, start); !r) {
      return engine::Fail(engine::Errorf("failed to play music: {}", r.error().Message()));
    }
  } else if (player.AudioPlayer()) {
    player.FadeOut();
  }
  // Cleared only after success, so a request that failed is still pending.
  newMusicRegistered = false;
  return {};
}

// ---------------------------------------------------------------- queries

Cursor Day::CursorPosition() const {
  if (isGamepadCursorVisible) return {true, gamepadCursorX, gamepadCursorY};
  if (util::input::UsingGamepad()) return {false, 0, 0};
  double x = 0, y = 0;
  engine::CursorPosition(&x, &y);
  return {true, static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)};
}

std::vector<resource::FaceID> Day::SurvivorIDs() const {
  std::vector<resource::FaceID> ids;
  for (const auto& sv : Survivors) {
    if (sv.IsPresent) ids.push_back(sv.ID);
  }
  return ids;
}

// Returns a copy, so changing the result does not change the scene. The second value is false,
// beside a blank survivor, when the ID is not found.
std::pair<savedata::Survivor, bool> Day::GetSurvivor(const resource::FaceID& id) const {
  for (const auto& sv : Survivors) {
    if (sv.ID == id) return {sv, true};
  }
  return {savedata::Survivor{}, false};
}

bool Day::HasMetaScreen() const { return IsBacklogVisible || !MenuWindow.Mode.empty() || ExitConfirm.has_value(); }

// True when a click or skip must not move the script: the current command is no spoken line, a
// branch waits for an answer, karaoke sets the pace, or the intro or a window lies on top.
bool Day::IsSuspended() const {
  const auto* cur = Scripter.Current();
  if (cur == nullptr || !std::holds_alternative<script::Say>(*cur) || Scripter.BranchState != scripter::day::BranchStateNone) {
    return true;
  }
  return LetterEffect == "karaoke" || IsIntro || HasMetaScreen();
}

// Sums up the give as a number that other methods compare with: 0 no pick is running, 1 nothing
// chosen, 2 one side chosen and being dragged, 3 both chosen and waiting for yes or no, 4
// confirmed.
day::PickStatus Day::PickStatus() const {
  if (Scripter.BranchState != scripter::day::BranchStatePicking) return 0;
  const bool item = !Pick.SelectedItem.empty();
  const bool face = !Pick.SelectedFace.empty();
  if (!item && !face) return 1;
  if (item != face) return 2;
  return Pick.IsConfirmed ? 4 : 3;
}

namespace {
// The script decides which side is taken up first; without this option it is the item.
bool faceFirst(const std::string& option) { return option == "face-first"; }
}  // namespace

// An item is wanted as the first choice in the usual order, or as the second when the face comes
// first. IsPickingFace is the mirror image.
bool Day::IsPickingItem() const {
  const auto st = PickStatus();
  return (st == 1 && !faceFirst(Scripter.PickOption)) || (st == 2 && faceFirst(Scripter.PickOption));
}
bool Day::IsPickingFace() const {
  const auto st = PickStatus();
  return (st == 1 && faceFirst(Scripter.PickOption)) || (st == 2 && !faceFirst(Scripter.PickOption));
}
bool Day::IsDraggingToItem() const { return PickStatus() == 2 && faceFirst(Scripter.PickOption); }
bool Day::IsDraggingToFace() const { return PickStatus() == 2 && !faceFirst(Scripter.PickOption); }

// A survivor hidden by the script is not drawn, so she takes neither a
// click nor a drop.
resource::FaceID Day::GetHoveredSD() const {
  const auto branch = Scripter.BranchState;
  if (branch == scripter::day::BranchStateNone) return "";
  // During a pick a face matters only while one is being looked for; in a select branch it can be
  // hovered at any time.
  if (branch == scripter::day::BranchStatePicking && !IsPickingFace() && !IsDraggingToFace()) return "";
  if (HasMetaScreen()) return "";
  const auto c = CursorPosition();
  auto live = [&](const savedata::Survivor& sv) { return sv.IsPresent && !contains(HiddenCharacters, sv.ID); };
  if (!DragAndDrop.Item.empty()) {
    const auto dragged =
        draggedRect(itemRecord(DragAndDrop.Item).Position, c.X, c.Y, DragAndDrop.CursorOffsetX, DragAndDrop.CursorOffsetY);
    // Faces the script has a reaction for are tried first, so where the dragged picture touches
    // two people, the one named in the script wins. The break goes on to the next option, as this
    // one's survivor has been found and does not match.
    for (const auto& option : Scripter.UniquePickOptions()) {
      for (const auto& sv : Survivors) {
        if (sv.ID != option.Face) continue;
        if (live(sv) && util::IsRectCollided(dragged, rectOf(faceRecord(sv.ID).Position))) return sv.ID;
        break;
      }
    }
    for (const auto& sv : Survivors) {
      // The second pass lets the remaining survivors be a target too, apart from the player
      // character.
      if (live(sv) && sv.ID != PLAYER_FACE && util::IsRectCollided(dragged, rectOf(faceRecord(sv.ID).Position))) {
        return sv.ID;
      }
    }
    return "";
  }
  for (const auto& sv : Survivors) {
    // With nothing dragged, the cursor point itself is tested instead of a rectangle.
    if (live(sv) && faceRecord(sv.ID).Position.Contains(c.X, c.Y)) return sv.ID;
  }
  return "";
}

resource::ItemID Day::GetHoveredItem() const {
  if (!IsPickingItem() && !IsDraggingToItem()) return "";
  // Items cannot be taken up until the line above them is completely shown.
  if (!ShouldMessageFullyShown) return "";
  if (HasMetaScreen()) return "";
  const auto c = CursorPosition();
  if (!DragAndDrop.Face.empty()) {
    const auto dragged =
        draggedRect(faceRecord(DragAndDrop.Face).Position, c.X, c.Y, DragAndDrop.CursorOffsetX, DragAndDrop.CursorOffsetY);
    // As with faces, items named in the script's options are preferred, and any other item present
    // comes after them.
    for (const auto& option : Scripter.UniquePickOptions()) {
      for (const auto& it : Inventory) {
        if (it.ID == option.Item && it.IsPresent &&
            util::IsRectCollided(dragged, rectOf(itemRecord(it.ID).Position))) {
          return it.ID;
        }
      }
    }
    for (const auto& it : Inventory) {
      if (it.IsPresent && util::IsRectCollided(dragged, rectOf(itemRecord(it.ID).Position))) return it.ID;
    }
    return "";
  }
  for (const auto& it : Inventory) {
    if (it.IsPresent && itemRecord(it.ID).Position.Contains(c.X, c.Y)) return it.ID;
  }
  return "";
}

std::string Day::GetHoveredFooterIcon() const {
  if (IsBacklogVisible) return "";
  const auto c = CursorPosition();
  const auto boxes = layout::day::FooterIcons();
  if (boxes[0].Contains(c.X, c.Y)) return "skip";
  if (boxes[1].Contains(c.X, c.Y)) return "backlog";
  return "";
}

// Tells whether a click at the cursor would close the backlog: on its close icon or outside the
// panel. The release itself is not tested here, since clickOnUI is called on one.
bool Day::IsBacklogClosed() const {
  if (!IsBacklogVisible) return false;
  const auto c = CursorPosition();
  return layout::day::BacklogCloseIcon().Contains(c.X, c.Y) || !layout::day::BacklogPanel().Contains(c.X, c.Y);
}

namespace {
const std::array<std::array<const char*, 2>, 2> headerGrid = {{{"save", "load"}, {"settings", "quit"}}};
}  // namespace

// A header hidden by the script takes no click.
layout::day::HeaderNav Day::GetHoveredHeaderNav() const {
  if (IsBacklogVisible) return "";
  // The mouse picks a header entry by position; the gamepad moves through headerGrid with its own
  // two coordinates.
  if (!util::input::UsingGamepad()) {
    if (IsHeaderHidden) return "";
    const auto c = CursorPosition();
    for (const auto& [nav, box] : layout::day::HeaderNavs()) {
      if (box.Contains(c.X, c.Y)) return nav;
    }
    return "";
  }
  if (!isGamepadHeaderNavHovered) return "";
  // The row comes first: Y 1 and X 0 give "settings".
  return headerGrid.at(static_cast<std::size_t>(headerNavCursorY)).at(static_cast<std::size_t>(headerNavCursorX));
}

layout::day::ConfirmOption Day::GetHoveredConfirmOption() const {
  if (util::input::UsingGamepad()) return hoveredConfirmOption;
  const auto c = CursorPosition();
  for (const auto& [option, box] : layout::day::ConfirmOptions()) {
    if (box.Contains(c.X, c.Y)) return option;
  }
  return "";
}

// ---------------------------------------------------------------- input

engine::Result<void> Day::handleInput() {
  util::debugprint::Add("pick", PickStatus(), DragAndDrop.Face, DragAndDrop.Item, DragAndDrop.CursorOffsetX,
                        DragAndDrop.CursorOffsetY);
  // A scene that is fading out takes no input.
  if (FadeTick.GetState() == "out") return {};
  if (util::input::IsForwardJustReleased()) {
    // Buttons come before the scene, so a click on an icon does not also move the dialogue.
    auto [handled, err] = clickOnUI();
    if (!err) return engine::Fail(engine::Wrapf(err.error(), "failed to click on UI"));
    if (!handled && !HasMetaScreen()) {
      switch (Scripter.BranchState) {
        case scripter::day::BranchStateNone:
          if (!IsSuspended()) clickOnNormal();
          break;
        case scripter::day::BranchStateSelecting:
          clickOnSelect();
          break;
        case scripter::day::BranchStatePicking:
          // Dragging uses both ends of a click: the press, handled further down, takes a picture
          // up and the release drops it.
          releaseOnPick();
          break;
        default:
          break;
      }
    }
  }
  if (util::input::UsingGamepad()) {
    updateGamepadHeaderNav();
    updateGamepadCursor();
  } else {
    isGamepadCursorVisible = false;
  }
  if (Scripter.BranchState == scripter::day::BranchStatePicking) {
    const bool pressed = engine::MouseButtonPressDuration(engine::MouseButton::Left) == 1 ||
                         util::input::IsGamepadForwardJustPressed();
    if (pressed && !HasMetaScreen()) clickOnPick();
    // Changing between mouse and gamepad drops a give that has not got both sides yet. A window or
    // a hovered header entry drops it at any stage.
    if ((util::input::UsingGamepadSwitched() && PickStatus() < 3) || HasMetaScreen() || !GetHoveredHeaderNav().empty()) {
      Pick = {};
      DragAndDrop = {};
    }
  }
  return {};
}

// Tries header, footer icons and backlog in turn; the first value tells the caller whether the
// click was used up.
std::pair<bool, engine::Result<void>> Day::clickOnUI() {
  if (IsIntro) return {false, {}};
  // The header takes no clicks in an open scene or while a menu page is shown.
  if (!IsOpen && MenuWindow.Mode.empty()) {
    const auto nav = GetHoveredHeaderNav();
    if (!nav.empty()) {
      selectNav(nav);
      windowstate::Play(fx::Select);
      return {true, {}};
    }
  }
  const auto icon = GetHoveredFooterIcon();
  if (icon == "skip") {
    IsSkipping = !IsSkipping;
    windowstate::Play(fx::Select);
    return {true, {}};
  }
  if (icon == "backlog") {
    enableBacklog();
    // Returning here keeps the click that opens the backlog from being tested as one that closes
    // it.
    return {true, {}};
  }
  if (IsBacklogClosed()) {
    IsBacklogVisible = false;
    windowstate::Play(fx::Cancel);
    return {true, {}};
  }
  return {false, {}};
}

void Day::selectNav(const layout::day::HeaderNav& nav) {
  if (nav == "save" || nav == "load" || nav == "settings") {
    MenuWindow.Mode = nav;
  } else if (nav == "quit") {
    ExitConfirm = windowstate::confirmstate::New("exit");
  }
}

void Day::advance() { Scripter.Next(); }

void Day::clickOnNormal() {
  // The first click completes the line. A scene that is leaving, or a day that ended in death,
  // goes no further than that.
  if (!ShouldMessageFullyShown || destination || IsDead) {
    ShouldMessageFullyShown = true;
    return;
  }
  // A slide belongs to the step that started it and is dropped before the script moves on.
  Slide = {};
  advance();
}

void Day::clickOnSelect() {
  const auto face = GetHoveredSD();
  if (!face.empty()) {
    if (Scripter.IsTalkable(face)) {
      Scripter.SubmitSelect(face);
      Scripter.Exec();
    }
    // A click on a face ends here even if she cannot be talked to now, so it does not complete the
    // text either.
    return;
  }
  if (!ShouldMessageFullyShown) ShouldMessageFullyShown = true;
}

// ---------------------------------------------------------------- dialogue and backlog

int Day::LettersPerRow() const { return IsOpen && !IsBacklogVisible ? LETTERS_PER_ROW_OPEN : LETTERS_PER_ROW_NORMAL; }

std::string Day::GetWrappedText(const script::Say& line) const {
  return util::WrapText(line.Statement, LettersPerRow(), settings::Current().Lang);
}

// The cases are tried in order, so karaoke outranks an open scene. On the phone the other side
// types at 2 ticks a letter, while the player's own lines fall through to the test for an open
// scene.
std::int64_t Day::ticksPerLetter() const {
  if (LetterEffect == "karaoke") return settings::Current().Lang == "en" ? 2 : 3;
  if (LetterEffect == "phone") {
    if (auto say = Scripter.LastSay(); say && say->SpeakerID != PlayerCharacter) return 2;
  }
  if (IsOpen) return 2;
  return 1;
}

std::pair<std::string, bool> Day::getShownMsg(const script::Say& line, std::int64_t n) const {
  // Centred lines appear at once and are not wrapped.
  if (line.SpeakerID == "center") return {line.Statement, true};
  const std::string wrapped = GetWrappedText(line);
  const auto chars = util::SplitUTF8(wrapped);
  const auto len = static_cast<std::int64_t>(chars.size());
  const std::int64_t m = std::min(n, len);
  std::int64_t free = 0;
  for (std::int64_t i = 0; i < m; ++i) {
    if (chars[static_cast<std::size_t>(i)] == " " || chars[static_cast<std::size_t>(i)] == "\n") ++free;
  }
  if (!ShouldMessageFullyShown && n + free < len) {
    std::string out;
    for (std::int64_t i = 0; i < n + free; ++i) out += chars[static_cast<std::size_t>(i)];
    return {out, false};
  }
  return {wrapped, true};
}

void Day::updateDialogue() {
  const std::string key = std::to_string(Scripter.CurrentID());
  // A differing name means a new command. This comes before the returns below, so a line reached
  // during a black frame still has its height counted, and counted once.
  if (key != dialogueState.GetState()) {
    ShouldMessageFullyShown = false;
    dialogueState.Change(key);
    updateBacklogHeight();
  }
  if (IsBlackFramePlaying) return;
  // In an open scene, typing waits while an interrupt plays.
  if (!(IsOpen && !InterruptTick.GetState().empty())) dialogueState.Advance(1);
  // Uses the last spoken line and not the current command, so the text stays up during a branch or
  // an interrupt.
  const auto say = Scripter.LastSay();
  if (!say) return;
  dialogueState.Every(1, ticksPerLetter(), [&](std::int64_t n) {
    auto [msg, full] = getShownMsg(*say, n);
    ShownMsg = std::move(msg);
    if (full) ShouldMessageFullyShown = true;
  });
}

std::int64_t Day::calcBacklogHeight(const script::Say& line) const {
  const std::string wrapped = GetWrappedText(line);
  const auto breaks = static_cast<std::int64_t>(std::count(wrapped.begin(), wrapped.end(), '\n'));
  // A gap and the rows, one more than there are line breaks: two breaks make three rows.
  return px(BACKLOG_ENTRY_GAP) + (breaks + 1) * static_cast<std::int64_t>(util::fontutil::LineHeight(1));
}

void Day::initBacklogHeight() {
  for (const auto& key : Scripter.Backlog) {
    if (auto say = Scripter.At(key)) backlogHeight += calcBacklogHeight(*say);
  }
}

// The settings page can change the screen size in the middle of a day; the
// heights summed before are in pixels of the old size.
void Day::fitBacklogHeight() {
  if (backlogHeightWidth == screenWidth()) return;
  backlogHeightWidth = screenWidth();
  // Counted as a load counts them: rows as they are with the backlog closed.
  const bool visible = std::exchange(IsBacklogVisible, false);
  backlogHeight = 0;
  initBacklogHeight();
  IsBacklogVisible = visible;
}

void Day::updateBacklogHeight() {
  const auto* cur = Scripter.Current();
  if (cur == nullptr) return;
  if (const auto* say = std::get_if<script::Say>(cur)) backlogHeight += calcBacklogHeight(*say);
}

std::int64_t Day::getMaxBacklogScrollPosition() const {
  std::int64_t max = backlogHeight + px(BACKLOG_VIEW_HEIGHT) - screenHeight();
  if (const auto* cur = Scripter.Current()) {
    // The rows of the line being spoken are taken off the range. calcBacklogHeight contains the
    // gap that is added here, so the two cancel: for two rows of 30 pixels the limit falls by 60.
    if (const auto* say = std::get_if<script::Say>(cur)) max += px(BACKLOG_ENTRY_GAP) - calcBacklogHeight(*say);
  }
  // A backlog that fits on the screen has no range to scroll.
  return std::max<std::int64_t>(max, 0);
}

void Day::enableBacklog() {
  IsBacklogVisible = true;
  BacklogScrollPosition = 0;
  windowstate::Play(fx::Select);
}

void Day::updateBacklog() {
  if (!IsBacklogVisible) {
    // The opening tick returns before the wheel or the back button is read.
    if (util::input::IsBacklogButtonJustReleased()) enableBacklog();
    return;
  }
  std::int64_t dy = 0;
  if (util::input::UsingGamepad()) {
    // Truncation makes the stick count only at full tilt, and the minus turns an upward push into
    // a step back through the older lines.
    dy = -BACKLOG_SCROLL_STEP * static_cast<std::int64_t>(std::trunc(util::input::LeftAxis().second));
  } else {
    double wx = 0, wy = 0;
    engine::Wheel(&wx, &wy);
    if (wy > 0) dy = BACKLOG_SCROLL_STEP;
    if (wy < 0) dy = -BACKLOG_SCROLL_STEP;
  }
  util::debugprint::Add("backlog", backlogHeight, BacklogScrollPosition.v);
  BacklogScrollPosition += dy;
  // Position 0 shows the newest lines; scrolling down past it closes the backlog.
  if (BacklogScrollPosition.v < 0) {
    IsBacklogVisible = false;
    windowstate::Play(fx::Cancel);
  } else if (const auto max = getMaxBacklogScrollPosition(); BacklogScrollPosition.ToInt() > max) {
    // The limit is in screen pixels, the position in day units, so it is divided by the scale: 900
    // pixels at a scale of 1.5 are 600 units.
    BacklogScrollPosition = static_cast<std::int64_t>(double(max) / DayPixel::Scale());
  }
  // Asks for visibility again, so that a backlog just closed by scrolling does not play the cancel
  // sound twice.
  if (IsBacklogVisible && util::input::IsBackJustReleased()) {
    IsBacklogVisible = false;
    windowstate::Play(fx::Cancel);
  }
}

// ---------------------------------------------------------------- interrupts, karaoke, open scene

void Day::updateInterrupt() {
  // Loops so that an interrupt directly behind another gets its first tick in the tick in which
  // the earlier one ends, with no empty frame between them. For "fade" that is its tick 140.
  while (true) {
    const auto* cur = Scripter.Current();
    const auto* in = cur ? std::get_if<script::Interrupt>(cur) : nullptr;
    if (in == nullptr) {
      InterruptTick = tick::State{};
      return;
    }
    if (InterruptTick.GetState() != in->Name) InterruptTick.Change(in->Name);
    if (in->Name == "shift") IsHeaderHidden = true;
    const auto duration = interruptDuration(in->Name);
    // The script went no further than this interrupt: it rests on its last frame.
    if (InterruptTick.Elapsed() >= duration) return;
    InterruptTick.Advance(1);
    if (InterruptTick.Elapsed() != duration) return;
    // The slide of the finished step is dropped before the script moves, so one started by the
    // next commands is kept.
    Slide = {};
    const auto before = Scripter.CurrentID();
    advance();
    // The script did not move. The timer keeps its full count, and on later ticks the test above
    // returns before it advances again.
    if (Scripter.CurrentID() == before) return;
    // Reset by hand because the name alone would not tell two interrupts with the same effect
    // apart; the second would inherit the full count.
    InterruptTick = tick::State{};
  }
}

// Times the passage by its sections. At the end of each one the script gets a click from here,
// because IsSuspended keeps the player's clicks away, and the timer goes on to the next cue.
void Day::updateKaraoke() {
  if (LetterEffect != "karaoke") return;
  util::debugprint::Add("karaokeTick", karaokeTick.GetState(), karaokeTick.Elapsed());
  if (karaokeTick.GetState().empty()) karaokeTick.Change("intro");
  karaokeTick.Advance(1);
  if (!isKaraokeOver(karaokeTick)) return;
  // After the last section the effect is cleared, which hands the pace back to the player.
  if (karaokeTick.GetState() == "end") {
    karaokeTick = tick::State{};
    LetterEffect.clear();
    return;
  }
  // Like a player's click, this moves on only if the line is completely shown; otherwise it
  // completes it.
  clickOnNormal();
  for (std::size_t i = 0; i + 1 < karaokeCues.size(); ++i) {
    if (karaokeCues[i] == karaokeTick.GetState()) {
      karaokeTick.Change(std::string(karaokeCues[i + 1]));
      break;
    }
  }
}

void Day::updateOpen() { updateOpenPose(); }

void Day::updateOpenPose() {
  poseTick.Advance(1);
  preyTick.Advance(1);
  // Both changes are found by comparing the wanted name with the one the timer carries.
  if (OpenPose != poseTick.GetState()) {
    const std::string& old = poseTick.GetState();
    // A black frame separates two real poses. A first pose, a removed one and a change to or from
    // "black" do without it. The reference old points into the timer, so it is read before Change.
    if (!old.empty() && !OpenPose.empty() && old != "black" && OpenPose != "black") IsBlackFramePlaying = true;
    poseTick.Change(OpenPose);
  }
  if (Prey != preyTick.GetState()) {
    IsBlackFramePlaying = true;
    preyTick.Change(Prey);
  }
  // Without a prey the pose timer ends the black frame, with one the prey timer does.
  // updateDialogue types nothing until then.
  if (poseTick.Elapsed() >= BLACK_FRAME_DURATION && preyTick.GetState().empty()) IsBlackFramePlaying = false;
  if (preyTick.Elapsed() >= BLACK_FRAME_DURATION && !Prey.empty()) IsBlackFramePlaying = false;
}

// ---------------------------------------------------------------- giving an item

void Day::clickOnPick() {
  if (!ShouldMessageFullyShown) {
    ShouldMessageFullyShown = true;
    return;
  }
  // A mouse press counts only in the strip between top and bottom of the pick area. The gamepad is
  // not held to it.
  if (!util::input::UsingGamepad()) {
    const auto y = CursorPosition().Y;
    if (!(px(PICK_AREA_TOP) < y && y < px(PICK_AREA_BOTTOM))) return;
  }
  if (IsPickingItem()) {
    Pick.SelectedItem = GetHoveredItem();
    return;
  }
  if (IsPickingFace()) {
    Pick.SelectedFace = GetHoveredSD();
    return;
  }
  if (PickStatus() == 3) {
    const auto option = GetHoveredConfirmOption();
    if (option == "no") {
      Pick = {};
      windowstate::Play(fx::Cancel);
    } else if (option == "yes") {
      // Starts the timer from zero for updatePick, which counts it in status 4 before the item is
      // handed over.
      Pick.SubmitTick.Reset();
      Pick.IsConfirmed = true;
      windowstate::Play(fx::Submit);
    }
  }
}

void Day::releaseOnPick() {
  if (IsDraggingToFace()) {
    const auto face = GetHoveredSD();
    if (!face.empty()) {
      Pick.SelectedFace = face;
      windowstate::Play(fx::Select);
      // An item with no appeal skips the question and goes straight to status 4; others wait in
      // status 3 for yes or no.
      Pick.IsConfirmed = itemRecord(Pick.SelectedItem).Effect.Appeal == 0;
      hoveredConfirmOption = "yes";
    } else {
      // Dropped on nobody: clearing the item takes the status from 2 back to 1, and the pick
      // begins again.
      Pick.SelectedItem.clear();
      windowstate::Play(fx::Cancel);
    }
  }
  if (IsDraggingToItem()) {
    const auto item = GetHoveredItem();
    if (!item.empty()) {
      Pick.SelectedItem = item;
      windowstate::Play(fx::Select);
      Pick.IsConfirmed = itemRecord(item).Effect.Appeal == 0;
      hoveredConfirmOption = "yes";
    } else {
      Pick.SelectedFace.clear();
      windowstate::Play(fx::Cancel);
    }
  }
}

void Day::updateSelectOverCursor() {
  // Notes the cursor once, when both sides are chosen, and keeps it while the question is open. An
  // X of 0 stands for not yet noted; updatePick clears it when a pick begins or ends.
  if (DragAndDrop.SelectOverCursorX != 0) return;
  const auto c = CursorPosition();
  DragAndDrop.SelectOverCursorX = c.X;
  DragAndDrop.SelectOverCursorY = c.Y;
}

void Day::updatePick() {
  switch (PickStatus()) {
    case 0:
      DragAndDrop = {};
      return;
    case 1: {
      const auto c = CursorPosition();
      // Renewed on each tick while nothing is held, so when the press comes the hovered picture
      // and its grip are already there from the tick before. With an edge at 100 and the cursor at
      // 130 the grip is 30. If nothing is hovered, the blank record leaves the ID empty.
      DragAndDrop = {};
      if (IsPickingItem()) {
        const auto& rec = itemRecord(GetHoveredItem());
        DragAndDrop.Item = rec.ID;
        DragAndDrop.CursorOffsetX = c.X - rec.Position.Left.ToInt();
        DragAndDrop.CursorOffsetY = c.Y - rec.Position.Top.ToInt();
      } else {
        const auto& rec = faceRecord(GetHoveredSD());
        DragAndDrop.Face = rec.ID;
        DragAndDrop.CursorOffsetX = c.X - rec.Position.Left.ToInt();
        DragAndDrop.CursorOffsetY = c.Y - rec.Position.Top.ToInt();
      }
      return;
    }
    case 2: {
      const auto c = CursorPosition();
      // Dragging out of the area drops the give; 960 day units are the full width of the screen.
      if (c.X < 0 || c.X > px(960) || c.Y < px(DRAG_AREA_TOP) || c.Y > px(DRAG_AREA_BOTTOM)) {
        Pick = {};
        DragAndDrop = {};
      }
      return;
    }
    case 3:
      updateSelectOverCursor();
      return;
    case 4: {
      updateSelectOverCursor();
      Pick.SubmitTick.Advance(1);
      bool give = false;
      Pick.SubmitTick.Once(SUBMIT_DURATION, [&] { give = true; });
      if (!give) return;
      // Set before the script runs on, because the effect command of the reaction reads it.
      EffectInQueue = {Pick.SelectedFace, itemRecord(Pick.SelectedItem).Effect.Appeal};
      gives.push_back(EffectInQueue);
      // Copied first, since Pick is emptied before the script runs, and a new pick reached by it
      // then starts with nothing chosen.
      const auto face = Pick.SelectedFace;
      const auto item = Pick.SelectedItem;
      Pick = {};
      Scripter.SubmitPick(face, item);
      Scripter.Exec();
      return;
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------- gamepad

void Day::updateGamepadHeaderNav() {
  if (util::input::IsBackJustReleased() || IsHeaderHidden) {
    isGamepadHeaderNavHovered = false;
    return;
  }
  const std::string dir = util::input::RightStickJustPressed();
  if (dir.empty()) return;
  // The first push enters the header at the top left and then applies its direction, so a push to
  // the right lands on "load".
  if (!isGamepadHeaderNavHovered) {
    isGamepadHeaderNavHovered = true;
    headerNavCursorX = 0;
    headerNavCursorY = 0;
  }
  if (dir == "left") headerNavCursorX = 0;
  if (dir == "right") headerNavCursorX = 1;
  if (dir == "up") headerNavCursorY = 0;
  if (dir == "down") headerNavCursorY = 1;
}

void Day::updateGamepadCursor() {
  if (Scripter.BranchState == scripter::day::BranchStateNone) {
    // Outside a branch the cursor is hidden and put back to its start, so the next branch begins
    // from the same place.
    isGamepadCursorVisible = false;
    gamepadCursorX = px(layout::day::GAMEPAD_CURSOR_INITIAL_X);
    gamepadCursorY = px(layout::day::GAMEPAD_CURSOR_INITIAL_Y);
    return;
  }
  if (PickStatus() == 3) {
    isGamepadCursorVisible = false;
    if (util::input::IsLeftJustPressed() || util::input::IsRightJustPressed()) {
      // While the question is open, left and right both switch between the two answers, and the
      // cursor itself does not move.
      hoveredConfirmOption = hoveredConfirmOption == "yes" ? "no" : "yes";
    }
    return;
  }
  if (HasMetaScreen()) {
    isGamepadCursorVisible = false;
    return;
  }
  isGamepadCursorVisible = true;
  const auto [ax, ay] = util::input::LeftAxis();
  // The speed is given for a screen 960 wide and grows with the width; both axes use the same
  // factor.
  const double speed = double(layout::day::GAMEPAD_CURSOR_SPEED) * double(screenWidth()) / 960.0;
  gamepadCursorX += static_cast<std::int64_t>(std::trunc(ax * speed));
  gamepadCursorY += static_cast<std::int64_t>(std::trunc(ay * speed));
  gamepadCursorX = std::clamp<std::int64_t>(gamepadCursorX, 0, px(960));
  // The vertical range is narrower than the screen, between the two cursor limits, while sideways
  // the full width is open.
  gamepadCursorY = std::clamp<std::int64_t>(gamepadCursorY, px(GAMEPAD_CURSOR_TOP), px(GAMEPAD_CURSOR_BOTTOM));
}

}  // namespace game::state::day
