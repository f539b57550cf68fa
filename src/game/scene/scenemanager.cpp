#include "game/scene/scenemanager.hpp"

#include <fmt/format.h>

#include <utility>

#include "engine/audio.hpp"
#include "engine/fault.hpp"
#include "engine/log.hpp"
#include "game/fx/fx.hpp"
#include "game/platform/platform.hpp"
#include "game/resource/music.hpp"
#include "game/resource/resource.hpp"
#include "game/savedata/global/global.hpp"
#include "game/savedata/runs.hpp"
#include "game/settings/settings.hpp"
#include "game/util/debug.hpp"
#include "game/util/debugprint/debugprint.hpp"
#include "game/util/fileio.hpp"
#include "game/util/input/input.hpp"

namespace game::scene {

namespace {

// The owned-object map as one overlay line, "map[key:count ...]".
std::string objectMapLine(const savedata::ObjectMap& objects) {
  std::string out = "map[";
  bool first = true;
  for (const auto& [key, count] : objects) {
    if (!first) out += ' ';
    first = false;
    out += fmt::format("{}:{}", key.String(), count);
  }
  return out + "]";
}

}  // namespace

SceneManager::trial::trial() = default;
SceneManager::SceneManager(SceneFactory make) : make(std::move(make)) {}
SceneManager::~SceneManager() {
  // A run that ends with a load on trial (a quit at its first tick) never
  // took it.
  if (onTrial) releaseTrial(false);
}

engine::Result<void> SceneManager::Update() {
  if (onTrial && onTrial->drawn) {
    if (auto r = takeTrial(); !r) return r;
  }
  util::debugprint::Update();
  util::input::Update();
  if (auto r = resource::CurrentMusicPlayer.Update(); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to update music player"));
  }
  util::debugprint::AddLine(objectMapLine(SaveData.ObjectMap));
  if (SaveData.Inventory.empty()) {
    if (auto r = LaunchSaveData(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to initialize state"));
  }
  if (!resource::IsLoaded()) {
    if (auto r = resource::Load(settings::Current().Lang); !r) {
      return engine::Fail(engine::Wrapf(r.error(), "failed to load resources"));
    }
  }
  if (!fx::IsLoaded) {
    if (auto r = fx::Load(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to load fx"));
  }

  // Scenes replaced while this tick runs are released when it ends, on
  // every way out.
  struct releaseRetired {
    std::vector<std::unique_ptr<Scene>>& scenes;
    ~releaseRetired() { scenes.clear(); }
  } release{retired};

  if (!current) engine::Fault("no current scene");
  if (onTrial && !onTrial->updated) {
    // A resumed scene's first update: a fault or an error refuses the load.
    const Scene* tried = current.get();
    engine::Result<void> r;
    if (auto fault = engine::Trap([&] { r = current->Update(*this); })) {
      engine::LogLine(fault->Text());
      refuseTrial("panic: " + fault->message);
    } else if (!r && engine::IsTermination(r.error())) {
      return r;
    } else if (!r) {
      refuseTrial(engine::Wrapf(r.error(), "failed to update current scene").Message());
    } else if (current.get() == tried) {
      onTrial->updated = true;
    }
    // Else it changed scene at once: the next one is tried in its turn.
  } else if (auto r = current->Update(*this); !r) {
    if (engine::IsTermination(r.error())) return r;
    return engine::Fail(engine::Wrapf(r.error(), "failed to update current scene"));
  }
  // The menu's slot requests run after the scene, before anything else
  // reads the record or the scene again.
  if (auto r = runSlotRequests(); !r) return r;

  if (auto r = cursor.update(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update cursor"));
  if (auto r = platform::Update(); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to update platform"));
  return {};
}

void SceneManager::Draw(engine::Image& screen) {
  if (onTrial && current) {
    if (auto fault = engine::Trap([&] { current->Draw(screen); })) {
      engine::LogLine(fault->Text());
      refuseTrial("panic: " + fault->message);
      current->Draw(screen);
    } else if (onTrial->updated) {
      // Made, updated and drawn: the load is taken at the next tick.
      onTrial->drawn = true;
    }
  } else if (current) {
    current->Draw(screen);
  }
  cursor.draw(screen);
  util::debugprint::Draw(screen);
}

void SceneManager::GoTo(const std::string& name, const std::string& id, const std::string& variant) {
  auto next = make(name, id, variant);
  if (current) retired.push_back(std::move(current));
  enter(std::move(next), name, id);
}

void SceneManager::enter(std::unique_ptr<Scene> next, const std::string& name, const std::string& id) {
  // Past the language menu the run's save folder is known: from here an end
  // the game cannot see still leaves a sign there.
  if (name != "launch") savedata::MarkRun();
  engine::Logf("scene changed: {} {}", name, id);
  resource::CurrentMusicPlayer.SceneChanged();
  showUniqueCursorPosition = false;
  isAllCursorHidden = false;
  current = std::move(next);
}

engine::Result<void> SceneManager::Save(Scene& scene, const std::string& nextName, const std::string& nextID,
                                        const std::string& nextVariant) {
  if (auto* s = dynamic_cast<Savable*>(&scene)) s->Save(SaveData);
  SaveData.Backlog.SetEmpty();
  SaveData.EffectInQueue = savedata::ItemEffect{};
  SaveData.Progress = savedata::Progress{nextName, nextID, nextVariant};
  // The scene reached is saved whatever becomes of the progress record (held
  // by another copy, say): the objects it could not take stay marked in
  // memory and reach it at a later write.
  if (auto r = savedata::global::MergeObjectMap(SaveData.ObjectMap); !r) {
    engine::Logf("failed to merge object map: {}", r.error().Message());
  }
  if (auto r = Autosave(); !r) {
    engine::Logf("failed to autosave: {}", r.error().Message());
    return r;
  }
  return {};
}

engine::Result<void> SceneManager::Autosave() {
  auto* s = dynamic_cast<Savable*>(current.get());
  if (s == nullptr) {
    engine::Logf("scene {} is not compatible with save", SaveData.Progress.SceneName);
    return {};
  }
  SaveData.Snapshot = savedata::Snapshot{};
  s->Save(SaveData);
  // Written once the load on trial is taken; never if it is refused.
  if (onTrial) {
    onTrial->autosave = SaveData;
    return {};
  }
  return writeAutosave(SaveData);
}

engine::Result<void> SceneManager::writeAutosave(const savedata::Data& record) {
  if (auto r = record.Save("auto"); !r) return engine::Fail(engine::Wrapf(r.error(), "failed to autosave data"));
  engine::Logf("autosaved data to slot: {}", "auto");
  return {};
}

engine::Result<void> SceneManager::SaveToSlot(const std::string& slot) {
  if (auto* q = dynamic_cast<QuickSavable*>(current.get())) {
    q->QuickSave(SaveData);
  } else if (auto* s = dynamic_cast<Savable*>(current.get())) {
    SaveData.Snapshot = savedata::Snapshot{};
    s->Save(SaveData);
  } else {
    engine::Logf("scene {} is not compatible with save", SaveData.Progress.SceneName);
    return {};
  }
  if (auto r = SaveData.Save(slot); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to save data to slot {}", slot));
  }
  engine::Logf("saved data to slot: {}", slot);
  return {};
}

engine::Result<void> SceneManager::LoadFromSlot(const std::string& slot, windowstate::menustate::Menu* menu) {
  // Loads come from a scene's update or its menu, and a trial ends by the
  // tick after its scene's first update: none can start while one runs.
  if (onTrial) engine::Fault("a slot load while another load is on trial");
  savedata::Data record;
  std::string bytes;
  if (auto r = record.Load(slot, savedata::playable::Check, &bytes); !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to load data from slot {}", slot));
  }
  engine::Logf("loaded data from slot: {}", slot);
  const auto p = record.Progress;
  std::unique_ptr<Scene> next;
  if (auto fault = engine::Trap([&] { next = make(p.SceneName, p.SceneID, p.Variant); })) {
    engine::LogLine(fault->Text());
    const auto refused = savedata::NoteFailedResumption(slot, bytes, "panic: " + fault->message);
    return engine::Fail(engine::Wrapf(refused, "failed to load data from slot {}", slot));
  }
  // What the load replaces stays until its scene has run once, and what
  // the trial does stays held until then.
  onTrial.emplace();
  onTrial->slot = slot;
  onTrial->bytes = bytes;
  onTrial->record = std::move(SaveData);
  onTrial->resumedAutosave = std::move(resumedAutosave);
  onTrial->scene = std::move(current);
  onTrial->menu = menu;
  onTrial->music = resource::CurrentMusicPlayer;
  engine::audio::HoldChanges();
  platform::HoldAchievements();
  savedata::global::HoldWrites();
  resumedAutosave.reset();
  if (slot == savedata::AutoSlot) resumedAutosave = std::move(bytes);
  SaveData = std::move(record);
  enter(std::move(next), p.SceneName, p.SceneID);
  return {};
}

void SceneManager::releaseTrial(bool taken) {
  engine::audio::ReleaseChanges(taken);
  platform::ReleaseAchievements(taken);
  // A failed write of the progress record during play is only logged.
  if (auto r = savedata::global::ReleaseWrites(taken); !r) engine::LogLine(r.error().Message());
}

engine::Result<void> SceneManager::takeTrial() {
  trial t = std::move(*onTrial);
  onTrial.reset();
  releaseTrial(true);
  if (t.autosave) {
    if (auto r = writeAutosave(*t.autosave); !r) {
      engine::Logf("failed to autosave: {}", r.error().Message());
      return r;
    }
  }
  return {};
}

void SceneManager::refuseTrial(const std::string& why) {
  trial t = std::move(*onTrial);
  onTrial.reset();
  releaseTrial(false);
  resource::CurrentMusicPlayer = std::move(t.music);
  const auto refused = savedata::NoteFailedResumption(t.slot, t.bytes, why);
  if (t.slot == savedata::AutoSlot) {
    engine::Logf("failed to load autosave: failed to load data from slot auto: {}", refused.Message());
  } else {
    engine::Logf("failed to load data from slot {}: {}", t.slot, refused.Message());
  }
  // Back where the player was, with the record they had.
  if (current) retired.push_back(std::move(current));
  current = std::move(t.scene);
  SaveData = std::move(t.record);
  resumedAutosave = std::move(t.resumedAutosave);
  if (t.menu != nullptr) {
    if (auto infos = savedata::LoadSlotInfos()) {
      t.menu->Slots = std::make_shared<const windowstate::menustate::SlotMap>(std::move(*infos));
    } else {
      engine::Logf("failed to load slot infos: {}", infos.error().Message());
    }
  }
}

std::optional<std::string> SceneManager::AutosaveToHoldBack() const {
  if (!resumedAutosave) return std::nullopt;
  const std::string path = savedata::SlotPath(savedata::AutoSlot);
  // Of this save folder only (the language it was resumed in), and only
  // while no newer one is in place.
  auto now = util::ReadWholeFile(path);
  if (!now || *now != *resumedAutosave) return std::nullopt;
  return path;
}

void SceneManager::HandleSaveFromMenu(windowstate::menustate::Menu& menu) {
  if (menu.LoadSlot != 0) slotRequests.push_back({true, menu.LoadSlot, &menu});
  if (menu.SaveSlot != 0) slotRequests.push_back({false, menu.SaveSlot, &menu});
  if (menu.LoadSlot != 0 || menu.SaveSlot != 0) {
    menu.LoadSlot = 0;
    menu.SaveSlot = 0;
  }
}

engine::Result<void> SceneManager::runSlotRequests() {
  auto requests = std::exchange(slotRequests, {});
  for (const auto& req : requests) {
    const std::string slot = std::to_string(req.slot);
    if (req.load) {
      // One that cannot be loaded now (changed since the list was read)
      // is named, and lists as it is.
      if (auto r = LoadFromSlot(slot, req.menu); !r) engine::LogLine(r.error().Message());
    } else if (auto r = SaveToSlot(slot); !r) {
      return r;
    }
    auto infos = savedata::LoadSlotInfos();
    if (!infos) return engine::Fail(engine::Wrapf(infos.error(), "failed to load slot infos"));
    req.menu->Slots = std::make_shared<const windowstate::menustate::SlotMap>(std::move(*infos));
  }
  return {};
}

engine::Result<void> SceneManager::HandleAutosaveFromConfirm(const windowstate::confirmstate::Confirm* confirm) {
  if (confirm == nullptr || confirm->ID != "loadautosave") return {};
  if (confirm->Value == "no") {
    if (auto r = savedata::DeleteAbnormalEnd(); !r) engine::Logf("failed to delete abnormal end: {}", r.error().Message());
    return {};
  }
  if (confirm->Value == "yes") {
    if (auto r = savedata::DeleteAbnormalEnd(); !r) engine::LogLine(r.error().Message());
    // No automatic save yet (the run ended before its first scene change),
    // one that cannot be read, or one the game cannot resume, now or once
    // its scene has run (see LoadFromSlot): ending the run again would only
    // ask the same question at the next start. The record stays and the
    // preface goes on.
    if (auto r = LoadFromSlot(std::string(savedata::AutoSlot)); !r) {
      engine::Logf("failed to load autosave: {}", r.error().Message());
    }
    return {};
  }
  return {};
}

engine::Result<void> SceneManager::InitSaveData() {
  auto [data, made] = savedata::New("initial");
  SaveData = std::move(data);
  resumedAutosave.reset();
  if (auto r = made; !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to create new save data"));
  }
  if (!savedata::global::GetLastClearedRoute().empty()) {
    platform::SetAchievement("ENDLESS");
    if (auto r = savedata::global::SetLastClearedRoute(""); !r) {
      engine::LogLine(r.error().Message());
      return r;
    }
  }
  return {};
}

engine::Result<void> SceneManager::LaunchSaveData() {
  auto [data, made] = savedata::New(util::Initial().InitialData);
  SaveData = std::move(data);
  resumedAutosave.reset();
  if (auto r = made; !r) {
    return engine::Fail(engine::Wrapf(r.error(), "failed to create new save data"));
  }
  return {};
}

}  // namespace game::scene
