// Contacts and callbacks: after each step, the contacts of Bullet's manifolds are gathered per
// pair of colliders; pairs that were not touching after the previous step are reported once,
// to both sides, as OnTriggerEnter or OnCollisionEnter.
#include <algorithm>

#include "engine/physics/world_impl.h"
#include "engine/scene/object.h"

namespace engine {
namespace {

// Contacts closer than this count as touching for collision callbacks (resting contacts
// hover around zero; triggers use strict overlap).
constexpr float kContactOffset = 0.01f;

PairKey KeyOf(const Collider* a, const Collider* b) {
  PairKey ka{a->HandleIndex(), a->HandleGeneration(), b->HandleIndex(), b->HandleGeneration()};
  if (std::make_pair(ka[0], ka[1]) > std::make_pair(ka[2], ka[3])) {
    std::swap(ka[0], ka[2]);
    std::swap(ka[1], ka[3]);
  }
  return ka;
}

glm::vec3 VelocityOf(const ColliderState& s) { return s.body && s.body->body ? s.body->preStepVelocity : glm::vec3(0.0f); }

// Fills a reused record in place: its point list keeps its buffer.
void SetRecord(ContactRecord& r, const ColliderState& sa, const ColliderState& sb, bool trigger) {
  r.a = sa.c;
  r.b = sb.c;
  r.trigger = trigger;
  r.velA = VelocityOf(sa);
  r.velB = VelocityOf(sb);
  r.points.clear();
}

// A solid contact's point and normal, seen from the record's collider a.
void AddPoint(ContactRecord& r, const ColliderState& sa, const btManifoldPoint& pt) {
  // Bullet's normal points from b to a.
  bool aFirst = r.a.SameAs(sa.c);
  glm::vec3 normal = Gl(pt.m_normalWorldOnB) * (aFirst ? 1.0f : -1.0f);
  glm::vec3 point = (Gl(pt.getPositionWorldOnA()) + Gl(pt.getPositionWorldOnB())) * 0.5f;
  r.points.push_back({point, normal, pt.getDistance(), r.a.Get(), r.b.Get()});
}

// Every live component of the collider's object, then of its body's object when that is
// another object. Destroyed receivers are skipped, including ones destroyed mid-way.
template <class Fn>
void ForEachReceiver(Collider& c, Fn&& fn) {
  Object* objs[2] = {&c.GetObject(), nullptr};
  if (Rigidbody* rb = c.AttachedRigidbody())
    if (&rb->GetObject() != objs[0]) objs[1] = &rb->GetObject();
  for (Object* o : objs) {
    if (!o) continue;
    for (size_t i = 0; i < o->ComponentCount(); ++i) {
      if (o->IsDestroyed()) break;
      Component& comp = o->ComponentAt(i);
      if (!comp.IsDestroyed()) fn(comp);
    }
  }
}

bool Live(const Ref<Collider>& r) {
  Collider* c = r.Get();
  return c && c->IsActiveAndEnabled();
}

void DispatchTrigger(Collider& self, Collider& other) {
  Ref<Collider> otherRef(&other);
  ForEachReceiver(self, [&](Component& comp) {
    if (Collider* o = otherRef.Get()) comp.OnTriggerEnter(*o);
  });
}

// side 0 is the record's collider a, side 1 its collider b.
void DispatchCollision(const ContactRecord& r, int side, Collider& self, Collider& other) {
  // One collision record for every call: steps are never nested, and its point list keeps
  // its buffer, so a step with contacts allocates nothing once warm.
  static Collision col;
  col.contacts.clear();
  col.collider = &other;
  col.rigidbody = other.AttachedRigidbody();
  col.thisCollider = &self;
  col.relativeVelocity = side == 0 ? r.velB - r.velA : r.velA - r.velB;
  for (const ContactPoint& p : r.points) {
    ContactPoint q = p;
    if (side == 1) {
      q.normal = -q.normal;
      std::swap(q.thisCollider, q.otherCollider);
    }
    col.contacts.push_back(q);
  }
  Ref<Collider> otherRef(&other);
  ForEachReceiver(self, [&](Component& comp) {
    if (otherRef.Get()) comp.OnCollisionEnter(col);
  });
}

}  // namespace

std::span<ContactRecord> ContactTracker::GatherNew(btCollisionDispatcher& dispatcher) {
  size_t used = 0;
  keys_.clear();  // one per record, same order
  int n = dispatcher.getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(i);
    for (int p = 0; p < mf->getNumContacts(); ++p) {
      const btManifoldPoint& pt = mf->getContactPoint(p);
      ColliderState* sa = ResolveCollider(mf->getBody0(), pt.m_index0);
      ColliderState* sb = ResolveCollider(mf->getBody1(), pt.m_index1);
      if (!sa || !sb || sa == sb) continue;
      bool trigger = sa->sig.trigger || sb->sig.trigger;
      if (pt.getDistance() > (trigger ? 0.0f : kContactOffset)) continue;
      PairKey key = KeyOf(sa->c, sb->c);
      auto found = std::find(keys_.begin(), keys_.end(), key);
      size_t idx = static_cast<size_t>(found - keys_.begin());
      if (found == keys_.end()) {
        keys_.push_back(key);
        if (records_.size() <= used) records_.emplace_back();
        SetRecord(records_[used++], *sa, *sb, trigger);
      }
      if (!records_[idx].trigger) AddPoint(records_[idx], *sa, pt);
    }
  }
  sorted_.assign(keys_.begin(), keys_.end());
  std::sort(sorted_.begin(), sorted_.end());
  // The new pairs move to the front, keeping their order; swapping keeps every buffer.
  size_t fresh = 0;
  for (size_t i = 0; i < used; ++i)
    if (!std::binary_search(previousPairs_.begin(), previousPairs_.end(), keys_[i])) {
      if (i != fresh) std::swap(records_[i], records_[fresh]);
      ++fresh;
    }
  std::swap(previousPairs_, sorted_);
  return std::span<ContactRecord>(records_.data(), fresh);
}

void ContactTracker::Dispatch(std::span<ContactRecord> fresh) {
  for (ContactRecord& r : fresh) {
    for (int side = 0; side < 2; ++side) {
      if (!Live(r.a) || !Live(r.b)) break;
      Collider& self = side == 0 ? *r.a.Get() : *r.b.Get();
      Collider& other = side == 0 ? *r.b.Get() : *r.a.Get();
      if (r.trigger) DispatchTrigger(self, other);
      else DispatchCollision(r, side, self, other);
    }
  }
}

}  // namespace engine
