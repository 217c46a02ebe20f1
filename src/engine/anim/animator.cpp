// The animator's state machines and pose blending.
//
// Sections: parameters, layers and states, evaluation (advance, transitions, callbacks),
// posing (sample, cross-fade, layer blend, write), the animation system.
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

// Normalized linear blend of rotations along the short way: close enough to a slerp for
// blending poses and far cheaper.
glm::quat Nlerp(const glm::quat& a, glm::quat b, float w) {
  // q and -q are the same rotation, and a negative dot product means the blend would go the long
  // way round, so one side is negated first.
  if (glm::dot(a, b) < 0.0f) b = -b;
  return glm::normalize(a * (1.0f - w) + b * w);
}

// A full weight copies the target exactly and skips the renormalizing, so a finished blend carries
// no rounding from the pose below.
void Mix(BonePose& into, const BonePose& to, float w) {
  if (w >= 1.0f) {
    into = to;
    return;
  }
  into.position += (to.position - into.position) * w;
  into.rotation = Nlerp(into.rotation, to.rotation, w);
}

}  // namespace

// ---- controller and parameters ----

void Animator::SetController(std::shared_ptr<const ControllerDef> controller) {
  // Call walks behaviours_ while a callback runs, and clearing that list here would destroy the
  // behaviour that is still executing.
  BR_ASSERT(callbackDepth_ == 0, "Animator::SetController was called from a state behaviour; change controllers outside the animator's callbacks");
  controller_ = std::move(controller);
  params_.clear();
  layers_.clear();
  behaviours_.clear();
  if (!controller_) return;
  for (const ParamDef& p : controller_->parameters) params_.push_back(ParamValue{p.defaultValue});
  for (size_t l = 0; l < controller_->layers.size(); ++l) {
    const LayerDef& def = controller_->layers[l];
    LayerState s;
    s.current = def.defaultState;
    s.weight = l == 0 ? 1.0f : def.weight;
    layers_.push_back(s);
    for (size_t st = 0; st < def.states.size(); ++st)
      for (const std::string& name : def.states[st].behaviours) {
        // A name that cannot be created is logged and skipped, so the layer still works and
        // BehaviourCount covers only the behaviours that were made.
        auto b = StateBehaviours::Create(name);
        if (!b) log::Error("Animator on \"{}\": no state behaviour \"{}\" is registered", GetObject().Name(), name);
        else behaviours_.push_back(BehaviourSlot{static_cast<int>(l), static_cast<int>(st), std::move(b)});
      }
  }
  Rebind();
}

// Adds one entry per rig bone, null when not found, so that bones_, pose_, the samples and the
// layer masks all share the rig's bone index.
void Animator::Rebind() {
  bones_.clear();
  missingBones_ = 0;
  if (!controller_ || !controller_->rig) return;
  const RigDef& rig = *controller_->rig;
  for (const BoneDef& b : rig.bones) {
    Object* o = GetObject().Name() == b.name ? &GetObject() : GetObject().FindDeep(b.name);
    if (!o) ++missingBones_;
    bones_.push_back(o);
  }
  if (missingBones_ > 0)
    log::Error("Animator on \"{}\": {} bones of its rig are not among its children", GetObject().Name(), missingBones_);
  // The three pose buffers get their size here and are only overwritten afterwards, which lets
  // PoseLayer copy between them without allocating.
  pose_.assign(rig.bones.size(), BonePose{});
  sampleA_ = pose_;
  sampleB_ = pose_;
}

// Returns the parameter's index, or -1 after logging. A parameter of the right name but another
// kind counts as not found, so setters never write a value of the wrong kind.
int Animator::Param(std::string_view name, ParamKind kind, const char* action) const {
  int p = controller_ ? controller_->FindParameter(name) : -1;
  if (p >= 0 && controller_->parameters[p].kind == kind) return p;
  log::Error("Animator on \"{}\": {} found no {} parameter \"{}\"", GetObject().Name(), action, ParamKindName(kind),
             name);
  return -1;
}

