// The command records of story, day and night scripts. Each record is made
// empty by a loader and filled once by its own Load from one row; after that
// it is only read. kKeyword is the row's first column (Say has none: its
// keyword is any speaker ID), kContinuous marks the commands that stay on
// screen and stop the interpreter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "game/resource/ids.hpp"
#include "game/script/row.hpp"

namespace game::script {

using Status = engine::Result<void>;

#define ORIHA_RECORD(keyword, continuous)                    \
  static constexpr std::string_view kKeyword = keyword;      \
  static constexpr bool kContinuous = continuous;            \
  Status Load(const Row& row, const Tables& tables)

// ---------------------------------------------------------------- shared

// One spoken line; the keyword is the speaker ID.
struct Say {
  static constexpr std::string_view kKeyword = "";
  static constexpr bool kContinuous = true;
  static bool Matches(std::string_view keyword, const Tables& tables) { return tables.IsSpeaker(keyword); }
  Status Load(const Row& row, const Tables& tables);

  std::string SpeakerID;
  std::string Statement;
};

struct Know {
  ORIHA_RECORD("know", false);
  std::string Target;
};

struct Open {
  ORIHA_RECORD("open", false);
};

struct Skit {
  ORIHA_RECORD("skit", false);
  std::string ID;
};

struct Label {
  ORIHA_RECORD("label", false);
  std::string Name;
  std::string Option;
  std::string Suboption;
};

struct Jump {
  ORIHA_RECORD("jump", false);
  std::string Destination;
};

// "first_time", "survived", "killed", "talked_to", "flag", "has_object".
using IfPredicate = std::string;

struct If {
  ORIHA_RECORD("if", false);
  std::string ID;
  IfPredicate Predicate;
  std::string Argument;
  std::string SubArgument;
};

struct Else {
  ORIHA_RECORD("else", false);
  std::string ID;
};

struct End {
  ORIHA_RECORD("end", false);
  std::string ID;
};

// A scene destination: written by a script's goto, or made by a mode.
struct GoTo {
  ORIHA_RECORD("goto", false);
  std::string SceneName;
  std::string ID;
  std::string Variant;
  bool operator==(const GoTo&) const = default;
};

// Both empty: stop the music.
struct Play {
  ORIHA_RECORD("play", false);
  std::string Directory;
  std::string ID;
};

struct FX {
  ORIHA_RECORD("fx", false);
  std::string Name;
};

struct Test {
  ORIHA_RECORD("test_ignore", false);
  std::int64_t Original = 0;
  std::int64_t Localized = 0;
};

struct Cake {
  ORIHA_RECORD("cake", false);
  std::string Name;
};

struct Action {
  ORIHA_RECORD("action", false);
  std::vector<std::string> Names;
};

struct Dead {
  ORIHA_RECORD("dead", false);
};

// Operation "add" or "remove".
struct Object {
  ORIHA_RECORD("object", false);
  std::string Operation;
  resource::ObjectID ID;
  std::string Variant;
};

struct Achieve {
  ORIHA_RECORD("achieve", false);
  std::string Name;
};

// ---------------------------------------------------------------- story

struct Intro {
  ORIHA_RECORD("intro", true);
  std::string Statement;
};

struct Chapter {
  ORIHA_RECORD("chapter", false);
  std::string ID;
};

// Pauses for Seconds (30 ticks each).
struct BasicWait {
  ORIHA_RECORD("wait", true);
  std::int64_t Seconds = 0;
};

// "box", "full" or "ribbon".
using LayoutType = std::string;

struct Layout {
  ORIHA_RECORD("layout", false);
  LayoutType Type;
};

// Route "atonement" or "suicide".
struct Squeeze {
  ORIHA_RECORD("squeeze", true);
  std::string Route;
};

enum BasicSlideDirection : int {
  BasicSlideDirectionLeft = 0,
  BasicSlideDirectionTop = 1,
  BasicSlideDirectionRight = 2,
  BasicSlideDirectionBottom = 3,
};

// Length is in day-grid units.
struct BasicSlide {
  ORIHA_RECORD("slide", false);
  BasicSlideDirection Direction = BasicSlideDirectionLeft;
  double Length = 0;
  bool IsReset = false;
};

struct Finger {
  ORIHA_RECORD("finger", true);
};

struct PostendBG {
  ORIHA_RECORD("postendbg", false);
};

// Route "g", "p_atonement" or "p_suicide".
struct Clear {
  ORIHA_RECORD("clear", false);
  std::string Route;
};

// ---------------------------------------------------------------- day

// Empty, "dead", "fade" or "quake".
using BGEffect = std::string;
// Empty; "in"/"out" with fade; "long"/"heavy"/"light" with quake.
using BGOption = std::string;
// Empty or "face-first".
using PickOption = std::string;
using OpenPoseName = std::string;
// "phone" or "karaoke".
using LetterEffect = std::string;
using InterruptName = std::string;

struct Select {
  ORIHA_RECORD("select", false);
};

struct ShowCharacter {
  std::string Character;
  std::string Expression;
};

struct Show {
  ORIHA_RECORD("show", false);
  std::vector<ShowCharacter> Characters;
};

struct BG {
  ORIHA_RECORD("bg", false);
  std::string Name;
  BGEffect Effect;
  BGOption Option;
};
engine::Result<BGEffect> parseBGEffect(std::string_view text);
engine::Result<BGOption> parseBGOption(std::string_view text, std::string_view effect);

struct Pick {
  ORIHA_RECORD("pick", false);
  script::PickOption Option;
};

struct Flash {
  ORIHA_RECORD("flash", false);
};

struct Hide {
  ORIHA_RECORD("hide", false);
  std::vector<resource::FaceID> Targets;
};

// Empty ID removes the cut-in.
struct CutIn {
  ORIHA_RECORD("cutin", false);
  std::string ID;
};

struct OpenPose {
  ORIHA_RECORD("pose", false);
  std::string Expression;
  OpenPoseName Pose;
  std::string Prey;
};

struct Effect {
  ORIHA_RECORD("effect", false);
};

struct Health {
  ORIHA_RECORD("health", false);
  resource::FaceID Target;
  std::int64_t Delta = 0;
};

struct Judge {
  ORIHA_RECORD("judge", false);
};

struct Item {
  ORIHA_RECORD("item", false);
  std::string Operation;
  resource::ItemID Target;
};

struct Survivor {
  ORIHA_RECORD("survivor", false);
  std::string Operation;
  resource::FaceID Target;
};

struct Interrupt {
  ORIHA_RECORD("interrupt", true);
  InterruptName Name;
};

// Way "in"/"out", Direction "left"/"right".
struct Slide {
  ORIHA_RECORD("slide", false);
  std::string Target;
  std::string Way;
  std::string Direction;
};

struct Variant {
  ORIHA_RECORD("variant", false);
  resource::FaceID Target;
  std::string Name;
};

struct Cue {
  ORIHA_RECORD("cue", false);
};

struct Attempt {
  ORIHA_RECORD("attempt", false);
  resource::FaceID Target;
};

struct Flag {
  ORIHA_RECORD("flag", false);
  std::string Name;
};

// Operation "start" or "end".
struct Letter {
  ORIHA_RECORD("letter", false);
  script::LetterEffect LetterEffect;
  std::string Operation;
};

// The 20 interrupt names in their table order.
extern const std::vector<std::string_view> InterruptNames;

// ---------------------------------------------------------------- night

inline constexpr std::int64_t SIZE_LEVEL_MIN = -1;
inline constexpr std::int64_t SIZE_LEVEL_MAX = 2;

// One whispered line.
class S {
 public:
  ORIHA_RECORD("s", true);
  const std::string& Expression() const { return expression_; }
  const std::string& Message() const { return msg_; }
  std::int64_t Frames() const { return 0; }

