// Pictures whose pixels the GPU drops (Direct3D does, for every render
// target, when the window changes size or mode) are given back, and the
// next frame is drawn whole.
#include "engine/lost_pixels.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "colors.hpp"
#include "engine/frame.hpp"
#include "engine/image_impl.hpp"
#include "engine/loop_time.hpp"
#include "engine/redraw.hpp"
#include "engine/run.hpp"
#include "engine/sdl_context.hpp"

namespace engine {
namespace {

using namespace test_colors;
constexpr Color kJunk{255, 0, 255, 255};

Pixmap Stripes(int w, int h) {
  Pixmap p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = &p.rgba[(std::size_t(y) * w + x) * 4];
      px[0] = std::uint8_t(40 * x);
      px[1] = std::uint8_t(30 * y);
      px[2] = 200;
      px[3] = x % 2 != 0 ? 255 : 128;
    }
  }
  return p;
}

// What a loss leaves in a texture: whatever the GPU had there.
void Scramble(const Image& img) {
  SDL_Renderer* r = detail::Renderer();
  SDL_Texture* prev = SDL_GetRenderTarget(r);
  SDL_SetRenderTarget(r, detail::TextureOf(img, nullptr));
  SDL_SetRenderDrawColor(r, kJunk.r, kJunk.g, kJunk.b, kJunk.a);
  SDL_RenderClear(r);
  SDL_SetRenderTarget(r, prev);
}

// Hands the renderer's events to the engine as the run loop does; whether
// a reset was among them.
bool HandleEvents() {
  bool reset = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) reset = detail::HandleRenderReset(e) || reset;
  return reset;
}

class LostPixels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(InitHeadless()); }
  // Every renderer here keeps its pictures as it is told to after a loss.
  void SetUp() override {
    loses_ = detail::KeepsPixels();
    detail::SetKeepPixels(true);
    // A change of window size an earlier test made is taken by the
    // renderer at its next use: its loss is settled first.
    Image::New(1, 1).Fill(kRed);
    HandleEvents();
  }
  void TearDown() override { detail::SetKeepPixels(loses_); }

  // Whether the renderer is one that loses pixels (and is told to keep
  // them), as it was made.
  bool loses_ = false;
};

// Each kind of picture, made, then lost and given back by the reset event.
struct Kind {
  const char* name;
  std::function<Image()> make;
  std::function<std::vector<std::uint8_t>()> want;  // its pixels after
};

std::vector<Kind> Kinds() {
  return {
      {"a picture from pixels", [] { return Image::FromPixmap(Stripes(6, 4)); },
       [] { return Image::FromPixmap(Stripes(6, 4)).ReadPremultiplied(); }},
      {"a picture whose pixels were replaced",
       [] {
         Image img = Image::FromPixmap(Pixmap{6, 4, std::vector<std::uint8_t>(6 * 4 * 4, 9)});
         Pixmap next = Stripes(6, 4);
         EXPECT_TRUE(img.Overwrite(next));
         return img;
       },
       [] { return Image::FromPixmap(Stripes(6, 4)).ReadPremultiplied(); }},
      {"a texture given pixels in parts, as glyphs are",
       [] {
         auto t = detail::NewTexture(6, 4);
         const std::vector<std::uint8_t> white(2 * 2 * 4, 255);
         detail::UploadPremultiplied(*t, SDL_Rect{1, 1, 2, 2}, white.data());
         detail::UploadPremultiplied(*t, SDL_Rect{4, 2, 2, 2}, white.data());
         return detail::MakeImage(t, SDL_Rect{0, 0, 6, 4});
       },
       [] {
         Image img = Image::New(6, 4);
         img.FillRect(1, 1, 2, 2, kWhite);
         img.FillRect(4, 2, 2, 2, kWhite);
         return img.ReadPremultiplied();
       }},
      {"a canvas that knows how to draw itself again",
       [] {
         Image img = Image::New(6, 4);
         auto draw = [](Image& i) {
           i.Fill(kBlue);
           i.FillRect(2, 1, 3, 2, kRed);
         };
         draw(img);
         SetRedraw(img, draw);
         return img;
       },
       [] {
         Image img = Image::New(6, 4);
         img.Fill(kBlue);
         img.FillRect(2, 1, 3, 2, kRed);
         return img.ReadPremultiplied();
       }},
      // Not left with what the GPU had, nor taken for what it held.
      {"a canvas drawn onto, with no way to draw it again",
       [] {
         Image img = Image::FromPixmap(Stripes(6, 4));
         img.FillRect(0, 0, 2, 2, kGreen);
         return img;
       },
       [] { return Image::New(6, 4).ReadPremultiplied(); }},
  };
}