void Animator::SetTrigger(std::string_view name) {
  if (int p = Param(name, ParamKind::Trigger, "SetTrigger"); p >= 0) params_[p].number = 1.0f;
}
void Animator::ResetTrigger(std::string_view name) {
  if (int p = Param(name, ParamKind::Trigger, "ResetTrigger"); p >= 0) params_[p].number = 0.0f;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (int p = Param(name, ParamKind::Bool, "SetBool"); p >= 0) params_[p].number = value ? 1.0f : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (int p = Param(name, ParamKind::Int, "SetInteger"); p >= 0) params_[p].number = static_cast<float>(value);
}
void Animator::SetFloat(std::string_view name, float value) {
  if (int p = Param(name, ParamKind::Float, "SetFloat"); p >= 0) params_[p].number = value;
}

bool Animator::GetBool(std::string_view name) const {
  int p = controller_ ? controller_->FindParameter(name) : -1;
  // Triggers are answered before Param is asked, because Param would log a kind mismatch for them.
  if (p >= 0 && controller_->parameters[p].kind == ParamKind::Trigger) return params_[p].number != 0.0f;
  p = Param(name, ParamKind::Bool, "GetBool");
  return p >= 0 && params_[p].number != 0.0f;
}
int Animator::GetInteger(std::string_view name) const {
  int p = Param(name, ParamKind::Int, "GetInteger");
  return p >= 0 ? static_cast<int>(params_[p].number) : 0;
}
float Animator::GetFloat(std::string_view name) const {
  int p = Param(name, ParamKind::Float, "GetFloat");
  return p >= 0 ? params_[p].number : 0.0f;
}

bool Animator::HasParameter(std::string_view name, ParamKind kind) const {
  return controller_ && controller_->HasParameter(name, kind);
}
bool Animator::HasState(std::string_view name) const { return controller_ && controller_->HasState(name); }

// ---- layers and states ----

int Animator::GetLayerIndex(std::string_view name) const {
  for (int l = 0; l < LayerCount(); ++l)
    if (controller_->layers[l].name == name) return l;
  return -1;
}

float Animator::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return 0.0f;
  return layers_[layer].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (layer < 0 || layer >= LayerCount()) {
    log::Error("Animator on \"{}\": there is no layer {}", GetObject().Name(), layer);
    return;
  }
  if (layer > 0) layers_[layer].weight = std::clamp(weight, 0.0f, 1.0f);
}

bool Animator::IsInTransition(int layer) const {
  return layer >= 0 && layer < LayerCount() && layers_[layer].next >= 0;
}

// A state without a clip lasts one second, so its exit time and normalized time are simply
// seconds, and the divisions by length have a value to use.
float Animator::StateLength(int layer, int state) const {
  const StateDef& s = controller_->layers[layer].states[state];
  return s.clip ? s.clip->length : 1.0f;
}

float Animator::StateSpeed(int layer, int state) const {
  const StateDef& s = controller_->layers[layer].states[state];
  return s.speedParameter >= 0 ? s.speed * params_[s.speedParameter].number : s.speed;
}

AnimatorStateInfo Animator::Info(int layer, int state, float time) const {
  AnimatorStateInfo info;
  info.layer = layer;
  info.state = state;
  if (state < 0) return info;
  const StateDef& s = controller_->layers[layer].states[state];
  info.name = &s.name;
  info.length = StateLength(layer, state);
  info.normalizedTime = time / info.length;
  // This is the speed from the content; the speed parameter and the animator's own speed are not
  // included.
  info.speed = s.speed;
  info.loop = s.loop;
  return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
  if (layer < 0 || layer >= LayerCount()) return AnimatorStateInfo{layer};
  return Info(layer, layers_[layer].current, layers_[layer].time);
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const {
  if (!IsInTransition(layer)) return AnimatorStateInfo{layer};
  return Info(layer, layers_[layer].next, layers_[layer].nextTime);
}

// Once a state is found, layer holds the layer it was found on, so the code below can index with
// it even when the caller passed -1. A layer past the end matches nothing and ends in the error.
bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
  int s = -1;
  for (int l = 0; l < LayerCount() && s < 0; ++l)
    if (layer < 0 || l == layer) {
      s = controller_->layers[l].FindState(state);
      if (s >= 0) layer = l;
    }
  if (s < 0) {
    log::Error("Animator on \"{}\": Play found no state \"{}\"", GetObject().Name(), state);
    return false;
  }
  LayerState& L = layers_[layer];
  if (L.next >= 0) {
    int n = L.next;
    // The fade is cancelled before its target gets OnStateExit, so the callback already sees the
    // layer as not in transition. The full order is exit of the target, exit of the current state,
    // enter of the new one.
    L.next = -1;
    Call(Callback::Exit, layer, n, L.nextTime);
  }
  int old = L.current;
  float oldTime = L.time;
  L.current = s;
  // For example, 0.5 on a two-second clip starts at 1.0 seconds.
  L.time = normalizedTime * StateLength(layer, s);
  // Before the first evaluation the default state has had no OnStateEnter, so it gets no
  // OnStateExit either.
  if (L.started) Call(Callback::Exit, layer, old, oldTime);
  L.started = true;
  L.entered = s;
  Call(Callback::Enter, layer, s, L.time);
  return true;
}

