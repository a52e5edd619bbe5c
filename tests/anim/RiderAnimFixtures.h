// Fixtures of the rider animation tests: a small clip in every clip id the
// managers' tables name, animation tweaks of exact binary fractions, a
// scripted player (vehicle, session and tricks) and a log of the channels a
// manager starts each frame, written as text so that a frame's expectation
// reads as a table: the expected side runs the same channel initialisers
// with the arguments the rules give.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControllerFixtures.h"
#include "Platform/System.h"
#include "anim/AnimHooks.h"
#include "anim/AnimTweak.h"
#include "anim/RiderAnimFactory.h"
#include "anim/RiderAnimManager.h"
#include "anim/SkeletonInstance.h"
#include "core/shell/Shell.h"
#include "render/model/Model.h"

namespace rider_rig {

constexpr float kDt = 0.125f;  // seconds; every time here is a binary fraction
constexpr int32_t kLastClipId = 168;
constexpr int32_t kFrames = 9;  // per clip; the last one has no duration
constexpr int32_t kLastFrame = kFrames - 1;
// Frame durations: frame 1 is longer, so that a hold (from the end of frame
// 1 on) and a sample of the same fraction differ.
inline std::vector<float> ClipDurations() {
  return {0.125f, 0.25f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.0f};
}

// One clip of the rig's 42 bones: a rotation per frame, shared by the bones.
inline anim_fixtures::BacWriter TinyClip() {
  anim_fixtures::BacWriter w;
  w.bones = anim_rig::kBones;
  w.frames = kFrames;
  w.durations = ClipDurations();
  w.positions = {{0.0f, 0.2f, 0.0f}};
  w.rotations.clear();
  w.positionIndices.assign(size_t(kFrames) * anim_rig::kBones, 0);
  w.rotationIndices.clear();
  for (int f = 0; f < kFrames; ++f) {
    w.rotations.push_back(anim_rig::Bend(f, 0));
    for (int b = 0; b < anim_rig::kBones; ++b) w.rotationIndices.push_back(uint32_t(f));
  }
  return w;
}

// The tweaks of the tests: every block alike.
inline void SetTestTweaks(int32_t padLayers = 13, int32_t aiLayers = 7) {
  AnimTweak::Reset();
  AnimTweakValues& v = GetAnimTweak();
  v.mAverageSpeed = 1.0f;
  v.mBailSpeed = 0.5f;
  v.mBailSpeedLoop = 2.0f;
  v.mMaxRiderProcessor = padLayers;
  v.mMaxRiderProcessorAI = aiLayers;
  v.mMaxVehicleProcessor = 3;
  for (AnimTweakBlock& b : v.mBlocks) {
    b.mWaitTimer = 0.25f;
    b.mDelayTimer = 0.25f;
    b.mAverageSpeedJump = 2.0f;
    b.mAverageSpeedImpact = 2.0f;
    b.mAverageSpeedSlope = 1.0f;
    b.mAverageSpeedBoostIn = 2.0f;
    b.mAverageSpeedBoostOut = 4.0f;
    b.mAverageSpeedWheelie = 2.0f;
    b.mAverageSpeedStoppie = 2.0f;
    b.mAveragePeriodJump = 0.5f;
    b.mAveragePeriodLean = 0.5f;
    b.mAveragePeriodSlope = 0.5f;
    b.mAveragePeriodPreload = 0.5f;
    b.mIdleIntoFrame1 = 1;
    b.mIdleIntoFrame2 = 4;
    b.mIdleLoopFrame1 = 2;
    b.mIdleLoopFrame2 = 6;
    b.mIdleIntoSpeed = 1.0f;
    b.mIdleOutSpeed = 1.0f;
    b.mIdleLoopSpeed = 1.0f;
    b.mIdleOutDelay = 0.75f;
    b.mReverseIntoSpeed = 1.0f;
    b.mReverseOutSpeed = 1.0f;
    b.mReverseLoopSpeed = 0.5f;
    b.mSlopeMinAngle = 5.0f;
    b.mSlopeMaxAngle = 20.0f;
    b.mSlopePowerSlideAngle = 40.0f;
  }
}

// The game's globals as the tests start them; restored afterwards. The
// riders' shadows want a graphics device, which the tests have not got: that
// message is not echoed.
class Rig {
 public:
  Rig() {
    Platform::SetDebugEcho(false);
    for (int32_t id = 0; id <= kLastClipId; ++id) libraries.Load(id, TinyClip());
    SetTestTweaks();
    ResetDebugSwitches();
    SetReplayState(0);
    ResetRiderAnimShared();
  }
  ~Rig() {
    Platform::SetDebugEcho(true);
    AnimTweak::Reset();
    ResetDebugSwitches();
    SetReplayState(0);
    ResetRiderAnimShared();
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  anim_rig::Libraries libraries;
};

// A player whose every value the test sets.
class ScriptedRider : public RiderAnimInputs {
 public:
  int32_t GetControllerType() const override { return controllerType; }
  bool IsPlayerAirborne() const override { return playerAirborne; }
  bool HasVehicle() const override { return hasVehicle; }
  float GetSteeringValue() const override { return steering; }
  float GetLeanInput() const override { return leanInput; }
  float GetLeanTerms() const override { return leanTerms; }
  float GetFamilyLeanValue(int32_t family) const override {
    askedFamily = family;
    return leanInput;
  }
  float GetFamilySteeringValue(int32_t family) const override {
    askedFamily = family;
    return steering;
  }
  float GetPreload() const override { return preload; }
  float GetThrottle() const override { return throttle; }
  cVector3 GetLocalVelocity() const override { return localVelocity; }
  cVector3 GetForwardDirection() const override { return forward; }
  cVector3 GetWheelieDirection() const override { return wheelieDirection; }
  cVector3 GetTiltDirection() const override { return tiltDirection; }
  cVector3 GetBodyPosition() const override { return position; }
  cMatrix33 GetBodyRotation() const override { return rotation; }
  cVector3 GetBodyVelocity() const override { return velocity; }
  float GetBodyHeight() const override { return bodyHeight; }
  float GetLandingImpact() const override { return landingImpact; }
  bool IsWheelie() const override { return wheelie; }
  bool IsStoppie() const override { return stoppie; }
  bool IsFrontWheelsOnly() const override { return frontOnly; }
  bool IsRearWheelsOnly() const override { return rearOnly; }
  bool IsPowerDownStance() const override { return powerDown; }
  bool IsReversing() const override { return reversing; }
  bool IsTurboActive() const override { return turbo; }
  bool IsAirborne() const override { return airborne; }
  bool IsStandingStill() const override { return standing; }
  float GetGroundTrickBalance() const override { return balance; }
  int32_t GetStuntBikeState() const override { return stuntState; }
  bool GetSessionSlot(int32_t slot, RiderSlotView* out) const override {
    ++slotQueries;
    if (slot < 0 || slot >= kSessionSlots) {
      ++slotsOutOfRange;
      return false;
    }
    *out = slots[slot];
    return true;
  }
  bool GetTrickAnim(int32_t trickId, TrickAnimRecord* out) const override {
    if (trickId != knownTrickId) return false;
    *out = knownTrick;
    return true;
  }
  void EndPendingCombo() override { ++comboEnds; }

