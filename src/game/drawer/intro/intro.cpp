/*
 * Builds the narration drawer, advances its animations and voice once per Update, and paints one
 * picture from the copied state in Draw. NewIntro loads the folders up front, so Draw only looks
 * frames up by name and cannot fail. Update copies the state that Draw later reads, which means
 * Draw shows the state of the last Update. The picture number comes from the state's FrameTick,
 * and the same clock times the black lead-in and the slide of the moving picture.
 */
#include "game/drawer/intro/intro.hpp"

#include <algorithm>
#include <array>

#include "game/constant/pixel/pixel.hpp"
#include "game/settings/settings.hpp"
#include "game/util/fontutil/fontutil.hpp"

namespace game::drawer::intro {

using constant::pixel::NightPixelf;
namespace fontutil = util::fontutil;

namespace {
constexpr std::array<const char*, 8> FOLDERS = {"1", "2", "3-1", "3-2", "4", "5", "6", "7"};
// The folder drawn for each picture but the moving one (2).
constexpr std::array<const char*, 7> PICTURE_FOLDER = {"1", "2", "", "4", "5", "6", "7"};
// The centre of a picture's text in night units; drawing converts it to screen pixels.
struct TextCentre {
  double cx, cy;
};
constexpr std::array<TextCentre, 2> TEXT_CENTRES = {{{80, 90}, {160, FRAME2_TEXT_CY}}};
}  // namespace

engine::Result<Intro> NewIntro() {
  Intro d;
  d.font = fontutil::Font();
  for (const char* name : FOLDERS) {
    const std::string folder = std::string("images/intro/") + name;
    // The name is turned into a std::string because comparing two char pointers would compare
    // addresses, not text. Folder 7 holds each frame for 9 ticks, the others for 3.
    auto anim = util::NewAnimation(folder, std::string(name) == "7" ? 9 : 3, true);
    if (!anim) return engine::Fail(engine::Wrapf(anim.error(), "failed to load intro image {}", name));
    d.frames.emplace(name, std::move(*anim));
  }
  auto voice = util::LoadFXFromOGG("fx/survivor_voice.ogg");
  if (!voice) return engine::Fail(voice.error());
  d.survivorVoice = std::move(*voice);
  return d;
}

engine::Result<void> Intro::Update(const state::intro::Intro& s) {
  voiceTick.Advance(1);
  for (auto& [name, anim] : frames) anim.Update(1);
  state = s;
  // The state is copied first, so the callback sees the message of this update. A blip needs some
  // text on show and more still to come.
  voiceTick.Every(1, state.TicksPerLetter(), [&](std::int64_t) {
    if (!state.ShouldMessageFullyShown && !state.ShownMsg.empty()) survivorVoice.Play();
  });
  return {};
}

void Intro::drawFrame(engine::Image& screen, const std::string& name, double dy) const {
  auto it = frames.find(name);
  // A name with no loaded folder draws nothing.
  if (it == frames.end()) return;
  auto opts = constant::pixel::NightOption();
  opts.geom.Translate(0, NightPixelf(dy).ToFloat64());
  it->second.Draw(screen, opts);
}

void Intro::Draw(engine::Image& screen) const {
  auto picture = state::intro::FrameNumber(state.FrameTick);
  if (!picture || *picture < 0 || *picture >= state::intro::FRAME_COUNT) return;
  const auto& res = settings::Current().Resolution;
  screen.FillRect(0, 0, float(settings::Width(res)), float(settings::Height(res)), {0, 0, 0, 255});
  const std::int64_t t = state.FrameTick.Elapsed();
  const std::size_t p = std::size_t(*picture);
  // Returning here leaves only the black fill, with no picture and no text.
  if (t < state::intro::BlackFrameDuration[p]) return;
  if (p == 2) {
    // 3-1 slides from -20 to 0 over ticks 0 to 50 (at 25 it is at -10); 3-2 then joins and goes
    // from 10 to 0 by tick 100. The clock counts from the start of the picture, black time
    // included.
    const double r = std::min(double(t) / 50, 1.0);
    drawFrame(screen, "3-1", 20 * r - 20);
    if (t >= 50) {
      const double r2 = std::min(double(t - 50) / 50, 1.0);
      drawFrame(screen, "3-2", 10 - 10 * r2);
    }
  } else {
    drawFrame(screen, PICTURE_FOLDER[p], 0);
  }
  // Only the first two pictures have a text place; the later ones show no message.
  if (p < TEXT_CENTRES.size()) {
    auto opts = fontutil::Option(fontutil::LAYOUT_NORMAL);
    opts.line_spacing = 20;
    opts.primary = engine::Align::Center;
    opts.secondary = engine::Align::Center;
    opts.geom.Translate(NightPixelf(TEXT_CENTRES[p].cx).ToFloat64(), NightPixelf(TEXT_CENTRES[p].cy).ToFloat64());
    engine::DrawText(screen, state.ShownMsg, font, opts);
  }
}

}  // namespace game::drawer::intro
