// The track objects' animators: the named triggers their objects are given (a slot machine's
// "win" and "loose", a checkpoint's "check", a jump pad's "activate", a money bag's "roll"...)
// play short motions of the object's look, and an idle motion runs in between (pickups bob as
// they turn, multiplier signs float). The gold digger moves with its own poses (gold_digger.h). Motions are content (assets/tuning/track_motion.json); a trigger the content
// does not give an object logs once and changes nothing.
// May include the engine, run/ and the game layers below it (docs/layers.md).
// State: the loaded motions live for the process (the asset set owns them); an animator lives
// with its object. Playing a motion allocates nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/content/content_reader.h"
#include "engine/scene/component.h"
#include "engine/scene/entity.h"

// A short reaction: a spring squashes (amount < 1) or stretches (> 1) the look's height and
// springs back; a hop lifts it `amount` units and drops it; a shake turns it `amount` degrees
// back and forth about the up axis, dying away.
struct TrackMotion {
  enum class Kind : uint8_t { Spring, Hop, Shake };
  Kind kind = Kind::Spring;
  float amount = 1.0f;
  float seconds = 0.3f;
};

// A looping motion: the look rises and falls `height` units and its height breathes by the
// share `breathe`, once every `period` seconds.
struct TrackIdle {
  float height = 0.0f;
  float breathe = 0.0f;
  float period = 1.0f;
};

using TrackTriggers = std::map<std::string, TrackMotion, std::less<>>;

struct TrackMotions {
  TrackIdle pickup, multiplier;
  // Object name ("SlotMachine", "JumpPad"...) -> trigger name -> motion.
  std::map<std::string, TrackTriggers, std::less<>> objects;
  // The motions of `object`, or null when the content gives it none.
  const TrackTriggers* Of(std::string_view object) const;
};

// Reads assets/tuning/track_motion.json; false with the problems in `errors` (every trigger
// the objects' code sets must be there).
bool LoadTrackMotions(const std::filesystem::path& assetsDir, TrackMotions& out, engine::ContentErrors& errors);
// The motions the track-object builders give the animators they make (none: still objects).
void SetTrackMotions(const TrackMotions* motions);
const TrackMotions* CurrentTrackMotions();

class TrackAnimator : public engine::Component {
 public:
  engine::Ref<engine::Object> look;  // what moves; its pose when set is the rest pose
  const TrackTriggers* triggers = nullptr;
  TrackIdle idle;
  float speed = 1.0f;    // idle cycles per period
  float phase = 0.0f;    // 0..1, so neighbours do not bob in step

  // Makes `target`'s look animated with the object's triggers and idle motion from the
  // current motions; returns null when there are none.
  // `look` may come later (SetLook): a collectible builds its look when it learns the album's.
  static TrackAnimator* Add(engine::Object& target, engine::Object* look, std::string_view object, const TrackIdle* idleOf);
  // Moves `look` from now on, its present pose the rest pose (the old look is left as it is).
  void SetLook(engine::Object& look);

  void SetTrigger(std::string_view name);
  bool Playing() const { return playing_; }
  void Start() override;
  void Update() override;

 private:
  void Rest();
  void Rest(const engine::Object& look);
  glm::vec3 restPosition_{0.0f}, restScale_{1.0f};
  glm::quat restRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  bool rested_ = false;
  bool playing_ = false;
  bool warned_ = false;
  TrackMotion motion_;
  float motionTime_ = 0.0f;
  float idleTime_ = 0.0f;
};
