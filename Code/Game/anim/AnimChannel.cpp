// Channel initialisers and the update kinds.
#include "anim/AnimChannel.h"

#include <cmath>

#include "anim/AnimClipLibrary.h"
#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"

namespace {

// Slack in seconds for comparing summed times: a key frame or event missed only by float rounding
// of less than a microsecond still counts as reached.
constexpr float kTimeEpsilon = 0.000001f;

// Infinity becomes 0 as well as NaN, so a bad number never enters the stored times, rates and
// weights.
float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }

// Finite runs first, so an infinite value ends at 0 clamped into the range, not at the high end:
// Clamp(+infinity, 0, 1) gives 0, while Clamp(5, 0, 1) gives 1.
float Clamp(float value, float low, float high) {
  value = Finite(value);
  return value < low ? low : (value > high ? high : value);
}

// Needs frames to be at least 1, which the clip decoder ensures. With 10 frames, 12 becomes 9 and
// -3 becomes 0; with 0 frames the result would be -1.
int32_t ClampFrame(int32_t frame, int32_t frames) { return frame < 0 ? 0 : (frame >= frames ? frames - 1 : frame); }

// Seconds before key frame `frame`.
float TimeBefore(const AnimClip& clip, int32_t frame) {
  float sum = 0.0f;
  // Durations of 0.1, 0.2 and 0.3 give 0.3 for frame 2, because the frame's own duration is left
  // out. The frame must not exceed the clip's frame count.
  for (int32_t i = 0; i < frame; ++i) sum += clip.mpDurations[i];
  return sum;
}

// Every update writes the layer's own pose.
SkeletonPose& Target(AnimLayer& layer) {
  // mpTarget is set before an update can return early, so it points at the layer's pose even when
  // the clip is gone.
  layer.mpTarget = &layer.mPose;
  return layer.mPose;
}

// A clip channel's selection: its own mask with flag 16, else every bone.
void SelectClipBones(const AnimChannel& channel, SkeletonPose& target) {
  // Must run before the frames are written, because WriteFrame samples through the target's mask.
  // The mask is set again on each update, so a change to the flags or to the channel's mask takes
  // effect on the next one.
  if ((channel.mFlags & kChannelOwnMask) != 0)
    target.mMask.CopyFrom(channel.mMask);
  else
    target.mMask.SetAll(1);
}

// Frame f of the channel's clip into the pose, through the mirror table
// when the channel is mirrored.
void WriteFrame(SkeletonInstance& instance, const AnimChannel& channel, int32_t frame, SkeletonPose& pose,
                const BoneMask& mask) {
  if ((channel.mFlags & kChannelMirrored) != 0)
    instance.mpLibrary->SampleFrameRemapped(channel.mClip, frame, pose, instance.mpSkeleton->mpMirror, &mask);
  else
    instance.mpLibrary->SampleFrame(channel.mClip, frame, pose, &mask);
}

// One frame alone into the target; mirrored, every bone is then reflected
// in x (position x, rotation x and w negated).
void WriteSingleFrame(SkeletonInstance& instance, const AnimChannel& channel, int32_t frame, SkeletonPose& target) {
  WriteFrame(instance, channel, frame, target, target.mMask);
  if ((channel.mFlags & kChannelMirrored) == 0) return;
  // The reflection covers the whole pose and is not limited by the mask.
  for (int32_t i = 0; i < target.mBoneCount; ++i) {
    target.mpPositions[i].x = 0.0f - target.mpPositions[i].x;
    target.mpRotations[i].x = 0.0f - target.mpRotations[i].x;
    target.mpRotations[i].s = 0.0f - target.mpRotations[i].s;
  }
}

// Frames f and f + 1 blended by t into the target (f alone at the clip's
// last frame).
void WriteBetweenFrames(SkeletonInstance& instance, const AnimChannel& channel, const AnimClip& clip, int32_t frame,
                        float t, SkeletonPose& target) {
  // The last key frame has no successor to blend with, so frame + 1 is never sampled past the end
  // of the clip.
  if (frame + 1 >= clip.mFrameCount) {
    WriteSingleFrame(instance, channel, clip.mFrameCount - 1, target);
    return;
  }
  // Both neighbours go into scratch poses that belong to the instance. Each call overwrites them,
  // so nothing may rely on their contents after the blend.
  WriteFrame(instance, channel, frame, *instance.mpInterpolationA, target.mMask);
  WriteFrame(instance, channel, frame + 1, *instance.mpInterpolationB, target.mMask);
  BlendPoses(target, *instance.mpInterpolationA, *instance.mpInterpolationB, t, channel.mFlags);
}

