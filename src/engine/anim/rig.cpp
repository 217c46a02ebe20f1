/*
 * Reads a rig into a flat bone array in which a parent's index is lower than its children's, and
 * builds scene objects from it. ReadRig gets that order by looking each parent up among the bones
 * already stored; IsUnder and BuildRigObjects depend on it.
 */
#include "engine/anim/rig.h"

#include <nlohmann/json.hpp>

#include "engine/scene/object.h"
#include "engine/scene/scene.h"

namespace engine {
RagdollBodyDef ReadRagdollBody(ContentReader& r) {
  RagdollBodyDef b;
  std::string shape = r.String("shape");
  if (shape == "box") b.shape = RagdollShape::Box;
  else if (shape == "sphere") b.shape = RagdollShape::Sphere;
  else if (shape == "capsule") b.shape = RagdollShape::Capsule;
  else if (!shape.empty()) r.Error("shape", "expected \"box\", \"sphere\" or \"capsule\", found \"" + shape + "\"");
  if (r.Has("center")) b.center = r.Vec3("center");
  // The shape picks the fields that are read: size for a box, radius for a sphere, radius and
  // height for a capsule. An unknown shape is reported and goes on as a capsule, the default.
  if (b.shape == RagdollShape::Box) {
    b.size = r.Vec3("size");
    if (!(b.size.x > 0 && b.size.y > 0 && b.size.z > 0)) r.Error("size", "expected three sizes above 0");
  } else {
    b.radius = r.Float("radius", Positive);
    if (b.shape == RagdollShape::Capsule) b.height = r.Float("height", Positive);
  }
  b.mass = r.Float("mass", Positive);
  b.swing = r.Has("swing") ? r.Float("swing", Between(0, 180)) : b.swing;
  b.twist = r.Has("twist") ? r.Float("twist", Between(0, 180)) : b.twist;
  return b;
}

int RigDef::Find(std::string_view name) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

bool RigDef::IsUnder(int bone, int ancestor) const {
  // The walk ends because each step goes to a lower index, down to -1 above the root. A negative
  // bone gives false.
  for (int b = bone; b >= 0; b = bones[b].parent)
    if (b == ancestor) return true;
  return false;
}

RigDef ReadRig(ContentReader& r) {
  RigDef rig;
  r.Items("bones", 1, [&](ContentReader& br, size_t i) {
    BoneDef bone;
    bone.name = br.String("name");
    if (rig.Find(bone.name) >= 0) br.Error("name", "the bone \"" + bone.name + "\" is listed twice");
    std::string parent = br.String("parent", true);
    if (i == 0 && !parent.empty()) br.Error("parent", "the first bone is the root: expected \"\"");
    if (i > 0) {
      // The bone itself is not stored yet, so naming itself or a later bone as parent gives -1 and
      // an error.
      bone.parent = rig.Find(parent);
      if (bone.parent < 0) br.Error("parent", "expected a bone listed earlier, found \"" + parent + "\"");
    }
    bone.position = br.Vec3("position");
    if (br.Has("rotation")) bone.rotation = EulerToQuat(br.Vec3("rotation"));
    if (br.Has("body")) br.Child("body", [&](ContentReader& b) { bone.body = ReadRagdollBody(b); });
    rig.bones.push_back(std::move(bone));
  });
  return rig;
}

void BuildRigObjects(Object& root, const RigDef& rig) {
  std::vector<Object*> made;
  made.reserve(rig.bones.size());
  for (const BoneDef& b : rig.bones) {
    // made has the same indices as rig.bones, so the parent object already exists when its child
    // is reached.
    Object* parent = b.parent >= 0 ? made[b.parent] : &root;
    Object& o = root.GetScene().CreateObject(b.name, parent);
    o.SetLocalPose(b.position, b.rotation);
    made.push_back(&o);
  }
}

}  // namespace engine