// ---- evaluation ----

void Animator::Call(Callback which, int layer, int state, float time) {
  if (behaviours_.empty()) return;
  AnimatorStateInfo info = Info(layer, state, time);
  // A depth and not a flag, because a callback may call Play, which comes back into Call before
  // the outer one has ended.
  ++callbackDepth_;
  for (BehaviourSlot& b : behaviours_) {
    if (b.layer != layer || b.state != state) continue;
    switch (which) {
      case Callback::Enter: b.behaviour->OnStateEnter(*this, info, layer); break;
      case Callback::Update: b.behaviour->OnStateUpdate(*this, info, layer); break;
      case Callback::Exit: b.behaviour->OnStateExit(*this, info, layer); break;
    }
  }
  --callbackDepth_;
}

// All conditions must hold, and a transition with none passes at once, leaving its exit time as
// the only gate.
bool Animator::ConditionsHold(const TransitionDef& t) const {
  for (const ConditionDef& c : t.conditions) {
    float v = params_[c.parameter].number;
    bool ok = false;
    switch (c.mode) {
      case ConditionMode::If: ok = v != 0.0f; break;
      case ConditionMode::IfNot: ok = v == 0.0f; break;
      case ConditionMode::Equals: ok = v == c.value; break;
      case ConditionMode::NotEqual: ok = v != c.value; break;
      case ConditionMode::Greater: ok = v > c.value; break;
      case ConditionMode::Less: ok = v < c.value; break;
    }
    if (!ok) return false;
  }
  return true;
}

// A looping state reaches its exit time once per loop (at exitTime, exitTime + 1, ...);
// a state that plays once has reached it from then on.
bool Animator::ExitTimeReached(const TransitionDef& t, int layer, float prevTime) const {
  if (!t.hasExitTime) return true;
  const LayerState& L = layers_[layer];
  float length = StateLength(layer, L.current);
  float now = L.time / length;
  float before = prevTime / length;
  if (now < t.exitTime) return false;
  // The first crossing counts for looping and non-looping states alike; only a looping state
  // already past it goes on to the per-loop test.
  if (!controller_->layers[layer].states[L.current].loop || before < t.exitTime) return true;
  // Fires when a whole loop boundary, shifted by exitTime, lies between the two times. With
  // exitTime 0.75, going from 1.5 to 1.8 gives floors of 0 and 1, so it fires; from 1.8 to 1.9
  // both are 1, so it does not.
  return std::floor(now - t.exitTime) != std::floor(before - t.exitTime);
}

void Animator::TryTransitions(int layer, float prevTime) {
  const LayerDef& def = controller_->layers[layer];
  const LayerState& L = layers_[layer];
  // The first match in list order wins and ends the search, so priority, including that of
  // any-state transitions, comes from how the controller's list is ordered and not from this loop.
  for (const TransitionDef& t : def.transitions) {
    bool any = t.from == TransitionDef::kAnyState;
    if (any ? t.to == L.current : t.from != L.current) continue;
    if (!ExitTimeReached(t, layer, prevTime) || !ConditionsHold(t)) continue;
    StartTransition(layer, t);
    return;
  }
}

void Animator::StartTransition(int layer, const TransitionDef& t) {
  // Triggers are consumed when the transition starts, before any callback, so a trigger set again
  // inside OnStateEnter survives for a later transition.
  for (const ConditionDef& c : t.conditions)
    if (controller_->parameters[c.parameter].kind == ParamKind::Trigger) params_[c.parameter].number = 0.0f;
  LayerState& L = layers_[layer];
  // The offset is a fraction of the target's length: 0.25 into a two-second clip starts at 0.5
  // seconds.
  float start = t.offset * StateLength(layer, t.to);
  L.entered = t.to;
  // An instant change never becomes a fade, so PoseLayer does not divide by a zero fadeDuration.
  // Here the old state exits before the new one enters; in a fade the new one enters first and the
  // old one exits in FinishFade.
  if (t.duration <= 0.0f) {
    int old = L.current;
    float oldTime = L.time;
    L.current = t.to;
    L.time = start;
    Call(Callback::Exit, layer, old, oldTime);
    Call(Callback::Enter, layer, t.to, start);
    return;
  }
  L.next = t.to;
  L.nextTime = start;
  L.fadeElapsed = 0.0f;
  L.fadeDuration = t.duration;
  Call(Callback::Enter, layer, t.to, start);
}

