/*
 * Runs one night scene, in which lines of text float in and out while the player picks answers to
 * them. Load must come first: it builds the script runner from the save record and connects the
 * script's events to this object. Each Update then advances the clocks and lets the exit question,
 * the intro or the pause take the tick before the play itself. A picked answer waits in Answer
 * until the current line has ended; the script then either moves to the next row or starts the
 * death sequence. Leaving and restarting are only signalled, through Destination and
 * ShouldRestart.
 */
#include "game/state/night/night.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <thread>

#include "engine/input.hpp"
#include "engine/log.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/fx/fx.hpp"
#include "game/platform/platform.hpp"
#include "game/resource/music.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/script/game_tables.hpp"
#include "game/settings/settings.hpp"
#include "game/util/debug.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/input/input.hpp"
#include "game/util/sprite.hpp"
#include "game/util/textwidth.hpp"
#include "game/util/wrap.hpp"
#include "game/windowstate/sound.hpp"

namespace game::state::night {

namespace {

using constant::pixel::NightPixel;

// The mouse in whole logical pixels.
std::pair<std::int64_t, std::int64_t> mousePosition() {
  // The casts cut towards zero, so 12.9 becomes 12.
  double x = 0, y = 0;
  engine::CursorPosition(&x, &y);
  return {static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)};
}

bool mouseIn(const layout::day::Box& box) {
  auto [x, y] = mousePosition();
  return box.Contains(x, y);
}

// Unlike from_chars alone, this accepts a leading plus: "+7" gives 7. A lone "+" or an empty text
// is a syntax error.
engine::Result<std::int64_t> parseDecimal(const std::string& text) {
  std::int64_t v = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (!text.empty() && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, v);
  // Syntax is tested before range, so "value out of range" is reported only when the whole text
  // was digits.
  if (text.empty() || ec == std::errc::invalid_argument || ptr != end) {
    return engine::Fail(engine::Errorf("parsing \"{}\": invalid syntax", text));
  }
  if (ec == std::errc::result_out_of_range) return engine::Fail(engine::Errorf("parsing \"{}\": value out of range", text));
  return v;
}

// The next button in a gamepad order; "first" when none is hovered yet.
std::string stepNav(const std::vector<std::string>& order, const std::string& hovered, int step) {
  auto it = std::find(order.begin(), order.end(), hovered);
  // The order must not be empty, as front() is taken without a test. A name that is not in the
  // order also starts at the first button.
  if (hovered.empty() || it == order.end()) return order.front();
  const auto n = static_cast<std::int64_t>(order.size());
  const auto i = static_cast<std::int64_t>(it - order.begin());
  // Adding n before the second modulo keeps the index from going negative: with 4 buttons,
  // stepping -1 from 0 gives (-1 + 4) % 4 = 3, the last one.
  return order[static_cast<std::size_t>(((i + step) % n + n) % n)];
}


}  // namespace

// These names also serve as the states of the whisper's StageTick, where updateWhisper compares
// them to notice a new phase. Each status needs its own non-empty name, since an empty state means
// "not started".
std::string WhisperStatusString(WhisperStatus s) {
  switch (s) {
    case FloatingIn: return "FloatingIn";
    case FullyVisible: return "FullyVisible";
    case FloatingOut: return "FloatingOut";
    case NoText: return "NoText";
    default: return "Unknown";
  }
}

// The names double as the states of the death timer; Death::update relies on them to tell whose
// ticks it is counting.
std::string DeathStatusString(DeathStatus s) {
  switch (s) {
    case DeathStatusAlive: return "alive";
    case DeathStatusShifting: return "shifting";
    case DeathStatusDying: return "dying";
    case DeathStatusGameover: return "gameover";
    default: return "";
  }
}

std::string ExpressionVariantString(ExpressionVariant v) {
  switch (v) {
    case ExpressionWaiting: return "Waiting";
    case ExpressionVocal: return "Vocal";
    case ExpressionShut: return "Shut";
    default: return "Unknown";
  }
}

