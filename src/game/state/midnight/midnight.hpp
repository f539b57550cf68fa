// The phone of the midnight scene: its screen stack and home grid, the
// applications' tables and read marks, the avatar's reaction, the two
// navigation entries, the fade and the choice of the next scene. The drawer
// takes a full copy every tick; pages are shared, never copied.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/error.hpp"
#include "game/layout/midnight/page/page.hpp"
#include "game/savedata/savedata.hpp"
#include "game/script/script.hpp"
#include "game/tick/tick.hpp"
#include "game/util/csv.hpp"
#include "game/util/timefmt.hpp"
#include "game/windowstate/confirmstate/confirmstate.hpp"
#include "game/windowstate/menustate/menustate.hpp"

namespace game::state::midnight {

namespace rovezostate {
class Rovezo;
}

// A screen's application. "save", "load" and "next" are home icons only.
using Mode = std::string;
inline const Mode ModeMenu = "menu";
inline const Mode ModeMail = "mail";
inline const Mode ModeRodov = "rodov";
inline const Mode ModeCall = "call";
inline const Mode ModeNews = "news";
inline const Mode ModeRovezo = "rovezo";
inline const Mode ModeDictionary = "dictionary";
inline const Mode ModeSave = "save";
inline const Mode ModeLoad = "load";
inline const Mode ModeNext = "next";

// The home icons by row.
inline const Mode MenuGrid[3][3] = {
    {"mail", "rodov", "call"}, {"news", "rovezo", "dictionary"}, {"save", "load", "next"}};

// The display theme of a mode: "rodov" for the novel site, else empty.
using Theme = std::string;
Theme ThemeOf(const Mode& mode);

// The screen ID of the refusal page.
inline const std::string StopLevelID = "stop";

struct Footer;

// One phone screen.
struct Level {
  midnight::Mode Mode;
  std::string Title;
  std::vector<Footer> Footers;
  // Built by the application; shared between the copies of the state.
  std::shared_ptr<const layout::midnight::page::Page> Page;
  std::string ID;
  int ScrollOffset = 0;
  // The selected link or row; on the home screen the grid row.
  int CursorY = 0;
  // The home screen's grid column.
  int CursorX = 0;

  // The footer chosen this tick (0 to 2), by pad, keys or mouse.
  std::optional<int> isFooterSubmitted() const;
};

struct Footer {
  // A footer without a label does nothing.
  std::string Label;
  // The screen to push, or with IsBack the screen to return to (an empty
  // Mode returns one screen).
  midnight::Level Link;
  bool IsBack = false;
  bool IsSwitch = false;
};

// The screen stack; the last screen is shown, the first is the home screen.
struct Hierarchy : std::vector<Level> {
  void push(const Level& l) { push_back(l); }
  // Never drops the home screen.
  void pop() {
    if (size() > 1) pop_back();
  }
};

struct ModeInfo {
  bool IsAllowed = false;
  bool HasBadge = false;
  bool operator==(const ModeInfo&) const = default;
};

struct Mail {
  std::string ID;
  int From = 0;
  util::Time ReceivedAt;
  std::string Address;
  std::string Sub;
  std::string Body;
};

struct Call {
  int From = 0;
  std::string Emoji;
  util::Time ReceivedAt;
  std::string Address;
  std::string Length;
};

struct News {
  std::string ID;
  int From = 0;
  std::string Title;
  std::string Body;
};

struct NovelPage {
  int ID = 0;
  std::string Body;
};

struct NovelSection {
  std::string ID;
  int From = 0;
  std::string Title;
  std::vector<NovelPage> Pages;
};

// Reaction names of the avatar.
inline const std::string ZadIdle = "idle";
inline const std::string ZadSleep = "sleep";
inline const std::string ZadStop = "stop";

inline constexpr int NAV_NONE = -1;
// Ticks of the fade-out before the phone leaves, and when the music fades.
inline constexpr int FADE_OUT_DURATION = 150;
inline constexpr int MUSIC_FADE_OUT_START = 89;

class Midnight {
 public:
  bool IsLoaded = false;
  std::string ID;
  tick::State FadeTick;
  midnight::Hierarchy Hierarchy;
  windowstate::menustate::Menu MenuWindow;
  // The minigame controller, made when its icon is chosen.
  std::shared_ptr<rovezostate::Rovezo> Rovezo;
  savedata::Rovezo RovezoStats;
  std::optional<windowstate::confirmstate::Confirm> ExitConfirm;
  std::vector<News> Newses;
  std::vector<Mail> ReceivedMails;
  // The live record's own maps.
  savedata::Map<std::string, bool>* ReadMails = nullptr;
  savedata::Map<std::string, bool>* ReadNews = nullptr;
  savedata::Map<int, bool>* ReadNovelPages = nullptr;
  savedata::Map<std::string, bool>* ReadObjects = nullptr;
  std::vector<Call> IncomingCalls;
  std::map<Mode, ModeInfo> ModeInfoMap;
  bool IsModeInfoMapLatest = false;
  std::vector<NovelSection> NovelSections;
  tick::State ZadAction;
  int HoveredNav = NAV_NONE;
  tick::State FXTick;

