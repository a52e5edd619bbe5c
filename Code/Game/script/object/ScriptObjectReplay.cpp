// The scripted objects' replay: records of the character's pose (animated or
// ragdoll-driven), of the model's pose and of the particle effects, kept in
// the recorder's segments, and their playback (see ScriptObject.h). Only the
// object's look is replayed; its coroutine never runs from a replay.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/cQuat.h"
#include "anim/PedAnimManager.h"
#include "anim/Ragdoll.h"
#include "particles/ParticleEffect.h"
#include "render/model/Model.h"
#include "script/object/ScriptObject.h"
#include "world/ReplayChain.h"
#include "world/SmasherPart.h"
#include "world/WorldHooks.h"

// The records of one frame, carved from one allocation in the recorder's
// segment; pointer-sized links.
struct ScriptAnimRecord {
  cVector3 mPosition;
  cQuat mRotation;
  // A negative clip starts nothing on playback; ReplayPlayFrame only remembers it as the current
  // one.
  int32_t mClip;
};
// One pose per ragdoll part, in the order of Ragdoll::mParts. When an animated record is followed
// by a ragdoll one, ReplayPlayFrame blends the character toward part 0.
struct ScriptRagdollRecord {
  cVector3 mPositions[Ragdoll::kPartCount];
  cQuat mRotations[Ragdoll::kPartCount];
};
// At most one link is set, because NewFrame picks by blend mode. Both stay null when the mode is
// full ragdoll but this object has no ragdoll attached.
struct ScriptCharacterRecord {
  ScriptRagdollRecord* mpRagdoll;
  ScriptAnimRecord* mpAnim;
};
struct ScriptModelRecord {
  cVector3 mPosition;
  cQuat mRotation;
};
// What IsActive returned for each effect slot when the frame was made, 0 for an empty slot.
struct ScriptEffectFlags {
  int32_t mActive[ScriptObject::kEffectSlots];
};
// mpFlags is set in every frame that NewFrame returns. mpCharacter and mpModel exclude each other,
// and a link that was not carved is null, so readers test the links to learn the kind of frame.
struct ScriptReplayFrame {
  int32_t mTime;
  ScriptEffectFlags* mpFlags;
  ScriptCharacterRecord* mpCharacter;
  ScriptModelRecord* mpModel;
  ScriptReplayFrame* mpNext;
};

namespace {

// Each record starts on a pointer boundary; the segment's cursor may not.
constexpr size_t kAlign = alignof(void*);
// Rounds up to a multiple of kAlign, which must be a power of two for the mask to work. With
// 8-byte pointers, 13 becomes (13 + 7) & ~7 = 16, and 16 stays 16.
constexpr size_t Rounded(size_t bytes) { return (bytes + kAlign - 1) & ~(kAlign - 1); }

using replaychain::Blend;
using replaychain::Normalised;

// The model instance's orientation without its scale.
cQuat ModelRotation(const ModelInstance& model) {
  cMatrix33 m = model.mMatrix;
  const float scale = model.mScale;
  // The matrix carries the scale, and a quaternion can only be drawn from a pure rotation. A scale
  // of 2 is undone by 0.5; 0 and non-finite scales are left alone because their reciprocal is
  // useless.
  if (scale != 0.0f && scale != 1.0f && std::isfinite(scale)) m.Scale(1.0f / scale);
  return Normalised(cQuat::FromMatrix(m));
}
// The counterpart of ModelRotation: records hold no scale, so the instance's own scale is
// multiplied back into the matrix here.
void PoseModel(ModelInstance& model, const cVector3& position, const cQuat& rotation) {
  model.mPosition = position;
  cMatrix33 m = cMatrix33::FromQuat(rotation);
  if (model.mScale != 1.0f) m.Scale(model.mScale);
  model.mMatrix = m;
}

}  // namespace

