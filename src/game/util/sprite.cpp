/*
 * Loads a character's eye, mouth and full-picture animations and steps them tick by tick.
 * NewSprite reads the frame counts first, because they decide how the list of eye files is cut
 * into one-shot, open and blink parts. Update chooses the current eye and mouth images, and Draw
 * shows what the last Update chose. BlinkOffsetX and FlashX turn the tick counters into small
 * horizontal offsets for the caller to apply.
 */
#include "game/util/sprite.hpp"

#include <charconv>
#include <fmt/format.h>

#include "engine/fault.hpp"
#include "game/constant/pixel/pixel.hpp"
#include "game/util/csv.hpp"
#include "game/util/textwidth.hpp"
#include "lib/assets.hpp"

namespace game::util {

namespace {

constexpr int kMouthLinger = 10;  // talk count below which a shut mouth still moves
constexpr int kBlinkShake[] = {0, -10, 5, 0};
constexpr int kFlash[] = {0, -4, 4, 0};

engine::Result<int> Atoi(const std::string& s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be a number: "12a", " 3" and an empty field fail, and a value too large
  // for int gives the same message.
  if (s.empty() || ec != std::errc{} || p != s.data() + s.size()) {
    return engine::Fail(engine::Errorf("strconv.Atoi: parsing \"{}\": invalid syntax", s));
  }
  return v;
}

engine::Result<counts> ReadCounts(const std::string& eyeFolder) {
  auto opened = OpenCSV(lib::FsPath(eyeFolder + "/counts.csv"), false);
  if (!opened) return engine::Fail(opened.error());
  auto rec = opened->reader.Read();
  if (!rec) return engine::Fail(rec.error());
  if (rec->size() < 3) engine::Fault("counts.csv needs three fields: " + eyeFolder);
  counts c;
  // The fields are taken in this order: oneshot, open, blink. Further fields are ignored.
  int* dst[] = {&c.oneshot, &c.open, &c.blink};
  for (int i = 0; i < 3; ++i) {
    auto v = Atoi((*rec)[i]);
    if (!v) return engine::Fail(v.error());
    *dst[i] = *v;
  }
  return c;
}

std::vector<std::string> Slice(const std::vector<std::string>& v, std::size_t from, std::size_t to) {
  return std::vector<std::string>(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to));
}

}  // namespace

engine::Result<Sprite> NewSprite(std::string_view character, std::string_view variant, std::string_view expression) {
  std::string charFolder = variant.empty() ? fmt::format("images/characters/{}", character)
                                           : fmt::format("images/characters/{}-{}", character, variant);
  std::string eyeFolder = fmt::format("{}/{}", charFolder, expression);
  Sprite s;
  auto c = ReadCounts(eyeFolder);
  if (!c) return engine::Fail(engine::Wrapf(c.error(), "failed to load frame counts"));
  s.frameCounts = *c;

  auto eyeFiles = ListFrames(eyeFolder);
  if (!eyeFiles) return engine::Fail(engine::Wrapf(eyeFiles.error(), "failed to load eye"));
  const auto& files = *eyeFiles;
  // Negative counts are treated as zero before the unsigned comparison below.
  std::size_t one = static_cast<std::size_t>(std::max(c->oneshot, 0));
  std::size_t open = static_cast<std::size_t>(std::max(c->open, 0));
  // At least one open and one blink frame must exist. With counts 3 and 4 and ten files, files 0-2
  // are the one-shot, 3-6 open and 7-9 blink; the blink part takes whatever is left, not its own
  // count.
  if (files.size() < one + open + 1 || open == 0) {
    engine::Fault(fmt::format("eye frames of {} do not match counts.csv", eyeFolder));
  }
  auto load = [&](std::size_t from, std::size_t to, bool loop) {
    return LoadAnimationWithNames(Slice(files, from, to), SPRITE_FRAME_SPEED, loop);
  };
  // Without one-shot frames the animation stays unset, and eye::Update goes straight to the open
  // and blink parts.
  if (one > 0) {
    auto a = load(0, one, false);
    if (!a) return engine::Fail(engine::Wrapf(a.error(), "failed to load eye"));
    s.eyes.oneshot = std::move(*a);
  }
  auto openAnim = load(one, one + open, true);
  if (!openAnim) return engine::Fail(engine::Wrapf(openAnim.error(), "failed to load eye"));
  s.eyes.open = std::move(*openAnim);
  auto blink = load(one + open, files.size(), true);
  if (!blink) return engine::Fail(engine::Wrapf(blink.error(), "failed to load eye"));
  s.eyes.blink = std::move(*blink);

  // Drawn through the animation, so its transparent margins can go.
  auto full = NewTrimmedAnimation(charFolder + "/full", SPRITE_FRAME_SPEED, true);
  if (!full) return engine::Fail(engine::Wrapf(full.error(), "failed to load full"));
  s.full = std::move(*full);

  // The mouth is optional: no matching files leaves it unset and isn't an error, but a file that
  // fails to load is.
  auto mouthFiles = lib::Glob(lib::FsPath(fmt::format("{}/{}-mouth/*.png", charFolder, expression)));
  if (!mouthFiles.empty()) {
    auto m = LoadAnimationWithNames(mouthFiles, SPRITE_FRAME_SPEED, true);
    if (!m) return engine::Fail(engine::Wrapf(m.error(), "failed to load mouth animation"));
    s.mouth = std::move(*m);
  }
  return s;
}

