// The phone's applications: sets of screens of one mode told apart by the
// screen ID, each with three footers (switch or previous, enter or next,
// back). A list screen rebuilds itself when a page it leads to changed a read
// mark (the refresh flag).
#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "engine/fault.hpp"
#include "engine/log.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/state/midnight/midnight.hpp"
#include "game/util/textwidth.hpp"
#include "game/util/uitext.hpp"

namespace game::state::midnight {

using layout::midnight::page::ALIGN_CENTER;
using layout::midnight::page::ALIGN_LEFT;
using layout::midnight::page::Compound;
using layout::midnight::page::ImageCompound;
using layout::midnight::page::TextCompound;

namespace {

std::string Text(const std::string& section, const std::string& key) { return util::GetLocalizedText(section, key); }

TextCompound Plain(const std::string& text) { return TextCompound{text, {}, 0}; }
TextCompound Link(const std::string& text, std::vector<std::string> more = {}) {
  std::vector<std::string> classes{"link"};
  classes.insert(classes.end(), more.begin(), more.end());
  return TextCompound{text, std::move(classes), 0};
}

// Footers are addressed by position, so an unused place still needs an entry; the list screens
// write to Footers[1] by index.
Footer Empty() { return Footer{}; }
// Carries the label only. The list screens fill in the link on their updates, from the row the
// cursor is on.
Footer Enter() {
  Footer f;
  f.Label = Text("settings", "enter");
  return f;
}
// Back one screen, or with a target back until that screen is on top.
Footer Back(const Mode& mode = {}, const std::string& id = {}) {
  Footer f;
  f.Label = Text("settings", "back");
  f.IsBack = true;
  f.Link.Mode = mode;
  f.Link.ID = id;
  return f;
}
// A Level used as an address: only mode and ID are set, and the page is left for the screen's own
// update to build.
Level Target(const Mode& mode, const std::string& id) {
  Level l;
  l.Mode = mode;
  l.ID = id;
  return l;
}

template <class M, class K>
bool Marked(const M* marks, const K& key) {
  // A null map and a missing key both read as unmarked, and find keeps the lookup from inserting
  // an entry.
  if (!marks) return false;
  auto it = marks->find(key);
  return it != marks->end() && it->second;
}

std::string MonthDay(const util::Time& t) {
  const auto c = util::ToCivil(t);
  return fmt::format("{:02}/{:02}", c.Month, c.Day);
}
std::string HourMinute(const util::Time& t) {
  const auto c = util::ToCivil(t);
  return fmt::format("{:02}:{:02}", c.Hour, c.Minute);
}

// Longer than `limit` columns: cut to limit-3 columns and "...".
std::string Cut(const std::string& s, int limit) { return util::TruncateWidth(s, limit, "..."); }

}  // namespace

std::string ReceivedBoxRow(const Mail& m, bool read) {
  const std::string icon = read ? "\U0001F4EC" : "\U0001F4EB";
  // The two lines are cut separately: icon, date and address share the first 22 columns, so a long
  // address loses its tail without shortening the subject.
  return Cut(fmt::format("{}{} {}", icon, MonthDay(m.ReceivedAt), m.Address), 22) + "\n" + Cut(m.Sub, 22);
}

// Asked twice: by the index to style the row, and by the box itself before it opens.
bool Midnight::isSentBoxAllowed() const { return ID == "7"; }

// Splits at each underscore and uses the first and third pieces. The loop pushes at least one
// piece, so pieces[0] exists even for an empty ID; "sent_box" gives an empty mail ID. A mail ID
// must not contain an underscore itself, since "received_box_4_b" would yield just "4".
std::pair<std::string, std::string> ParseMailID(const std::string& id) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    auto at = id.find('_', start);
    pieces.push_back(id.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  // "received_box_4": box "received" + "_box", mail "4".
  return {pieces[0] + "_box", pieces.size() > 2 ? pieces[2] : std::string()};
}

// ------------------------------------------------------------------ mail

engine::Result<void> Midnight::updateMail(Level& level) {
  // The screen ID selects the level of depth: empty is the index, the two box names are lists, and
  // anything else is taken as a single mail.
  if (level.ID.empty()) return updateMailIndex(level);
  if (level.ID == "received_box" || level.ID == "sent_box") return updateMailBox(level);
  return updateMailPage(level);
}

engine::Result<void> Midnight::updateMailIndex(Level& level) {
  // One refresh flag serves the lists of all the applications here; whichever list rebuilds first
  // clears it. The building update returns early, so input and the enter link start with the next
  // one.
  if (!level.Page || shouldUpdateIndex) {
    level.Title = Text("cellphone", "menu_mail");
    level.Footers = {Empty(), Enter(), Back()};
    auto page = layout::midnight::page::NewArticle();
    page->AddRow(ALIGN_LEFT, {Link(Text("mail", "received_box_full"))});
    std::vector<std::string> sent;
    // The link set below names the sent box even for a disabled row, which is why updateMailBox
    // tests the permission again.
    if (!isSentBoxAllowed()) sent.push_back("disabled");
    page->AddRow(ALIGN_LEFT, {Link(Text("mail", "sent_box_full"), sent)});
    level.Page = page;
    shouldUpdateIndex = false;
    return {};
  }
  // Set before the input is handled, so that the handler finds the link of the row the cursor is
  // on at this moment.
  level.Footers[1].Link = Target(ModeMail, level.CursorY == 0 ? "received_box" : "sent_box");
  handleDisplayInput();
  return {};
}

engine::Result<void> Midnight::updateMailBox(Level& level) {
  if (!level.Page || shouldUpdateIndex) {
    if (level.ID == "sent_box") {
      if (!isSentBoxAllowed()) {
        // No page is built on a refusal, so while this screen stays current the next update
        // arrives here again.
        ZadAction.Change(ZadStop);
        return {};
      }
      // Set after the permission check, so a refused attempt does not count as having looked into
      // the sent box.
      readSentMail = true;
      level.Title = Text("mail", "sent_box");
      level.Footers = {Empty(), Empty(), Back()};
      auto page = layout::midnight::page::NewArticle();
      for (int i = 0; i < 4; i++) page->AddRow(ALIGN_CENTER, {});
      page->AddRow(ALIGN_CENTER, {Plain(Text("mail", "no_mail_sent"))});
      level.Page = page;
    } else {
      level.Title = Text("mail", "received_box");
      level.Footers = {Empty(), Enter(), Back()};
      auto page = layout::midnight::page::NewTable();
      // One table row per mail, in the vector's order: the cursor row is later used directly as an
      // index into ReceivedMails.
      for (const auto& m : ReceivedMails) {
        page->AddRow(ALIGN_LEFT, {Link(ReceivedBoxRow(m, Marked(ReadMails, m.ID)))});
      }
      level.Page = page;
    }
    shouldUpdateIndex = false;
    return {};
  }
  if (level.ID == "received_box") {
    // Over an empty row box nothing is chosen: enter must not open the mail
    // the cursor named before.
    if (level.CursorY >= 0 && level.CursorY < int(ReceivedMails.size())) {
      level.Footers[1].Link = Target(ModeMail, "received_box_" + ReceivedMails[std::size_t(level.CursorY)].ID);
    } else {
      level.Footers[1].Link = Level{};
    }
  }
  handleDisplayInput();
  return {};
}

// Builds the page on the first update of the screen and handles input on the later ones. Marking
// the mail as read belongs to the build, so it happens once per opened screen.
engine::Result<void> Midnight::updateMailPage(Level& level) {
  if (level.Page) {
    handleDisplayInput();
    return {};
  }
  const auto [box, id] = ParseMailID(level.ID);
  level.Title = Text("mail", box == "sent_box" ? "sent_box_mail" : "received_box_mail");
  level.Footers = {Empty(), Empty(), Back()};
  // Points into ReceivedMails and is used within this call only. It stays null for an unknown ID
  // or another box, which leaves the page blank and sets no read mark.
  const Mail* mail = nullptr;
  if (box == "received_box") {
    for (const auto& m : ReceivedMails) {
      if (m.ID == id) {
        mail = &m;
        break;
      }
    }
  }
  auto page = layout::midnight::page::NewArticle();
  if (mail) {
    // The mark goes to two places: the map that the box list reads for its icon, and the global
    // record. A failed global write is logged and the mail still opens.
    if (ReadMails) (*ReadMails)[mail->ID] = true;
    if (auto r = savedata::global::AddReadMail(mail->ID); !r) engine::LogLine(r.error().Message());
    shouldUpdateIndex = true;
    const auto c = util::ToCivil(mail->ReceivedAt);
    page->AddRow(ALIGN_LEFT, {ImageCompound{"mail_clock"}, Plain(fmt::format("{:04}/{:02}/{:02} {:02}:{:02}", c.Year,
                                                                                c.Month, c.Day, c.Hour, c.Minute))});
    page->AddRow(ALIGN_LEFT, {ImageCompound{"mail_from"}, Plain(mail->Address)});
    page->AddRow(ALIGN_LEFT, {ImageCompound{"mail_sub"}, Plain(mail->Sub)});
    page->AddRow(ALIGN_LEFT, {ImageCompound{"mail_hr"}});
    page->AddRow(ALIGN_LEFT, {Plain(mail->Body)});
    page->AddRow(ALIGN_CENTER, {Plain("---END---")});
  }
  // Stored even when no mail was found, so the next update takes the early return instead of
  // searching again.
  level.Page = page;
  return {};
}

// ------------------------------------------------------------ novel site

engine::Result<void> Midnight::updateROdov(Level& level) {
  if (level.ID.empty()) return updateROdovIndex(level);
  return updateROdovPage(level);
}

engine::Result<void> Midnight::updateROdovIndex(Level& level) {
  if (!level.Page || shouldUpdateIndex) {
    level.Title = Text("novel", "mode_title");
    level.Footers = {Empty(), Enter(), Back()};
    auto wrap = [](const std::string& text, std::vector<std::string> classes = {}) {
      return TextCompound{text, std::move(classes), 21};
    };
    auto page = layout::midnight::page::NewArticle();
    page->AddRow(ALIGN_CENTER, {wrap(Text("novel", "day_" + ID + "_weather"))});
    page->AddRow(ALIGN_CENTER, {wrap(Text("novel", "libra"), {"purple"}), wrap(Text("novel", "horoscope_space")),
                                wrap(Text("novel", "day_" + ID + "_horoscope"))});
    page->AddRow(ALIGN_CENTER, {ImageCompound{"rodov_hr"}});
    page->AddRow(ALIGN_CENTER, {wrap(Text("novel", "recommend"), {"yellow"})});
    page->AddRow(ALIGN_CENTER, {ImageCompound{"rodov_hr"}});
    page->AddRow(ALIGN_CENTER, {wrap(Text("novel", "title"))});
    page->AddRow(ALIGN_CENTER, {wrap("")});
    for (const auto& section : NovelSections) {
      // A section counts as visited only when all its pages are marked; one unread page keeps it
      // unvisited. A section without pages passes the test, because nothing clears the flag.
      bool all = true;
      for (const auto& p : section.Pages) all = all && Marked(ReadNovelPages, p.ID);
      std::vector<std::string> classes{"link"};
      if (all) classes.push_back("visited");
      page->AddRow(ALIGN_CENTER, {wrap(section.Title, classes)});
    }
    level.Page = page;
    shouldUpdateIndex = false;
    return {};
  }
  // The cursor row is used as the section number, so it counts the link rows and not the weather,
  // horoscope and heading rows above them.
  if (level.CursorY >= 0 && level.CursorY < int(NovelSections.size()) &&
      !NovelSections[std::size_t(level.CursorY)].Pages.empty()) {
    // Enter opens the section's first page; the later ones are reached through the next footer of
    // the page screen.
    level.Footers[1].Link =
        Target(ModeRodov, std::to_string(NovelSections[std::size_t(level.CursorY)].Pages.front().ID));
  }
  handleDisplayInput();
  return {};
}

// Walks backwards and takes the first ID below n, which is the nearest one as long as the IDs rise
// through the sections. Gaps are allowed: with pages 1, 2 and 5, the page before 5 is 2. It
// crosses section borders, and gives nothing before the lowest ID.
std::optional<int> Midnight::rodovPreviousPage(int n) const {
  if (n - 1 < 0) return std::nullopt;
  for (auto s = NovelSections.rbegin(); s != NovelSections.rend(); ++s) {
    for (auto p = s->Pages.rbegin(); p != s->Pages.rend(); ++p) {
      if (p->ID <= n - 1) return p->ID;
    }
  }
  return std::nullopt;
}

// The mirror of rodovPreviousPage: the first ID above n in reading order, so with pages 1, 2 and 5
// the page after 2 is 5. The last page of the last section is taken as the highest ID and settles
// early that nothing follows. This too needs rising IDs.
std::optional<int> Midnight::rodovNextPage(int n) const {
  if (NovelSections.empty() || NovelSections.back().Pages.empty() || NovelSections.back().Pages.back().ID < n + 1) {
    return std::nullopt;
  }
  for (const auto& s : NovelSections) {
    for (const auto& p : s.Pages) {
      if (p.ID >= n + 1) return p.ID;
    }
  }
  return std::nullopt;
}

engine::Result<void> Midnight::updateROdovPage(Level& level) {
  if (level.Page) {
    handleDisplayInput();
    return {};
  }
  // The IDs are made by the site itself: a decimal page ID.
  int n = 0;
  std::from_chars(level.ID.data(), level.ID.data() + level.ID.size(), n);
  const NovelSection* section = nullptr;
  const NovelPage* novelPage = nullptr;
  for (const auto& s : NovelSections) {
    for (const auto& p : s.Pages) {
      if (p.ID == n) {
        section = &s;
        novelPage = &p;
      }
    }
  }
  // ReadNovelPages is what the index tests for "visited"; the global record is a separate write,
  // and its failure is logged without stopping the page.
  if (ReadNovelPages) (*ReadNovelPages)[n] = true;
  if (auto r = savedata::global::AddReadNovelPage(n); !r) engine::LogLine(r.error().Message());
  shouldUpdateIndex = true;
  level.Title = section ? section->Title : std::string();
  // Back names the index as its target, because after previous or next the screen beneath may be
  // another novel page rather than the index.
  level.Footers = {Empty(), Empty(), Back(ModeRodov, "")};
  // At either end of the novel the footer stays empty, with neither label nor link.
  if (auto prev = rodovPreviousPage(n)) {
    level.Footers[0].Label = Text("settings", "previous");
    level.Footers[0].Link = Target(ModeRodov, std::to_string(*prev));
  }
  if (auto next = rodovNextPage(n)) {
    level.Footers[1].Label = Text("settings", "next");
    level.Footers[1].Link = Target(ModeRodov, std::to_string(*next));
  }
  auto page = layout::midnight::page::NewArticle();
  page->AddRow(layout::midnight::page::ALIGN_INDENT,
               {TextCompound{novelPage ? novelPage->Body : std::string(), {}, 21}});
  level.Page = page;
  return {};
}

// ------------------------------------------------------- calls and news

std::string IncomingCallRow(const Call& c) {
  // Two text lines per call. Unlike a mail row, nothing is cut to a width here.
  return fmt::format("{} {} {} {}\n{}", c.Emoji, MonthDay(c.ReceivedAt), HourMinute(c.ReceivedAt), c.Length, c.Address);
}

// These screens ignore the refresh flag, since none of their rows shows a read mark. They also
// handle input in the same update that builds the page, where the mail screens wait for the next
// one.
engine::Result<void> Midnight::updateCall(Level& level) {
  if (level.ID.empty()) {
    if (!level.Page) {
      level.Title = Text("cellphone", "menu_call");
      level.Footers = {Empty(), Enter(), Back()};
      auto page = layout::midnight::page::NewArticle();
      page->AddRow(ALIGN_LEFT, {Link(Text("call", "incoming_calls_full"))});
      page->AddRow(ALIGN_LEFT, {Link(Text("call", "outgoing_calls_full"))});
      level.Page = page;
    }
    level.Footers[1].Link = Target(ModeCall, level.CursorY == 0 ? "incoming_calls" : "outgoing_calls");
    handleDisplayInput();
    return {};
  }
  if (!level.Page) {
    // The screen ID doubles as the text key, so the IDs given to Target above must also exist as
    // keys in the "call" section.
    level.Title = Text("call", level.ID);
    level.Footers = {Empty(), Empty(), Back()};
    if (level.ID == "outgoing_calls") {
      readOutgoingCall = true;
      auto page = layout::midnight::page::NewArticle();
      for (int i = 0; i < 3; i++) page->AddRow(ALIGN_CENTER, {});
      page->AddRow(ALIGN_CENTER, {Plain(Text("call", "no_outgoing_calls"))});
      level.Page = page;
    } else {
      readIncomingCall = true;
      auto page = layout::midnight::page::NewTable();
      // Plain rows instead of links: a call leads to no further screen, and the middle footer is
      // empty to match.
      for (const auto& c : IncomingCalls) page->AddRow(ALIGN_LEFT, {Plain(IncomingCallRow(c))});
      level.Page = page;
    }
  }
  handleDisplayInput();
  return {};
}

engine::Result<void> Midnight::updateNews(Level& level) {
  if (level.ID.empty()) {
    if (!level.Page || shouldUpdateIndex) {
      level.Title = Text("cellphone", "menu_news");
      level.Footers = {Empty(), Enter(), Back()};
      auto page = layout::midnight::page::NewArticle();
      page->AddRow(ALIGN_CENTER, {Plain(Text("news", "title"))});
      // The time shown depends on the day: with ID "3" it is read from "updated_at_3" and put into
      // the format text.
      auto updated = util::GetLocalizedTextWithInterpolation("news", "updated_format",
                                                             {{"time", Text("news", "updated_at_" + ID)}});
      // A format text that cannot be filled in is treated as a fault, not as an error handed to
      // the caller.
      if (!updated) engine::Fault(updated.error().Message());
      page->AddRow(layout::midnight::page::ALIGN_RIGHT, {Plain(*updated)});
      page->AddRow(ALIGN_LEFT, {});
      // Each headline is followed by a blank row, yet the cursor row indexes Newses directly
      // below: only link rows are counted.
      for (const auto& n : Newses) {
        std::vector<std::string> classes;
        if (Marked(ReadNews, n.ID)) classes.push_back("visited");
        page->AddRow(ALIGN_LEFT, {Link(n.Title, classes)});
        page->AddRow(ALIGN_LEFT, {});
      }
      level.Page = page;
      shouldUpdateIndex = false;
      return {};
    }
    if (level.CursorY >= 0 && level.CursorY < int(Newses.size())) {
      level.Footers[1].Link = Target(ModeNews, Newses[std::size_t(level.CursorY)].ID);
    }
    handleDisplayInput();
    return {};
  }
  if (level.Page) {
    handleDisplayInput();
    return {};
  }
  level.Title = Text("cellphone", "menu_news");
  level.Footers = {Empty(), Empty(), Back()};
  std::string body;
  for (const auto& n : Newses) {
    if (n.ID == level.ID) {
      body = n.Body;
      break;
    }
  }
  // The mark goes into this map alone; unlike mails and novel pages, news makes no global write
  // here.
  if (ReadNews) (*ReadNews)[level.ID] = true;
  shouldUpdateIndex = true;
  auto page = layout::midnight::page::NewArticle();
  page->AddRow(ALIGN_LEFT, {Plain(body)});
  level.Page = page;
  return {};
}

// ----------------------------------------------------------- dictionary

std::string Censor(const std::string& text) { return std::string(std::size_t(util::StringWidth(text)), '?'); }

// Reads the IDs that updateDictionary makes: "3_1" is object 3, variant 1 of the local list, and
// "global_3_1" the same entry of the global one. The hyphen in "global-index" keeps it apart from
// the "global_" prefix, so it has its own test.
DictionaryPageID ParseDictionaryPageID(const std::string& id) {
  if (id.empty()) return {};
  if (id == "global-index") return {true, 0, 0};
  DictionaryPageID out;
  std::string_view rest = id;
  if (rest.starts_with("global_")) {
    out.IsGlobal = true;
    rest.remove_prefix(7);
  }
  const auto at = rest.find('_');
  auto num = [](std::string_view v) {
    int n = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole piece must be a number; anything else, such as "12x" or an empty piece, becomes 0.
    return (ec == std::errc() && p == v.data() + v.size()) ? n : 0;
  };
  out.Object = num(rest.substr(0, at));
  // The variant ends at the next underscore, so "3_1_9" still gives 1. Without one, find returns
  // npos and the huge count is clamped by substr to the end of the text.
  out.Variant = at == std::string_view::npos ? 0 : num(rest.substr(at + 1, rest.find('_', at + 1) - at - 1));
  return out;
}

// Owned means a count above zero: a missing map, a missing entry and an entry of 0 all say no.
bool Midnight::ownsLocally(const std::string& object, const std::string& variant) const {
  if (!localObjectMap) return false;
  auto it = localObjectMap->find({object, variant});
  return it != localObjectMap->end() && it->second > 0;
}

// The global map holds flags under the key's string form, where the local one holds counts under
// the key itself.
bool Midnight::ownsGlobally(const std::string& object, const std::string& variant) const {
  if (!globalObjectMap) return false;
  return Marked(globalObjectMap, savedata::ObjectMapKey{object, variant}.String());
}

// Turns a cursor row into "object_variant", for example "4_1". The global index uses the variant
// remembered in priorVariantMap, the local one the first variant owned; with no match the variant
// is 0, and a row outside the table gives "0_0". The choice depends on currentLevel(), so it must
// be called while the index in question is the current screen.
std::string Midnight::formatDictionaryPageID(int c) const {
  const auto& all = resource::AllObjects();
  if (c < 0 || c >= int(all.size())) return "0_0";
  const auto& object = all[std::size_t(c)];
  const bool global = currentLevel().ID == "global-index";
  int v = 0;
  auto prior = priorVariantMap.find(object.ID);
  for (int i = 0; i < int(object.Variants.size()); i++) {
    const auto& variant = object.Variants[std::size_t(i)];
    const bool hit = global ? (prior != priorVariantMap.end() && prior->second == variant.ID)
                            : ownsLocally(object.ID, variant.ID);
    if (hit) {
      v = i;
      break;
    }
  }
  return fmt::format("{}_{}", c, v);
}

// Starts the remembered variants afresh with the first one owned in either map. An object with
// none gets no entry, so its global page opens on variant 0.
void Midnight::resetPriorVariantMap() {
  priorVariantMap.clear();
  for (const auto& object : resource::AllObjects()) {
    for (const auto& variant : object.Variants) {
      if (ownsLocally(object.ID, variant.ID) || ownsGlobally(object.ID, variant.ID)) {
        priorVariantMap[object.ID] = variant.ID;
        break;
      }
    }
  }
}

// Handles three kinds of screen by ID: the local index (empty), the global index, and the entry
// pages of both. Ownership decides what is readable: the local screens ask the local map and the
// global ones the global map, and text that is not owned is censored to its display width.
engine::Result<void> Midnight::updateDictionary(Level& level) {
  const auto& all = resource::AllObjects();
  Footer sw;
  sw.Label = Text("dictionary", "switch");
  if (level.ID.empty()) {
    if (!level.Page || shouldUpdateIndex) {
      level.Title = Text("cellphone", "menu_dictionary");
      sw.Link = Target(ModeDictionary, "global-index");
      level.Footers = {sw, Enter(), Back()};
      auto page = layout::midnight::page::NewArticle();
      for (const auto& object : all) {
        if (object.Variants.empty()) continue;
        const resource::ObjectVariant* shown = &object.Variants.front();
        bool owned = false;
        for (const auto& v : object.Variants) {
          if (ownsLocally(object.ID, v.ID)) {
            shown = &v;
            owned = true;
          }
        }
        std::vector<std::string> classes;
        if (Marked(ReadObjects, object.ID)) classes.push_back("visited");
        page->AddRow(ALIGN_LEFT, {Link(owned ? shown->Name : Censor(shown->Name), classes)});
      }
      level.Page = page;
      // The remembered variants are reset along with this list. Rebuilding the global list alone
      // leaves them, so a variant chosen on a global page is still the one its row opens.
      resetPriorVariantMap();
      shouldUpdateIndex = false;
    }
    level.Footers[1].Link = Target(ModeDictionary, formatDictionaryPageID(level.CursorY));
    handleDisplayInput();
    return {};
  }
  if (level.ID == "global-index") {
    if (!level.Page || shouldUpdateIndex) {
      level.Title = Text("cellphone", "menu_dictionary");
      // The local index opens this screen through its own switch footer, so switching again is
      // simply going back. The back footer names the menu instead, to pass over the local index.
      sw.IsBack = true;
      level.Footers = {sw, Enter(), Back(ModeMenu, "")};
      const auto visible = VisibleObjects();
      auto page = layout::midnight::page::NewArticle();
      for (const auto& object : all) {
        if (object.Variants.empty()) continue;
        const resource::ObjectVariant* shown = &object.Variants.front();
        // The first variant listed by VisibleObjects names the row, or the table's first if none
        // is. Whether that name is readable is decided separately, by global ownership.
        for (const auto& v : object.Variants) {
          if (std::find(visible.begin(), visible.end(), savedata::ObjectMapKey{object.ID, v.ID}) != visible.end()) {
            shown = &v;
            break;
          }
        }
        page->AddRow(ALIGN_LEFT,
                     {Link(ownsGlobally(object.ID, shown->ID) ? shown->Name : Censor(shown->Name))});
      }
      level.Page = page;
      shouldUpdateIndex = false;
    }
    // The prefix is what makes the entry page test global ownership and return to this index.
    level.Footers[1].Link = Target(ModeDictionary, "global_" + formatDictionaryPageID(level.CursorY));
    handleDisplayInput();
    return {};
  }
  if (!level.Page) {
    const auto id = ParseDictionaryPageID(level.ID);
    level.Title = Text("cellphone", "menu_dictionary");
    // Switching variants can put several entry pages on top of one another, so back names the
    // index it should stop at.
    level.Footers = {Empty(), Empty(), Back(ModeDictionary, id.IsGlobal ? "global-index" : "")};
    auto page = layout::midnight::page::NewArticle();
    // The IDs are the phone's own, but the tables decide the bounds.
    if (id.Object >= 0 && id.Object < int(all.size()) && id.Variant >= 0 &&
        id.Variant < int(all[std::size_t(id.Object)].Variants.size())) {
      const auto& object = all[std::size_t(id.Object)];
      const auto& variant = object.Variants[std::size_t(id.Variant)];
      // These look at all variants of the object, while owned below concerns only the one on show.
      bool anyLocal = false, anyGlobal = false;
      for (const auto& v : object.Variants) {
        anyLocal = anyLocal || ownsLocally(object.ID, v.ID);
        anyGlobal = anyGlobal || ownsGlobally(object.ID, v.ID);
      }
      // An entry counts as read only if some variant is owned locally; opening a fully censored
      // one leaves no mark.
      if (!id.IsGlobal && anyLocal) {
        if (ReadObjects) (*ReadObjects)[object.ID] = true;
        shouldUpdateIndex = true;
      }
      if (id.IsGlobal && object.Variants.size() > 1) {
        // Remembers the variant on show, so that the global index opens the same one next time.
        priorVariantMap[object.ID] = variant.ID;
        shouldUpdateIndex = true;
        // The switch goes round the variants: with three of them, 0 leads to 1, 1 to 2, and 2 back
        // to 0. An object with a single variant gets no switch.
        sw.Link = Target(ModeDictionary,
                         fmt::format("global_{}_{}", id.Object, (id.Variant + 1) % int(object.Variants.size())));
        level.Footers[0] = sw;
      }
      const bool owned = id.IsGlobal ? ownsGlobally(object.ID, variant.ID) : ownsLocally(object.ID, variant.ID);
      if (owned) {
        std::string picture = "dictionary_" + object.ID;
        // A variant with an empty ID adds no suffix: object "horagai" with variant "p" would need
        // the picture "dictionary_horagai_p", and with an empty variant "dictionary_horagai".
        if (!variant.ID.empty()) picture += "_" + variant.ID;
        page->AddRow(layout::midnight::page::ALIGN_TWO_COLUMNS, {Plain(variant.Name), ImageCompound{picture}});
      } else if (id.IsGlobal && anyGlobal) {
        // A middle step for the global list: owning another variant of the object reveals this
        // one's name, while its description and quote stay censored.
        page->AddRow(ALIGN_LEFT, {Plain(variant.Name)});
      } else {
        page->AddRow(ALIGN_LEFT, {Plain(Censor(variant.Name))});
      }
      page->AddRow(ALIGN_LEFT, {});
      page->AddRow(ALIGN_LEFT, {});
      page->AddRow(ALIGN_LEFT, {Plain(owned ? variant.Description : Censor(variant.Description))});
      page->AddRow(ALIGN_LEFT, {});
      page->AddRow(ALIGN_LEFT, {Plain("\"" + (owned ? variant.Quote : Censor(variant.Quote)) + "\"")});
      page->AddRow(ALIGN_LEFT, {});
      page->AddRow(ALIGN_LEFT, {Plain(Text("dictionary", "condition"))});
      // Printed in clear whether or not the variant is owned, unlike the texts above it.
      page->AddRow(ALIGN_LEFT, {Plain(variant.Condition)});
    }
    // An ID outside the tables still gets its blank page, so the build is not repeated on each
    // update.
    level.Page = page;
  }
  handleDisplayInput();
  return {};
}

}  // namespace game::state::midnight