// Time into the frame as a fraction of its duration; a frame without
// duration gives 0.
float FrameWeight(const AnimClip& clip, int32_t frame, float timeIntoFrame) {
  // For example, 0.03 s into a frame of 0.12 s gives 0.25. The test also keeps a zero duration out
  // of the division.
  const float duration = clip.GetDuration(frame);
  return duration > 0.0f ? timeIntoFrame / duration : 0.0f;
}

// mbActive is cleared before the listener runs, so a listener that makes the layer active again is
// not overruled. Callers do this last, after the pose is written, and leave the channel alone
// afterwards.
void FinishLayer(AnimLayer& layer, AnimChannel& channel) {
  layer.mbActive = 0;
  if (channel.mpEndListener != nullptr) channel.mpEndListener->Invoke(layer.mIndex, channel);
}

// The source poses of a layer-combining channel; a missing source reads the
// layer's own pose.
const SkeletonPose& SourcePose(AnimLayer& layer, const AnimLayer* source) {
  // With a null source the returned pose is also the one being written, so the combining updates
  // must cope with reading and writing the same arrays.
  return source != nullptr ? source->mPose : layer.mPose;
}

}  // namespace

// ---------------------------------------------------------------------------
// Initialisers

bool AnimChannel::StartClip(const AnimClipLibrary& library, int32_t clip, uint32_t flags, ChannelUpdate update) {
  // A channel record can be reused, so layer sources from earlier work are cleared here. The clip
  // id and flags are stored even on failure, but the update is then Rest. On success the caller
  // still has to set the time or frame fields its update reads.
  mSourceA = -1;
  mSourceB = -1;
  mClip = clip;
  mFlags = flags;
  if (library.GetLoadedClip(clip) == nullptr) {
    mpUpdate = &Rest;
    return false;
  }
  mpUpdate = update;
  return true;
}

bool AnimChannel::InitHoldFrame(const AnimClipLibrary& library, int32_t clip, int32_t frame, uint32_t flags) {
  if (!StartClip(library, clip, flags, &HoldFrame)) return false;
  // StartClip has already found the clip loaded, so the second lookup can be dereferenced without
  // a test.
  mFrame = ClampFrame(frame, library.GetLoadedClip(clip)->mFrameCount);
  return true;
}

bool AnimChannel::InitAtFraction(const AnimClipLibrary& library, int32_t clip, float fraction, uint32_t flags) {
  if (!StartClip(library, clip, flags, &SampleAtTime)) return false;
  mTime = Clamp(fraction, 0.0f, 1.0f) * library.GetLoadedClip(clip)->mLength;
  return true;
}

bool AnimChannel::InitAtFractionAfterFirst(const AnimClipLibrary& library, int32_t clip, float fraction,
                                           uint32_t flags) {
  if (!StartClip(library, clip, flags, &SampleAtTime)) return false;
  const AnimClip& c = *library.GetLoadedClip(clip);
  const float first = c.GetDuration(1);
  // The fraction is spread over what remains after the first offset: with an offset of 0.5 s and a
  // length of 2 s, 0 gives 0.5, 0.5 gives 1.25 and 1 gives 2.
  mTime = first + Clamp(fraction, 0.0f, 1.0f) * (c.mLength - first);
  if (mTime > c.mLength) mTime = c.mLength;
  return true;
}

bool AnimChannel::InitAtTime(const AnimClipLibrary& library, int32_t clip, float seconds, uint32_t flags) {
  if (!StartClip(library, clip, flags, &SampleAtTime)) return false;
  mTime = Clamp(seconds, 0.0f, library.GetLoadedClip(clip)->mLength);
  return true;
}

