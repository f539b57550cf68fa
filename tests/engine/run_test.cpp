#include "engine/run.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <span>

#include "engine/audio.hpp"
#include "engine/frame.hpp"
#include "engine/input.hpp"
#include "engine/lost_pixels.hpp"
#include "engine/sdl_context.hpp"
#include "lib/assets.hpp"
#include "support/portable.hpp"

namespace engine {
namespace {

// What one Update saw of the input.
struct SeenInput {
  int z = 0;
  bool z_released = false;
  int left = 0;
  bool left_released = false;
  double cx = 0, cy = 0, wx = 0, wy = 0;
  std::vector<GamepadID> pads;
  std::string pad_name;
  bool standard = false;
  int start = 0;
  bool start_released = false;
  double axis0 = 0, axis1 = 0;
};

class Probe : public Game {
 public:
  std::function<Result<void>(int tick)> on_update = [](int) { return Result<void>{}; };
  std::vector<SeenInput> seen;
  int draws = 0;
  int outside_w = 0, outside_h = 0;
  int screen_w = 320, screen_h = 180;
  GamepadID pad = 7;

  Result<void> Update() override {
    SeenInput s;
    s.z = KeyPressDuration(Key::Z);
    s.z_released = IsKeyJustReleased(Key::Z);
    s.left = MouseButtonPressDuration(MouseButton::Left);
    s.left_released = IsMouseButtonJustReleased(MouseButton::Left);
    CursorPosition(&s.cx, &s.cy);
    Wheel(&s.wx, &s.wy);
    s.pads = GamepadIDs();
    s.pad_name = GamepadName(pad);
    s.standard = IsStandardGamepadLayoutAvailable(pad);
    s.start = StandardGamepadButtonPressDuration(pad, 9);
    s.start_released = IsStandardGamepadButtonJustReleased(pad, 9);
    s.axis0 = StandardGamepadAxisValue(pad, 0);
    s.axis1 = StandardGamepadAxisValue(pad, 1);
    seen.push_back(s);
    return on_update(static_cast<int>(seen.size()));
  }
  void Draw(Image& screen) override {
    ++draws;
    screen.Fill(Color{10, 200, 30, 255});
  }
  void Layout(int ow, int oh, int* sw, int* sh) override {
    outside_w = ow;
    outside_h = oh;
    *sw = screen_w;
    *sh = screen_h;
  }
};

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InitHeadless());
    // A neutral tick, so no duration carries over from another test.
    Probe settle;
    SetScriptedInput(RawInput{});
    ASSERT_TRUE(StepGame(settle, false));
  }
  void TearDown() override {
    ClearScriptedInput();
    // A mode or size change loses the pictures' pixels on Direct3D; outside
    // the loop nothing gives them back, and the next test would draw into
    // pictures the loss then clears.
    detail::SettleLosses();
  }
};

