// What the scene tests share: a do-nothing stand-in for every scene a test
// does not exercise, and a game that runs a scene manager at a fixed layout.
#pragma once

#include "engine/run.hpp"
#include "game/scene/scene.hpp"
#include "game/scene/scenemanager.hpp"

namespace scenetest {

class Plain : public game::scene::Scene {
 public:
  void Draw(engine::Image&) override {}
  engine::Result<void> Update(game::scene::SceneManager&) override { return {}; }
};

class Driver : public engine::Game {
 public:
  explicit Driver(int width = 1920, int height = 1080) : width_(width), height_(height) {}
  game::scene::SceneManager* sm = nullptr;
  engine::Result<void> Update() override { return sm->Update(); }
  void Draw(engine::Image& screen) override { sm->Draw(screen); }
  void Layout(int, int, int* w, int* h) override {
    *w = width_;
    *h = height_;
  }

 private:
  int width_, height_;
};

}  // namespace scenetest
