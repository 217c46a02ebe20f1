// The level-type specific half of the player: a sibling component that the player asks first
// on every contact and calls every frame, and that shows outfit changes. Normal levels use
// PlayerBehaviourStandard: an upgrade spins the character and changes the outfit half-way with
// a title over its head; a downgrade changes at once, shows the lower title and freezes the
// game for an instant (unless the change came from a percentage, which downgrades at once).
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: lives with the player, one level.
#pragma once

#include <string>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"

namespace engine {
class Collider;
class Object;
class TextRenderer3D;
}  // namespace engine
class AudioSfx;
class MoneyPile;
class Player;

class PlayerBehaviour : public engine::Component {
 public:
  engine::Ref<engine::Object> fxUpgrade;
  engine::Ref<engine::Object> fxDowngrade;
  const AudioSfx* upgradeSfx = nullptr;
  const AudioSfx* downgradeSfx = nullptr;

  void Awake() override;
  // Called by the player every frame, first thing.
  virtual void OnUpdate() {}
  // Asked first on every trigger contact; true means handled.
  virtual bool TriggerEntered(engine::Collider& /*collider*/) { return false; }
  // True while the behaviour sets the run's speed itself (the player then leaves it alone).
  virtual bool DrivesSpeed() const { return false; }
  virtual void UpgradeOutfit(int outfitIndex, bool instant) = 0;
  virtual void DowngradeOutfit(int outfitIndex, bool instant) = 0;
  // Moves the character to the outfit its stack's wealth calls for, up or down.
  void UpdateOutfit(bool instant);

  Player* GetPlayer() const { return player_.Get(); }

 protected:
  engine::Ref<Player> player_;
  engine::Ref<MoneyPile> moneyPile_;
};

class PlayerBehaviourStandard : public PlayerBehaviour {
 public:
  // The outfit title shown over the head for a moment, when no popup screen is hooked up.
  engine::Ref<engine::TextRenderer3D> titleText;
  // The outfit popup screens (set at start-up by the layer that has them): the new title,
  // whether it is an upgrade, and the player's object to follow. Null: the world-space title.
  using TitlePopup = void (*)(const std::string& title, bool upgrade, engine::Object& player);
  static void SetTitlePopup(TitlePopup popup) { titlePopup_ = popup; }

  void UpgradeOutfit(int outfitIndex, bool instant) override;
  void DowngradeOutfit(int outfitIndex, bool instant) override;
  // A level torn down during a hit-stop must not leave the game frozen.
  void OnDestroy() override;

 private:
  void ShowTitle(const std::string& title, bool upgrade);
  void HitStop();
  bool hitStopActive_ = false;
  static inline TitlePopup titlePopup_ = nullptr;
};
