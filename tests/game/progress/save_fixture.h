// A save manager in a test scene: its own temporary save folder, a clock the test moves,
// small tuning (price and start-money curves, two characters, three win sets) and a catalogue.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/store/store_test_support.h"
#include "game/catalogue/meta_data.h"
#include "game/channel/kovra_ads.h"
#include "game/core/shared_values.h"
#include "game/core/variables.h"
#include "game/progress/save_game_manager.h"

namespace testsupport {

class RecordingAnalytics : public KovraBase::KovraAnalytics {
 public:
  void OnLevelStarted(int32_t level) override { calls.push_back("started " + std::to_string(level)); }
  void OnLevelCompleted(int32_t level) override { calls.push_back("completed " + std::to_string(level)); }
  void OnLevelCompleted(int32_t level, int32_t) override { OnLevelCompleted(level); }
  void OnLevelFailed(int32_t level) override { calls.push_back("failed " + std::to_string(level)); }
  void OnLevelFailed(int32_t level, int32_t) override { OnLevelFailed(level); }
  void TrackDesignEvent(const std::string& name, float) override { calls.push_back("event " + name); }
  std::vector<std::string> calls;
};

struct SaveWorld {
  SaveWorld() {
    now = *ParseIsoDateTime("2024-05-01T12:00:00Z");
    variables.upgrades.upgradeToPrice = engine::Curve::Linear(0, 100, 10, 1100);       // 100 more per upgrade
    variables.upgrades.upgradesToStartMoney = engine::Curve::Linear(0, 50, 10, 550);   // 50 more per upgrade
    variables.player.characters = {engine::TemplateRef("Male"), engine::TemplateRef("Female")};
    variables.level.levelWins = {engine::TemplateRef("Heli"), engine::TemplateRef("Rocket"), engine::TemplateRef("Bike")};
    AddSharedValues(values);
  }

  SaveGameManager::Wiring MakeWiring() {
    SaveGameManager::Wiring w;
    w.saveDirectory = dir.Path();
    w.variables = &variables;
    w.metaData = &catalogue;
    w.posCollectibleModelCount = pairs;
    w.negCollectibleModelCount = pairs;
    w.analytics = &analytics;
    w.WireSharedValues(values);
    w.now = [this] { return now; };
    return w;
  }

  // Creates the manager (its creation step loads the save).
  SaveGameManager& Start() { return Start(MakeWiring()); }
  SaveGameManager& Start(SaveGameManager::Wiring wiring) {
    object = &scene.CreateObject("SaveGameManager");
    manager = &object->AddComponent<SaveGameManager>(std::move(wiring));
    return *manager;
  }
  // Quits (the quit notification saves) and starts the game again on the same folder.
  SaveGameManager& Restart() {
    scene.NotifyApplicationQuit();
    Stop();
    return Start();
  }
  void Stop() {
    scene.Destroy(object);
    scene.FlushDestroyed();
    manager = nullptr;
  }
  std::string SavePath() const { return dir.File("savegame.json"); }

  BuyableItem& AddItem(const std::string& id, int32_t price, std::vector<BuyableItem*> required = {}) {
    auto item = std::make_unique<BuyableItem>();
    item->internalId = id;
    item->itemName = id;
    item->price = price;
    item->requiredItems = std::move(required);
    BuyableItem& added = catalogue.AddItem(std::move(item));
    added.OnEnable();
    return added;
  }

  StoreTempDir dir;
  engine::AssetSet values;  // the shared values; outlives the scene
  engine::Scene scene;
  DateTime now;
  Variables variables;
  MetaData catalogue;
  RecordingAnalytics analytics;
  int32_t pairs = 5;
  engine::Object* object = nullptr;
  SaveGameManager* manager = nullptr;
};

}  // namespace testsupport
