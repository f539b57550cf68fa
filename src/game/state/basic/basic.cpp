/*
 * Runs a story scene one tick at a time: Load sets up the interpreter and its handlers, and Update
 * then moves everything on. Script commands mostly just store values through the handlers (a
 * destination, a music request, a slide length), and the update methods act on those values later
 * in the tick. The intro card and the open backlog each hold up the rest of the tick while they
 * are shown. Load has to come before Update, and the current command is read only once the first
 * Update has executed the opening of the script. A set destination starts a fade, and the target
 * is handed out when the fade is over.
 */
#include "game/state/basic/basic.hpp"

#include "game/script/game_tables.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/input.hpp"
#include "engine/log.hpp"
#include "game/fx/fx.hpp"
#include "game/layout/day/story.hpp"
#include "game/layout/night/night.hpp"
#include "game/platform/platform.hpp"
#include "game/resource/music.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/script/loader.hpp"
#include "game/settings/settings.hpp"
#include "game/util/textwidth.hpp"
#include "game/util/debug.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/fontutil/fontutil.hpp"
#include "game/util/input/input.hpp"
#include "game/util/wrap.hpp"

namespace game::state::basic {

namespace {

using constant::pixel::NightPixel;

// The mouse in whole logical pixels.
std::pair<std::int64_t, std::int64_t> mousePosition() {
  double x = 0, y = 0;
  engine::CursorPosition(&x, &y);
  return {static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)};
}

// The length test comes first because the subtraction is unsigned: a suffix longer than s would
// wrap round to a huge start position.
bool endsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The night-grid box the finger must press.
layout::night::Box fingerTarget() { return {138, 62, 166, 94}; }

struct slideSetting {
  double max = 0;
  double acceleration = 0;
  // The remaining length at which updateSlide begins to brake: 3 * 0.25 + 0.75 = 1.5 for a
  // sideways slide, 3 * 0.5 + 1.5 = 3 for a vertical one.
  double braking() const { return 3 * acceleration + max; }
};

// Vertical slides have twice the speed and acceleration of sideways ones. Both get from rest to
// full speed in three ticks, sideways by 0.25, 0.5 and 0.75.
slideSetting slideSettingOf(script::BasicSlideDirection d) {
  switch (d) {
    case script::BasicSlideDirectionLeft:
    case script::BasicSlideDirectionRight:
      return {0.75, 0.25};
    case script::BasicSlideDirectionTop:
    case script::BasicSlideDirectionBottom:
      return {1.5, 0.5};
  }
  // A value outside the four directions gets zeros, with which updateSlide adds no speed.
  return {};
}

}  // namespace

void FingerState::handleGamepad() {
  // Screen pixels per tick at full tilt. The night grid is 320 units wide, so a 960 pixel screen
  // has 3 pixels to the unit and s is 18. The vertical axis uses the same scale.
  const double s = double(constant::pixel::ScreenWidth()) / 320.0 * 6.0;
  const auto [x, y] = util::input::LeftAxis();
  Cx += static_cast<std::int64_t>(std::floor(x * s));
  Cy += static_cast<std::int64_t>(std::floor(s * y));
  Cx = std::clamp(Cx, NightPixel(0).ToInt(), NightPixel(320).ToInt());
  Cy = std::clamp(Cy, NightPixel(0).ToInt(), NightPixel(180).ToInt());
}

// ---------------------------------------------------------------- loading

engine::Result<void> Basic::Load(savedata::Data& record) {
  // A second call leaves the running scene alone. IsLoaded is set at the very end, so after a
  // failed script load the next call starts over.
  if (IsLoaded) return {};
  // These are copies, so new acquaintances and a new chapter stay inside the scene until Save
  // writes them back. ObjectMap is the exception: it points into the record, where changes count
  // at once.
  KnownCharacters = record.KnownCharacters;
  chapter = record.Chapter;
  ObjectMap = &record.ObjectMap;
  Survivors = record.Survivors;

  Layout = "box";
  FadeTick.Change("in");
  IsFooterIconsDisabled = ID.find("chapter") != std::string::npos;

  Scripter = scripter::basic::Basic{};
  Scripter.Loader = Loader ? Loader : std::make_shared<script::BasicCsvLoader>();
  Scripter.ID = ID;
  Scripter.Lang = settings::Current().Lang;
  Scripter.Tables = script::GameTables();
  if (auto r = Scripter.Load(); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to load basic {} script", ID));
  }
  initBacklogHeight();
  if (util::IsDebug()) {
    // The detached thread works on its own copy of the interpreter, since it can outlive this
    // object.
    std::thread([s = Scripter] { s.Watch(); }).detach();
  }
  (void)resource::CurrentMusicPlayer.Close();
  // The handlers have to be in place before the first Update, whose Exec runs the opening
  // commands.
  registerHandlers();
  IsLoaded = true;
  return {};
}

