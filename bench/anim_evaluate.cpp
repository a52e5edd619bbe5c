// One skeleton instance evaluation of a seven-layer tree on 40 bones: four
// layers play clips, three blend them (two fixed mixes and a per-bone
// selection). The baseline does the same sampling and blending as bare loops
// over the same clip data: two key frames looked up and interpolated per bone
// for each of the four clips, then three blends of 40 bones.
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include "anim/AnimClipLibrary.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "tests/anim/AnimFixtures.h"

namespace {

// Both benchmarks count items in bones, and the baseline's arrays are sized from the same
// constants, so their rates compare directly. kClips is tied to the layer numbers below: clips 0
// to 3 sit on layers 3 to 6, and the baseline names the four clips by index when it mixes them.
constexpr int32_t kBones = 40;
constexpr int32_t kClips = 4;
constexpr float kFrame = 1.0f / 60.0f;

// Restarts a finished clip on its layer, as the animation managers loop.
struct Looper {
  // Starts the layer's own clip again from the beginning on the channel the instance hands out
  // next. The listener has to be set on that new channel as well, or the end of the second play
  // would not be sent back here.
  void OnEnd(int32_t layer, AnimChannel&) {
    AnimChannel* next = instance->NextChannel(layer);
    next->InitPlay(*library, clipOfLayer[layer], 0, 1.0f);
    next->mpEndListener = &delegate;
  }
  SkeletonInstance* instance = nullptr;
  AnimClipLibrary* library = nullptr;
  // Indexed by layer number, so it has a place for each of the seven layers. Rig fills only 3 to
  // 6; the blending layers 0 to 2 are given no listener and their entries stay unused.
  int32_t clipOfLayer[7] = {};
  // Built with this object's address, while the channels keep the address of the delegate itself,
  // so a Looper must not be moved or copied while its instance is playing.
  AnimMemberDelegate<Looper, AnimChannel> delegate{this, &Looper::OnEnd};
};

struct Rig {
  // Builds the tree from the leaves up: layers 3 to 6 play clips 0 to 3, layer 1 mixes 3 with 4,
  // layer 2 mixes 5 with 6, and layer 0 picks between 1 and 2 for each bone.
  Rig() {
    anim_fixtures::MakeSkeleton(skeleton, kBones, {{3, 7}, {10, 20}});
    for (int32_t c = 0; c < kClips; ++c) {
      std::vector<float> durations(30, 1.0f / 30.0f);
      // The last key frame only closes the clip and has no length of its own: 29 frames of 1/30 s
      // give a clip of 29/30 s, the time at which the baseline wraps.
      durations.back() = 0.0f;
      const std::string bytes = anim_fixtures::RampClip(kBones, durations).Bytes();
      library.LoadClipFromMemory(static_cast<uint32_t>(c), "clip.bac", bytes.data(), bytes.size());
    }
    instance = new SkeletonInstance(7, &library, &skeleton);
    looper.instance = instance;
    looper.library = &library;
    for (int32_t layer = 3; layer < 7; ++layer) {
      looper.clipOfLayer[layer] = layer - 3;
      AnimChannel* c = instance->NextChannel(layer);
      c->InitPlay(library, layer - 3, 0, 1.0f);
      c->mpEndListener = &looper.delegate;
    }
    instance->NextChannel(1)->InitFixedBlend(3, 4, 0.3f, 0);
    instance->NextChannel(2)->InitFixedBlend(5, 6, 0.6f, kChannelSpherical);
    AnimChannel* select = instance->NextChannel(0);
    select->mSourceA = 1;
    select->mSourceB = 2;
    select->mFlags = kChannelOwnMask;
    // Bones 0 to 19 get 0 and bones 20 to 39 get 1, the same split the baseline makes between its
    // first and second mix.
    for (int32_t i = 0; i < kBones; ++i) select->mMask.mpBytes[i] = i >= kBones / 2 ? 1 : 0;
    select->mpUpdate = &AnimChannel::SelectByMask;
    instance->SetPendingRoot(0);
  }
  // The instance was given pointers to the library and the skeleton. Deleting it in the
  // destructor's body lets it go before those members are destroyed.
  ~Rig() { delete instance; }

  Skeleton skeleton;
  AnimClipLibrary library;
  SkeletonInstance* instance = nullptr;
  Looper looper;
};

void EvaluateSevenLayers(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    rig.instance->Evaluate(kFrame);
    benchmark::DoNotOptimize(rig.instance->mResultPose.mpPositions);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBones);
}
BENCHMARK(EvaluateSevenLayers);

