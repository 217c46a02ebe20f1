/*
 * Runs the home island: its camera view, its water level and the catalogue items standing on it.
 * Island gathers its item instances in Awake and raises FocusChanged when the view switches. The
 * instances connect to that event and to MetaData::ItemUnlocked, and both lead to Refresh, which
 * works out visibility from focus and ownership. Focusing with an item also turns the orbit arm
 * for it and starts its pop-up. A tap plays a video through Hub, and a reward unlocks the item in
 * its catalogue.
 */
#include "game/meta/island.h"

#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera/virtual_camera.h"
#include "engine/log/log.h"
#include "engine/render/renderable.h"
#include "engine/scene/object.h"
#include "engine/scene/scene.h"
#include "game/catalogue/meta_data.h"
#include "game/ui/hub_services.h"

namespace {

MetaData*& IslandCatalogueSlot() {
  static MetaData* catalogue = nullptr;
  return catalogue;
}

glm::vec3 FlatDirection(const glm::vec3& v) {
  const glm::vec3 flat(v.x, 0.0f, v.z);
  const float len = glm::length(flat);
  // A vector that is almost vertical has no heading, so +Z stands in and the division by zero is
  // avoided.
  return len > 1e-6f ? flat / len : glm::vec3(0, 0, 1);
}

// Degrees from a to b about world up (both horizontal and normalised).
float SignedAngleAboutUp(const glm::vec3& a, const glm::vec3& b) {
  // The sign comes from the cross product's up part: a = (0,0,1), b = (1,0,0) gives s = 1, dot =
  // 0, so +90.
  const float s = glm::dot(glm::vec3(0, 1, 0), glm::cross(a, b));
  return glm::degrees(std::atan2(s, glm::dot(a, b)));
}

}  // namespace

void SetIslandCatalogue(MetaData* catalogue) { IslandCatalogueSlot() = catalogue; }
MetaData* IslandCatalogue() { return IslandCatalogueSlot(); }

// --- Orbit ---------------------------------------------------------------------------------

void IslandOrbit::SetHorizontalAngle(float degrees) {
  horizontalAngle = degrees;
  if (engine::Object* a = arm.Get()) a->SetLocalRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)));
}

// --- Island --------------------------------------------------------------------------------

void Island::Awake() {
  items_.clear();
  for (BuyableItemInstance* i : GetObject().GetComponentsInChildren<BuyableItemInstance>()) items_.emplace_back(i);
  Focus(false);
}

void Island::Start() {
  SettleOnTheSea();
  // OnDestroy reads this flag, so an island destroyed before its Start raises no unmatched false.
  announced_ = true;
  onIslandSpawned.Invoke(true);
}

void Island::SettleOnTheSea() {
  engine::Object* water = sea.Get();
  if (!water) return;
  glm::vec3 at = water->Position();
  // Taken before the water moves. Water at y = 12 with seaWorldY = 2 gives drop = 10, which
  // replaces the rock's y scale; at zero or below the rock keeps its scale.
  const float drop = at.y - seaWorldY;
  at.y = seaWorldY;
  water->SetPosition(at);
  if (engine::Object* r = rock.Get(); r && drop > 0.0f) {
    const glm::vec3 s = r->LocalScale();
    r->SetLocalScale(glm::vec3(s.x, drop, s.z));
  }
}

void Island::OnDestroy() {
  if (announced_) onIslandSpawned.Invoke(false);
}

void Island::Focus(bool focus) {
  // Set before the event is raised, because the instances read IsFocused() while handling it.
  focused_ = focus;
  if (engine::VirtualCamera* cam = islandCam.Get()) {
    if (focus) cam->InvalidatePreviousState();
    cam->GetObject().SetActive(focus);
  }
  FocusChanged.Invoke(focus);
  if (IslandOrbit* o = orbit.Get(); o && focus) o->SetHorizontalAngle(0.0f);
}

void Island::Focus(bool focus, const BuyableItem& focusItem) {
  // Must come before the turn: focusing resets the angle to 0 and would undo it.
  Focus(focus);
  IslandOrbit* o = orbit.Get();
  if (!o) return;
  o->rigEnabled = true;
  if (BuyableItemInstance* instance = InstanceOf(focusItem)) TurnTo(*instance);
  o->rigEnabled = false;
}

BuyableItemInstance* Island::InstanceOf(const BuyableItem& item) const {
  // Matches by InternalID, not by address; the first match in gathering order wins.
  for (const engine::Ref<BuyableItemInstance>& r : items_)
    if (BuyableItemInstance* i = r.Get(); i && i->Item() && i->Item()->InternalID() == item.InternalID()) return i;
  return nullptr;
}

void Island::TurnTo(BuyableItemInstance& instance) {
  // Relies on the caller having checked that orbit is set.
  IslandOrbit& o = *orbit.Get();
  const engine::Object* pivot = o.pivot.Get();
  if (pivot) {
    const glm::vec3 f = FlatDirection(pivot->Forward());
    const glm::vec3 g = FlatDirection(instance.GetCameraFocusGuide() - pivot->Position());
    // Angle 0 means the item lies opposite the pivot's forward. With forward (0,0,1) and the item
    // towards +X, -f is (0,0,-1) and the angle is -90.
    o.SetHorizontalAngle(SignedAngleAboutUp(-f, g));
  }
  // A cut: the next rig update places the camera on its new pose without damping.
  if (engine::VirtualCamera* cam = islandCam.Get()) cam->InvalidatePreviousState();
  instance.Celebrate();
}