// Shared by the playing initialisers after StartClip has succeeded, since it dereferences the clip
// in mClip. It sets the range and puts the playhead at the end where play begins. The event
// listener is cleared, so it has to be set after the initialiser; the end listener is left as it
// was.
void AnimChannel::StartPlay(const AnimClipLibrary& library, float start, float end, float rate) {
  const AnimClip& c = *library.GetLoadedClip(mClip);
  mStart = start;
  mEnd = end;
  mRate = Finite(rate);
  mpEventListener = nullptr;
  if ((mFlags & kChannelReverse) == 0) {
    mTime = start;
    mFrame = library.FrameAtTime(mClip, start, &mTimeIntoFrame);
    mNextEvent = 0;
  } else {
    mTime = end;
    mFrame = library.FrameAtTime(mClip, end, &mTimeIntoFrame);
    // Reverse play walks the events from last to first. A clip without events gives -1, which the
    // range test in PlayClip turns away.
    mNextEvent = c.mEventCount - 1;
  }
}

bool AnimChannel::InitPlay(const AnimClipLibrary& library, int32_t clip, uint32_t flags, float rate) {
  if (!StartClip(library, clip, flags, &PlayClip)) return false;
  const AnimClip& c = *library.GetLoadedClip(clip);
  StartPlay(library, 0.0f, c.mLength, rate);
  if ((flags & kChannelReverse) == 0) {
    mFrame = 0;
    mTimeIntoFrame = 0.0f;
  } else {
    // Reverse play begins at the far end of the last interval, not on the last key frame itself.
    // With 5 frames that is frame 3 with its full duration elapsed, a weight of 1 towards frame 4.
    // A clip of one frame stays on frame 0.
    mFrame = c.mFrameCount >= 2 ? c.mFrameCount - 2 : 0;
    mTimeIntoFrame = c.GetDuration(mFrame);
  }
  return true;
}

bool AnimChannel::InitPlayFrames(const AnimClipLibrary& library, int32_t clip, int32_t first, int32_t last,
                                 uint32_t flags, float rate) {
  if (!StartClip(library, clip, flags, &PlayClip)) return false;
  const AnimClip& c = *library.GetLoadedClip(clip);
  first = ClampFrame(first, c.mFrameCount);
  last = ClampFrame(last, c.mFrameCount);
  // A reversed range collapses to the single frame first, so start and end times are equal and
  // play finishes on the first step above zero.
  if (last < first) last = first;
  StartPlay(library, TimeBefore(c, first), TimeBefore(c, last), rate);
  if ((flags & kChannelReverse) == 0) {
    // The frame is known exactly here, so it replaces the one StartPlay looked up from a summed
    // time. With frames of 0.1 s and a range of 2 to 5, the times are 0.2 to 0.5 and forward play
    // starts on frame 2; reverse play starts on frame 4 with 0.1 s elapsed.
    mFrame = first;
    mTimeIntoFrame = 0.0f;
  } else {
    mFrame = last > 0 ? last - 1 : 0;
    mTimeIntoFrame = c.GetDuration(mFrame);
  }
  return true;
}

bool AnimChannel::InitPlayFractions(const AnimClipLibrary& library, int32_t clip, float startFraction,
                                    float endFraction, uint32_t flags, float rate) {
  if (!StartClip(library, clip, flags, &PlayClip)) return false;
  const float length = library.GetLoadedClip(clip)->mLength;
  const float start = Clamp(startFraction, 0.0f, 1.0f) * length;
  const float end = Clamp(endFraction, 0.0f, 1.0f) * length;
  // An end before the start becomes an empty range at the start. Fractions 0.25 and 0.75 of a 4 s
  // clip play from 1 s to 3 s.
  StartPlay(library, start, end > start ? end : start, rate);
  return true;
}

bool AnimChannel::InitPlayTimes(const AnimClipLibrary& library, int32_t clip, float start, float end, uint32_t flags,
                                float rate) {
  if (!StartClip(library, clip, flags, &PlayClip)) return false;
  const float length = library.GetLoadedClip(clip)->mLength;
  start = Clamp(start, 0.0f, length);
  end = Clamp(end, 0.0f, length);
  StartPlay(library, start, end > start ? end : start, rate);
  return true;
}