// Carves one frame with its sub-records out of a single allocation, zeroed and linked but without
// a pose; the caller fills it with FillFrame. Returns null when the recorder has no memory, and
// callers then leave their chain as it was.
ScriptReplayFrame* ScriptObject::NewFrame(int32_t time) {
  // A character without an animation manager still has a position and rotation, so it counts as
  // animated.
  const bool animated = mpCharacter != nullptr && (mpAnim == nullptr || mpAnim->mBlendMode == kBlendAnimation);
  const bool ragdoll = mpCharacter != nullptr && mpAnim != nullptr && mpAnim->mBlendMode == kBlendFullRagdoll &&
                       mbRagdollAttached && GetScriptRig().mpRagdoll != nullptr;
  const bool model = mpCharacter == nullptr && mpModel != nullptr;
  // The size announced is the largest a frame of this object can take.
  size_t most = Rounded(sizeof(ScriptReplayFrame)) + Rounded(sizeof(ScriptEffectFlags));
  if (mpCharacter != nullptr) {
    // Both kinds of pose are counted although a frame carries at most one, so the announced size
    // does not change when the character switches between animation and ragdoll.
    most += Rounded(sizeof(ScriptCharacterRecord)) + Rounded(sizeof(ScriptAnimRecord)) +
            Rounded(sizeof(ScriptRagdollRecord));
  } else if (model) {
    most += Rounded(sizeof(ScriptModelRecord));
  }
  // The extra kAlign - 1 bytes pay for moving the start up to a pointer boundary below.
  mReplayRecordSize = static_cast<int32_t>(most + kAlign - 1);
  ReplayReserve();
  auto* memory = static_cast<uint8_t*>(GetReplayHooks().Alloc(mReplayRecordSize));
  if (memory == nullptr) {
    // The frame goes whole: a part of one would replay as nonsense.
    if (!mbReplaySkipSaid)
      DebugPrintf("ScriptObject '%s': the replay has no room for a frame; such frames are skipped\n", mName);
    // Keeps the message to one per object, however many frames are skipped.
    mbReplaySkipSaid = true;
    return nullptr;
  }
  // With 8-byte alignment, an address 4 past a boundary moves on by (8 - 4) % 8 = 4. The outer
  // remainder keeps an aligned address in place instead of moving it by 8.
  uint8_t* cursor = memory + ((kAlign - reinterpret_cast<uintptr_t>(memory) % kAlign) % kAlign);
  const auto take = [&cursor](size_t bytes) {
    void* at = cursor;
    // Zeroing is what makes the links null until they are set, including mpNext, which playback
    // reads as the end of the chain.
    std::memset(at, 0, bytes);
    cursor += Rounded(bytes);
    return at;
  };
  auto* frame = static_cast<ScriptReplayFrame*>(take(sizeof(ScriptReplayFrame)));
  frame->mTime = time;
  frame->mpFlags = static_cast<ScriptEffectFlags*>(take(sizeof(ScriptEffectFlags)));
  if (mpCharacter != nullptr) {
    frame->mpCharacter = static_cast<ScriptCharacterRecord*>(take(sizeof(ScriptCharacterRecord)));
    if (animated) frame->mpCharacter->mpAnim = static_cast<ScriptAnimRecord*>(take(sizeof(ScriptAnimRecord)));
    if (ragdoll) frame->mpCharacter->mpRagdoll = static_cast<ScriptRagdollRecord*>(take(sizeof(ScriptRagdollRecord)));
  } else if (model) {
    frame->mpModel = static_cast<ScriptModelRecord*>(take(sizeof(ScriptModelRecord)));
  }
  ReplayLinkRecord(frame);
  return frame;
}

// Writes the present pose, blended with the previous record by fraction. The blend needs a
// previous record of the same kind; after a ragdoll frame, or with no previous frame, the pose
// goes in unblended. Ragdoll parts are copied as they are.
void ScriptObject::FillFrame(ScriptReplayFrame* frame, const ScriptReplayFrame* previous, float fraction) {
  if (ScriptCharacterRecord* character = frame->mpCharacter) {
    if (ScriptAnimRecord* anim = character->mpAnim) {
      const cQuat now = Normalised(cQuat::FromMatrix(mpCharacter->mMatrix));
      const ScriptAnimRecord* before =
          previous != nullptr && previous->mpCharacter != nullptr ? previous->mpCharacter->mpAnim : nullptr;
      anim->mPosition =
          before != nullptr ? Blend(before->mPosition, mpCharacter->mPosition, fraction) : mpCharacter->mPosition;
      anim->mRotation = before != nullptr ? Blend(before->mRotation, now, fraction) : now;
      anim->mClip = mAnimClip;
    }
    if (ScriptRagdollRecord* pose = character->mpRagdoll) {
      // NewFrame carves a ragdoll record only while the shared ragdoll exists, so the pointer
      // needs no test here.
      const Ragdoll& ragdoll = *GetScriptRig().mpRagdoll;
      for (int32_t i = 0; i < Ragdoll::kPartCount; ++i) {
        pose->mPositions[i] = ragdoll.mParts[i].mPosition;
        pose->mRotations[i] = Normalised(ragdoll.mParts[i].mOrientation);
      }
    }
  }
  if (ScriptModelRecord* model = frame->mpModel) {
    const cQuat now = ModelRotation(*mpModel);
    const ScriptModelRecord* before = previous != nullptr ? previous->mpModel : nullptr;
    model->mPosition = before != nullptr ? Blend(before->mPosition, mpModel->mPosition, fraction) : mpModel->mPosition;
    model->mRotation = before != nullptr ? Blend(before->mRotation, now, fraction) : now;
  }
  for (int32_t i = 0; i < kEffectSlots; ++i)
    frame->mpFlags->mActive[i] = mpEffects[i] != nullptr ? mpEffects[i]->IsActive() : 0;
}

