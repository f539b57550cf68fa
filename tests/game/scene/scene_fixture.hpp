// Small scenes and a temporary configuration folder for the scene tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/run.hpp"
#include "game/scene/scenemanager.hpp"
#include "game/settings/settings.hpp"
#include "game/util/uitext.hpp"
#include "support/portable.hpp"

namespace scenetest {

namespace fs = std::filesystem;
using game::scene::SceneManager;

using testing_support::ReadFile;

// What the test scenes did, in order.
inline std::vector<std::string>& Events() {
  static std::vector<std::string> e;
  return e;
}

struct Made {
  std::string name, id, variant;
};

// A scene that records its calls and runs an optional step in its update.
class TestScene : public game::scene::Scene {
 public:
  explicit TestScene(Made m) : made(std::move(m)) {}
  ~TestScene() override { Events().push_back("destroy " + made.name); }
  void Draw(engine::Image& screen) override {
    Events().push_back("draw " + made.name);
    if (fill.a != 0) screen.Fill(fill);
  }
  engine::Result<void> Update(SceneManager& game) override {
    ++updates;
    Events().push_back("update " + made.name);
    if (step) return step(game, *this);
    return {};
  }

  Made made;
  int updates = 0;
  engine::Color fill;  // filled over the whole screen when drawn
  std::function<engine::Result<void>(SceneManager&, TestScene&)> step;
};

// Writes a backlog key and an owned object named after itself.
class SavableScene : public TestScene, public game::scene::Savable {
 public:
  using TestScene::TestScene;
  void Save(game::savedata::Data& record) override {
    ++saves;
    record.Backlog = std::vector<std::string>{"main-" + std::to_string(saves)};
  }
  int saves = 0;
};

class QuickScene : public SavableScene, public game::scene::QuickSavable {
 public:
  using SavableScene::SavableScene;
  void QuickSave(game::savedata::Data& record) override {
    ++quickSaves;
    record.Backlog = std::vector<std::string>{"quick"};
  }
  int quickSaves = 0;
};

// A place the game's check lets a record resume at whatever its ID and
// variant: the tests' records that are loaded again are saved there, and it
// is made as a quick-savable test scene.
inline constexpr const char* kResumable = "endroll";

// Scene names of the tests: "plain", "savable", "quick", kResumable; any other
// name goes to the game's own table (and so faults).
inline std::unique_ptr<game::scene::Scene> MakeTestScene(const std::string& name, const std::string& id,
                                                         const std::string& variant) {
  Made m{name, id, variant};
  if (name == "plain") return std::make_unique<TestScene>(m);
  if (name == "savable") return std::make_unique<SavableScene>(m);
  if (name == "quick" || name == kResumable) return std::make_unique<QuickScene>(m);
  return game::scene::MakeScene(name, id, variant);
}

// Each test gets its own configuration folder (settings, saves, marker).
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.emplace("oriha-scene");
    dir = tmp_->Path();
    ASSERT_FALSE(dir.empty());
    config_.emplace(dir);
    ASSERT_TRUE(game::settings::Load());
    // The loads' check reads the chapter names.
    ASSERT_TRUE(game::util::LoadUIText(game::settings::Current().Lang));
    ASSERT_TRUE(engine::InitHeadless());  // the cursor loads its pictures on the first tick
    Events().clear();
  }
  void TearDown() override {
    config_.reset();
    tmp_.reset();
  }

  fs::path dir;

 private:
  std::optional<testing_support::TempDir> tmp_;
  std::optional<testing_support::ConfigFolderOverride> config_;
};

template <class T = TestScene>
T* CurrentAs(SceneManager& sm) {
  return dynamic_cast<T*>(sm.Current());
}

}  // namespace scenetest