// The zero rate and weight matter: BlendLayers takes a rate above 0 as a request for an adaptive
// duration, so a rate left from earlier work must not survive. InitAdaptiveBlend therefore sets
// its rate after this call.
void AnimChannel::StartLayers(int32_t layerA, int32_t layerB, uint32_t flags) {
  mSourceA = layerA;
  mSourceB = layerB;
  mFlags = flags;
  mTime = 0.0f;
  mRate = 0.0f;
  mWeight = 0.0f;
  mpUpdate = &BlendLayers;
}

void AnimChannel::InitBlend(int32_t layerA, int32_t layerB, float duration, uint32_t flags) {
  StartLayers(layerA, layerB, flags);
  // A duration that is not finite becomes 0, which makes the blend complete on its first update.
  mEnd = Finite(duration);
}

void AnimChannel::InitAdaptiveBlend(int32_t layerA, int32_t layerB, float rate, uint32_t flags) {
  StartLayers(layerA, layerB, flags);
  // No duration is set here. With a positive rate, BlendLayers works out mEnd on the first update,
  // while mTime is still 0.
  mRate = Finite(rate);
}

void AnimChannel::InitFixedBlend(int32_t layerA, int32_t layerB, float weight, uint32_t flags) {
  StartLayers(layerA, layerB, flags | kChannelFixedWeight);
  mWeight = Finite(weight);
  mEnd = 0.0f;
}

// ---------------------------------------------------------------------------
// Updates

void AnimChannel::Rest(AnimLayer& layer, float, SkeletonInstance&) {
  Target(layer);
  layer.mbActive = 0;
}

void AnimChannel::HoldFrame(AnimLayer& layer, float, SkeletonInstance& instance) {
  AnimChannel& channel = layer.Current();
  SkeletonPose& target = Target(layer);
  // One run completes the work, so the layer goes inactive at once, without a call to the end
  // listener.
  layer.mbActive = 0;
  // The clip is looked up on every run because it can be unloaded after the initialiser succeeded.
  // The layer then keeps the pose it had.
  if (instance.mpLibrary->GetLoadedClip(channel.mClip) == nullptr) return;
  SelectClipBones(channel, target);
  WriteSingleFrame(instance, channel, channel.mFrame, target);
}

void AnimChannel::SampleAtTime(AnimLayer& layer, float, SkeletonInstance& instance) {
  AnimChannel& channel = layer.Current();
  SkeletonPose& target = Target(layer);
  layer.mbActive = 0;
  const AnimClip* clip = instance.mpLibrary->GetLoadedClip(channel.mClip);
  if (clip == nullptr) return;
  SelectClipBones(channel, target);
  float into = 0.0f;
  channel.mFrame = instance.mpLibrary->FrameAtTime(channel.mClip, channel.mTime, &into);
  const float t = FrameWeight(*clip, channel.mFrame, into);
  // This kind stores the fraction of the frame here, between key frames, whereas PlayClip keeps
  // seconds in the same field.
  channel.mTimeIntoFrame = t;
  WriteBetweenFrames(instance, channel, *clip, channel.mFrame, t, target);
}