  int32_t controllerType = kControllerPad;
  bool playerAirborne = false;
  bool hasVehicle = true;
  float steering = 0.0f;
  float leanInput = 0.0f;
  float leanTerms = 0.0f;
  float preload = 0.0f;
  float throttle = 0.0f;
  cVector3 localVelocity{0.0f, 0.0f, 0.0f};
  cVector3 forward{0.0f, 0.0f, 1.0f};
  cVector3 wheelieDirection{0.0f, 1.0f, 0.0f};
  cVector3 tiltDirection{0.0f, 1.0f, 0.0f};
  cVector3 position{0.0f, 0.0f, 0.0f};
  cMatrix33 rotation = kMatrix33Identity;
  cVector3 velocity{0.0f, 0.0f, 0.0f};
  float bodyHeight = 0.0f;
  float landingImpact = 0.0f;
  bool wheelie = false, stoppie = false, frontOnly = false, rearOnly = false, powerDown = false;
  bool reversing = false, turbo = false, airborne = false, standing = false;
  float balance = -2.0f;
  int32_t stuntState = 0;
  RiderSlotView slots[kSessionSlots] = {};
  int32_t knownTrickId = 7;
  TrickAnimRecord knownTrick{};
  int32_t comboEnds = 0;
  mutable int32_t askedFamily = -1;
  mutable int32_t slotQueries = 0;
  mutable int32_t slotsOutOfRange = 0;
};

// ---------------------------------------------------------------------------
// Channels as text

inline std::string Fmt(const char* format, double a = 0, double b = 0, double c = 0, double d = 0) {
  char text[160];
  std::snprintf(text, sizeof(text), format, a, b, c, d);
  return text;
}

// The fields an initialiser sets and an evaluation leaves alone.
inline std::string Describe(char who, int32_t layer, const AnimChannel& c) {
  std::string s = std::string(1, who) + std::to_string(layer) + " ";
  const uint32_t flags = c.mFlags & ~uint32_t(kChannelFixedWeight);
  if (c.mpUpdate == &AnimChannel::HoldFrame)
    s += Fmt("frame c=%g f=%g", c.mClip, c.mFrame);
  else if (c.mpUpdate == &AnimChannel::SampleAtTime)
    s += Fmt("at c=%g t=%.6g", c.mClip, c.mTime);
  else if (c.mpUpdate == &AnimChannel::PlayClip)
    s += Fmt("play c=%g %.6g..%.6g r=%.6g", c.mClip, c.mStart, c.mEnd, c.mRate);
  else if (c.mpUpdate == &AnimChannel::BlendLayers && (c.mFlags & kChannelFixedWeight) != 0)
    s += Fmt("mix %g,%g w=%.6g", c.mSourceA, c.mSourceB, c.mWeight);
  else if (c.mpUpdate == &AnimChannel::BlendLayers)
    s += Fmt("blend %g,%g d=%.6g r=%.6g", c.mSourceA, c.mSourceB, c.mEnd, c.mRate);
  else if (c.mpUpdate == &AnimChannel::SelectByMask)
    s += Fmt("select %g,%g", c.mSourceA, c.mSourceB);
  else
    s += Fmt("rest c=%g", c.mClip);
  if (flags != 0) s += Fmt(" f%g", flags);
  if (c.mpEndListener != nullptr) s += " +listen";
  return s;
}

// The expected side: the same initialisers on a scratch channel.
struct Expect {
  static const AnimClipLibrary& Library() { return *AnimClipLibrary::Instance(); }
  static std::string Hold(int32_t layer, int32_t clip, float p, uint32_t flags = 0, char who = 'R') {
    AnimChannel c;
    c.InitAtFractionAfterFirst(Library(), clip, p, flags);
    return Describe(who, layer, c);
  }
  static std::string Sample(int32_t layer, int32_t clip, float p, uint32_t flags = 0, char who = 'R') {
    AnimChannel c;
    c.InitAtFraction(Library(), clip, p, flags);
    return Describe(who, layer, c);
  }
  static std::string Frame(int32_t layer, int32_t clip, int32_t frame, uint32_t flags = 0, char who = 'R') {
    AnimChannel c;
    c.InitHoldFrame(Library(), clip, frame, flags);
    return Describe(who, layer, c);
  }
  static std::string Mix(int32_t layer, int32_t a, int32_t b, float w) {
    AnimChannel c;
    c.InitFixedBlend(a, b, w, 0);
    return Describe('R', layer, c);
  }
  static std::string Blend(int32_t layer, float duration, bool listen = true) {
    AnimChannel c;
    c.InitBlend(0, 1, duration, 0);
    return Describe('R', layer, c) + (listen ? " +listen" : "");
  }
  static std::string AdaptiveBlend(int32_t layer, float rate) {
    AnimChannel c;
    c.InitAdaptiveBlend(0, 1, rate, 0);
    return Describe('R', layer, c) + " +listen";
  }
  // Rider play channels listen; vehicle ones do not.
  static std::string Frames(int32_t first, int32_t last, int32_t clip, uint32_t flags, float rate, char who = 'R') {
    AnimChannel c;
    c.InitPlayFrames(Library(), clip, first, last, flags, rate);
    return Describe(who, 0, c) + (who == 'R' ? " +listen" : "");
  }
  static std::string Clip(int32_t clip, uint32_t flags, float rate, char who = 'R') {
    AnimChannel c;
    c.InitPlay(Library(), clip, flags, rate);
    return Describe(who, 0, c) + (who == 'R' ? " +listen" : "");
  }
  static std::string Select(int32_t layer, int32_t a, int32_t b) {
    AnimChannel c;
    c.mSourceA = a;
    c.mSourceB = b;
    c.mpUpdate = &AnimChannel::SelectByMask;
    return Describe('R', layer, c);
  }
  static std::string Root(int32_t layer, char who = 'R') {
    return std::string(1, who) + " root " + std::to_string(layer);
  }
};

using Log = std::vector<std::string>;

// The channels started on a manager's two instances since the last call,
// each layer's last start, then the root of each instance that got one.
class ChannelRecorder {
 public:
  explicit ChannelRecorder(const AnimController* manager) : mpManager(manager) { Mark(); }