// Ties script commands to the scene's fields. The handlers capture this, so they write to the
// object that was loaded; a copy of the scene would carry handlers that still change the original,
// and is therefore for reading, not for updating.
void Basic::registerHandlers() {
  auto& s = Scripter;
  s.Register<script::GoTo>([this](const script::GoTo& c) { destination = c; });
  s.Register<script::Cake>([this](const script::Cake& c) { Cake = c.Name; });
  s.Register<script::Action>([this](const script::Action& c) {
    // The list is replaced, not extended, and "default" stays at its front whatever the command
    // names.
    Actions = {"default"};
    Actions.insert(Actions.end(), c.Names.begin(), c.Names.end());
  });
  s.Register<script::Know>([this](const script::Know& c) { KnownCharacters.push_back(c.Target); });
  s.Register<script::Play>([this](const script::Play& c) {
    // Only notes the request; updateMusic passes it to the player. Clearing musicFailureLogged
    // lets a failure of the new track reach the log.
    music = c;
    newMusicRegistered = true;
    musicFailureLogged = false;
  });
  s.Register<script::Chapter>([this](const script::Chapter& c) { chapter = c.ID; });
  s.Register<script::Object>([this](const script::Object& c) {
    savedata::ObjectMapKey key{c.ID, c.Variant};
    // No story script removes an object; a removal takes the entry away.
    if (c.Operation == "remove") {
      ObjectMap->erase(key);
      return;
    }
    // The entry holds the number of the scene: ID "12" stores 12. An ID that is not a number, or
    // is zero, stores 1, so that has_object, which asks for more than 0, still finds the object.
    auto n = script::ParseDecimal(ID);
    (*ObjectMap)[key] = (n && *n != 0) ? static_cast<int>(*n) : 1;
  });
  s.Register<script::Layout>([this](const script::Layout& c) { Layout = c.Type; });
  s.Register<script::FX>([this](const script::FX& c) { FXTick.Change(c.Name); });
  s.Register<script::Open>([this](const script::Open&) { IsOpen = true; });
  s.Register<script::BasicSlide>([this](const script::BasicSlide& c) {
    if (c.IsReset) {
      SlideLength = 0.0;
      IsSlideReset = true;
    }
    // SlideSpeed is left as it is, so a slide that begins while another is moving carries on from
    // the present speed.
    SlideDirection = c.Direction;
    SlideLength = c.Length;
  });
  s.Register<script::PostendBG>([this](const script::PostendBG&) { HasPostendBG = true; });
  s.Register<script::Squeeze>([this](const script::Squeeze& c) { SqueezeRoute = c.Route; });
  s.Register<script::Achieve>([](const script::Achieve& c) { platform::SetAchievement(c.Name); });
  s.Register<script::Clear>([](const script::Clear& c) {
    // A route that cannot be stored is logged, and the script goes on.
    if (auto r = savedata::global::SetLastClearedRoute(c.Route); !r) {
      engine::Logf("failed to clear route: {}", r.error().Message());
    }
  });

  s.RegisterIfCondition("has_object", [this](const std::string& id, const std::string& variant) {
    auto it = ObjectMap->find(savedata::ObjectMapKey{id, variant});
    return it != ObjectMap->end() && it->second > 0;
  });
  // The first entry with this ID decides, and a face that is not in the list counts as not
  // survived.
  s.RegisterIfCondition("survived", [this](const std::string& face, const std::string&) {
    for (const auto& sv : Survivors) {
      if (sv.ID == face) return sv.IsPresent;
    }
    return false;
  });
}

void Basic::Save(savedata::Data& record) const {
  record.KnownCharacters = KnownCharacters;
  record.Chapter = chapter;
  // When the record is the one the scene was loaded from, its map is already up to date, and
  // assigning it would copy the map onto itself.
  if (ObjectMap != nullptr && ObjectMap != &record.ObjectMap) record.ObjectMap = *ObjectMap;
}