 private:
  std::string expression_;
  std::string msg_;
};

class NightWait {
 public:
  ORIHA_RECORD("wait", true);
  const std::string& Expression() const { return expression_; }
  const std::string& Message() const;
  std::int64_t Frames() const { return seconds_ * 30; }

 private:
  std::string expression_;
  std::int64_t seconds_ = 0;
};

struct Q {
  ORIHA_RECORD("q", false);
  std::vector<resource::CandidateID> Visibles;
  std::vector<resource::CandidateID> Availables;
};

struct List {
  ORIHA_RECORD("list", false);
};

struct Allow {
  ORIHA_RECORD("allow", false);
  std::vector<resource::CandidateID> Visibles;
  std::vector<resource::CandidateID> Alloweds;
};

struct Pose {
  ORIHA_RECORD("pose", false);
  std::string Pose;
};

struct Misc {
  ORIHA_RECORD("misc", false);
  std::string Name;
  std::string Option;
};

struct Size {
  ORIHA_RECORD("size", false);
  std::int64_t Level = 0;
};

struct Undead {
  ORIHA_RECORD("undead", false);
};

struct DPlay {
  ORIHA_RECORD("dplay", false);
  std::string Directory;
  std::string ID;
};

struct DSect {
  ORIHA_RECORD("dsect", false);
  std::string SectionName;
};

#undef ORIHA_RECORD

}  // namespace game::script
