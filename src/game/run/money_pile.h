// The money stack on the player's back: turns the run's wealth into a pile of bank notes that
// grows and shrinks one note at a time, with a sound and an effect per note, and sways when
// the player steers. Note values come from a tuning curve, so a tall stack stands for much more
// money than a short one. The player is the only writer; outfits and the death rule read it.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: lives with the player's template instance, one level; notes are pooled (created once, then
// only shown and hidden).
#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/component.h"
#include "engine/scene/entity.h"

class AudioSfx;
struct MoneyStackVars;
namespace engine { class Object; }

// How the stack steps to a new size. `Instant` is declared for completeness; the per-frame
// stepping has no case for it (nothing passes it).
enum class UpdateMethod : int32_t { Normal = 0, Fast = 1, Instant = 2 };

// One note of the stack; carries the state of its sideways smoothing.
class MoneyPlayer : public engine::Component {
 public:
  float PositionVelocity = 0.0f;
};

class MoneyPile : public engine::Component {
 public:
  // Wiring, set by the player's template before Awake.
  const AudioSfx* growSfx = nullptr;
  const AudioSfx* shrinkSfx = nullptr;
  const MoneyStackVars* variables = nullptr;
  // One note slot (x across, y one note's height, z along the run), scaled by the note
  // template's local scale when the first note is made; notes per layer (x across, y along).
  glm::vec3 moneySize{1.2f, 0.15f, 0.95f};
  glm::ivec2 layerSize{1, 1};
  // The player's lateral move of this frame; read and cleared by the sway.
  float LastPlayerMove = 0.0f;

  void Awake() override;
  // Wires the tuning after Awake (a template sets `variables` before it) and rebuilds the
  // note value table.
  void SetTuning(const MoneyStackVars* tuning);
  void Update() override;

  // Shows the stack for `wealth` at once: no stepping, no per-note sounds.
  void SetMoney(float wealth);
  // Aims the stack at `wealth`; the per-frame update steps it there in `updateMethod`.
  void UpdateOnChange(float wealth, UpdateMethod updateMethod);
  // One note towards the wanted count, or all the way when `instant`.
  void UpdateCount(bool instant);
  // Notes for a wealth: counted from the bottom while the wealth covers them; a partly
  // covered top note counts when at least half of it is covered.
  int GetCount(float value) const;
  // The wealth the stack shows: the exact wealth once settled; while stepping, the value of the
  // visible notes, kept between the wealth before the change and the wealth after it.
  float GetStackWealth() const;
  glm::vec3 GetLocalPosition(int index) const;
  glm::vec3 GetLocalTop() const { return GetLocalPosition(activeCount_); }
  glm::vec3 GetGlobalTop() const;
  // Removes the top note at once, silently; the wealth value is not touched.
  void LoseGoalMoney();
  // Hides the notes from the top down over `duration` seconds; the counts stay.
  void CountDown(float duration);

  int Count() const { return activeCount_; }
  int WantedCount() const { return wantedActiveCount_; }
  bool IsStacking() const { return activeCount_ != wantedActiveCount_; }
  bool HasEarnedMoney() const { return hasEarnedMoney_; }
  const glm::vec3& MoneySize() const { return moneySize; }
  // Value of note `index` (the table's last entry above its end); 0 with an empty table.
  float NoteValue(int index) const;
  // Notes made so far (the pool never shrinks).
  size_t PoolSize() const { return monies_.size(); }
  const MoneyPlayer* Note(size_t i) const { return monies_[i].Get(); }

 private:
  void BuildValueTable();
  void GrowPool(int count);
  void ShowNotes(bool instant);
  void HideNotesFrom(int first, bool instant);
  void SpawnEffect(bool pickup, const engine::Object& at, const glm::vec3& offset = glm::vec3(0.0f)) const;
  void Sway();
  float SumOfNotes(int count) const;

  std::vector<engine::Ref<MoneyPlayer>> monies_;
  glm::vec3 firstPos_{0.0f};
  int countPrLayer_ = 1;
  int activeCount_ = 0;
  int wantedActiveCount_ = 0;
  double lastCountChangeTime_ = 0.0;
  bool hasEarnedMoney_ = false;
  std::vector<float> indexTovalue_;
  // prefix_[i] is the value of notes 0 .. i-1, so a visible count's worth is one lookup.
  std::vector<double> prefix_;
  float cachedWealth_ = 0.0f;
  // The wealth the stack showed when the current stepping began (bounds GetStackWealth).
  float stepFromWealth_ = 0.0f;
  float currentStackSpeed_ = 0.0f;
  UpdateMethod currentUpdateMethod_ = UpdateMethod::Normal;
};
