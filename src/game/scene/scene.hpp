// The interfaces every scene type implements, and the table of scene names.
#pragma once

#include <memory>
#include <string>

#include "engine/error.hpp"
#include "engine/graphics.hpp"

namespace game::savedata {
struct Data;
}

namespace game::scene {

class SceneManager;

class Scene {
 public:
  virtual ~Scene() = default;
  virtual void Draw(engine::Image& screen) = 0;
  // `game` is the scene manager: scenes reach the live record, GoTo and the
  // saves through it. May return engine::Termination() to end the run.
  virtual engine::Result<void> Update(SceneManager& game) = 0;
};

// Optional, tested at run time: the scene writes its part of the play state.
class Savable {
 public:
  virtual ~Savable() = default;
  virtual void Save(savedata::Data& record) = 0;
};

// Optional, tested before Savable by slot saves: the fuller copy.
class QuickSavable {
 public:
  virtual ~QuickSavable() = default;
  virtual void QuickSave(savedata::Data& record) = 0;
};

// A fresh scene object for a scene name of the table; any other name is a
// fault "no such scene: <name> <id>". Scene types are added to the table in
// scene_table.cpp as they are built.
std::unique_ptr<Scene> MakeScene(const std::string& name, const std::string& id, const std::string& variant);

}  // namespace game::scene