TEST_F(LostPixels, EveryPictureComesBackAfterAReset) {
  for (Uint32 type : {Uint32(SDL_RENDER_TARGETS_RESET), Uint32(SDL_RENDER_DEVICE_RESET)}) {
    for (const Kind& k : Kinds()) {
      SCOPED_TRACE(std::string(k.name) + (type == SDL_RENDER_DEVICE_RESET ? ", device reset" : ", targets reset"));
      Image img = k.make();
      const auto want = k.want();
      Scramble(img);
      SDL_Event e{};
      e.type = type;
      SDL_PushEvent(&e);
      ASSERT_TRUE(HandleEvents());
      EXPECT_EQ(img.ReadPremultiplied(), want);
    }
  }
}

TEST_F(LostPixels, TheFrameAfterALossIsDrawnWhole) {
  struct Case {
    const char* name;
    Image screen;
  };
  for (const Case& c : {Case{"onto an image", Image::New(16, 8)}, Case{"into the window", detail::WindowImage(16, 8)}}) {
    SCOPED_TRACE(c.name);
    Image screen = c.screen;
    Image canvas = Image::New(4, 4);
    canvas.Fill(kRed);
    auto frame = [&] {
      detail::BeginFrame(screen);
      screen.Clear();
      screen.DrawImage(canvas, DrawImageOptions{});
      return detail::EndFrame(false);
    };
    frame();
    ASSERT_FALSE(frame()) << "the same frame again is not drawn";
    SDL_Event e{};
    e.type = SDL_RENDER_TARGETS_RESET;
    SDL_PushEvent(&e);
    ASSERT_TRUE(HandleEvents());
    EXPECT_TRUE(frame());
    EXPECT_EQ(detail::LastFrameDrawnArea(), 16 * 8) << "drawn whole";
    EXPECT_EQ(screen.At(1, 1).r, 0) << "the lost canvas shows as empty";
  }
}

// A loss the renderer raises during a tick (a window change there is taken
// at the renderer's next use) is settled before that tick's frame is drawn:
// the frame shows the pictures, not what the GPU left of them.
TEST_F(LostPixels, ALossDuringATickIsSettledBeforeItsFrame) {
  struct LosingGame : Game {
    Image picture = Image::FromPixmap(Stripes(6, 4));
    Result<void> Update() override {
      Scramble(picture);
      SDL_Event e{};
      e.type = SDL_RENDER_TARGETS_RESET;
      SDL_PushEvent(&e);
      return {};
    }
    void Draw(Image& screen) override {
      DrawImageOptions o;
      o.blend = Blend::Copy;
      screen.DrawImage(picture, o);
    }
    void Layout(int, int, int* w, int* h) override { *w = 6, *h = 4; }
  } game;
  const auto want = game.picture.ReadPremultiplied();
  ASSERT_TRUE(StepGame(game, true));
  EXPECT_EQ(LastScreen().ReadPremultiplied(), want);
  EXPECT_FALSE(HandleEvents()) << "the loss was left for the next tick";
}