void eye::Update() {
  ticks.Advance(1);
  std::int64_t t = ticks.Elapsed();
  // The one-shot goes first until it is over. Ticks count on meanwhile, so the blink cycle may be
  // partway through when it ends.
  if (oneshot && !oneshot->Over()) {
    oneshot->Update(1);
    current = oneshot->Current().Image;
  } else if (t % BLINK_CYCLE < static_cast<std::int64_t>(blink.Frames.size())) {
    blink.Update(1);
    current = blink.Current().Image;
  } else {
    open.Update(1);
    current = open.Current().Image;
  }
}

void Sprite::Update(bool speaking) {
  isTalking = speaking;
  ticks.Advance(1);
  talkTick.Advance(1);
  const char* state = speaking ? "vocal" : "shut";
  // Change is called only on a switch between speaking and silent, so a continuing state isn't
  // entered anew each tick.
  if (talkTick.GetState() != state) talkTick.Change(state);
  talkTick.Advance(1);
  if (mouth) {
    if (speaking || talkTick.Elapsed() < kMouthLinger) {
      mouth->Update(1);
    } else {
      mouth->Init();
    }
    currentMouth = mouth->Current().Image;
  }
  eyes.Update();
  if (full) full->Update(1);
  // Copied after eyes.Update, so that Draw shows this tick's eyes and not the previous ones.
  current = eyes.current;
}

// The same options place all layers, so they line up. The mouth covers the eye picture, and the
// full picture goes on top when the status asks for it.
void Sprite::Draw(engine::Image& screen, const engine::DrawImageOptions& opts, SpriteStatus status) const {
  screen.DrawImage(current, opts);
  if (currentMouth) screen.DrawImage(*currentMouth, opts);
  if (status == SpriteStatusFull && full) full->Draw(screen, opts);
}

void Sprite::DropPictures() {
  for (auto* a : {eyes.oneshot ? &*eyes.oneshot : nullptr, &eyes.open, &eyes.blink, full ? &*full : nullptr,
                  mouth ? &*mouth : nullptr}) {
    if (a != nullptr) a->DropPictures();
  }
  // The current images are held apart from the animations and have to be cleared too. LoadPictures
  // doesn't refill them; the next Update does.
  eyes.current = current = engine::Image{};
  if (currentMouth) currentMouth = engine::Image{};
}

engine::Result<void> Sprite::LoadPictures() {
  for (auto* a : {eyes.oneshot ? &*eyes.oneshot : nullptr, &eyes.open, &eyes.blink, full ? &*full : nullptr,
                  mouth ? &*mouth : nullptr}) {
    if (a == nullptr) continue;
    // Stops at the first failure, leaving the animations after it untouched.
    if (auto r = a->LoadPictures(); !r) return r;
  }
  return {};
}

void Sprite::Init() {
  ticks.Reset();
  if (eyes.oneshot) eyes.oneshot->Init();
}

double Sprite::BlinkOffsetX() const {
  std::int64_t i = ticks.Elapsed() % BLINK_CYCLE;
  // No shake while talking. The limit of 4 keeps the index inside kBlinkShake, so the offset
  // appears only at the start of a cycle: remainder 1 gives -10 times the day scale.
  if (i >= static_cast<std::int64_t>(eyes.open.Frames.size()) || talkTick.GetState() == "vocal" || i >= 4 || i < 0) {
    return 0;
  }
  return kBlinkShake[i] * constant::pixel::DayScale();
}

std::pair<bool, int> Sprite::FlashX() const {
  std::int64_t c = talkTick.Elapsed();
  // Each offset covers six counts: 6 to 11 give -4, 12 to 17 give 4. From 24 on the flash is over.
  // The flag is also true while the offset is 0, so callers can tell a running flash from none.
  if (c != 0 && talkTick.GetState() == "vocal" && c / 6 < 4 && c > 0) return {true, kFlash[c / 6]};
  return {false, 0};
}

bool IsVocal(std::u32string_view shown) {
  if (shown.empty()) return false;
  // Only the last character shown matters: "Hi" is vocal, "Hi." is not.
  switch (shown.back()) {
    case U'.': case U',': case U'。': case U'、': case U'？': case U'！': case U'?': case U'!': case U'\u2015':
      return false;
    default:
      return true;
  }
}

// Decoded first, because marks such as U+3002 take several bytes in UTF-8 and can't be told by the
// last byte alone.
bool IsVocal(std::string_view shownUTF8) { return IsVocal(DecodeUTF8(shownUTF8)); }

}  // namespace game::util