  void Mark() {
    Counts(mpManager->mpCharacter, mRider);
    Counts(mpManager->mpVehicle, mVehicle);
  }
  Log Collect() {
    Log log;
    Gather('R', mpManager->mpCharacter, mRider, log);
    Gather('V', mpManager->mpVehicle, mVehicle, log);
    Mark();
    return log;
  }

 private:
  static void Counts(SkeletonInstance* instance, std::vector<uint32_t>& counts) {
    counts.clear();
    for (int32_t i = 0; instance != nullptr && i < instance->mLayerCount; ++i)
      counts.push_back(instance->mpLayers[i].mStartCount);
  }
  static void Gather(char who, SkeletonInstance* instance, const std::vector<uint32_t>& before, Log& log) {
    if (instance == nullptr) return;
    bool any = false;
    for (int32_t i = 0; i < instance->mLayerCount; ++i) {
      AnimLayer& layer = instance->mpLayers[i];
      if (size_t(i) < before.size() && layer.mStartCount == before[size_t(i)]) continue;
      log.push_back(Describe(who, i, layer.mChannels[layer.mPending]));
      any = true;
    }
    if (any) log.push_back(Expect::Root(instance->mPendingRoot, who));
  }

  const AnimController* mpManager;
  std::vector<uint32_t> mRider;
  std::vector<uint32_t> mVehicle;
};

// A manager of a vehicle type on skeleton kind 0 with a vehicle skeleton,
// bound to a drawn model, and its channel log.
class RiderHarness {
 public:
  RiderHarness(int32_t vehicleType, ScriptedRider& rider, int32_t kind = 0, int32_t vehicleKind = 2) : mpRider(&rider) {
    manager.reset(CreateRiderAnimManager(vehicleType, &rider));
    if (manager == nullptr) return;
    created = manager->CreateSkeletons(kind, vehicleKind, true);
    model.mDrawnThisFrame = 1;
    manager->BindModels(&model, nullptr);
    recorder = std::make_unique<ChannelRecorder>(manager.get());
  }
  // One frame of the manager's update; the channels it started.
  Log Frame(float dt = kDt) {
    recorder->Mark();
    manager->Update(dt);
    return recorder->Collect();
  }
  // The channels started by a call between frames.
  template <typename F>
  Log Call(F&& call) {
    recorder->Mark();
    call();
    return recorder->Collect();
  }
  int32_t State() const { return manager->mPlayback.mState; }
  uint32_t SubState() const { return manager->mPlayback.mSubState; }

  ScriptedRider* mpRider;
  ModelInstance model;
  std::unique_ptr<RiderAnimManager> manager;
  std::unique_ptr<ChannelRecorder> recorder;
  int32_t created = 0;
};

// Frames that must each start the given channels and end in the state.
struct FrameRow {
  int32_t state;
  Log started;
};

inline std::vector<FrameRow> Repeat(int32_t count, int32_t state, const Log& started = {}) {
  return std::vector<FrameRow>(size_t(count), FrameRow{state, started});
}

inline std::vector<FrameRow> Join(std::initializer_list<std::vector<FrameRow>> parts) {
  std::vector<FrameRow> rows;
  for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

inline void CheckFrames(RiderHarness& h, const std::vector<FrameRow>& rows) {
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(h.Frame(), rows[i].started) << "frame " << i;
    EXPECT_EQ(h.State(), rows[i].state) << "frame " << i;
  }
}

}  // namespace rider_rig
