// The screen stack: dispatch over the top screen, the home grid, the icons'
// rules, and the display and footer input every application shares.
#include <fmt/format.h>

#include <algorithm>

#include "engine/input.hpp"
#include "game/layout/midnight/midnight.hpp"
#include "game/resource/resource.hpp"
#include "game/state/midnight/midnight.hpp"
#include "game/util/input/input.hpp"
#include "game/util/uitext.hpp"

namespace game::state::midnight {

namespace {

void Pointer(std::int64_t* x, std::int64_t* y) {
  double fx = 0, fy = 0;
  engine::CursorPosition(&fx, &fy);
  *x = std::int64_t(fx);
  *y = std::int64_t(fy);
}

}  // namespace

engine::Result<void> Midnight::updateHierarchy() {
  Level& top = currentLevel();
  // Copied, because the dispatch can leave `top` dangling and the check after it needs the mode
  // this tick began with.
  const Mode judged = top.Mode;
  bool refuse = false;
  // Runs on the first tick of a refusal started by updateRoot. The page is swapped before the
  // dispatch, so the application already sees the stop page this tick, and the ID test keeps that
  // page from being built twice.
  ZadAction.Once(1, [&] { refuse = ShouldZadStop() && top.ID != StopLevelID; });
  if (refuse) loadStopLevel(top);

  engine::Result<void> r;
  if (top.Mode == ModeMenu) {
    if (!IsModeInfoMapLatest) refreshModeInfoMap();
    if (auto u = updateRoot(top); !u) r = engine::Fail(engine::Wrapf(u.error(), "failed to update root"));
  } else if (top.Mode == ModeNews) {
    r = updateNews(top);
  } else if (top.Mode == ModeCall) {
    r = updateCall(top);
  } else if (top.Mode == ModeMail) {
    r = updateMail(top);
  } else if (top.Mode == ModeRodov) {
    r = updateROdov(top);
  } else if (top.Mode == ModeDictionary) {
    r = updateDictionary(top);
  } else if (top.Mode == ModeRovezo) {
    if (auto u = updateRovezo(top); !u) r = engine::Fail(engine::Wrapf(u.error(), "failed to update rovezo"));
  }
  // `top` may be gone now: the dispatch can push or pop.
  if (judged != ModeMenu) IsModeInfoMapLatest = false;
  return r;
}

engine::Result<void> Midnight::updateRoot(Level& root) {
  // With an entry hovered or a next scene chosen, the grid takes no input; otherwise one press
  // could act on both.
  if (HoveredNav != NAV_NONE || destination) return {};
  const int oldX = root.CursorX, oldY = root.CursorY;
  if (util::input::IsLeftJustPressed() && root.CursorX > 0) root.CursorX--;
  if (util::input::IsRightJustPressed() && root.CursorX < 2) root.CursorX++;
  if (util::input::IsUpJustPressed() && root.CursorY > 0) root.CursorY--;
  if (util::input::IsDownJustPressed() && root.CursorY < 2) root.CursorY++;

  std::int64_t px = 0, py = 0;
  Pointer(&px, &py);
  bool releasedOverIcon = false;
  const bool released = engine::IsMouseButtonJustReleased(engine::MouseButton::Left);
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      if (!layout::midnight::MenuGrid(i, j).Contains(px, py)) continue;
      // On a pad, a resting pointer must not drag the cursor back, though a mouse release over an
      // icon still counts. Otherwise the pointer overrides the keys above: over row 1, column 2 it
      // gives CursorY 1 and CursorX 2.
      if (!util::input::UsingGamepad()) {
        root.CursorX = j;
        root.CursorY = i;
      }
      if (released) releasedOverIcon = true;
    }
  }

  if (root.CursorX != oldX || root.CursorY != oldY) FXTick.Change("cellphone_normal");
  // One reaction per tick, columns before rows: a pointer jump from the top left icon to the
  // middle one gives "right", not "down".
  if (root.CursorX > oldX) {
    ZadAction.Change("right");
  } else if (root.CursorX < oldX) {
    ZadAction.Change("left");
  } else if (root.CursorY > oldY) {
    ZadAction.Change("down");
  } else if (root.CursorY < oldY) {
    ZadAction.Change("up");
  }

  if (!releasedOverIcon && !util::input::IsForwardJustReleased()) return {};
  ZadAction.Change("footer_2");
  FXTick.Change("cellphone_submit");
  // The grid cursor is kept within 0 to 2, but the index is checked anyway.
  const Mode mode = MenuGrid[std::clamp(root.CursorY, 0, 2)][std::clamp(root.CursorX, 0, 2)];
  // These two open the menu window instead of a screen. Its non-empty Mode makes Update hand the
  // following ticks to it.
  if (mode == ModeLoad || mode == ModeSave) {
    MenuWindow.Mode = mode;
    return {};
  }
  if (mode == ModeNext) {
    if (auto r = goToNextDay(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to go to next day"));
    return {};
  }
  Level next;
  next.Mode = mode;
  Hierarchy.push(next);  // `root` may move now
  // A refused screen is pushed all the same: the stop reaction fills it with the refusal page and
  // updateZadAction pops it later. A mode missing from the map counts as refused.
  auto info = ModeInfoMap.find(mode);
  if (info == ModeInfoMap.end() || !info->second.IsAllowed) ZadAction.Change(ZadStop);
  if (mode == ModeRovezo) newRovezo();
  return {};
}

void Midnight::refreshModeInfoMap() {
  const int day = Day();
  auto read = [](const auto* marks, const auto& id) {
    if (!marks) return false;
    auto it = marks->find(id);
    return it != marks->end() && it->second;
  };

  bool unreadMail = false;
  for (const auto& m : ReceivedMails) unreadMail = unreadMail || !read(ReadMails, m.ID);
  bool unreadPage = false;
  for (const auto& s : NovelSections) {
    for (const auto& p : s.Pages) unreadPage = unreadPage || !read(ReadNovelPages, p.ID);
  }
  bool unreadNews = false;
  for (const auto& n : Newses) unreadNews = unreadNews || !read(ReadNews, n.ID);
  // Running out of lives hides the badge for that day only. With ID "5", stats of "5" at Life 0
  // give no badge, while stats of "4" at Life 0 still follow Cleared.
  bool rovezoBadge = (RovezoStats.ID == ID && RovezoStats.Life == 0) ? false : !RovezoStats.Cleared;
  bool unreadObject = false;
  for (const auto& object : resource::AllObjects()) {
    bool owned = false;
    for (const auto& v : object.Variants) {
      if (!localObjectMap) break;
      auto it = localObjectMap->find({object.ID, v.ID});
      if (it != localObjectMap->end() && it->second > 0) owned = true;
    }
    if (owned && !read(ReadObjects, object.ID)) unreadObject = true;
  }

  std::map<Mode, ModeInfo> m;
  // Mail opens on day 4 and calls on day 7. On day 7 the mail badge also stays until the sent mail
  // is read, even when every received mail has been.
  m[ModeMail] = {day >= 4, unreadMail || (day == 7 && !readSentMail)};
  m[ModeRodov] = {true, unreadPage};
  m[ModeCall] = {day >= 7, day == 7 && !readOutgoingCall};
  m[ModeNews] = {true, unreadNews};
  m[ModeRovezo] = {true, rovezoBadge};
  m[ModeDictionary] = {true, unreadObject};
  m[ModeSave] = {true, false};
  m[ModeLoad] = {true, false};
  m[ModeNext] = {true, false};
  ModeInfoMap = std::move(m);
}

std::optional<int> Level::isFooterSubmitted() const {
  const int f = int(Footers.size());
  // The first match wins, and each of these three needs enough footers: with two of them, back
  // chooses nothing here while the pad's forward gives 1.
  if (util::input::IsSwitchJustReleased() && f >= 1) return 0;
  if (util::input::IsGamepadForwardJustReleased() && f >= 2) return 1;
  if (util::input::IsBackJustReleased() && f > 2) return 2;
  std::int64_t px = 0, py = 0;
  Pointer(&px, &py);
  const bool released = engine::IsMouseButtonJustReleased(engine::MouseButton::Left);
  static constexpr engine::Key digits[3] = {engine::Key::Digit1, engine::Key::Digit2, engine::Key::Digit3};
  for (int i = 0; i < 3 && i < f; i++) {
    if (released && layout::midnight::FooterButtons[i].Contains(px, py)) return i;
    if (engine::KeyPressDuration(digits[i]) == 1) return i;
  }
  // A click on the display stands for the second footer without a look at the count, so the caller
  // has to test the index against Footers.
  if (released && layout::midnight::DisplayContains(px, py)) return 1;
  return std::nullopt;
}

void Midnight::handleDisplayInput() {
  // When the pad's back has just left the entries, the same release must not also choose the third
  // footer here.
  if (HoveredNav != NAV_NONE || backLeftNav || ShouldZadStop()) return;
  Level& top = currentLevel();
  const int oldScroll = top.ScrollOffset, oldCursor = top.CursorY;
  // Pages are const and shared between copies of the state, so they move this scroll and cursor
  // pair, which is written back below.
  layout::midnight::page::Input in{top.ScrollOffset, top.CursorY};
  if (top.Page) {
    if (util::input::IsUpJustPressed()) top.Page->PressKeyUp(in);
    if (util::input::IsDownJustPressed()) top.Page->PressKeyDown(in);
    if (!util::input::UsingGamepad()) top.Page->Mouse(in);
  }
  if (in.CursorY > oldCursor || in.ScrollOffset > oldScroll) {
    ZadAction.Change("down");
  } else if (in.CursorY < oldCursor || in.ScrollOffset < oldScroll) {
    ZadAction.Change("up");
  }
  if (in.ScrollOffset != oldScroll) FXTick.Change("cellphone_scroll");
  if (in.CursorY != oldCursor) FXTick.Change("cellphone_normal");
  top.ScrollOffset = in.ScrollOffset;
  top.CursorY = in.CursorY;

  auto n = top.isFooterSubmitted();
  if (!n) return;
  ZadAction.Change(fmt::format("footer_{}", *n + 1));
  // The chosen number comes from the input, not from the screen: a screen
  // with fewer footers has nothing under it.
  if (*n >= int(top.Footers.size())) return;
  // A copy, because the pop below destroys the level that owns this footer and the push may move
  // it.
  const Footer footer = top.Footers[*n];
  if (footer.Label.empty()) return;
  if (footer.IsBack) {
    FXTick.Change("cellphone_back");
    Hierarchy.pop();
    // The current screen is already popped; this unwinds further to the linked one. From home,
    // mail, "received_box", "received_box_4" with a link to mail and an empty ID, the box goes too
    // and mail stays. A target that is not in the stack ends at the home screen.
    if (!footer.Link.Mode.empty()) {
      while (Hierarchy.size() > 1) {
        const Level& l = currentLevel();
        if (l.Mode == footer.Link.Mode && l.ID == footer.Link.ID) break;
        Hierarchy.pop();
      }
    }
    return;
  }
  if (!footer.Link.ID.empty() || !footer.Link.Mode.empty()) {
    FXTick.Change("cellphone_submit");
    Hierarchy.push(footer.Link);
  }
}

void Midnight::loadStopLevel(Level& level) const {
  using namespace layout::midnight::page;
  // Mode is left alone, so the dispatch still reaches the same application, which now finds the
  // stop ID.
  level.ID = StopLevelID;
  const std::string text = util::GetLocalizedText("cellphone", "loading");
  level.Title = text;
  auto page = NewArticle();
  for (int i = 0; i < 4; i++) page->AddRow(ALIGN_CENTER, {});
  page->AddRow(ALIGN_CENTER, {TextCompound{text, {}, 0}});
  level.Page = page;
}

}  // namespace game::state::midnight