// ------------------------------------------------------------ lifecycle

engine::Result<void> Night::Load(savedata::Data& record) {
  // A copy: rows run in this tick come after the record's keys.
  Scripter.Backlog.assign(record.Backlog.begin(), record.Backlog.end());
  // A second Load refreshes only the backlog and leaves the running scene untouched.
  if (IsLoaded) return {};

  auto id = parseDecimal(record.Progress.SceneID);
  if (!id) return engine::Fail(engine::Wrapf(id.error(), "failed to convert night scene name to int"));
  ID = *id;
  // The variant, when there is one, picks the script to read, while ID still comes from the
  // scene's number.
  ScriptName = record.Progress.Variant.empty() ? record.Progress.SceneID : record.Progress.Variant;

  // Assigning a fresh runner wipes everything in the old one, so the backlog is set aside first
  // and put back afterwards.
  auto backlog = std::move(Scripter.Backlog);
  Scripter = scripter::night::Night{};
  Scripter.Backlog = std::move(backlog);
  Scripter.Name = ScriptName;
  Scripter.Loader = Loader ? Loader : std::make_shared<script::NightCsvLoader>();
  Scripter.Lang = settings::Current().Lang;
  Scripter.Tables = script::GameTables();
  if (auto r = Scripter.Load(); !r) return r;
  if (util::IsDebug()) {
    // The closure holds its own copy of Scripter, so the detached thread does not refer to this
    // Night.
    std::thread([s = Scripter] { s.Watch(); }).detach();
  }
  // Comes after the new Scripter is in place, because handlers registered on the old one would be
  // lost with it.
  registerEvents();

  Scolds.clear();
  survivors.clear();
  for (const auto& s : record.Survivors) survivors[s.ID] = s.IsPresent;
  objectMap = record.ObjectMap;

  IsIntro = true;
  Menu.HasCurrentData = true;
  CandidateSize = util::fontutil::LAYOUT_LARGE;
  // The cursor starts in the middle of the 320 by 180 area it is later clamped to.
  gamepadCursorX = NightPixel(320).ToInt() / 2;
  gamepadCursorY = NightPixel(180).ToInt() / 2;
  // Set last: a Load that fails earlier leaves it false, and the next call starts over from the
  // record.
  IsLoaded = true;
  return {};
}

// Survivors are read by Load but not written back, as the night does not change them.
void Night::Save(savedata::Data& record) const {
  record.Backlog = std::vector<savedata::ScriptKey>(Scripter.Backlog.begin(), Scripter.Backlog.end());
  record.ObjectMap = objectMap;
}

