// The run loop and the window. Update runs at a fixed rate (30 ticks a second
// unless changed) with bounded catch-up; Draw once per displayed frame onto
// the screen image, whose size is what Layout answers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"

namespace engine {

class Game {
 public:
  virtual ~Game() = default;
  // An error ends the run; Termination() ends it normally.
  virtual Result<void> Update() = 0;
  virtual void Draw(Image& screen) = 0;
  // Outside (window) size in, logical screen size out.
  virtual void Layout(int outside_width, int outside_height, int* screen_width, int* screen_height) = 0;
};

// Window settings; may be called before RunGame (they apply when the window
// opens) or from inside Update.
void SetWindowTitle(const std::string& title);
void SetWindowPosition(int x, int y);
void SetWindowSize(int width, int height);
void WindowSize(int* width, int* height);
void SetWindowIcon(const std::vector<Pixmap>& icons);
void SetFullscreen(bool on);
bool IsFullscreen();
void SetCursorHidden(bool hidden);
// Size of the monitor the window is on (before RunGame: the primary one).
void MonitorSize(int* width, int* height);

void SetTPS(int ticks_per_second);
int TPS();
double ActualFPS();
double ActualTPS();

// Runs until Update returns an error. Termination() gives success; any other
// error is returned. A fault raised by Update or Draw propagates out as an
// exception (the game's own trap is expected to catch it inside the tick).
Result<void> RunGame(Game& game);

// Headless use (tests, benchmarks): brings up the video side with a hidden
// window so images can be made and drawn, without a run loop. Idempotent.
Result<void> InitHeadless();

// Drives a game tick by tick without a real loop: one Update (with the
// scripted input set before it, if any) and, when draw is true and Update
// succeeded, one Draw onto an off-screen screen image of the Layout size.
// Returns Update's result (Termination() included, as it came).
Result<void> StepGame(Game& game, bool draw = true);
// The screen image of StepGame's last draw. It shares the image that the
// next draw of the same size paints over.
Image LastScreen();

// The end of the engine, once the game is over and before the process
// exits: the audio output stopped, the renderer and window destroyed, SDL
// shut down. Nothing of SDL's then still runs (the mixer's thread, a GPU
// driver's threads) while the process's static objects are destroyed and
// the libraries unload. Images still held are let go without textures.
void Shutdown();

// A native modal error box; returns at once when no display exists.
void ShowErrorBox(const std::string& title, const std::string& message);

}  // namespace engine