TEST_F(RunTest, ScriptedInputGivesDurationsReleasesAndPads) {
  Probe game;
  RawGamepad pad;
  pad.id = 7;
  pad.name = "Test Pad";
  pad.buttons[9] = true;
  pad.axes = {0.5, -1.0, 0, 0};

  // Ticks 1-3: Z and the pad's Start held; tick 2 also the left button and
  // a wheel turn. Tick 4: everything let go, the pad still there. Tick 5:
  // the pad gone.
  RawInput held;
  held.keys[static_cast<int>(Key::Z)] = true;
  held.cursor_x = 12.5;
  held.cursor_y = 7;
  held.gamepads = {pad};
  SetScriptedInput(held);
  ASSERT_TRUE(StepGame(game));
  RawInput with_click = held;
  with_click.mouse[static_cast<int>(MouseButton::Left)] = true;
  with_click.wheel_y = 1;
  SetScriptedInput(with_click);
  ASSERT_TRUE(StepGame(game));
  held.mouse[static_cast<int>(MouseButton::Left)] = true;
  SetScriptedInput(held);
  ASSERT_TRUE(StepGame(game));
  RawInput released;
  RawGamepad idle_pad = pad;
  idle_pad.buttons = {};
  idle_pad.axes = {};
  released.gamepads = {idle_pad};
  SetScriptedInput(released);
  ASSERT_TRUE(StepGame(game));
  SetScriptedInput(RawInput{});
  ASSERT_TRUE(StepGame(game));

  ASSERT_EQ(game.seen.size(), 5u);
  const int z[] = {1, 2, 3, 0, 0};
  const bool z_released[] = {false, false, false, true, false};
  const int left[] = {0, 1, 2, 0, 0};
  const int start[] = {1, 2, 3, 0, 0};
  const double wheel[] = {0, 1, 0, 0, 0};
  for (int t = 0; t < 5; ++t) {
    SCOPED_TRACE("tick " + std::to_string(t + 1));
    const SeenInput& s = game.seen[t];
    EXPECT_EQ(s.z, z[t]);
    EXPECT_EQ(s.z_released, z_released[t]);
    EXPECT_EQ(s.left, left[t]);
    EXPECT_EQ(s.left_released, t == 3);
    EXPECT_EQ(s.start, start[t]);
    EXPECT_EQ(s.start_released, t == 3);
    EXPECT_EQ(s.wy, wheel[t]);
  }
  EXPECT_EQ(game.seen[0].cx, 12.5);
  EXPECT_EQ(game.seen[0].cy, 7);
  EXPECT_EQ(game.seen[0].pads, std::vector<GamepadID>{7});
  EXPECT_EQ(game.seen[0].pad_name, "Test Pad");
  EXPECT_TRUE(game.seen[0].standard);
  EXPECT_EQ(game.seen[0].axis0, 0.5);
  EXPECT_EQ(game.seen[0].axis1, -1.0);
  EXPECT_EQ(game.seen[3].axis0, 0);
  EXPECT_TRUE(game.seen[4].pads.empty());
  EXPECT_EQ(game.seen[4].pad_name, "");
  EXPECT_FALSE(game.seen[4].standard);
}

TEST_F(RunTest, ScriptedStateStaysUntilReplacedButTheWheelCountsOnce) {
  Probe game;
  RawInput raw;
  raw.keys[static_cast<int>(Key::Space)] = true;
  raw.wheel_y = -2;
  SetScriptedInput(raw);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(StepGame(game, false));
  EXPECT_EQ(KeyPressDuration(Key::Space), 3);
  double wx = 0, wy = 0;
  Wheel(&wx, &wy);
  EXPECT_EQ(wy, 0);
  ASSERT_EQ(game.seen.size(), 3u);
  EXPECT_EQ(game.seen[0].wy, -2);
}

TEST_F(RunTest, OutOfRangeQueriesAnswerNothing) {
  Probe game;
  RawInput raw;
  RawGamepad pad;
  pad.id = 3;
  pad.buttons.fill(true);
  raw.gamepads = {pad};
  SetScriptedInput(raw);
  ASSERT_TRUE(StepGame(game, false));
  EXPECT_EQ(StandardGamepadButtonPressDuration(3, 0), 1);
  EXPECT_FALSE(IsStandardGamepadButtonPressed(3, -1));
  EXPECT_FALSE(IsStandardGamepadButtonPressed(3, kGamepadButtonCount));
  EXPECT_EQ(StandardGamepadAxisValue(3, kGamepadAxisCount), 0);
  EXPECT_FALSE(IsStandardGamepadButtonPressed(4, 0));
  EXPECT_FALSE(IsKeyPressed(Key::Count));
}

TEST_F(RunTest, ScreenImageHasTheLayoutSize) {
  struct Case {
    int w, h;
  };
  for (Case c : {Case{320, 180}, Case{64, 48}, Case{0, -5}}) {
    Probe game;
    game.screen_w = c.w;
    game.screen_h = c.h;
    ASSERT_TRUE(StepGame(game));
    Image screen = LastScreen();
    ASSERT_TRUE(screen.Valid());
    // A size below one pixel still gives a usable image.
    EXPECT_EQ(screen.Width(), std::max(c.w, 1));
    EXPECT_EQ(screen.Height(), std::max(c.h, 1));
    EXPECT_EQ(screen.At(0, 0), (Color{10, 200, 30, 255}));
    EXPECT_GT(game.outside_w, 0);
    EXPECT_GT(game.outside_h, 0);
    EXPECT_EQ(game.draws, 1);
  }
}

