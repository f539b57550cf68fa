// The game data tables of the current language: speakers, faces, items with
// their quotes, night answer words, scoldings, collectible objects and the
// per-picture night layouts; and the story calendar.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/layout/day/day.hpp"
#include "game/resource/ids.hpp"
#include "game/tick/tick.hpp"
#include "game/util/csv.hpp"
#include "game/util/timefmt.hpp"

namespace game::resource {

struct Speaker {
  std::string ID;
  std::string Name;
  engine::Color Color;  // opaque; zero for an unknown speaker
  bool operator==(const Speaker&) const = default;
};

struct Face {
  FaceID ID;
  std::string Name;
  engine::Color Color;
  // Day grid; all four -1 for a face without a place in the room.
  layout::day::Box Position;
  bool operator==(const Face&) const = default;
};

struct ItemQuoteStatement {
  FaceID Speaker;
  std::string Statement;
  bool operator==(const ItemQuoteStatement&) const = default;
};

// One or two statements.
using ItemQuote = std::vector<ItemQuoteStatement>;

struct ItemEffect {
  int Appeal = 0;
  bool operator==(const ItemEffect&) const = default;
};

struct Item {
  ItemID ID;
  std::string Name;
  layout::day::Box Position;
  std::string Description;
  std::vector<ItemQuote> Quotes;
  bool HasShiftAnimation = false;
  ItemEffect Effect;

  // The first quote, in file order, whose every speaker is among the given
  // survivors; an empty quote when none is.
  ItemQuote GetQuote(const std::vector<FaceID>& present) const;
  bool operator==(const Item&) const = default;
};

struct Candidate {
  CandidateID ID;
  std::string Name;
  bool operator==(const Candidate&) const = default;
};

struct Scold {
  ScoldReason Reason;
  std::string Quote;
  bool operator==(const Scold&) const = default;
};

struct ObjectVariant {
  std::string ID;  // empty for an object with one form
  std::string Name;
  std::string Condition;
  std::string Description;
  std::string Quote;
  bool operator==(const ObjectVariant&) const = default;
};

struct Object {
  ObjectID ID;
  int Order = 0;
  std::vector<ObjectVariant> Variants;
  bool operator==(const Object&) const = default;
};

struct CakeWhisper {
  constant::pixel::NightPixel Left, Top;
  int Runewidth = 0;  // width of a whisper row in display columns
  bool operator==(const CakeWhisper&) const = default;
};

struct CakeCandidatePosition {
  constant::pixel::DayPixelf Cx, Cy;  // centre of an answer box
  bool operator==(const CakeCandidatePosition&) const = default;
};

struct CakeCandidate {
  std::vector<CakeCandidatePosition> Positions;
  constant::pixel::DayPixelf RandomWidth, RandomHeight;
  bool operator==(const CakeCandidate&) const = default;
};

struct NightInfo {
  CakeWhisper Whisper;
  CakeCandidate Candidate;
  bool operator==(const NightInfo&) const = default;
};

// The tables (read on the loop thread only).
const std::map<std::string, Speaker>& AllSpeakers();
const std::map<ItemID, Item>& AllItems();
const std::map<FaceID, Face>& AllFaces();
const std::map<CandidateID, Candidate>& AllCandidates();
// In file order.
const std::vector<Object>& AllObjects();
bool IsLoaded();

// Lookups: a missing key gives an empty record.
Speaker GetSpeaker(std::string_view id);
Item GetItem(std::string_view id);
Face GetFace(std::string_view id);
Candidate GetCandidate(std::string_view id);
Object GetObject(std::string_view id);
Scold GetScold(std::string_view reason);
NightInfo Night(std::string_view picture);

// Loads every table of the language, in order: speakers, items, faces,
// candidates, music list, scolds, night layouts, objects. The first failure
// ends the load; IsLoaded is set once all have loaded.
engine::Result<void> Load(std::string_view lang);

// The loaders of the single tables (each replaces its table on success).
engine::Result<void> LoadSpeakers(std::string_view lang);
engine::Result<void> LoadItems(std::string_view lang);
engine::Result<void> LoadFaces(std::string_view lang);
engine::Result<void> LoadCandidates(std::string_view lang);
engine::Result<void> LoadScolds(std::string_view lang);
engine::Result<void> LoadNights();
// The record rules of items.csv and objects.csv over any reader (header
// already skipped).
engine::Result<std::map<ItemID, Item>> ReadItems(util::CsvReader& records);
engine::Result<std::vector<Object>> ReadObjects(util::CsvReader& records);
engine::Result<void> LoadObjects(std::string_view lang);

// The story calendar: day 1 is Sunday 5 October 2008 (UTC). For "midnight"
// the clock is 22:00 plus a random part of 90 minutes plus the counter's
// elapsed seconds; any other scene gets the date at midnight.
util::Time Time(int day, std::string_view scene, const tick::Tick& counter);
// The same with the random part given (nanoseconds below 90 minutes).
util::Time TimeWithJitter(int day, std::string_view scene, const tick::Tick& counter, std::int64_t jitter_nanos);

}  // namespace game::resource