// --- Placed items --------------------------------------------------------------------------

void BuyableItemInstance::Awake() {
  // Kept so that a celebration restarted halfway still grows to the full size, not to a half-grown
  // one.
  originalScale_ = GetObject().LocalScale();
  if (engine::Object* c = celebrate.Get()) c->SetActive(false);
  renderers_.clear();
  for (engine::MeshRenderer* r : GetObject().GetComponentsInChildren<engine::MeshRenderer>(true)) {
    // The video marker has renderers of its own; it shows by its own rule.
    if (rvButton && r->GetObject().IsChildOf(*rvButton.Get())) continue;
    renderers_.emplace_back(r);
  }
  island_ = engine::Ref<Island>(GetObject().GetComponentInParent<Island>());
  Island* island = island_.Get();
  if (!island) {
    if (engine::Object* b = rvButton.Get()) b->SetActive(false);
    return;
  }
  if (!item) {
    engine::log::Warning(fmt::format("No item set for instance {}", GetObject().Name()));
    if (engine::Object* b = rvButton.Get()) b->SetActive(false);
    return;
  }
  focusChanged_ = island->FocusChanged.Connect([this](bool f) { OnFocusChanged(f); });
  itemUnlocked_ = MetaData::ItemUnlocked.Connect([this](BuyableItem& i) { OnItemUnlocked(i); });
  Refresh();
}

void BuyableItemInstance::OnDestroy() {
  focusChanged_.Disconnect();
  itemUnlocked_.Disconnect();
}

void BuyableItemInstance::OnItemUnlocked(BuyableItem& unlocked) {
  // The event is shared by the whole catalogue, so other items' unlocks are filtered out here.
  if (item && unlocked.InternalID() == item->InternalID()) Refresh();
}

void BuyableItemInstance::Refresh() {
  Island* island = island_.Get();
  if (!island || !item) return;
  const bool owned = item->IsBought();
  // Owned: active with its model. Not owned but focused: active with the model hidden and the
  // marker on. Otherwise the whole object is off.
  const bool active = island->IsFocused() || owned;
  GetObject().SetActive(active);
  if (active) UpdateMaterials();
  if (engine::Object* b = rvButton.Get()) b->SetActive(!owned);
}

void BuyableItemInstance::UpdateMaterials() { ShowRenderers(item && item->IsBought()); }

void BuyableItemInstance::ShowRenderers(bool on) {
  for (engine::Ref<engine::MeshRenderer>& r : renderers_)
    if (engine::MeshRenderer* m = r.Get()) m->SetEnabled(on);
}

bool BuyableItemInstance::ModelShown() const {
  if (!GetObject().ActiveInHierarchy()) return false;
  for (const engine::Ref<engine::MeshRenderer>& r : renderers_)
    if (const engine::MeshRenderer* m = r.Get(); m && m->Enabled()) return true;
  return false;
}

bool BuyableItemInstance::RvButtonShown() const {
  const engine::Object* b = rvButton.Get();
  return b && b->ActiveInHierarchy();
}

glm::vec3 BuyableItemInstance::GetCameraFocusGuide() const {
  const engine::Object* g = cameraGuide.Get();
  return g ? g->Position() : GetObject().Position();
}

void BuyableItemInstance::Celebrate() {
  if (engine::Object* c = celebrate.Get()) c->SetActive(true);
  GetObject().SetLocalScale(glm::vec3(originalScale_.x, 0.0f, originalScale_.z));
  ShowRenderers(false);
  // Stops an earlier pop-up, so two sequences never write the scale at once.
  celebration_.Kill();
  engine::Sequence s = GetScene().Tweens().NewSequence(*this);
  s.AppendInterval(kCelebrateDelay);
  s.AppendCallback([this] { ShowRenderers(true); });
  engine::Tween grow = GetScene().Tweens().Float(*this, 0.0f, originalScale_.y, kCelebrateGrow, [this](float y) {
    GetObject().SetLocalScale(glm::vec3(originalScale_.x, y, originalScale_.z));
  });
  // The elastic ease overshoots the full height before settling on it.
  grow.SetEase(engine::Ease::OutElastic);
  s.Append(std::move(grow));
  celebration_ = std::move(s);
}

void BuyableItemInstance::OnRVRewarded() {
  MetaData* catalogue = item ? item->Catalogue() : nullptr;
  if (!catalogue || item->IsBought()) return;
  catalogue->UnlockItem(*item);
}

void BuyableItemInstance::OnTapped() {
  if (!RvButtonShown() || videoPlaying_ || !item) return;
  // Set before the call, so a callback that runs at once can still clear it.
  videoPlaying_ = true;
  // The instance may be destroyed while the video plays; the callback then finds null and does
  // nothing.
  engine::Ref<BuyableItemInstance> self(this);
  Hub::ShowRewardVideo(item->RvAddPlacement(), [self](bool ok) {
    BuyableItemInstance* s = self.Get();
    if (!s) return;
    s->videoPlaying_ = false;
    if (ok) s->OnRVRewarded();
  });
}