void ScriptObject::TraceRecord(const char* verb, const ScriptReplayFrame* frame) const {
  constexpr int32_t kTraceEvery = 10;
  // Only times divisible by ten are traced: 30 is, 31 is not. The position printed comes from the
  // live instance, not the record, so this is called after the pose has been recorded or applied.
  if (!DebugTracesShown() || frame == nullptr || frame->mTime % kTraceEvery != 0) return;
  const ModelInstance* shown = mpCharacter != nullptr ? mpCharacter : mpModel;
  if (shown == nullptr) return;
  DebugTrace("Replay: '%s' %s record %d at (%.3f, %.3f, %.3f)\n", mName, verb, static_cast<int>(frame->mTime),
             static_cast<double>(shown->mPosition.x), static_cast<double>(shown->mPosition.y),
             static_cast<double>(shown->mPosition.z));
}

void ScriptObject::SetReplayChannel(int32_t channel) {
  Entity::SetReplayChannel(channel);
  if (channel != -1) return;
  // Leaving the replay: active effects run two seconds more.
  for (int32_t i = 0; i < kEffectSlots; ++i)
    if (mpEffects[i] != nullptr && mpEffects[i]->IsActive() != 0) mEffectCountdown[i] = 2.0f;
}

void ScriptObject::ReplayBeginRecording(int32_t time) {
  Entity::ReplayBeginRecording(time);
  mpFirstRecord = mpCurrentRecord = nullptr;
  mRecordTime = time;
  mbShownByReplay = false;
  // Objects with mRotation of 0 or more keep no frames. Their mRecordTime alone tells the replay
  // how long they were there.
  if (mRotation >= 0) return;
  ScriptReplayFrame* frame = NewFrame(time);
  if (frame == nullptr) return;
  FillFrame(frame, nullptr, 1.0f);
  mpFirstRecord = mpCurrentRecord = frame;
  TraceRecord("made", frame);
}

void ScriptObject::ReplayRecordFrame(float fraction, int32_t time) {
  if (mRotation >= 0) {
    // Moves on with each recorded frame and stops when recording does; ReplaySeek compares the
    // playback time with it.
    mRecordTime = time;
    return;
  }
  ScriptReplayFrame* frame = NewFrame(time);
  if (frame == nullptr) return;
  // Must come before Append, while mpCurrentRecord is still the frame to blend from.
  FillFrame(frame, mpCurrentRecord, fraction);
  replaychain::Append(mpFirstRecord, mpCurrentRecord, frame);
  TraceRecord("made", frame);
}

void ScriptObject::ShowForReplay() {
  DebugTrace("Replay: '%s' shown again for the replay\n", mName);
  Activate();
  // Tells the end of playback that the object was brought back only for the replay and has to be
  // hidden again, rather than left in its last pose.
  mbShownByReplay = true;
}

void ScriptObject::HideAfterReplay() {
  DebugTrace("Replay: '%s' hidden again as the replay passes its end\n", mName);
  Deactivate();
}

void ScriptObject::ReplayBeginPlayback(int32_t segment) {
  if (mRotation >= 0) {
    if (mpModel != nullptr && !mbModelInList) {
      GetDrawListHooks().Add(mpModel);
      mbModelInList = true;
      ShowForReplay();
    }
    return;
  }
  auto* first = static_cast<ScriptReplayFrame*>(FirstSegmentRecord(mReplayChannel, segment));
  mpFirstRecord = mpCurrentRecord = first;
  // Cleared so that the first record is traced again even if the last playback stopped on the same
  // one.
  mpTracedRecord = nullptr;
  if (first == nullptr) return;
  if (mpCharacter != nullptr) {
    if (!mbCharacterInList) {
      if (mpAnim != nullptr) mpAnim->mbEnabled = 1;
      GetDrawListHooks().Add(mpCharacter);
      mbCharacterInList = true;
      ShowForReplay();
    }
    // The records drive the pose from here on, so the object gives up the shared ragdoll and
    // returns to animation.
    if (mbRagdollAttached) {
      DetachRagdoll();
      if (mpAnim != nullptr) mpAnim->mBlendMode = kBlendAnimation;
    }
    if (mpAnim != nullptr) mpAnim->StopAnimation();
    // No clip counts as playing, so the first record with a clip of 0 or more differs from this
    // and starts it.
    mAnimClip = -1;
  } else if (mpModel != nullptr && !mbModelInList) {
    GetDrawListHooks().Add(mpModel);
    mbModelInList = true;
    ShowForReplay();
  }
  bool cleared = false;
  for (ParticleEffect* effect : mpEffects) {
    if (effect == nullptr) continue;
    if (!IsLive()) Activate();
    effect->KillParticles();
    effect->SetActive(0);
    cleared = true;
  }
  // The recorded flags switch the effects back on as the playback reaches them.
  if (cleared) DebugTrace("Replay: '%s' plays back with its effects cleared\n", mName);
}

