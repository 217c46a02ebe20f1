// The gold digger, the enemy's visible model: two variants of primitives (the socialite with her
// handbag, the prospector with his pickaxe), one shown per level as the level catalogue chose
// (LevelGenerator::GoldDiggerModelIndex), with a walk, a wave and the grab of an encounter played
// as simple procedural poses of its limbs.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: lives with its enemy (one level).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"

// One variant's moving parts (each a pivot object turned about its local x).
struct GoldDiggerRig {
  engine::Ref<engine::Object> root;
  engine::Ref<engine::Object> armL, armR, legL, legR, body;
};

class GoldDigger : public engine::Component {
 public:
  static constexpr float kWaveSeconds = 1.2f;
  static constexpr float kEncounterSeconds = 0.8f;

  std::vector<GoldDiggerRig> models;
  std::string encounterSfx = "gold_digger";
  // The model index of the level (set from the level's catalogue on the first frame; tests set it).
  int modelIndex = -1;
  // The model turned to face back along its object's forward: an idle gold digger stands facing
  // the oncoming player (a walking one faces where it walks).
  bool facesBack = false;

  void SetModel();
  void FaceBack();
  void PlayWalk(float speed);
  void PlayWave();
  void PlayEncounter();
  int ActiveModel() const { return active_; }
  // "walk", "wave", "encounter", or "" before the first move.
  std::string_view LastTrigger() const;
  float AnimatorSpeed() const { return speed_; }

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  enum class Move : uint8_t { None, Walk, Wave, Encounter };
  void StartMove(Move move);
  void Pose(float t);
  // True while the pose changes with time (a walk, a wave or a grab still playing).
  bool Moving(float t) const;
  int active_ = 0;
  Move move_ = Move::None;
  float speed_ = 1.0f;
  float time_ = 0.0f;      // seconds into the current move
  float walkPhase_ = 0.0f;
  // The pose of a standing move is written once; set again when the move or the model changes.
  bool posedStill_ = false;
};

// Builds both variants under `o` and the GoldDigger that switches them.
GoldDigger& BuildGoldDiggerLook(engine::Object& o);