// Keeps the position in the script as the backlog. The chapter is not written here, and the
// snapshot's survivor list is emptied instead of being filled from Survivors.
void Basic::QuickSave(savedata::Data& record) const {
  record.Backlog = Scripter.Backlog;
  record.Snapshot.Survivors = std::vector<savedata::Survivor>{};
  record.Snapshot.KnownCharacters = KnownCharacters;
  if (ObjectMap != nullptr && ObjectMap != &record.ObjectMap) record.ObjectMap = *ObjectMap;
}

std::optional<script::GoTo> Basic::Destination() const {
  if (canGoToNextScene) return destination;
  return std::nullopt;
}

bool Basic::IsAllCursorHidden() const {
  // Before the first Update no command has been executed, so there is no current one to judge by.
  if (!IsInitialExecuted) return false;
  const auto& cur = Scripter.Current();
  return std::holds_alternative<script::Finger>(cur) || std::holds_alternative<script::Squeeze>(cur);
}

// ---------------------------------------------------------------- the tick

void Basic::Update() {
  if (!IsInitialExecuted) {
    scriptEnded = Scripter.Exec();
    IsInitialExecuted = true;
  }
  FadeTick.Advance(1);
  FXTick.Advance(1);

  updateIntro();
  // While the intro card is up, neither input nor music nor dialogue moves.
  if (IsIntro) return;

  handleInput();
  updateBacklog();
  // An open backlog freezes everything below, the check that ends the fade-out included.
  if (IsBacklogVisible) return;

  if (auto r = updateMusic(); !r && !musicFailureLogged) {
    engine::Logf("failed to update music: {}", r.error().Message());
    musicFailureLogged = true;
  }
  updateSlide();
  // The order matters: updateDialogue settles whether the line is fully shown, and updateActions
  // picks the mouth pictures by that in the same tick.
  updateDialogue();
  updateActions();
  updateFinger();

  if (util::DebugSkipToNextScene()) destination = Scripter.DefaultDestination();

  if (destination) {
    // The tick that first sees a destination starts the fade; later ticks wait for it to run
    // SCENE_FADE_DURATION before Destination gives the target out.
    if (FadeTick.GetState() == "out") {
      if (FadeTick.Elapsed() >= SCENE_FADE_DURATION) canGoToNextScene = true;
    } else {
      FadeTick.Change("out");
    }
  }
}

// A script that has run past its last command is never stepped again: the
// interpreter would have nothing to run. Neither is one that rests at its
// last command, a line or a wait with nothing after it.
void Basic::advance() {
  if (scriptEnded) return;
  // With 10 commands the last has ID 9, and 9 + 1 >= 10 ends the script without a call to Next.
  if (Scripter.CurrentContinuousID() + 1 >= static_cast<std::int64_t>(Scripter.Scripts().size())) {
    scriptEnded = true;
    return;
  }
  scriptEnded = Scripter.Next();
}

// ---------------------------------------------------------------- dialogue

int Basic::LettersPerRow() const { return IsOpen ? LETTERS_PER_ROW_OPEN : LETTERS_PER_ROW_NORMAL; }

std::string Basic::GetWrappedText(const script::Say& line) const {
  return util::WrapText(line.Statement, LettersPerRow(), settings::Current().Lang);
}

// Returns what is visible after n typing steps, and whether that is the whole line. Blanks and
// line breaks among the first n characters cost no step: for "ab cd" and n = 3 there is one blank,
// so 4 characters show, "ab c"; at n = 4 the sum is 5, the full length. The text is wrapped before
// it is cut, so a word does not jump to the next row while it is typed.
std::pair<std::string, bool> Basic::getShownMsg(const script::Say& line, std::int64_t n) const {
  const std::string wrapped = GetWrappedText(line);
  const auto full = util::SplitUTF8(wrapped);
  const auto len = static_cast<std::int64_t>(full.size());
  const std::int64_t m = std::min(n, len);
  std::int64_t k = 0;
  for (std::int64_t i = 0; i < m; ++i) {
    if (full[i] == " " || full[i] == "\n") ++k;
  }
  if (!ShouldMessageFullyShown && n + k < len) {
    std::string out;
    for (std::int64_t i = 0; i < n + k; ++i) out += full[i];
    return {out, false};
  }
  return {wrapped, true};
}

