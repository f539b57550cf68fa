// The night picture: which cake shows, the actions it gets, the desk slide,
// the death flash and the skip noise.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/random.hpp"
#include "game/drawer/night/night.hpp"

namespace game::drawer::night {

namespace {

using constant::pixel::NightPixelf;

bool contains(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

double screenWidth() { return double(constant::pixel::ScreenWidth()); }
double screenHeight() { return double(constant::pixel::NightPixel(constant::pixel::NIGHT_SCREEN_HEIGHT).ToInt()); }

// Any other answer gives an empty string, which updateBackground still appends to its list.
std::string answerAction(const resource::CandidateID& id) {
  if (id == "no" || id == "sorry") return "ans-no";
  if (id == "yes" || id == "naruhodo" || id == "of_course") return "ans-yes";
  return "";
}

}  // namespace

engine::Result<void> Night::updateBackground() {
  const auto& sc = state.Scripter;
  // Leaving the tall desk picture waits for it to slide up first.
  if (actualCake != sc.Cake) {
    if (actualCake == "desk-up" && sc.Cake == "desk-down") {
      // The wait has to match drawBackground, where the slide up reaches its full height at tick
      // 30. Swapping earlier would cut the slide short. Other changes of cake take effect at once.
      state.CakeTick.Once(30, [&] { actualCake = "desk-down"; });
    } else {
      actualCake = sc.Cake;
    }
  }

  std::vector<std::string> actions = sc.Actions;
  std::string expression;
  if (state.IsLoaded) expression = sc.Current().Expression;
  // An expression "smile" becomes "exp_smile", or "exp_smile-vocal" in the vocal variant. Before
  // the script is loaded the name is empty, leaving just the prefix.
  actions.push_back("exp_" + expression +
                    (state.GetExpressionVariant() == state::night::ExpressionVocal ? "-vocal" : ""));
  actions.push_back(answerAction(state.Answer.ID));
  if (contains(actions, "earring")) {
    const std::string side = contains(actions, "front") ? "earring_front_" : "earring_side_";
    actions.push_back(side + state.EarringVariant());
  }
  const std::vector<std::string> gameover = {"default", "gameover"};
  switch (state.Death.Status) {
    case state::night::DeathStatusShifting: {
      actions.push_back("exp_angry");
      // Replaces the whole list, including the angry expression added a line earlier, so the
      // gameover pose does not mix with the script's actions.
      state.Death.Tick.Once(48, [&] { actions = gameover; });
      break;
    }
    case state::night::DeathStatusDying:
      actions = gameover;
      break;
    case state::night::DeathStatusGameover:
      if (state.ID == 3) {
        actions = gameover;
        // Has to be repeated on each update, since the comparison at the top sets the picture back
        // to the script's cake. It also has to come before the lookup below, which loads and
        // updates whatever is named here.
        state.Death.Tick.From(45, [&](const tick::Tick&) { actualCake = "shop-around"; });
      }
      break;
    default:
      break;
  }
  cakeActions = actions;

  if (actualCake.empty()) return {};
  auto it = cakeMap.find(actualCake);
  // A cake is loaded when first shown and then kept. A failed load stores nothing.
  if (it == cakeMap.end()) {
    auto c = cake::NewCake(actualCake);
    if (!c) return engine::Fail(c.error());
    it = cakeMap.emplace(actualCake, std::move(*c)).first;
  }
  return it->second.Update(actions, int(state.Speed()));
}

void Night::drawBackground(engine::Image& screen) const {
  auto it = cakeMap.find(actualCake);
  // Without a picture the death flash and the skip noise are left out too.
  if (actualCake.empty() || it == cakeMap.end()) return;

  const double s = NightPixelf(60).ToFloat64();
  const double t = state.CakeTick.Elapsedf();
  const double q = std::numbers::pi / 2;
  double lift = 0;
  // A positive lift moves the picture up, by at most 60 night units. Desk-up starts fully lifted
  // and settles: at tick 30 the sine is about 0.71, leaving some 17.6 units. Desk-down starts in
  // place and speeds up: at tick 15 it has risen the same 17.6.
  if (state.Scripter.Cake == "desk-up") {
    const double p = t < 60 ? std::sin(t * q / 60) : 1;
    lift = (1 - p) * s;
  } else if (state.Scripter.Cake == "desk-down" && actualCake == "desk-up") {
    const double c = t < 30 ? std::cos(t * q / 30) : 0;
    lift = (1 - c) * s;
  }
  auto opts = constant::pixel::NightOption();
  opts.geom.Translate(0, -lift);
  it->second.Draw(screen, opts);

  if (state.Death.Status > state::night::DeathStatusShifting) drawDeathFlash(screen);
  if (state.IsSkipping) drawSkipNoise(screen);
}

// Red over the picture; while the alpha is below the red channel it adds
// light rather than covering.
void Night::drawDeathFlash(engine::Image& screen) const {
  const float w = float(screenWidth()), h = float(screenHeight());
  const auto& dt = state.Death.Tick;
  if (state.Death.Status == state::night::DeathStatusDying) {
    dt.From(50, [&](const tick::Tick& u) {
      const std::int64_t e = u.Elapsed();
      // Rises to 252 in four ticks, then fades by 250 per 120 ticks: 205 at 28. From 127 on the
      // value is negative, and without the clamp the cast to eight bits would wrap round to a
      // strong red.
      const int a = e <= 4 ? int(63 * e) : int(255 - double(e - 4) * 2.0833333333333335);
      screen.FillRect(0, 0, w, h, engine::Color{240, 0, 0, std::uint8_t(std::clamp(a, 0, 255))});
    });
  } else if (state.Death.Status == state::night::DeathStatusGameover) {
    dt.Span(0, 45, [&](const tick::Tick& u) {
      // Falls from 200 to 150 over five ticks and stays there until the span ends.
      const int a = 200 - 10 * int(std::min<std::int64_t>(u.Elapsed(), 5));
      screen.FillRect(0, 0, w, h, engine::Color{240, 0, 0, std::uint8_t(a)});
    });
  }
}

// Five translucent white lines of random row, height and level.
void Night::drawSkipNoise(engine::Image& screen) const {
  const float w = float(screenWidth());
  const double ns = NightPixelf(1).ToFloat64();
  for (int i = 0; i < 5; ++i) {
    const auto y = engine::random::Below(180);
    const auto h = engine::random::Below(3);
    const auto a = std::uint8_t(engine::random::Below(255));
    // A height of zero leaves the line out, so a frame can show fewer than five.
    if (h == 0) continue;
    screen.FillRect(0, float(double(y) * ns), w, float(double(h) * ns), engine::Color{a, a, a, a});
  }
}

}  // namespace game::drawer::night
