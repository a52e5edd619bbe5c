// A channel: one piece of animation work on a layer of a skeleton instance,
// either writing a pose from a clip (one frame, a sampled time, playback
// over time) or combining the poses of two other layers (cross-fade, fixed
// mix, per-bone selection, addition, position scaling). The record holds the
// work's state and the update function of its kind.
//
// Rules:
// - An initialiser sets sources (−1 unless given), flags and the update;
//   the caller sets the listeners afterwards.
// - Clip initialisers clamp frames, fractions and times into the clip (trick
//   records come from files) and treat a non-finite number as 0. A clip id
//   whose slot holds no loaded clip starts nothing: the initialiser returns
//   false and the channel, when run, only lets its layer rest.
// - Listeners are called with the layer's index: the end listener when a
//   play or blend channel finishes, the event listener for each clip event
//   passed while flag 8 is set.
// - Main thread only; updates allocate nothing.
#pragma once

#include <cstdint>

#include "anim/BoneMask.h"

class AnimClipLibrary;
class AnimLayer;
class SkeletonInstance;
struct AnimChannel;
struct ClipEvent;

// A listener bound to an object and one of its member functions, invoked
// with a layer index and a second argument.
template <typename Arg>
class AnimEventDelegate {
 public:
  virtual ~AnimEventDelegate() = default;
  virtual void Invoke(int32_t layerIndex, Arg& arg) = 0;
};

template <typename T, typename Arg>
class AnimMemberDelegate final : public AnimEventDelegate<Arg> {
 public:
  using Method = void (T::*)(int32_t layerIndex, Arg& arg);
  AnimMemberDelegate(T* object, Method method) : mpObject(object), mMethod(method) {}
  void Invoke(int32_t layerIndex, Arg& arg) override { (mpObject->*mMethod)(layerIndex, arg); }

 private:
  T* mpObject;
  Method mMethod;
};

using ChannelEndDelegate = AnimEventDelegate<AnimChannel>;
using ClipEventDelegate = AnimEventDelegate<const ClipEvent>;

enum AnimChannelFlags : uint32_t {
  kChannelReverse = 1,
  kChannelMirrored = 2,      // bones through the skeleton's mirror table, reflected in x
  kChannelSpherical = 4,     // rotations blended along the arc
  kChannelEvents = 8,        // clip events fire
  kChannelOwnMask = 16,      // the channel's own mask selects the bones
  kChannelFixedWeight = 32,  // set by InitFixedBlend
};

using ChannelUpdate = void (*)(AnimLayer& layer, float dt, SkeletonInstance& instance);

struct AnimChannel {
  AnimChannel() = default;
  AnimChannel(const AnimChannel&) = delete;
  AnimChannel& operator=(const AnimChannel&) = delete;

  // Clip work. Frames and times are clamped into the clip.
  bool InitHoldFrame(const AnimClipLibrary& library, int32_t clip, int32_t frame, uint32_t flags);
  bool InitAtFraction(const AnimClipLibrary& library, int32_t clip, float fraction, uint32_t flags);
  // From the end of frame 1's interval onwards.
  bool InitAtFractionAfterFirst(const AnimClipLibrary& library, int32_t clip, float fraction, uint32_t flags);
  bool InitAtTime(const AnimClipLibrary& library, int32_t clip, float seconds, uint32_t flags);
  bool InitPlay(const AnimClipLibrary& library, int32_t clip, uint32_t flags, float rate);
  // Key frames first to last (the clip's last frame at most).
  bool InitPlayFrames(const AnimClipLibrary& library, int32_t clip, int32_t first, int32_t last, uint32_t flags,
                      float rate);
  bool InitPlayFractions(const AnimClipLibrary& library, int32_t clip, float startFraction, float endFraction,
                         uint32_t flags, float rate);
  bool InitPlayTimes(const AnimClipLibrary& library, int32_t clip, float start, float end, uint32_t flags, float rate);
  // Layer work; durations in seconds.
  void InitBlend(int32_t layerA, int32_t layerB, float duration, uint32_t flags);
  void InitAdaptiveBlend(int32_t layerA, int32_t layerB, float rate, uint32_t flags);
  void InitFixedBlend(int32_t layerA, int32_t layerB, float weight, uint32_t flags);

  // The update kinds.
  static void HoldFrame(AnimLayer& layer, float dt, SkeletonInstance& instance);
  static void SampleAtTime(AnimLayer& layer, float dt, SkeletonInstance& instance);
  static void PlayClip(AnimLayer& layer, float dt, SkeletonInstance& instance);
  static void BlendLayers(AnimLayer& layer, float dt, SkeletonInstance& instance);
  static void SelectByMask(AnimLayer& layer, float dt, SkeletonInstance& instance);
  static void AddPoses(AnimLayer& layer, float dt, SkeletonInstance& instance);
  static void ScalePositions(AnimLayer& layer, float dt, SkeletonInstance& instance);
  // The update of a channel that started nothing.
  static void Rest(AnimLayer& layer, float dt, SkeletonInstance& instance);

  int32_t mSourceA = -1;  // layer index, −1 none
  int32_t mSourceB = -1;
  int32_t mClip = -1;
  float mStart = 0.0f;  // seconds
  float mEnd = 0.0f;    // seconds; the duration of blends
  int32_t mFrame = 0;
  float mTime = 0.0f;  // clip time, or time into the blend
  float mTimeIntoFrame = 0.0f;
  float mRate = 0.0f;  // playback speed; blend rate; position scale
  float mWeight = 0.0f;
  uint32_t mFlags = 0;
  int32_t mNextEvent = 0;
  ChannelEndDelegate* mpEndListener = nullptr;
  ClipEventDelegate* mpEventListener = nullptr;
  BoneMask mMask;
  ChannelUpdate mpUpdate = &Rest;

 private:
  // Common start of the clip initialisers: false (a resting channel) when
  // the slot holds no loaded clip.
  bool StartClip(const AnimClipLibrary& library, int32_t clip, uint32_t flags, ChannelUpdate update);
  void StartLayers(int32_t layerA, int32_t layerB, uint32_t flags);
  void StartPlay(const AnimClipLibrary& library, float start, float end, float rate);
};
