// The player's settings: one process-wide value read by every subsystem.
#pragma once

#include <string>

#include "engine/error.hpp"

namespace game::settings {

// "1280x720", "1920x1080" or "2560x1440"; any other text counts as 1920x1080.
using Resolution = std::string;
int Width(const Resolution& r);
int Height(const Resolution& r);

using AnswerSpeed = std::string;

struct Settings {
  bool Fullscreen = false;
  std::string Lang;
  int FXVolume = 0;
  int MusicVolume = 0;
  settings::Resolution Resolution;
  settings::Resolution WindowedResolution;
  settings::AnswerSpeed AnswerSpeed;
};

// Empty until Load fills it.
Settings& Current();

}  // namespace game::settings