void Basic::updateDialogue() {
  const std::string key = std::to_string(Scripter.CurrentContinuousID());
  // The state is named after the command's ID, so a differing name means a new command. The block
  // runs once for it, which keeps a line from being added to the backlog height twice.
  if (key != dialogueState.GetState()) {
    ShouldMessageFullyShown = false;
    IsIntro = false;
    SqueezeFrames = 0;
    dialogueState.Change(key);
    updateBacklogHeight();
  }
  dialogueState.Advance(1);

  const auto& cur = Scripter.Current();
  if (std::holds_alternative<script::Squeeze>(cur)) {
    updateSqueeze();
  } else if (const auto* say = std::get_if<script::Say>(&cur)) {
    const int period = IsOpen ? TICKS_PER_LETTER_OPEN : TICKS_PER_LETTER_NORMAL;
    dialogueState.Every(1, period, [&](std::int64_t n) {
      auto [msg, complete] = getShownMsg(*say, n);
      ShownMsg = std::move(msg);
      // A centred line counts as complete from its first typing step, so getShownMsg returns it
      // whole at the next one.
      if (complete || say->SpeakerID == "center") ShouldMessageFullyShown = true;
    });
  } else if (const auto* wait = std::get_if<script::BasicWait>(&cur)) {
    ShownMsg.clear();
    bool over = false;
    // There are 30 ticks to a second: a wait of 2 seconds ends at tick 60.
    dialogueState.Once(wait->Seconds * 30, [&] { over = true; });
    if (over && !scriptEnded) {
      advance();
      // The command after the wait is handled in the same tick, so no empty tick lies between
      // them. After advance the references to the old command must not be used any more.
      updateDialogue();
    }
  } else if (const auto* intro = std::get_if<script::Intro>(&cur)) {
    IntroMessage = intro->Statement;
    IsIntro = true;
  }
}

// The first click completes a line that is still being typed, the next one moves on. Waits and the
// interactive endings ignore clicks, so skipping does not shorten them, and a scene with a
// destination no longer moves its script.
void Basic::clickOnNormal() {
  if (IsBacklogVisible) return;
  const auto& cur = Scripter.Current();
  if (!std::holds_alternative<script::Say>(cur) && !std::holds_alternative<script::Intro>(cur)) return;
  if (!ShouldMessageFullyShown || destination) {
    ShouldMessageFullyShown = true;
    return;
  }
  advance();
}

std::string Basic::GetHoveredFooterIcon() const {
  if (IsAllCursorHidden() || IsBacklogVisible || IsFooterIconsDisabled) return "";
  const auto [x, y] = mousePosition();
  const auto boxes = layout::day::FooterIcons();
  if (boxes[0].Contains(x, y)) return "skip";
  if (boxes[1].Contains(x, y)) return "backlog";
  return "";
}

bool Basic::IsBacklogClosed() const {
  if (!IsBacklogVisible || !engine::IsMouseButtonJustReleased(engine::MouseButton::Left)) return false;
  const auto [x, y] = mousePosition();
  return layout::day::BacklogCloseIcon().Contains(x, y) || !layout::day::BacklogPanel().Contains(x, y);
}

bool Basic::IsOrihaTalking() const {
  if (!IsInitialExecuted) return false;
  const auto* say = std::get_if<script::Say>(&Scripter.Current());
  return say != nullptr && say->SpeakerID == "oriha" && !ShouldMessageFullyShown;
}

void Basic::handleInput() {
  if (IsAllCursorHidden() || destination) return;
  if (util::input::IsForwardJustReleased()) {
    const std::string icon = GetHoveredFooterIcon();
    if (icon == "skip") {
      IsSkipping = !IsSkipping;
      fx::Select.Play();
      return;
    }
    if (icon == "backlog") {
      BacklogScrollPosition = 0;
      IsBacklogVisible = true;
      fx::Select.Play();
      // Leaving here keeps the release that opened the backlog from reaching the IsBacklogClosed
      // test below, which could close it at once.
      return;
    }
    clickOnNormal();
  }
  // Skipping is one click per tick. One tick completes the line, the next moves on, and
  // updateDialogue clears the flag for the new line, so a long line lasts two ticks.
  if ((util::input::IsSkipButtonPressed() || IsSkipping) && !IsBacklogVisible && !IsFooterIconsDisabled) {
    clickOnNormal();
  }
  if (IsBacklogClosed()) {
    IsBacklogVisible = false;
    fx::Cancel.Play();
  }
}

// ---------------------------------------------------------------- backlog

