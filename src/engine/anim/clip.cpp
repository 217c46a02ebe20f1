/*
 * Turns clip JSON into a flat list of channels, one per bone and property, and evaluates those
 * channels into a pose array. ReadClip resolves bone names to rig indices once, at load, so Sample
 * works by index alone. The pose passed to Sample must therefore have an entry for every bone
 * index of the rig the clip was read with.
 */
#include "engine/anim/clip.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/scene/object.h"

namespace engine {
namespace {

constexpr const char* kAxes[3] = {"x", "y", "z"};

void ReadChannel(ContentReader& r, ClipChannel& ch) {
  for (int a = 0; a < 3; ++a) {
    if (!r.Has(kAxes[a])) continue;
    // The curve goes to its fixed axis slot and the bit records it: keys on x and z give 1 | 4 =
    // 5, and Sample and LastKeyTime then skip axes[1].
    ch.axes[a] = r.ReadCurve(kAxes[a]);
    ch.keyedAxes |= static_cast<uint8_t>(1u << a);
  }
  if (ch.keyedAxes == 0) r.ErrorHere("expected at least one of \"x\", \"y\", \"z\"");
}

void ReadBone(ContentReader& r, int bone, std::vector<ClipChannel>& out) {
  bool any = false;
  for (auto [key, property] : {std::pair{"rotation", ClipChannel::Property::Rotation},
                               std::pair{"position", ClipChannel::Property::Position}}) {
    if (!r.Has(key)) continue;
    ClipChannel ch;
    ch.bone = bone;
    ch.property = property;
    r.Child(key, [&](ContentReader& cr) { ReadChannel(cr, ch); });
    out.push_back(std::move(ch));
    any = true;
  }
  if (!any) r.ErrorHere("expected \"rotation\" or \"position\"");
}

float LastKeyTime(const std::vector<ClipChannel>& channels) {
  float t = 0.0f;
  for (const ClipChannel& ch : channels)
    for (int a = 0; a < 3; ++a)
      if (ch.keyedAxes & (1u << a)) t = std::max(t, ch.axes[a].GetMaxTime());
  return t;
}

}  // namespace

void ClipDef::Sample(float time, BonePose* pose) const {
  for (const ClipChannel& ch : channels) {
    BonePose& p = pose[ch.bone];
    if (ch.property == ClipChannel::Property::Rotation) {
      // The whole rotation is replaced, so unkeyed axes start from 0 and not from the pose: y
      // alone keyed at 90 gives (0, 90, 0).
      glm::vec3 euler(0.0f);
      for (int a = 0; a < 3; ++a)
        if (ch.keyedAxes & (1u << a)) euler[a] = ch.axes[a].Evaluate(time);
      p.rotation = EulerToQuat(euler);
    } else {
      for (int a = 0; a < 3; ++a)
        if (ch.keyedAxes & (1u << a)) p.position[a] = ch.axes[a].Evaluate(time);
    }
  }
}

ClipDef ReadClip(ContentReader& r, const RigDef& rig, std::string name) {
  ClipDef clip;
  clip.name = std::move(name);
  r.Child("bones", [&](ContentReader& bones) {
    for (auto it = bones.Node().begin(); it != bones.Node().end(); ++it) {
      const std::string& boneName = it.key();
      int bone = rig.Find(boneName);
      if (bone < 0) {
        bones.Accept(boneName);
        bones.Error(boneName, "the rig has no bone \"" + boneName + "\"");
        continue;
      }
      bones.Child(boneName, [&](ContentReader& br) { ReadBone(br, bone, clip.channels); });
    }
  });
  // Groups the channels by rig index; being stable, the sort keeps a bone's rotation ahead of its
  // position, as ReadBone pushed them.
  std::stable_sort(clip.channels.begin(), clip.channels.end(),
                   [](const ClipChannel& a, const ClipChannel& b) { return a.bone < b.bone; });
  float last = LastKeyTime(clip.channels);
  clip.length = r.Has("length") ? r.Float("length", Positive) : last;
  // Written as a negation so that NaN fails too; after the error the length becomes 1, which keeps
  // it above 0.
  if (!(clip.length > 0.0f)) {
    r.ErrorHere("a clip needs a \"length\" above 0 or keys after time 0");
    clip.length = 1.0f;
  }
  return clip;
}

}  // namespace engine
