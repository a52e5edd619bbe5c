// Fixtures of the controller, manager and blood-trail tests: the global clip
// and skeleton libraries with a 42-bone rider skeleton (the layout of the
// demo skeleton) in every slot, clips whose every frame and bone is given by
// functions, and a controller that records its clip-finished calls.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnimFixtures.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimController.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"

namespace anim_rig {

constexpr int32_t kBones = 42;
// Bone 0 the root; 2 the pelvis, 3 and 4 the spine, 5 the head; the rider's
// arms 8-10 and 21-23, legs 34-35 and 39-40; the pedestrian's arms 17-19
// and legs 26-27, 31-32.
constexpr int32_t kParents[kBones] = {-1, 0,  0,  2,  3,  4, 5,  4,  4,  8, 9, 10, 11, 11, 11, 11, 11, 4, 17, 18, 19,
                                      4,  21, 22, 23, 24, 2, 26, 27, 28, 2, 2, 31, 32, 2,  34, 35, 36, 2, 2,  39, 40};

inline std::string SkeletonText(int32_t bones = kBones) {
  std::string text = "skel_version 1.01\r\nbones " + std::to_string(bones) + "\r\ngroups 0\r\n";
  for (int32_t i = 1; i < bones; ++i)
    text += "parent " + std::to_string(i) + " - " + std::to_string(i < kBones ? kParents[i] : i - 1) + "\r\n";
  return text;
}

using RotationOf = std::function<cQuat(int frame, int bone)>;
using PositionOf = std::function<cVector3(int frame, int bone)>;

// Rest offsets of the bones: the root 1 up, every other bone 0.2 along y.
inline cVector3 RestPosition(int, int bone) { return bone == 0 ? cVector3(0, 1, 0) : cVector3(0, 0.2f, 0); }
inline cQuat Identity(int, int) { return {0, 0, 0, 1}; }
// A turn about x that grows with the frame and differs per bone.
inline cQuat Bend(int frame, int bone) {
  const float half = 0.5f * (0.2f * static_cast<float>(frame) + 0.01f * static_cast<float>(bone));
  return {std::sin(half), 0, 0, std::cos(half)};
}

inline anim_fixtures::BacWriter PoseClip(const std::vector<float>& durations, const RotationOf& rotation,
                                         const PositionOf& position = RestPosition, int32_t bones = kBones) {
  return anim_fixtures::FunctionClip(static_cast<uint32_t>(bones), durations, position, rotation);
}

// Clip ids of the rigs.
constexpr int32_t kReferenceClip = 0;  // one frame, identity rotations
constexpr int32_t kBailClip = 2;       // 3 s of bending
constexpr int32_t kShortClip = 10;     // 0.5 s of bending
constexpr int32_t kVehicleClip = 11;   // 1 s on the vehicle skeleton

// The global libraries as the start-up makes them, with the rider skeleton
// in every slot (slot 1 holds a 20-bone skeleton, too small for a ragdoll).
class Libraries {
 public:
  Libraries() {
    clips = AnimClipLibrary::Create();
    skeletons = SkeletonLibrary::Create();
    for (int32_t slot = 0; slot < SkeletonLibrary::kSlotCount; ++slot) {
      const std::string text = SkeletonText(slot == 1 ? 20 : kBones);
      EXPECT_TRUE(skeletons->LoadSkeletonFromMemory(slot, text.data(), text.size(), "rig.skel"));
    }
    Load(kReferenceClip, PoseClip({0.0f}, Identity));
    Load(kBailClip, PoseClip({1.0f, 1.0f, 1.0f, 0.0f}, Bend));
    Load(kShortClip, PoseClip({0.25f, 0.25f, 0.0f}, Bend));
    Load(kVehicleClip, PoseClip({0.5f, 0.5f, 0.0f}, Bend));
  }
  ~Libraries() {
    AnimClipLibrary::Destroy();
    SkeletonLibrary::Destroy();
  }
  Libraries(const Libraries&) = delete;
  Libraries& operator=(const Libraries&) = delete;

  void Load(int32_t id, const anim_fixtures::BacWriter& w) {
    clips->UnloadClip(static_cast<uint32_t>(id));
    const std::string bytes = w.Bytes();
    EXPECT_TRUE(clips->LoadClipFromMemory(static_cast<uint32_t>(id), "clip.bac", bytes.data(), bytes.size()));
  }

  AnimClipLibrary* clips = nullptr;
  SkeletonLibrary* skeletons = nullptr;
};

// A controller that records its clip-finished calls.
class RecordingController : public AnimController {
 public:
  void OnClipFinished(int32_t layer, AnimChannel& channel) override {
    finished.push_back(layer);
    lastClip = channel.mClip;
  }
  std::vector<int32_t> finished;
  int32_t lastClip = -2;
};

// The clip time of the channel running on layer 0 of an instance.
inline float ChannelTime(SkeletonInstance& instance) { return instance.GetLayer(0)->Current().mTime; }

}  // namespace anim_rig