  // Once; the record (and the global progress record) must outlive the state.
  engine::Result<void> Load(savedata::Data& record);
  void Save(savedata::Data& record) const;
  engine::Result<void> Update();

  std::optional<script::GoTo> Destination() const;
  // The top screen.
  Level GetLevel() const { return Hierarchy.back(); }
  Level& currentLevel() { return Hierarchy.back(); }
  const Level& currentLevel() const { return Hierarchy.back(); }

  // The integer value of ID, 0 when it is not a number.
  int Day() const;
  bool ShouldZadStop() const { return ZadAction.GetState() == ZadStop; }
  bool HasDestination() const { return destination.has_value(); }
  const savedata::ObjectMap* LocalObjectMap() const { return localObjectMap; }
  const std::map<std::string, std::string>& PriorVariantMap() const { return priorVariantMap; }

  // Objects on the desk and the one the dictionary points at (empty until
  // the dictionary is built: every owned object, none selected).
  std::vector<savedata::ObjectMapKey> VisibleObjects() const;
  std::string SelectedObject() const;

  engine::Result<void> goToNextDay();
  void refreshModeInfoMap();
  // The display and footer input of the top screen; every application
  // screen calls it at the end of its tick.
  void handleDisplayInput();
  void loadStopLevel(Level& level) const;
  bool isSentBoxAllowed() const;
  // The page ID that "enter" opens for cursor row c of a dictionary index.
  std::string formatDictionaryPageID(int c) const;
  bool ownsLocally(const std::string& object, const std::string& variant) const;
  bool ownsGlobally(const std::string& object, const std::string& variant) const;
  // The offered pages before and after page n, across sections.
  std::optional<int> rodovPreviousPage(int n) const;
  std::optional<int> rodovNextPage(int n) const;

  engine::Result<std::vector<Mail>> loadMails(const std::string& box) const;
  engine::Result<std::vector<Call>> loadIncomingCalls() const;
  engine::Result<void> loadNews();
  engine::Result<void> loadNovelPages();
  engine::Result<bool> isROdovPageLoadable(const std::string& from) const;
  // The same over rows already read; `table` names the file in errors.
  engine::Result<std::vector<Mail>> mailsFromRows(const std::string& table, const std::vector<util::Record>& rows) const;
  engine::Result<std::vector<Call>> callsFromRows(const std::string& table, const std::vector<util::Record>& rows) const;
  engine::Result<void> newsFromRows(const std::string& table, const std::vector<util::Record>& rows);
  engine::Result<void> novelPagesFromRows(const std::string& table, const std::vector<util::Record>& rows);

 private:
  engine::Result<void> updateMusic();
  void updateFade();
  void updateZadAction();
  void updateNav();
  void handleExitConfirm();
  engine::Result<void> updateHierarchy();
  engine::Result<void> updateRoot(Level& root);
  void debugAddAllObjects();

  // The applications, one tick of the top screen each.
  engine::Result<void> updateMail(Level& level);
  engine::Result<void> updateMailIndex(Level& level);
  engine::Result<void> updateMailBox(Level& level);
  engine::Result<void> updateMailPage(Level& level);
  engine::Result<void> updateCall(Level& level);
  engine::Result<void> updateNews(Level& level);
  engine::Result<void> updateROdov(Level& level);
  engine::Result<void> updateROdovIndex(Level& level);
  engine::Result<void> updateROdovPage(Level& level);
  engine::Result<void> updateDictionary(Level& level);
  void resetPriorVariantMap();
  // The minigame: a fresh controller when its icon is chosen, then one tick
  // per phone tick while its screen is on top.
  void newRovezo();
  engine::Result<void> updateRovezo(Level& level);

  std::optional<script::GoTo> destination;
  bool canGoToNextScene = false;
  bool readSentMail = false;
  bool readOutgoingCall = false;
  bool readIncomingCall = false;
  bool shouldUpdateIndex = false;
  // The pad's back in this tick only took the cursor off the entries.
  bool backLeftNav = false;
  savedata::ObjectMap* localObjectMap = nullptr;
  const savedata::Map<std::string, bool>* globalObjectMap = nullptr;
  std::map<std::string, std::string> priorVariantMap;
  tick::State cursorTick;

  friend struct MidnightTestAccess;
};

// The two lines of a mail in the received box: symbol, date and sender, then
// the subject, each cut to 22 columns.
std::string ReceivedBoxRow(const Mail& m, bool read);

// A row of the incoming calls: symbol, date, time and length, then the caller.
std::string IncomingCallRow(const Call& c);

// Question marks as wide as the text.
std::string Censor(const std::string& text);

// Of "o_v" or "global_o_v" (object and variant positions); "global-index" is
// global, the empty ID local, both at 0.
struct DictionaryPageID {
  bool IsGlobal = false;
  int Object = 0;
  int Variant = 0;
  bool operator==(const DictionaryPageID&) const = default;
};
DictionaryPageID ParseDictionaryPageID(const std::string& id);

// (box, mail ID) of a mail page ID: "received_box_4" is ("received_box", "4").
std::pair<std::string, std::string> ParseMailID(const std::string& id);

// Parses "2008/10/05 22:13" (hour in one or two digits) as a clock time.
engine::Result<util::Time> ParseTableTime(std::string_view text);

}  // namespace game::state::midnight
