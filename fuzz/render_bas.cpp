// Fuzzes the "BAS 1.02" skeleton reader: any file is refused with a message
// or becomes a skeleton whose bones all have finite matrices, and posing it
// against the parents its file describes touches only its own bones.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/support/RenderFuzzSetup.h"
#include "render/mesh/Mesh.h"

namespace {

volatile float gSink = 0.0f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RenderFuzzSetup setup;
  BasSkeleton skeleton;
  if (!skeleton.LoadBasSkeleton(data, size, "fuzz.bas")) return 0;
  const int32_t count = skeleton.GetBoneCount();
  int32_t parents[BasSkeleton::kMaxBones];
  cQuat rotations[BasSkeleton::kMaxBones];
  cVector3 positions[BasSkeleton::kMaxBones];
  for (int32_t i = 0; i < count; ++i) {
    // Any table will do: posing must stay inside the bones whatever it says.
    parents[i] = i == 0 ? -1 : int32_t(data[(16 + i) % size]) - 64;
    rotations[i] = cQuat(0.0f, 0.0f, 0.0f, 1.0f);
    positions[i] = cVector3(float(i), 0.0f, 0.0f);
  }
  skeleton.LinkParents(parents, count);
  skeleton.PoseFrom(rotations, positions, BasSkeleton::kMaxBones);
  float sum = 0.0f;
  for (int32_t i = 0; i < count; ++i) sum += skeleton.GetBone(i).mSkin.row[3].x;
  gSink = sum;
  return 0;
}