// The target keeps the time it built up during the fade, so its motion does not jump. It had its
// OnStateEnter in StartTransition, so only the old state is told.
void Animator::FinishFade(int layer) {
  LayerState& L = layers_[layer];
  int old = L.current;
  float oldTime = L.time;
  L.current = L.next;
  L.time = L.nextTime;
  L.next = -1;
  Call(Callback::Exit, layer, old, oldTime);
}

void Animator::AdvanceLayer(int layer, float dt) {
  LayerState& L = layers_[layer];
  // Cleared for each step, so a state entered during this step gets its first OnStateUpdate in the
  // next one.
  L.entered = -1;
  if (!L.started) {
    L.started = true;
    L.entered = L.current;
    Call(Callback::Enter, layer, L.current, L.time);
  }
  int before = L.current;
  float prev = L.time;
  // Time is not wrapped here: ExitTimeReached needs the count of whole loops, and SampleState
  // wraps it for the clip.
  L.time += dt * StateSpeed(layer, L.current);
  if (L.next >= 0) {
    L.nextTime += dt * StateSpeed(layer, L.next);
    // The fade runs on the step itself, not on either state's speed, while both states keep moving
    // at their own speeds.
    L.fadeElapsed += dt;
    if (L.fadeElapsed >= L.fadeDuration) FinishFade(layer);
  }
  // A fade that ended just above leaves next at -1, so a new transition can start in the same
  // step. The previous time belonged to the old state, so the new one uses its own time for both
  // ends: a looping state that passed its exit time while fading in waits for the next loop.
  if (L.next < 0) TryTransitions(layer, L.current == before ? prev : L.time);
  if (L.current != L.entered) Call(Callback::Update, layer, L.current, L.time);
  if (L.next >= 0 && L.next != L.entered) Call(Callback::Update, layer, L.next, L.nextTime);
}

void Animator::Evaluate(float dt) {
  if (!controller_) return;
  // A negative dt counts as zero. The animator's speed then scales fades as well as state times:
  // at speed 2 a 0.4 second fade takes 0.2 seconds.
  float step = std::max(0.0f, dt) * speed;
  // Every layer advances before the pose is written, so a Play or weight change made in a callback
  // already shows in this frame's pose.
  for (int l = 0; l < LayerCount(); ++l) AdvanceLayer(l, step);
  WritePose();
}

// ---- posing ----

void Animator::SampleState(int layer, int state, float time, BonePose* pose) const {
  const StateDef& s = controller_->layers[layer].states[state];
  // Leaves the pose as given, so a state without a clip shows the layers below it.
  if (!s.clip) return;
  float length = s.clip->length;
  float t = s.loop ? std::fmod(time, length) : std::clamp(time, 0.0f, length);
  // fmod keeps the sign of its input, so a state running backwards needs this: -0.25 in a
  // one-second loop becomes 0.75.
  if (t < 0.0f) t += length;
  s.clip->Sample(t, pose);
}

void Animator::PoseLayer(int layer) {
  const LayerDef& def = controller_->layers[layer];
  const LayerState& L = layers_[layer];
  float weight = layer == 0 ? 1.0f : L.weight;
  if (weight <= 0.0f) return;
  // Both samples start from the pose of the layers below, so whatever a state does not write falls
  // through to them and not to the other state of the fade.
  std::copy(pose_.begin(), pose_.end(), sampleA_.begin());
  SampleState(layer, L.current, L.time, sampleA_.data());
  if (L.next >= 0) {
    std::copy(pose_.begin(), pose_.end(), sampleB_.begin());
    SampleState(layer, L.next, L.nextTime, sampleB_.data());
    // For example, 0.1 seconds into a 0.4 second fade gives the target a weight of 0.25.
    float w = std::clamp(L.fadeElapsed / L.fadeDuration, 0.0f, 1.0f);
    for (size_t i = 0; i < sampleA_.size(); ++i) Mix(sampleA_[i], sampleB_[i], w);
  }
  // Bones outside the mask keep the result of the layers below.
  for (size_t i = 0; i < pose_.size(); ++i)
    if (def.mask[i]) Mix(pose_[i], sampleA_[i], weight);
}