// The real loop, on a time of the test's own: each sleep takes the time to
// the next tick, so each frame follows one tick, unless a case holds the
// time still or giving the pictures back takes time. On its third tick the
// game's pictures are lost, in one of the ways a renderer loses them, and
// every frame is still drawn from whole pictures, none after a run of
// ticks that the loss's time would owe.
TEST_F(LostPixels, TheRunLoopDrawsFromSettledPicturesAndOwesNoTicksForALoss) {
  using Clock = detail::LoopClock;
  enum class Loss {
    kInUpdate,  // the renderer takes a change the update made
    kInFrame,   // the renderer says so at the end of a frame
    // The window changes (an event, no tick due) and the renderer takes the
    // change at its next use, after the loop took the window's events: the
    // loop's next look at the clock.
    kAfterWindowEvent,
  };
  struct Case {
    const char* name;
    Loss loss;
    bool hold;                  // no time passes until the frame after the loss
    Clock::duration give_back;  // what giving the canvas back costs
  };
  const std::vector<Case> cases = {
      {"in an update", Loss::kInUpdate, false, std::chrono::seconds(1)},
      {"at the end of a frame", Loss::kInFrame, false, std::chrono::seconds(1)},
      {"at the end of a frame, no tick due", Loss::kInFrame, true, Clock::duration{}},
      {"after a window event, no tick due", Loss::kAfterWindowEvent, true, std::chrono::seconds(1)},
  };
  constexpr int kLossTick = 3, kLastTick = 8;
  struct Frame {
    int ticks;   // since the frame before
    bool whole;  // every picture, when it was drawn
  };
  struct LosingGame : Game {
    Case c;
    Clock::time_point now{std::chrono::hours(1)};
    bool hold_next = false;                // the next sleep passes no time
    std::function<void()> slept, looked;  // at the loop's next sleep, look at the clock
    Image picture = Image::FromPixmap(Stripes(6, 4));
    Image canvas = Image::New(6, 4);
    std::vector<std::uint8_t> want = picture.ReadPremultiplied();
    int ticks = 0, since_frame = 0;
    bool lost = false;
    std::vector<Frame> frames;

    explicit LosingGame(Case c_) : c(c_) {
      auto draw = [this](Image& i) {
        i.Fill(kGreen);
        now += c.give_back;
      };
      canvas.Fill(kGreen);
      SetRedraw(canvas, draw);
      detail::SetLoopTime({[this] {
                             if (auto f = std::exchange(looked, nullptr)) f();
                             return now;
                           },
                           [this](Clock::time_point until) {
                             if (auto f = std::exchange(slept, nullptr)) f();
                             if (!std::exchange(hold_next, false)) now = std::max(now, until);
                           }});
    }
    ~LosingGame() override { detail::SetLoopTime({}); }
    void Lose() {
      Scramble(picture);
      Scramble(canvas);
      SDL_Event e{};
      e.type = SDL_RENDER_TARGETS_RESET;
      SDL_PushEvent(&e);
    }
    Result<void> Update() override {
      if (++ticks > kLastTick) return Fail(Termination());
      ++since_frame;
      if (ticks == kLossTick && c.loss == Loss::kInUpdate) Lose();
      return {};
    }
    void Draw(Image& screen) override {
      frames.push_back({since_frame, picture.ReadPremultiplied() == want && canvas.At(3, 2) == kGreen});
      since_frame = 0;
      DrawImageOptions o;
      o.blend = Blend::Copy;
      screen.DrawImage(picture, o);
      o.geom.Translate(6, 0);
      screen.DrawImage(canvas, o);
      if (ticks != kLossTick || std::exchange(lost, true)) return;
      hold_next = c.hold;
      if (c.loss == Loss::kInFrame) Lose();
      if (c.loss != Loss::kAfterWindowEvent) return;
      slept = [this] {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
        e.window.windowID = SDL_GetWindowID(detail::Window());
        SDL_GetWindowSize(detail::Window(), &e.window.data1, &e.window.data2);
        SDL_PushEvent(&e);
        looked = [this] { Lose(); };
      };
    }
    void Layout(int, int, int* w, int* h) override { *w = 12, *h = 4; }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LosingGame game(c);
    const std::uint64_t losses = detail::Losses();
    ASSERT_TRUE(RunGame(game));
    EXPECT_GT(detail::Losses(), losses) << "a loss was given back";
    ASSERT_FALSE(game.frames.empty());
    int untimed = 0;
    for (std::size_t i = 0; i < game.frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i + 1));
      EXPECT_TRUE(game.frames[i].whole) << "drawn from lost pictures";
      EXPECT_LE(game.frames[i].ticks, 1) << "ticks to make up for the time the loss took";
      untimed += game.frames[i].ticks == 0 ? 1 : 0;
    }
    // Held still, the time brings no tick: the loss alone makes the frame.
    if (c.hold) {
      EXPECT_GT(untimed, 0);
    }
  }
}

// A real loss where the renderer has one (Direct3D): each change of the
// window's size resets its targets. Elsewhere the pixels simply stay.
TEST_F(LostPixels, AWindowSizeChangeLeavesEveryPicture) {
  Image picture = Image::FromPixmap(Stripes(6, 4));
  Image canvas = Image::New(6, 4);
  auto draw = [](Image& i) { i.Fill(kGreen); };
  draw(canvas);
  SetRedraw(canvas, draw);
  const auto want = picture.ReadPremultiplied();
  SDL_Window* w = detail::Window();
  int ow = 0, oh = 0;
  SDL_GetWindowSize(w, &ow, &oh);
  for (int grow : {64, 0}) {
    SDL_SetWindowSize(w, ow + grow, oh + grow);
    SDL_PumpEvents();
    // The renderer takes the new size at its next use.
    Image::New(2, 2).Fill(kRed);
    EXPECT_EQ(HandleEvents(), loses_) << grow << ": a reset where the renderer loses pixels, none elsewhere";
    EXPECT_EQ(picture.ReadPremultiplied(), want) << grow;
    EXPECT_EQ(canvas.At(3, 2), kGreen) << grow;
  }
}

}  // namespace
}  // namespace engine
