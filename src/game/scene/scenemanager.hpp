// The scene manager: the one current scene, the live save record of the
// playthrough and the drawn cursor. Scenes reach it from their Update to
// change scenes, save and load.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/error.hpp"
#include "engine/graphics.hpp"
#include "game/resource/music.hpp"
#include "game/scene/cursor.hpp"
#include "game/savedata/savedata.hpp"
#include "game/scene/scene.hpp"
#include "game/windowstate/confirmstate/confirmstate.hpp"
#include "game/windowstate/menustate/menustate.hpp"

namespace game::scene {

// Makes the scene object for a scene name; MakeScene in the game, small
// scenes of their own in the tests.
using SceneFactory =
    std::function<std::unique_ptr<Scene>(const std::string& name, const std::string& id, const std::string& variant)>;

class SceneManager {
 public:
  explicit SceneManager(SceneFactory make = MakeScene);
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  // One tick. engine::Termination() from the scene is passed on unchanged.
  engine::Result<void> Update();
  // The scene, then the cursor, then the debug overlay.
  void Draw(engine::Image& screen);

  // Makes a fresh scene of the named kind current at once; an unknown name
  // is a fault. Safe from inside the current scene's Update: the previous
  // scene object stays alive until the end of the tick.
  void GoTo(const std::string& name, const std::string& id, const std::string& variant);

  // The save made at every scripted scene change; the caller then calls
  // GoTo with the same three values. A scene that is not Savable writes
  // nothing of its own. Only a failed automatic save is an error: a progress
  // record that cannot take the owned objects now is logged.
  engine::Result<void> Save(Scene& scene, const std::string& nextName, const std::string& nextID,
                            const std::string& nextVariant);
  // Writes the live record as slot "auto" when the current scene is Savable.
  engine::Result<void> Autosave();
  engine::Result<void> SaveToSlot(const std::string& slot);
  // Loads the slot and resumes it on trial: the scene it resumes is taken
  // once it has been made, updated and drawn without a fault or an error
  // (a scene it changes to on that first update is tried in turn). One that
  // fails meanwhile is refused as the check refuses (the slot then lists as
  // not loadable, see savedata::NoteFailedResumption) and play goes back to
  // the scene and record the load replaced. Nothing of a trial reaches the
  // player, the platform or a file before it is taken (at the next tick):
  // music and sounds stay as they were, achievements, the progress record's
  // writes and an automatic save wait. `menu`, when the load came from one,
  // gets the slots anew at a refusal.
  engine::Result<void> LoadFromSlot(const std::string& slot, windowstate::menustate::Menu* menu = nullptr);

  // The automatic save's file an end in a fault must not offer again: the
  // live record is the one this run resumed from it, and the file still
  // holds what was read then (no newer one is in place). Else nothing.
  std::optional<std::string> AutosaveToHoldBack() const;

  // Takes the slot load or save chosen in the scene's system menu; it runs
  // on the loop right after the scene's update. A load that fails is logged
  // and leaves the player where they were; a failed save ends the run
  // through this tick's result.
  void HandleSaveFromMenu(windowstate::menustate::Menu& menu);
  // The answer to "loadautosave" (nothing when there is no confirmation). A
  // "yes" whose automatic save cannot be loaded or resumed is logged and play
  // goes on.
  engine::Result<void> HandleAutosaveFromConfirm(const windowstate::confirmstate::Confirm* confirm);

  // The live record of a new game.
  engine::Result<void> InitSaveData();
  // The live record from the start entry's start data.
  engine::Result<void> LaunchSaveData();

  Scene* Current() const { return current.get(); }
  const class cursor& Cursor() const { return cursor; }

  savedata::Data SaveData;

 private:
  struct slotRequest {
    bool load = false;
    int slot = 0;
    windowstate::menustate::Menu* menu = nullptr;
  };
  engine::Result<void> runSlotRequests();

  // A loaded record on trial, with what it replaced.
  struct trial {
    // Declared here, defaulted out of line: clang cannot default-construct a
    // nested class with member initializers while its enclosing one is open.
    trial();
    std::string slot;
    std::string bytes;  // the slot's file as it was read
    // As they were before the load.
    savedata::Data record;
    std::optional<std::string> resumedAutosave;
    std::unique_ptr<Scene> scene;
    windowstate::menustate::Menu* menu = nullptr;  // of `scene`'s state
    resource::MusicPlayer music;
    // The automatic save made meanwhile, written once the load is taken.
    std::optional<savedata::Data> autosave;
    bool updated = false;  // the scene now current had its first update
    bool drawn = false;    // and was drawn after it: taken at the next tick
  };
  void enter(std::unique_ptr<Scene> next, const std::string& name, const std::string& id);
  // Ends the holds of a trial's traces: done when taken, else dropped.
  void releaseTrial(bool taken);
  engine::Result<void> takeTrial();
  engine::Result<void> writeAutosave(const savedata::Data& record);
  void refuseTrial(const std::string& why);

  SceneFactory make;
  std::optional<trial> onTrial;
  // What the live record was resumed from when it was the automatic save:
  // the file's bytes as read (see AutosaveToHoldBack).
  std::optional<std::string> resumedAutosave;
  std::unique_ptr<Scene> current;
  class cursor cursor;
  // Scenes replaced during this tick, released when it ends.
  std::vector<std::unique_ptr<Scene>> retired;
  std::vector<slotRequest> slotRequests;
};

}  // namespace game::scene