bool ScriptObject::ReplaySeek(int32_t time) {
  // Without frames there is no last record to notice, so the end is found by time: with
  // mRecordTime 400, the model leaves the draw list at the first seek to 401 or later.
  if (mRotation >= 0 && mRecordTime < time && mbShownByReplay && mbModelInList) {
    GetDrawListHooks().Remove(mpModel);
    mbModelInList = false;
    HideAfterReplay();
  }
  return replaychain::Seek(mpCurrentRecord, time, &ScriptReplayFrame::mTime);
}

// Poses the object between the current record and the next by fraction. On the last record there
// is nothing to blend toward: an object that was already shown keeps that pose, while one shown
// only for the replay leaves the draw list.
void ScriptObject::ReplayPlayFrame(float fraction) {
  const ScriptReplayFrame* current = mpCurrentRecord;
  if (current == nullptr) return;
  const ScriptReplayFrame* next = current->mpNext;
  const ScriptAnimRecord* anim = current->mpCharacter != nullptr ? current->mpCharacter->mpAnim : nullptr;
  if (mpCharacter != nullptr && anim != nullptr) {
    const ScriptCharacterRecord* after = next != nullptr ? next->mpCharacter : nullptr;
    if (after != nullptr && after->mpAnim != nullptr) {
      mpCharacter->mPosition = Blend(anim->mPosition, after->mpAnim->mPosition, fraction);
      mpCharacter->mMatrix = cMatrix33::FromQuat(Blend(anim->mRotation, after->mpAnim->mRotation, fraction));
    } else if (after != nullptr && after->mpRagdoll != nullptr) {
      mpCharacter->mPosition = Blend(anim->mPosition, after->mpRagdoll->mPositions[0], fraction);
      mpCharacter->mMatrix = cMatrix33::FromQuat(Blend(anim->mRotation, after->mpRagdoll->mRotations[0], fraction));
    }
    if (next != nullptr) {
      // Compared with the clip already playing, so a clip is started once and not restarted on
      // each played frame.
      if (anim->mClip != mAnimClip && mpAnim != nullptr) {
        mAnimClip = anim->mClip;
        if (anim->mClip >= 0) mpAnim->PlayAnimation(anim->mClip, 0, 1, 1.0f);
      }
    } else if (!mbShownByReplay) {
      mpCharacter->mPosition = anim->mPosition;
      mpCharacter->mMatrix = cMatrix33::FromQuat(anim->mRotation);
      if (mpAnim != nullptr) mpAnim->StopAnimation();
      mAnimClip = -1;
    } else if (mbCharacterInList) {
      if (mpAnim != nullptr) mpAnim->mbEnabled = 0;
      GetDrawListHooks().Remove(mpCharacter);
      // Also stops this branch from running twice when the last record is played again.
      mbCharacterInList = false;
      HideAfterReplay();
      if (mpAnim != nullptr) mpAnim->StopAnimation();
      mAnimClip = -1;
    }
  } else if (mpCharacter == nullptr && mpModel != nullptr && mRotation < 0 && current->mpModel != nullptr) {
    const ScriptModelRecord& pose = *current->mpModel;
    if (next != nullptr && next->mpModel != nullptr) {
      PoseModel(*mpModel, Blend(pose.mPosition, next->mpModel->mPosition, fraction),
                Blend(pose.mRotation, next->mpModel->mRotation, fraction));
    } else if (next == nullptr && !mbShownByReplay) {
      PoseModel(*mpModel, pose.mPosition, pose.mRotation);
    } else if (next == nullptr && mbModelInList) {
      GetDrawListHooks().Remove(mpModel);
      mbModelInList = false;
      HideAfterReplay();
    }
  }
  // Several played frames can fall on one record; it is traced only at the first.
  if (current != mpTracedRecord) {
    mpTracedRecord = current;
    TraceRecord("plays", current);
  }
  if (const ScriptEffectFlags* flags = current->mpFlags) {
    for (int32_t i = 0; i < kEffectSlots; ++i)
      if (mpEffects[i] != nullptr && mpEffects[i]->IsActive() != flags->mActive[i])
        mpEffects[i]->SetActive(flags->mActive[i]);
  }
}