// A quaternion and its negation are the same rotation, so a negative dot product means the short
// way round leads to -b. The second branch is a * (1 - t) - b * t written out: with a.s = 1, b.s =
// -0.8 and t = 0.5 it gives 1 - 0.2 * 0.5 = 0.9.
cQuat Nlerp(const cQuat& a, const cQuat& b, float t) {
  return a.Dot(b) >= 0.0f
             ? cQuat::Lerp(a, b, t)
             : cQuat{a.x - (a.x + b.x) * t, a.y - (a.y + b.y) * t, a.z - (a.z + b.z) * t, a.s - (a.s + b.s) * t};
}

// Takes b by value because it may be negated to get the shorter arc.
cQuat Slerp(const cQuat& a, cQuat b, float t) {
  float c = a.Dot(b);
  if (c < 0.0f) {
    c = -c;
    b = {-b.x, -b.y, -b.z, -b.s};
  }
  // The linear result stands when the arc cannot be used: rounding can push c above 1, where acos
  // has no answer, and a tiny angle would divide by a sine close to zero.
  cQuat q = cQuat::Lerp(a, b, t);
  if (c <= 1.0f) {
    const float angle = std::acos(c);
    if (angle >= 0.00001f) {
      const float s = std::sin(angle);
      // With 60 degrees between the inputs and t = 0.6, the weights are sin 24 / sin 60 = 0.47 and
      // sin 36 / sin 60 = 0.68.
      const float wa = std::sin((1.0f - t) * angle) / s, wb = std::sin(t * angle) / s;
      q = {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.s * wa + b.s * wb};
    }
  }
  q.NormaliseSafe();
  return q;
}

// Baseline: the same sampling and blending written as plain loops.
void BareSampleAndLerp(benchmark::State& state) {
  // Only the rig's clip library is read here; its instance is never evaluated in this benchmark.
  Rig rig;
  cVector3 positions[kClips][kBones];
  cQuat rotations[kClips][kBones];
  cVector3 mixPositions[2][kBones];
  cQuat mixRotations[2][kBones];
  cVector3 outPositions[kBones];
  cQuat outRotations[kBones];
  float time = 0.0f;
  for (auto _ : state) {
    time += kFrame;
    // Wraps where the zero-length last key frame begins. The sampling below reads frame f + 1 and
    // divides by the duration of frame f, so it needs a frame that has both a successor and a
    // length.
    if (time >= 29.0f / 30.0f) time = 0.0f;
    for (int32_t c = 0; c < kClips; ++c) {
      const AnimClip& clip = *rig.library.GetLoadedClip(c);
      float into = 0.0f;
      const int32_t f = rig.library.FrameAtTime(c, time, &into);
      // The fraction of the way to the next key frame: 0.01 s into a frame of 1/30 s gives 0.3.
      const float t = into / clip.mpDurations[f];
      for (int32_t b = 0; b < kBones; ++b) {
        const cVector3& p0 = clip.mpPositions[clip.PositionIndex(f, b)];
        const cVector3& p1 = clip.mpPositions[clip.PositionIndex(f + 1, b)];
        positions[c][b] = p0 + (p1 - p0) * t;
        rotations[c][b] =
            Nlerp(clip.mpRotations[clip.RotationIndex(f, b)], clip.mpRotations[clip.RotationIndex(f + 1, b)], t);
      }
    }
    for (int32_t b = 0; b < kBones; ++b) {
      // The weights and the kind of blend repeat the rig's: 0.3 linear for layer 1, 0.6 spherical
      // for layer 2. A change to one side must be made to the other.
      mixPositions[0][b] = positions[0][b] + (positions[1][b] - positions[0][b]) * 0.3f;
      mixRotations[0][b] = Nlerp(rotations[0][b], rotations[1][b], 0.3f);
      mixPositions[1][b] = positions[2][b] + (positions[3][b] - positions[2][b]) * 0.6f;
      mixRotations[1][b] = Slerp(rotations[2][b], rotations[3][b], 0.6f);
    }
    for (int32_t b = 0; b < kBones; ++b) {
      const int32_t from = b >= kBones / 2 ? 1 : 0;
      outPositions[b] = mixPositions[from][b];
      outRotations[b] = mixRotations[from][b];
    }
    benchmark::DoNotOptimize(outPositions);
    benchmark::DoNotOptimize(outRotations);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBones);
}
BENCHMARK(BareSampleAndLerp);

}  // namespace