void Basic::updateBacklog() {
  if (!IsBacklogVisible) {
    // Once a destination is set the scene is fading out: a backlog opened
    // now would stop the fade for good.
    if (!IsAllCursorHidden() && !destination && util::input::IsBacklogButtonJustReleased() && !IsFooterIconsDisabled) {
      BacklogScrollPosition = 0;
      IsBacklogVisible = true;
      fx::Select.Play();
    }
    return;
  }
  if (util::input::IsBackJustReleased()) {
    IsBacklogVisible = false;
    fx::Cancel.Play();
  }
  std::int64_t amount = 0;
  if (util::input::UsingGamepad()) {
    // Truncating leaves -1, 0 or 1, so the stick scrolls only at full tilt. Up is negative, and
    // the negative speed turns it into +80, the same as a wheel turned up.
    amount = static_cast<std::int64_t>(std::trunc(util::input::LeftAxis().second)) * BACKLOG_GAMEPAD_SCROLL_SPEED;
  } else {
    double wx = 0, wy = 0;
    engine::Wheel(&wx, &wy);
    if (wy > 0) amount = BACKLOG_MOUSE_SCROLL_SPEED;
    if (wy < 0) amount = -BACKLOG_MOUSE_SCROLL_SPEED;
  }
  BacklogScrollPosition += amount;
  // Position 0 is the newest line, so one more step down, to -80, closes the backlog.
  if (BacklogScrollPosition.v < BACKLOG_CLOSE_POSITION) {
    IsBacklogVisible = false;
    fx::Cancel.Play();
    return;
  }
  const std::int64_t lineHeight = static_cast<std::int64_t>(util::fontutil::LineHeight(1));
  // Scrolling stops with one row's height of the backlog left. A backlog shorter than a row gives
  // 0, not a negative limit.
  const std::int64_t largest = std::max<std::int64_t>(backlogHeight - lineHeight, 0);
  if (BacklogScrollPosition.ToInt() > largest) {
    // The limit is in screen pixels and the position in day units: at a scale of 1.5, 900 pixels
    // become 600 units.
    BacklogScrollPosition = static_cast<std::int64_t>(double(largest) / DayPixel::Scale());
  }
}

std::int64_t Basic::calcBacklogHeight(const script::Say& line) const {
  const std::string wrapped = GetWrappedText(line);
  // Two line breaks make three rows, hence the added one.
  const auto breaks = static_cast<std::int64_t>(std::count(wrapped.begin(), wrapped.end(), '\n'));
  return DayPixel(layout::day::BACKLOG_TEXT_GAP).ToInt() +
         (breaks + 1) * static_cast<std::int64_t>(util::fontutil::LineHeight(1));
}

void Basic::updateBacklogHeight() {
  if (const auto* say = std::get_if<script::Say>(&Scripter.Current())) backlogHeight += calcBacklogHeight(*say);
}

void Basic::initBacklogHeight() {
  for (const auto& key : Scripter.Backlog) {
    // Keys for which At gives no spoken line add nothing.
    if (auto say = Scripter.At(key)) backlogHeight += calcBacklogHeight(*say);
  }
}

// ---------------------------------------------------------------- actions, music

void Basic::updateActions() {
  // Mouths move while text is typed and close when it is complete: "smile-vocal" turns into
  // "smile-shut" and back for the next line. The 6 and 5 cut off are the lengths of the two
  // endings; names with neither ending stay as they are.
  for (auto& a : Actions) {
    if (endsWith(a, "-vocal") && ShouldMessageFullyShown) {
      a = a.substr(0, a.size() - 6) + "-shut";
    } else if (endsWith(a, "-shut") && !ShouldMessageFullyShown) {
      a = a.substr(0, a.size() - 5) + "-vocal";
    }
  }
}

engine::Result<void> Basic::updateMusic() {
  if (!newMusicRegistered) return {};
  auto& player = resource::CurrentMusicPlayer;
  // A request with neither directory nor ID asks for silence, which fades out what is playing.
  if (!music->Directory.empty() || !music->ID.empty()) {
    if (auto r = player.SetMusic(music->Directory, music->ID); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to play music"));
    }
  } else if (player.AudioPlayer()) {
    player.FadeOut();
  }
  // Reached only on success, so a failed request stays registered for the next tick.
  newMusicRegistered = false;
  return {};
}

// ---------------------------------------------------------------- slides, intro, endings

void Basic::updateSlide() {
  if (SlideLength.v <= 0) {
    SlideSpeed = 0.0;
    return;
  }
  const slideSetting s = slideSettingOf(SlideDirection);
  // A sideways slide gains 0.25 a tick up to 0.75. Within the last 1.5 units the speed is cut back
  // to 0 after each step, so the next tick starts from 0.25 again: the end is a crawl of six
  // ticks, 1.25, 1, 0.75 and so on down to 0.
  if (SlideSpeed.v < s.max) SlideSpeed += s.acceleration;
  SlideLength -= SlideSpeed;
  if (SlideLength.v <= s.braking()) {
    SlideSpeed -= s.max;
    if (SlideSpeed.v < 0) SlideSpeed = 0.0;
  }
  if (SlideLength.v < 0) SlideLength = 0.0;
  util::debugprint::Add("length", SlideLength.v);
  util::debugprint::Add("speed", SlideSpeed.v);
}