TEST_F(RunTest, StepGameReturnsUpdatesResultAndDrawsOnlyOnSuccess) {
  Probe game;
  game.on_update = [](int) -> Result<void> { return Fail(Termination()); };
  auto r = StepGame(game);
  ASSERT_FALSE(r);
  EXPECT_TRUE(IsTermination(r.error()));
  game.on_update = [](int) -> Result<void> { return Fail(Errorf("broken")); };
  r = StepGame(game);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "broken");
  EXPECT_EQ(game.draws, 0);
}

TEST_F(RunTest, RunGameEndsByTerminationOrWithTheError) {
  ClearScriptedInput();
  SetWindowTitle("run test");
  SetWindowSize(640, 360);
  struct Case {
    const char* name;
    Error end;
    bool ok;
  };
  for (const Case& c : {Case{"termination", Termination(), true}, Case{"error", Errorf("tick failed"), false}}) {
    SCOPED_TRACE(c.name);
    Probe game;
    int w = 0, h = 0;
    game.on_update = [&](int tick) -> Result<void> {
      if (tick == 1) WindowSize(&w, &h);
      if (tick < 4) return {};
      return Fail(c.end);
    };
    auto r = RunGame(game);
    EXPECT_EQ(r.has_value(), c.ok);
    if (!c.ok) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().Message(), "tick failed");
    }
    EXPECT_EQ(game.seen.size(), 4u);
    EXPECT_GE(game.draws, 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
  }
}

