#include "game/state/day/day.hpp"

namespace game::state::day {

std::int64_t interruptDuration(std::string_view) { return 0; }
bool isKaraokeOver(const tick::State&) { return false; }

engine::Result<void> Day::Load(const savedata::Data&, bool) {
  IsLoaded = true;
  return {};
}
void Day::Save(savedata::Data&) const {}
void Day::QuickSave(savedata::Data&) const {}
engine::Result<void> Day::Update() { return {}; }
std::optional<script::GoTo> Day::Destination() const { return std::nullopt; }
Cursor Day::CursorPosition() const { return {}; }
std::vector<resource::FaceID> Day::SurvivorIDs() const { return {}; }
std::pair<savedata::Survivor, bool> Day::GetSurvivor(const resource::FaceID&) const { return {}; }
bool Day::HasMetaScreen() const { return false; }
bool Day::IsSuspended() const { return false; }
day::PickStatus Day::PickStatus() const { return 0; }
bool Day::IsPickingItem() const { return false; }
bool Day::IsPickingFace() const { return false; }
bool Day::IsDraggingToItem() const { return false; }
bool Day::IsDraggingToFace() const { return false; }
resource::FaceID Day::GetHoveredSD() const { return {}; }
resource::ItemID Day::GetHoveredItem() const { return {}; }
std::string Day::GetHoveredFooterIcon() const { return {}; }
bool Day::IsBacklogClosed() const { return false; }
layout::day::HeaderNav Day::GetHoveredHeaderNav() const { return {}; }
layout::day::ConfirmOption Day::GetHoveredConfirmOption() const { return {}; }
int Day::LettersPerRow() const { return LETTERS_PER_ROW_NORMAL; }
std::string Day::GetWrappedText(const script::Say& line) const { return line.Statement; }
std::int64_t Day::ticksPerLetter() const { return 1; }
std::pair<std::string, bool> Day::getShownMsg(const script::Say& line, std::int64_t) const { return {line.Statement, true}; }
std::int64_t Day::calcBacklogHeight(const script::Say&) const { return 0; }
std::int64_t Day::getMaxBacklogScrollPosition() const { return 0; }
std::int64_t Day::FlagCount(const std::string&) const { return 0; }

}  // namespace game::state::day