void Basic::updateIntro() {
  if (!IsIntro) return;
  IntroTick.Advance(1);
  if (IntroTick.GetState() != "out" && util::input::IsForwardJustReleased()) IntroTick.Change("out");
  if (IntroTick.GetState() == "out" && IntroTick.Elapsed() > 4) {
    IsIntro = false;
    // Takes two passes. The first call only marks the card as fully shown; updateDialogue then
    // finds the card still current and sets IsIntro again, and the call on the next tick moves the
    // script on.
    clickOnNormal();
  }
}

void Basic::updateFinger() {
  if (destination) return;
  if (!std::holds_alternative<script::Finger>(Scripter.Current())) return;
  // Skipping and the backlog are switched off so that neither can interfere with the ending.
  IsSkipping = false;
  IsBacklogVisible = false;
  if (!Finger.IsLoaded) {
    // The finger starts in the middle of the 320 units across and three quarters down the 180.
    Finger.Cx = NightPixel(160).ToInt();
    Finger.Cy = NightPixel(135).ToInt();
    Finger.IsLoaded = true;
  }
  Finger.PushTick.Advance(1);
  util::debugprint::Add("finger", Finger.Cx, Finger.Cy);

  const std::string phase = Finger.PushTick.GetState();
  if (phase == "push") {
    Finger.PushTick.Once(FINGER_PUSH_DURATION, [&] { Finger.PushTick.Change(""); });
  } else if (phase == "outro") {
    bool over = false;
    Finger.PushTick.Once(FINGER_OUTRO_DURATION, [&] { over = true; });
    // The script moves on outside the callback, once Once has returned.
    if (over) advance();
  } else {
    if (util::input::UsingGamepad()) {
      Finger.handleGamepad();
    } else {
      std::tie(Finger.Cx, Finger.Cy) = mousePosition();
    }
    // The delay applies again after a miss: the push shows for 30 ticks, then another 30 pass
    // before a press counts.
    if (Finger.PushTick.Elapsed() >= FINGER_PUSH_DURATION && util::input::IsForwardJustReleased()) {
      FXTick.Change("g_end_tap");
      const auto target = fingerTarget();
      if (target.Contains(Finger.Cx, Finger.Cy)) {
        // A hit snaps the finger to the middle of the box, where it stays for the outro.
        Finger.Cx = target.Cx().ToInt();
        Finger.Cy = target.Cy().ToInt();
        Finger.PushTick.Change("outro");
      } else {
        Finger.PushTick.Change("push");
      }
    }
  }
}

// Goes through hold, blood or atonement, and fade-out, with SqueezeFrames counting the ticks of
// the present phase. updateDialogue clears the count when the command becomes current.
void Basic::updateSqueeze() {
  ShownMsg.clear();
  if (SqueezeStep.empty()) SqueezeStep = "squeeze";
  if (SqueezeStep == "squeeze") {
    if (util::input::IsForwardKeyPressed()) {
      ++SqueezeFrames;
    } else {
      // The hold must be unbroken: letting go for one tick starts the 495 again, which is 16.5
      // seconds at 30 ticks a second.
      SqueezeFrames = 0;
    }
    if (SqueezeFrames >= SQUEEZE_HOLD_DURATION) {
      SqueezeFrames = 0;
      // Any route other than "suicide" leads to atonement.
      SqueezeStep = SqueezeRoute == "suicide" ? "blood" : "atonement";
    }
  } else if (SqueezeStep == "blood" || SqueezeStep == "atonement") {
    ++SqueezeFrames;
    const int length = SqueezeStep == "blood" ? SQUEEZE_BLOOD_DURATION : SQUEEZE_ATONEMENT_DURATION;
    if (SqueezeFrames == length) {
      SqueezeFrames = 0;
      SqueezeStep = "fadeout";
    }
  } else if (SqueezeStep == "fadeout") {
    ++SqueezeFrames;
    // Tested for equality so that the script is advanced once; if it has nothing further to go to,
    // the count just runs past 90.
    if (SqueezeFrames == SQUEEZE_FADEOUT_DURATION) advance();
  }
}

}  // namespace game::state::basic