void Animator::WritePose() {
  if (!controller_ || pose_.empty()) return;
  const RigDef& rig = *controller_->rig;
  // Each write starts again from the rig's rest pose, so nothing blended in an earlier frame
  // builds up.
  for (size_t i = 0; i < pose_.size(); ++i) pose_[i] = BonePose{rig.bones[i].position, rig.bones[i].rotation};
  for (int l = 0; l < LayerCount(); ++l) PoseLayer(l);
  // Bones missing at the last bind are null here and are skipped, while the rest of the rig still
  // moves.
  for (size_t i = 0; i < pose_.size(); ++i)
    if (Object* o = bones_[i].Get()) o->SetLocalPose(pose_[i].position, pose_[i].rotation);
}

// ---- lifecycle and the system ----

void Animator::OnEnable() {
  if (AnimationSystem* s = AnimationSystem::Of(GetScene())) {
    s->Register(*this);
    return;
  }
  // The flag is static, so the warning appears once per run and not once per animator.
  static bool warned = false;
  if (!warned) log::Warning("Animator on \"{}\": the scene has no AnimationSystem, so nothing animates", GetObject().Name());
  warned = true;
}

void Animator::OnDisable() {
  if (AnimationSystem* s = AnimationSystem::Of(GetScene())) s->Unregister(*this);
}

// Leaving twice is harmless, since Unregister ignores an animator that is not in the list.
void Animator::OnDestroy() { OnDisable(); }

namespace {
// Lists the living systems so that Of can find one from its scene alone; the constructor adds to
// it and the destructor removes.
std::vector<AnimationSystem*>& Systems() {
  static std::vector<AnimationSystem*> systems;
  return systems;
}
}  // namespace

AnimationSystem::AnimationSystem(Scene& scene) : scene_(scene) {
  // Must come before the push below, after which Of would find this very system.
  BR_ASSERT(!Of(scene), "a scene has one animation system; use AnimationSystem::Of(scene) to reach it");
  Systems().push_back(this);
  scene.AddSystem(this);
  // Animators enabled before the system existed found none in OnEnable, so they are picked up
  // here.
  for (Animator* a : scene.FindAll<Animator>())
    if (a->IsActiveAndEnabled()) Register(*a);
}

AnimationSystem::~AnimationSystem() {
  scene_.RemoveSystem(this);
  std::erase(Systems(), this);
}

AnimationSystem* AnimationSystem::Of(const Scene& scene) {
  for (AnimationSystem* s : Systems())
    if (&s->scene_ == &scene) return s;
  return nullptr;
}

void AnimationSystem::Register(Animator& a) {
  // An animator listed twice would be evaluated twice a frame and run at double speed.
  if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}

void AnimationSystem::Unregister(Animator& a) {
  auto it = std::find(animators_.begin(), animators_.end(), &a);
  if (it == animators_.end()) return;
  // Erasing during OnAnimate would shift later animators down and make its loop skip one, so the
  // slot is only emptied and OnAnimate removes it at the end.
  if (animating_) *it = nullptr;
  else animators_.erase(it);
}

size_t AnimationSystem::AnimatorCount() const {
  return static_cast<size_t>(std::count_if(animators_.begin(), animators_.end(), [](Animator* a) { return a; }));
}

void AnimationSystem::OnAnimate() {
  animating_ = true;
  const float dt = scene_.GetClock().deltaTime;
  // Uses an index and reads the size again each time, because a callback may register an animator
  // and make the vector reallocate. One added this way is evaluated in the same frame.
  for (size_t i = 0; i < animators_.size(); ++i)
    if (Animator* a = animators_[i]; a && a->IsActiveAndEnabled()) a->Evaluate(dt);
  animating_ = false;
  std::erase(animators_, nullptr);
}

// Drops the raw pointer when an animator leaves the scene, so OnAnimate does not reach it
// afterwards.
void AnimationSystem::OnComponentRemoved(Component& c) {
  if (auto* a = dynamic_cast<Animator*>(&c)) Unregister(*a);
}

}  // namespace engine