void AnimChannel::PlayClip(AnimLayer& layer, float dt, SkeletonInstance& instance) {
  AnimChannel& channel = layer.Current();
  SkeletonPose& target = Target(layer);
  const AnimClip* clip = instance.mpLibrary->GetLoadedClip(channel.mClip);
  if (clip == nullptr) {
    layer.mbActive = 0;  // the clip was unloaded under the channel
    return;
  }
  SelectClipBones(channel, target);
  const int32_t lastFrame = clip->mFrameCount - 1;
  bool finished = false;
  float step = dt * channel.mRate;
  if ((channel.mFlags & kChannelReverse) == 0) {
    // The step is cut so that time lands on the end: at 0.95 s with an end of 1 s, a step of 0.1
    // becomes 0.05. Reaching the end exactly does not finish; the next positive step does.
    if (channel.mTime + step > channel.mEnd) {
      step = channel.mEnd - channel.mTime;
      finished = true;
    }
    channel.mTimeIntoFrame += step;
    channel.mTime += step;
    // One long step can cross several key frames: from frame 0 with 0.25 s elapsed and durations
    // of 0.1, play moves to frame 2 with 0.05 s left. Stopping at the last frame keeps the index
    // inside the clip.
    while (channel.mFrame < lastFrame) {
      const float duration = clip->mpDurations[channel.mFrame];
      if (!(duration > kTimeEpsilon && channel.mTimeIntoFrame - duration > -kTimeEpsilon)) break;
      channel.mTimeIntoFrame -= duration;
      ++channel.mFrame;
    }
    if ((channel.mFlags & kChannelEvents) != 0) {
      // The cursor moves on before the listener is called, and also when there is none, so a
      // passed event is not repeated. The walk stops at the first event still ahead, so an event
      // stored behind a later one waits for it.
      while (channel.mNextEvent >= 0 && channel.mNextEvent < clip->mEventCount &&
             clip->mpEvents[channel.mNextEvent].mTime - kTimeEpsilon < channel.mTime) {
        const ClipEvent& event = clip->mpEvents[channel.mNextEvent++];
        if (channel.mpEventListener != nullptr) channel.mpEventListener->Invoke(layer.mIndex, event);
      }
    }
  } else {
    if (channel.mTime - step < channel.mStart) {
      step = channel.mTime - channel.mStart;
      finished = true;
    }
    channel.mTimeIntoFrame -= step;
    channel.mTime -= step;
    // Going backwards borrows the duration of the previous frame: 0.02 s into frame 3, a step of
    // 0.05 leaves -0.03, which becomes 0.07 s into frame 2 when that lasts 0.1.
    while (channel.mTimeIntoFrame < -kTimeEpsilon && channel.mFrame > 0) {
      --channel.mFrame;
      channel.mTimeIntoFrame += clip->mpDurations[channel.mFrame];
    }
    if ((channel.mFlags & kChannelEvents) != 0) {
      while (channel.mNextEvent >= 0 && channel.mNextEvent < clip->mEventCount &&
             clip->mpEvents[channel.mNextEvent].mTime + kTimeEpsilon > channel.mTime) {
        const ClipEvent& event = clip->mpEvents[channel.mNextEvent--];
        if (channel.mpEventListener != nullptr) channel.mpEventListener->Invoke(layer.mIndex, event);
      }
    }
  }
  if (channel.mFrame >= lastFrame)
    WriteSingleFrame(instance, channel, lastFrame, target);
  else
    WriteBetweenFrames(instance, channel, *clip, channel.mFrame,
                       FrameWeight(*clip, channel.mFrame, channel.mTimeIntoFrame), target);
  // Comes after the pose is written, so the end listener finds the layer holding its final pose.
  if (finished) FinishLayer(layer, channel);
}

void AnimChannel::BlendLayers(AnimLayer& layer, float dt, SkeletonInstance&) {
  AnimChannel& channel = layer.Current();
  SkeletonPose& target = Target(layer);
  const SkeletonPose& a = SourcePose(layer, layer.mpSourceA);
  const SkeletonPose& b = SourcePose(layer, layer.mpSourceB);
  // Without its own mask the channel takes the bones that source b selects. The mask has to be in
  // place before the adaptive search below reads it.
  target.mMask.CopyFrom((channel.mFlags & kChannelOwnMask) != 0 ? channel.mMask : b.mMask);

  // Adaptive duration: long enough to turn the most distant selected bone
  // at the blend rate.
  if (channel.mRate > 0.0f && (layer.mbSourcesActive != 0 || channel.mTime < kTimeEpsilon)) {
    float longest = 0.0f;
    int32_t n = target.mBoneCount;
    if (a.mBoneCount < n) n = a.mBoneCount;
    if (b.mBoneCount < n) n = b.mBoneCount;
    for (int32_t i = 0; i < n; ++i) {
      if (!target.mMask.IsSelected(i)) continue;
      // The absolute value treats a quaternion and its negative as the same rotation. A dot
      // product of 0.5 at rate 2 asks for (1 - 0.5) / 2 = 0.25 s; equal unit rotations ask for
      // about 0.
      const float d = (1.0f - std::fabs(a.mpRotations[i].Dot(b.mpRotations[i]))) / channel.mRate;
      if (d > longest) longest = d;
    }
    channel.mEnd = longest;
  }
  // A fixed mix has no end: its time does not advance, the layer is left active and the end
  // listener is not called, so the mix follows its sources on each update.
  if ((channel.mFlags & kChannelFixedWeight) != 0) {
    BlendPoses(target, a, b, channel.mWeight, channel.mFlags);
    return;
  }
  bool finished = false;
  channel.mTime += dt;
  if (channel.mTime >= channel.mEnd) {
    channel.mTime = channel.mEnd;
    finished = true;
  }
  // A duration of zero or less is finished on the first update and takes weight 1, which also
  // avoids dividing by zero.
  const float t = channel.mEnd > 0.0f ? channel.mTime / channel.mEnd : 1.0f;
  BlendPoses(target, a, b, t, channel.mFlags);
  if (finished) FinishLayer(layer, channel);
}