engine::Result<void> Night::Update() {
  Tick.Advance(1);
  FXTick.Advance(1);
  // An ID of 0 means the script has no current row yet. This runs ahead of the early returns
  // below, so the first row is fetched even during the intro.
  if (Scripter.CurrentID() == 0) executeScript();
  if (ExitConfirm) {
    // The open question takes every input: a click that misses both answers
    // must not reach the screen beneath it.
    handleExitConfirm();
    return {};
  }
  // Runs before the intro and pause tests, so pressing pause stops the script in the same tick.
  updateControl();
  if (util::DebugSkipToNextScene()) Destination = Scripter.DefaultDestination();
  if (IsIntro) return updateIntro();
  if (IsPaused) {
    if (auto r = updatePause(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update pause"));
    return {};
  }
  // The script goes before the candidates, so an answer clicked in this tick is taken up by the
  // whisper in the next one.
  updateScript();
  updateCandidate();
  updateDeath();
  // A new Cake restarts its clock; with the same one the count runs on, four times as fast while
  // skipping.
  if (CakeTick.GetState() != Scripter.Cake) CakeTick.Change(Scripter.Cake);
  CakeTick.Advance(Speed());
  return {};
}

// The factor for the whisper, candidate and cake clocks. Skipping is tested first and wins if both
// flags are set, which can last for one tick when pause is pressed during a skip.
std::int64_t Night::Speed() const {
  if (IsSkipping) return 4;
  if (IsPaused) return 0;
  return 1;
}

// Variant "a" wins when both are owned. The map holds the number of the night in which an object
// was gained, so above 0 means owned.
std::string Night::EarringVariant() const {
  auto count = [&](const std::string& variant) {
    auto it = objectMap.find(savedata::ObjectMapKey{"jewelrybox", variant});
    return it == objectMap.end() ? 0 : it->second;
  };
  if (count("a") > 0) return "a";
  if (count("b") >= 1) return "b";
  return "";
}

// ------------------------------------------------------------ whispers

int Night::LettersPerRow() const { return resource::Night(Scripter.Cake).Whisper.Runewidth; }

int Night::FloatInTicksPerLetter() const { return settings::Current().Lang == "en" ? 3 : 5; }

std::int64_t Night::FloatInDuration() const {
  return FloatInTicksPerLetter() * static_cast<std::int64_t>(Whisper.FullMsg.size());
}

// Used twice: as the time a full line stays readable and as the length of its float-out. The
// longer of message and answers counts, in UTF-8 bytes. A message of 12 with answers of 8 in total
// is raised to 20, giving 20 + 30 = 50 ticks, or 40 + 30 = 70 at slow speed; without answers it is
// 12 + 30 = 42.
std::int64_t Night::FloatOutDuration() const {
  std::int64_t c = 0;
  for (const auto& cand : Scripter.Candidates) c += static_cast<std::int64_t>(resource::GetCandidate(cand.ID).Name.size());
  const auto l = static_cast<std::int64_t>(Whisper.FullMsg.size());
  std::int64_t x = l;
  if (c > l) {
    x = c;
  } else if (l < 20 && c > 0) {
    x = 20;
  }
  const double m = settings::Current().AnswerSpeed == "speed_slow" ? 2 : 1;
  return static_cast<std::int64_t>(std::round(double(x) * m)) + 30;
}

std::string Night::getFullMsg(const script::NightContinuous& row) const {
  return util::WrapText(row.Message, LettersPerRow(), settings::Current().Lang);
}

// Gives the text after n steps, and whether that is all of it. Blanks and line breaks among the
// first n characters cost no step: for "ab cd ef", n = 4 covers one blank and shows 5 characters,
// "ab cd"; n = 6 covers two and reaches all 8. The text is decoded first so that a cut cannot
// split a multi-byte letter.
std::pair<std::u32string, bool> Night::getShownMsg(std::int64_t n) const {
  const std::u32string text = util::DecodeUTF8(util::WrapText(Whisper.FullMsg, LettersPerRow(), settings::Current().Lang));
  const auto total = static_cast<std::int64_t>(text.size());
  std::int64_t s = 0;
  for (std::int64_t i = 0; i < std::min(n, total); ++i) {
    if (text[static_cast<std::size_t>(i)] == U' ' || text[static_cast<std::size_t>(i)] == U'\n') ++s;
  }
  if (n + s >= total) return {text, true};
  return {text.substr(0, static_cast<std::size_t>(n + s)), false};
}

// Starts the current row with a fresh whisper, so its clocks and shown text begin from nothing. A
// row without text becomes a silent wait of row.Frames ticks.
void Night::replaceWhisper() {
  night::Whisper w;
  w.ID = Scripter.CurrentID();
  const script::NightContinuous row = Scripter.Current();
  w.FullMsg = getFullMsg(row);
  w.WaitFrames = row.Frames;
  w.Status = w.FullMsg.empty() ? NoText : FloatingIn;
  Whisper = std::move(w);
}

// Asked only once the line is fully visible. A row that demands an answer from the undead waits
// for one without limit; elsewhere an answer ends the reading time at once, and silence lets it
// run out.
bool Night::shouldFloatOutWhisper() const {
  if (Scripter.IsUndead && Scripter.ShouldAnswer && Answer.ID.empty()) return false;
  if (!Answer.ID.empty()) return true;
  return Whisper.StageTick.Elapsed() > FloatOutDuration();
}

// Advances the whisper by one tick and returns true when it has ended, which is the script's cue
// to move on. The switch changes only Status; the timer follows at the bottom.
bool Night::updateWhisper() {
  // An empty timer state marks a whisper that has not had its first update, so the current row is
  // read once more before it starts.
  if (Whisper.StageTick.GetState().empty()) replaceWhisper();
  const std::int64_t speed = Speed();
  Whisper.StageTick.Advance(speed);
  Whisper.TotalTick.Advance(speed);
  bool ended = false;
  switch (Whisper.Status) {
    case FloatingIn: {
      const std::int64_t d = FloatInTicksPerLetter();
      Whisper.StageTick.Every(1, d, [&](std::int64_t n) {
        // The status may change inside this callback, but StageTick keeps its old state until
        // after the switch, so the timer is not altered while it is calling.
        auto [shown, full] = getShownMsg(n);
        Whisper.ShownMsg = std::move(shown);
        if (full) Whisper.Status = FullyVisible;
      });
      break;
    }
    case FullyVisible:
      Whisper.ShownMsg = util::DecodeUTF8(Whisper.FullMsg);
      if (shouldFloatOutWhisper()) Whisper.Status = FloatingOut;
      break;
    case FloatingOut:
      Whisper.StageTick.Once(FloatOutDuration(), [&] { ended = true; });
      break;
    case NoText:
      // A wait of 0 ticks ends like one of 1 rather than never.
      Whisper.StageTick.Once(std::max<std::int64_t>(Whisper.WaitFrames, 1), [&] { ended = true; });
      break;
    default:
      break;
  }
  const std::string name = WhisperStatusString(Whisper.Status);
  // Changed only when the status has moved on. Doing it each tick would restart the phase's count
  // and the phase would not end.
  if (Whisper.StageTick.GetState() != name) Whisper.StageTick.Change(name);
  return ended;
}

// False while the line floats out, once it has stood in full for TALKING_DURATION_MAX ticks, and
// before its first letter; in between, the text shown so far decides.
bool Night::isTalking() const {
  if (Whisper.Status == FloatingOut) return false;
  if (Whisper.Status == FullyVisible && Whisper.StageTick.Elapsed() >= TALKING_DURATION_MAX) return false;
  if (Whisper.ShownMsg.empty()) return false;
  return util::IsVocal(std::u32string_view(Whisper.ShownMsg));
}

// ExpressionWaiting is not returned from here.
ExpressionVariant Night::GetExpressionVariant() const { return isTalking() ? ExpressionVocal : ExpressionShut; }

// ------------------------------------------------------------ script and answers

bool Night::executeScript() {
  // Clears the pick before the step, so an answer to the old row cannot count for the new one.
  Answer = {};
  const bool ended = Scripter.Next();
  if (ended) replaceWhisper();
  return ended;
}

void Night::updateScript() {
  // updateWhisper stands on the left so that it runs during the death sequence too: the line still
  // floats out, but the script stays where it is.
  if (updateWhisper() && Death.Status == DeathStatusAlive) forwardAfterWhisper();
}

void Night::forwardAfterWhisper() {
  // The script runner calls this to record a scolding and gets back the entry for that reason, so
  // repeated faults can be counted across the night.
  auto adder = [this](const resource::ScoldReason& reason) {
    Scolds.Add(reason);
    return Scolds[reason];
  };
  const scripter::night::AnswerResult r = Scripter.Answer(Answer.ID, Answer.Timing > 0, adder);
  // Returns before the whisper is replaced: the finished line stays, and the status test in
  // updateScript keeps the script from being asked again.
  if (r.Dead) {
    die(r.Reason);
    return;
  }
  Answer = {};
  replaceWhisper();
}

void Night::updateCandidate() {
  const int width = constant::pixel::ScreenWidth();
  // The first call has no old width and scales nothing. Going from 640 to 1280 gives k = 2, so a
  // box from 100 to 150 moves to 200 to 300; the same factor serves both axes.
  if (CandidatesWidth != width && CandidatesWidth > 0) {
    // Where the words were, at the new size: drawn and pointed at alike.
    const double k = double(width) / double(CandidatesWidth);
    for (auto& c : CandidatePositions) c.Box = {c.Box.Left * k, c.Box.Top * k, c.Box.Right * k, c.Box.Bottom * k};
  }
  CandidatesWidth = width;
  const std::int64_t speed = Speed();
  for (auto& c : CandidatePositions) c.Update(speed);
  // TotalTick starts anew with each whisper, so the boxes are laid out once per line and keep
  // their movement afterwards.
  Whisper.TotalTick.Once(1, [&] {
    CandidatePositions = layout::night::NewCandidates(Scripter.Cake, Scripter.Candidates, CandidateSize);
  });
  if (util::input::IsForwardJustReleased() && !GetHoveredCandidate().empty()) submitAnswer();
}

// Returns the first candidate under the pointer, be it mouse or gamepad cursor, or an empty ID
// when there is none. Callers use the empty ID as "nothing to submit".
resource::CandidateID Night::GetHoveredCandidate() const {
  // The pause and the death screens cover the words: their boxes take
  // neither the pointer nor a click there.
  if (IsPaused || IsDying()) return "";
  auto [visible, x, y] = CursorPosition();
  (void)visible;
  // Boxes kept from the previous line pair only with as many candidates as
  // the new line has.
  const std::size_t n = std::min(CandidatePositions.size(), Scripter.Candidates.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto& cand = Scripter.Candidates[i];
    // A "nop" cannot be picked but keeps its place in the list, since boxes and candidates are
    // matched by index.
    if (cand.ID == "nop") continue;
    if (CandidatePositions[i].Box.Contains(x, y)) return cand.ID;
  }
  return "";
}

// Only stores the pick. The whisper sees it in shouldFloatOutWhisper and the script gets it once
// the line has floated out; until then another click replaces it. The status at the click is kept
// as the answer's timing.
void Night::submitAnswer() {
  Answer.ID = GetHoveredCandidate();
  Answer.Timing = Whisper.Status;
}

// Several handlers capture this, so the Night must stay at its address for as long as its Scripter
// can call them.
void Night::registerEvents() {
  auto& s = Scripter;
  s.Register<script::GoTo>([this](const script::GoTo& c) { Destination = c; });
  s.Register<script::Play>([](const script::Play& c) {
    auto& player = resource::CurrentMusicPlayer;
    // Both fields empty is the script's way to stop the music. Failures in the music handlers are
    // logged and the night plays on.
    if (c.Directory.empty() && c.ID.empty()) {
      if (auto r = player.Close(); !r) engine::Logf("failed to stop music: {}", r.error().Message());
      return;
    }
    if (auto r = player.SetMusic(c.Directory, c.ID); !r) engine::Logf("failed to play music: {}", r.error().Message());
  });
  s.Register<script::FX>([this](const script::FX& c) { FXTick.Change(c.Name); });
  s.Register<script::DPlay>([](const script::DPlay& c) {
    auto& player = resource::CurrentMusicPlayer;
    if (c.Directory.empty() && c.ID.empty()) {
      if (auto r = player.Close(); !r) engine::Logf("failed to stop music: {}", r.error().Message());
    } else if (c.Directory == "night" && c.ID == "shore") {
      // The shore starts with its ambient track; updateIntro looks for that ID when the intro has
      // faded and then switches to the dynamic music. Other pairs have no effect here.
      if (auto r = player.SetMusic("night", "shore-ambient"); !r) {
        engine::Logf("failed to play dmusic: {}", r.error().Message());
      }
    }
  });
  s.Register<script::DSect>([](const script::DSect& c) {
    engine::Logf("set dynamic section: {}", c.SectionName);
    resource::CurrentMusicPlayer.SetDynamicSection(c.SectionName);
  });
  s.Register<script::Dead>([this](const script::Dead&) { die("wrong_answer"); });
  s.Register<script::Object>([this](const script::Object& c) {
    savedata::ObjectMapKey key{c.ID, c.Variant};
    // A removed object is dropped, never counted as owned.
    if (c.Operation == "remove") {
      objectMap.erase(key);
      return;
    }
    // Stores the night's number as the value. The has_object condition and EarringVariant both ask
    // for a value above 0.
    objectMap[key] = static_cast<int>(ID);
  });
  s.Register<script::Size>([this](const script::Size& c) {
    // Takes effect with the next line, as the boxes are built once per whisper. Levels not listed,
    // 0 among them, return to the size that Load sets.
    switch (c.Level) {
      case 1: CandidateSize = util::fontutil::LAYOUT_LARGER; break;
      case 2: CandidateSize = util::fontutil::LAYOUT_XLARGE; break;
      case -1: CandidateSize = util::fontutil::LAYOUT_NORMAL; break;
      default: CandidateSize = util::fontutil::LAYOUT_LARGE; break;
    }
  });
  s.Register<script::Achieve>([](const script::Achieve& c) { platform::SetAchievement(c.Name); });
  // A face that the record does not list counts as not survived.
  s.RegisterIfCondition("survived", [this](const std::string& face, const std::string&) {
    auto it = survivors.find(face);
    return it != survivors.end() && it->second;
  });
  s.RegisterIfCondition("has_object", [this](const std::string& id, const std::string& variant) {
    auto it = objectMap.find(savedata::ObjectMapKey{id, variant});
    return it != objectMap.end() && it->second > 0;
  });
}

// ------------------------------------------------------------ death

void Night::die(const resource::ScoldReason& reason) {
  // Sets the status only; Death::update starts the phase's timer when it next runs. A second call
  // would replace the reason.
  Death.Status = DeathStatusDying;
  Death.Reason = reason;
}

// Moves the death from dying to gameover by its own timer. The tick advances while alive too,
// which is why the timer's state has to be checked as well as the status.
void Death::update() {
  Tick.Advance(1);
  if (Status == DeathStatusAlive) return;
  // A phase's own test applies only once the timer carries its name: the
  // count left from the living ticks never ends the dying phase.
  if (Status == DeathStatusDying && Tick.GetState() == DeathStatusString(DeathStatusDying)) {
    Tick.Once(DYING_DURATION, [&] {
      Status = DeathStatusGameover;
      // The death is counted once, at the step to gameover. If it cannot be stored, the screen
      // still moves on.
      if (auto r = savedata::global::AddDeath(); !r) engine::Logf("failed to add death: {}\n", r.error().Message());
    });
  }
  const std::string name = DeathStatusString(Status);
  if (Tick.GetState() != name) Tick.Change(name);
}

void Night::updateDeath() {
  // Comes first so that the timer already carries the current phase when the tests below read it.
  Death.update();
  util::debugprint::Add("death", DeathStatusString(Death.Status));
  if (Death.Status == DeathStatusDying) {
    // Once keeps the fade-out and the effect from being started again on each tick of the phase.
    Death.Tick.Once(1, [&] {
      resource::CurrentMusicPlayer.FadeOut();
      FXTick.Change("night_dying");
    });
  }
  // The delay keeps a click made during the dying phase, or just after it, from restarting the
  // night unseen.
  if (Death.Status == DeathStatusGameover && Death.Tick.Elapsed() > GAMEOVER_RESET_DELAY &&
      util::input::IsForwardJustReleased() && IsResetHovered()) {
    ShouldRestart = true;
  }
}

// Relies on the order of the enum: the gameover status must stay above the dying one.
bool Night::IsDying() const { return Death.Status >= DeathStatusDying; }

bool Night::IsResetHovered() const {
  // A gamepad needs no aiming here, so its forward button alone restarts.
  if (util::input::UsingGamepad()) return true;
  return mouseIn(layout::day::Box{405, 380, 555, 430});
}

// ------------------------------------------------------------ controls

std::tuple<bool, std::int64_t, std::int64_t> Night::CursorPosition() const {
  if (util::input::UsingGamepad()) return {isGamepadCursorVisible, gamepadCursorX, gamepadCursorY};
  auto [x, y] = mousePosition();
  return {isGamepadCursorVisible, x, y};
}

bool Night::IsControllable() const { return !IsDying() && !IsIntro; }

// The icons are not drawn on the intro or the death screens, and an open
// window holds the pointer: nothing to hover then.
bool Night::IsSkipButtonHovered() const {
  return Menu.Mode.empty() && !ExitConfirm && IsControllable() && mouseIn(layout::night::SkipIcon());
}

bool Night::IsPauseButtonHovered() const {
  return Menu.Mode.empty() && !ExitConfirm && IsControllable() && mouseIn(layout::night::PauseIcon());
}

void Night::updateGamepadCursor() {
  isGamepadCursorVisible = !(IsPaused || IsIntro || Death.Status != DeathStatusAlive);
  auto [ax, ay] = util::input::LeftAxis();
  const double step = double(layout::day::GAMEPAD_CURSOR_SPEED) * constant::pixel::DayScale();
  // The cast drops fractions: a slight tilt whose step comes to 0.7 moves the cursor by 0, not by
  // 1.
  gamepadCursorX += static_cast<std::int64_t>(step * ax);
  gamepadCursorY += static_cast<std::int64_t>(step * ay);
  gamepadCursorX = std::clamp<std::int64_t>(gamepadCursorX, 0, NightPixel(320).ToInt());
  gamepadCursorY = std::clamp<std::int64_t>(gamepadCursorY, 0, NightPixel(180).ToInt());
}

// Turns the buttons into IsSkipping and IsPaused for this tick. The intro and the death screens
// clear both, so neither can carry over into a state where the icons are hidden.
void Night::updateControl() {
  updateGamepadCursor();
  if (!IsControllable()) {
    IsSkipping = false;
    IsPaused = false;
    return;
  }
  if (IsPaused) {
    IsSkipping = false;
    // An open menu window has its own input, so the back button that closes it does not end the
    // pause as well.
    if (!Menu.Mode.empty()) return;
    if (util::input::IsPauseButtonJustReleased() || util::input::IsBackJustReleased()) IsPaused = false;
    return;
  }
  const bool held = util::input::IsSkipButtonPressed() ||
                    (IsSkipButtonHovered() && engine::IsMouseButtonPressed(engine::MouseButton::Left));
  // Compared with the last tick's flag, so the sound plays when the skip begins and not all the
  // while it is held.
  if (held && !IsSkipping) windowstate::Play(fx::Skip);
  IsSkipping = held;
  // A press duration of 1 is the first tick of the press, so a held mouse button pauses only once.
  if (util::input::IsPauseButtonJustReleased() ||
      (IsPauseButtonHovered() && engine::MouseButtonPressDuration(engine::MouseButton::Left) == 1)) {
    IsPaused = true;
  }
}

void Night::handleExitConfirm() {
  ExitConfirm->Update();
  // Any Value other than "yes" or "no" leaves the question open for the next tick.
  if (ExitConfirm->Value == "yes") {
    ExitConfirm.reset();
    Destination = script::GoTo{"title", "", ""};
  } else if (ExitConfirm->Value == "no") {
    ExitConfirm.reset();
  }
}

// An open menu takes the tick; otherwise a release opens the hovered menu entry or starts the
// fade. IsIntro falls when the fade has lasted INTRO_FADE_DURATION ticks, and the play begins with
// the next Update.
engine::Result<void> Night::updateIntro() {
  IntroTick.Advance(1);
  if (!Menu.Mode.empty()) return Menu.Update();
  if (auto r = updateHoveredIntroNav(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update hovered intro nav"));
  // Once the fade is running, releases are ignored: it cannot be started again, nor a menu opened
  // over it.
  const bool released = IntroTick.GetState() != "fading" && util::input::IsForwardJustReleased();
  // A release in the intro's first tick is not taken, for instance one left from the click that
  // led here.
  if (released && IntroTick.Elapsed() > 1) {
    if (!HoveredIntroNav.empty()) {
      windowstate::Play(fx::Select);
      if (HoveredIntroNav == "quit") {
        ExitConfirm = windowstate::confirmstate::New("exit");
      } else {
        Menu.Mode = HoveredIntroNav;
      }
      // Leaves before the start area is tested, so a click on a button cannot also start the
      // night.
      return {};
    }
    if (util::input::UsingGamepad() || mouseIn(layout::night::StartArea())) {
      windowstate::Play(fx::Select);
      IntroTick.Change("fading");
    }
  }
  if (IntroTick.GetState() == "fading") {
    // The error is set inside the callback and carried out through this variable, as a return in
    // there would leave only the lambda.
    engine::Result<void> result;
    IntroTick.Once(INTRO_FADE_DURATION, [&] {
      IsIntro = false;
      auto& player = resource::CurrentMusicPlayer;
      // Any other track keeps playing; only the shore's ambient one is exchanged.
      if (player.CurrentMusicInfo().ID == "shore-ambient") {
        if (auto r = player.SetDynamusic("night", "shore"); !r) {
          result = engine::Fail(engine::Wrapf(engine::Wrapf(r.error(), "failed to set music"), "failed to change intro tick"));
        }
      }
    });
    return result;
  }
  return {};
}

engine::Result<void> Night::updateHoveredIntroNav() {
  if (!Menu.Mode.empty() || ExitConfirm) return {};
  const auto& order = layout::night::IntroNavOrder();
  if (util::input::UsingGamepad()) {
    if (util::input::IsLeftJustPressed()) HoveredIntroNav = stepNav(order, HoveredIntroNav, -1);
    if (util::input::IsRightJustPressed()) HoveredIntroNav = stepNav(order, HoveredIntroNav, 1);
    // With nothing hovered, the gamepad's forward button starts the night, so back is the way from
    // the buttons to the start.
    if (util::input::IsBackJustReleased()) HoveredIntroNav.clear();
    return {};
  }
  // The mouse hover is worked out afresh each tick, so leaving a box clears it; where boxes
  // overlap, the later one wins.
  HoveredIntroNav.clear();
  for (const auto& [nav, box] : layout::night::IntroNavs()) {
    if (mouseIn(box)) HoveredIntroNav = nav;
  }
  return {};
}

engine::Result<void> Night::updatePause() {
  if (!Menu.Mode.empty()) return Menu.Update();
  updateHoveredPauseNav();
  if (util::input::IsForwardJustReleased()) {
    windowstate::Play(fx::Select);
    if (HoveredPauseNav == "load" || HoveredPauseNav == "settings") {
      Menu.Mode = HoveredPauseNav;
    } else if (HoveredPauseNav == "quit") {
      ExitConfirm = windowstate::confirmstate::New("exit");
    } else if (HoveredPauseNav == "retry") {
      ShouldRestart = true;
    }
    // A click in the start area resumes play. It is tested last and undoes a menu or question
    // opened just above, should a button lie inside that area. With a gamepad, updateControl ends
    // the pause through the pause or back button.
    if (!util::input::UsingGamepad() && mouseIn(layout::night::StartArea())) {
      IsPaused = false;
      Menu.Mode.clear();
      ExitConfirm.reset();
    }
  }
  return {};
}

// The gamepad's choice is not cleared on back, which ends the pause instead; the next pause then
// starts from the button chosen last.
void Night::updateHoveredPauseNav() {
  if (ExitConfirm) return;
  const auto& order = layout::night::PauseNavOrder();
  if (util::input::UsingGamepad()) {
    if (util::input::IsLeftJustPressed()) HoveredPauseNav = stepNav(order, HoveredPauseNav, -1);
    if (util::input::IsRightJustPressed()) HoveredPauseNav = stepNav(order, HoveredPauseNav, 1);
    return;
  }
  HoveredPauseNav.clear();
  for (const auto& [nav, box] : layout::night::PauseNavs()) {
    if (mouseIn(box)) HoveredPauseNav = nav;
  }
}

}  // namespace game::state::night