// A screen smaller than the window is scaled into it; frames that change in
// a part are copied into the window only there. The window ends showing
// the last frame drawn, as a whole copy would show it, bars included.
TEST_F(RunTest, TheWindowShowsTheLastFrameWhenPartsAreCopied) {
  ClearScriptedInput();
  SetWindowSize(640, 360);
  // 300x180 into 640x360: twice the size, bars 20 pixels wide each side.
  struct Mover : Game {
    Image back;
    int tick = 0, drawn = -1;
    Result<void> Update() override {
      if (++tick > 12) return Fail(Termination());
      return {};
    }
    void Draw(Image& screen) override {
      if (!back.Valid()) {
        Pixmap p{300, 180, std::vector<std::uint8_t>(300 * 180 * 4)};
        for (std::size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = std::uint8_t(i % 4 == 3 ? 255 : i * 13 / 7);
        back = Image::FromPixmap(p);
      }
      DrawFrameOf(screen, tick);
      drawn = tick;
    }
    void DrawFrameOf(Image& screen, int t) const {
      screen.DrawImage(back, {});
      screen.FillRect(float(40 + 7 * t), 60.5f, 9, 11, Color{250, 250, 250, 255});
      screen.FillRect(200, float(20 + 3 * t), 5, 5, Color{0, 0, 120, 160});
    }
    void Layout(int, int, int* sw, int* sh) override {
      *sw = 300;
      *sh = 180;
    }
  } game;
  ASSERT_TRUE(RunGame(game));
  ASSERT_GT(game.drawn, 1);
  if (!detail::WindowKeepsFrames()) GTEST_SKIP() << "the window does not keep its pixels here";
  Image want = Image::New(300, 180);
  game.DrawFrameOf(want, game.drawn);
  const Pixmap w = want.ReadPixels();
  int ow = 0, oh = 0;
  WindowSize(&ow, &oh);
  ASSERT_EQ(ow, 640);
  ASSERT_EQ(oh, 360);
  const auto got = detail::WindowImage(ow, oh).ReadPremultiplied();
  int wrong = 0;
  for (int y = 0; y < oh; ++y) {
    for (int x = 0; x < ow; ++x) {
      const Color c = x < 20 || x >= 620 ? Color{0, 0, 0, 255} : w.At((x - 20) / 2, y / 2);
      const std::uint8_t* g = &got[(std::size_t(y) * ow + x) * 4];
      if ((g[0] != c.r || g[1] != c.g || g[2] != c.b) && ++wrong <= 3) {
        ADD_FAILURE() << "window pixel " << x << "," << y << ": " << int(g[0]) << "," << int(g[1]) << ","
                      << int(g[2]) << " against " << int(c.r) << "," << int(c.g) << "," << int(c.b);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(RunTest, WindowTakesTheGameIconsAndRemembersItsMode) {
  std::vector<Pixmap> icons;
  for (int i = 0; i < 5; ++i) {
    auto png = lib::ReadFile(lib::FsPath("images/icons/icon-" + std::to_string(i) + ".png"));
    ASSERT_TRUE(png) << png.error().Message();
    auto pix = DecodePNG(*png);
    ASSERT_TRUE(pix) << pix.error().Message();
    icons.push_back(*pix);
  }
  EXPECT_LT(icons.front().width, icons.back().width);
  SetWindowIcon(icons);
  SetWindowIcon({Pixmap{}});  // nothing usable: the icon stays

  int mw = 0, mh = 0;
  MonitorSize(&mw, &mh);
  EXPECT_GT(mw, 0);
  EXPECT_GT(mh, 0);

  SetFullscreen(true);
  EXPECT_TRUE(IsFullscreen());
  SetFullscreen(false);
  EXPECT_FALSE(IsFullscreen());
  SetWindowSize(800, 450);
  int w = 0, h = 0;
  WindowSize(&w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 450);
}

TEST(ErrorBoxTest, WritesToStandardErrorWithoutADisplay) {
  // Under the offscreen driver a real box would wait for a click that never
  // comes. (The Windows tests draw through a real hidden window.)
  testing_support::ScopedEnv headless("SDL_VIDEODRIVER", "offscreen");
  ::testing::internal::CaptureStderr();
  ShowErrorBox("ORIHA", "failed to load settings: broken");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("failed to load settings: broken"), std::string::npos);
}

// An endless silent stream that counts its reads and the threads that read
// it (and have ended), and ends the process if it is read once the engine
// has shut down.
std::atomic<int> g_reads{0};
std::atomic<int> g_readers{0}, g_readers_ended{0};
std::atomic<bool> g_shut{false};
std::mutex g_read_mu;
std::condition_variable g_read_cv;
// One a reading thread, gone when that thread ends.
struct Reader {
  Reader() { ++g_readers; }
  ~Reader() { ++g_readers_ended; }
};
class CountingStream : public audio::Stream {
 public:
  Result<std::size_t> Read(std::span<std::uint8_t> buf) override {
    if (g_shut.load()) std::_Exit(5);
    thread_local Reader reader;
    {
      std::lock_guard<std::mutex> lock(g_read_mu);
      ++g_reads;
    }
    g_read_cv.notify_all();
    std::fill(buf.begin(), buf.end(), std::uint8_t{0});
    return buf.size();
  }
  Result<std::int64_t> Seek(std::int64_t offset, audio::Whence) override { return offset; }
  std::int64_t Length() const override { return -1; }
};

// The normal end of the game: after Shutdown nothing of SDL's runs (the
// mixer's thread on a device or on the clock that stands in for one has
// ended, the renderer and the window are gone), output is not opened again,
// and what is still held (a static image, a playing voice) is let go with
// the statics at exit.
TEST(ShutdownTest, StopsMixingAndDrawingBeforeTheStaticsGo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* driver : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    EXPECT_EXIT(
        {
          SDL_setenv("SDL_AUDIODRIVER", driver, 1);
          static Image kept;
          if (!InitHeadless()) std::_Exit(2);
          kept = Image::New(8, 8);
          kept.Clear();
          audio::EnsureOutput();
          static auto voice = audio::NewPlayer(std::make_shared<CountingStream>());
          voice->Play();
          // The mixer runs before the end: its first read is awaited, with a
          // deadline only for a mixer that never starts.
          {
            std::unique_lock<std::mutex> lock(g_read_mu);
            if (!g_read_cv.wait_for(lock, std::chrono::seconds(60), [] { return g_reads.load() > 0; })) std::_Exit(3);
          }
          Shutdown();
          g_shut = true;
          // Every thread that mixed has ended: none reads on while the statics go.
          if (g_readers_ended.load() != g_readers.load()) std::_Exit(7);
          audio::EnsureOutput();
          if (audio::HasOutput() || SDL_WasInit(0) != 0) std::_Exit(4);
          if (detail::Renderer() != nullptr || detail::Window() != nullptr) std::_Exit(6);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace engine