void AnimChannel::SelectByMask(AnimLayer& layer, float, SkeletonInstance&) {
  AnimChannel& channel = layer.Current();
  SkeletonPose& target = Target(layer);
  const SkeletonPose& a = SourcePose(layer, layer.mpSourceA);
  const SkeletonPose& b = SourcePose(layer, layer.mpSourceB);
  const BoneMask& selector = (channel.mFlags & kChannelOwnMask) != 0 ? channel.mMask : b.mMask;
  // The smallest of the three bone counts bounds the loop, so poses of different skeletons cannot
  // be read past their ends. Target bones beyond it keep their values.
  int32_t n = target.mBoneCount;
  if (a.mBoneCount < n) n = a.mBoneCount;
  if (b.mBoneCount < n) n = b.mBoneCount;
  for (int32_t i = 0; i < n; ++i) {
    // Read both masks before the target's (which either may be) is written.
    const bool fromB = selector.IsSelected(i);
    const bool inA = a.mMask.IsSelected(i);
    const SkeletonPose& from = fromB ? b : a;
    target.mpPositions[i] = from.mpPositions[i];
    target.mpRotations[i] = from.mpRotations[i];
    // A bone selected by neither side still receives a's values but is marked unselected, so users
    // of the mask skip it. The mask can hold fewer entries than the pose has bones, hence the
    // bound.
    if (i < target.mMask.mCount) target.mMask.mpBytes[i] = (fromB || inA) ? 1 : 0;
  }
  layer.mbActive = 0;
}

void AnimChannel::AddPoses(AnimLayer& layer, float, SkeletonInstance&) {
  AnimChannel& channel = layer.Current();
  SkeletonPose& target = Target(layer);
  const SkeletonPose& a = SourcePose(layer, layer.mpSourceA);
  const SkeletonPose& b = SourcePose(layer, layer.mpSourceB);
  target.mMask.CopyFrom((channel.mFlags & kChannelOwnMask) != 0 ? channel.mMask : b.mMask);
  int32_t n = target.mBoneCount;
  if (a.mBoneCount < n) n = a.mBoneCount;
  if (b.mBoneCount < n) n = b.mBoneCount;
  for (int32_t i = 0; i < n; ++i) {
    if (!target.mMask.IsSelected(i)) continue;
    // Each value is read from both sources before it is written, so a source that is the layer's
    // own pose works in place. The order of the rotation product matters, since quaternion
    // multiplication does not commute.
    target.mpPositions[i] = b.mpPositions[i] + a.mpPositions[i];
    target.mpRotations[i] = cQuat::Multiply(b.mpRotations[i], a.mpRotations[i]);
  }
  layer.mbActive = 0;
}

void AnimChannel::ScalePositions(AnimLayer& layer, float, SkeletonInstance&) {
  AnimChannel& channel = layer.Current();
  SkeletonPose& target = Target(layer);
  const SkeletonPose& a = SourcePose(layer, layer.mpSourceA);
  target.mMask.CopyFrom((channel.mFlags & kChannelOwnMask) != 0 ? channel.mMask : a.mMask);
  const int32_t n = a.mBoneCount < target.mBoneCount ? a.mBoneCount : target.mBoneCount;
  for (int32_t i = 0; i < n; ++i) {
    if (!target.mMask.IsSelected(i)) continue;
    // mRate serves as the scale here: 0.5 turns a position of (2, 0, 4) into (1, 0, 2). Rotations
    // are copied unscaled, and bones outside the mask keep what the target held.
    target.mpPositions[i] = channel.mRate * a.mpPositions[i];
    target.mpRotations[i] = a.mpRotations[i];
  }
  layer.mbActive = 0;
}
