// EngineSoundEmitter: the running engine of one vehicle. Up to eight looping
// layers, each a voice on the first sample of an engine cue, cross-faded and
// pitched by one value, the pitch position (0 to 1). Each frame the vehicle's
// throttle, speed, slope, ground contact and impacts move an internal rev
// that follows its target at a fixed rate; a table of gear breakpoints maps
// the rev to the pitch position (rising through each gear, dropping at each
// change), and each layer takes its volume and pitch off its cue's fade
// curve there. Lifting off the throttle throws random exhaust pops. The
// value is recorded for the replay and read back from it.
//
// Rules:
// - Main thread only. Made and deleted by its vehicle sound set; the eight
//   voices are its children (control and update lists).
// - Until the set gives it a vehicle, Update does nothing.
// - Layers are appended in order; an engine with eight refuses more.
// - Gaps of zero or less between breakpoints or fade points give the
//   segment's end value; no step yields NaN from the tables.
// - The exhaust pops and rev drops draw from one generator that every
//   engine emitter shares.
// - Rev records come from the replay recorder's memory (GameSoundHooks.h);
//   when it gives none the record is skipped.
#pragma once

#include <cstdint>

#include "Kiln/cRandom.h"
#include "audio/cSoundObject.h"

class cSoundVoice;
class SoundVehicle;
class VehicleSoundSet;
struct SoundCue;

class EngineSoundEmitter : public cSoundObject {
 public:
  static constexpr int32_t kLayers = 8;
  static constexpr int32_t kGearRevs = 10;
  static constexpr int32_t kGearLevels = 9;
  static constexpr uint32_t kLayerPlayFlags = 10;  // 3D, looping
  static constexpr uint32_t kLayerTag = 240;
  static constexpr int32_t kSegments = 10;
  static constexpr float kQuarterTurn = 1.5707964f;
  // The throttle that neither raises nor lowers the target on the ground.
  static constexpr float kThrottleNeutral = 0.3f;
  static constexpr float kLiftOffThrottle = 0.4f;
  static constexpr float kIdleThrottle = 0.05f;
  static constexpr float kIdleSpeed = 0.5f;
  static constexpr float kBurnoutSpeed = 5.0f;
  static constexpr float kBurnoutInput = 0.7f;
  static constexpr float kWheelImpactFloor = 0.05f;
  static constexpr float kDropFloorMargin = 0.04f;
  static constexpr float kFirstGearMargin = 0.001f;
  static constexpr float kPopSemitones = 1.0f;

  // A rev record of the replay chain.
  struct RevRecord {
    int32_t mFrame;
    float mValue;
    RevRecord* mpNext;
  };

  explicit EngineSoundEmitter(VehicleSoundSet* owner);
  ~EngineSoundEmitter() override;

  bool Update(float dt) override;

  void SetVehicle(SoundVehicle* vehicle) { mpVehicle = vehicle; }
  SoundVehicle* GetVehicle() const { return mpVehicle; }

  // ---- The engine setup ----
  void SetLayerCue(int32_t cue);
  // i 0 to 9; another index is ignored.
  void SetGearRev(int32_t i, float value);
  // n 1 to 9; another count is ignored.
  void SetNoOfGears(int32_t n);
  // 0 <= i < the gear count; another index is ignored.
  void SetGearLevel(int32_t i, float level);
  // The top of the rev axis; the ceiling starts there.
  void SetGearLevelsMax(float value);
  void SetExhaustPop(int32_t cue, float popChance, float liftOffPopChance, float extra);
  void SetTuning(float maxRevsDropAmount, float revRate, float airRevFalloff, float airPitchBandFalloff,
                 float noAccelRate, float accelRate, float collisionModifier, float wheelCollMod, float slowingMod,
                 float randDropRate, float randDropAmount, float accVolMod, float pitchVolMod, float accVolModRate,
                 int32_t useSin);
  // Starts every set layer's loop silent; rev, target and the recording
  // start afresh.
  void StartLayers();
  // Stops every voice and forgets the layers.
  void StopLayers();

  // ---- Replay ----
  void SetReplayChannel(int32_t channel) { mReplayChannel = channel; }
  void RecordStart(int32_t frame);
  void RecordAppend(float fraction, int32_t frame);
  void ReadInterpolated(float fraction);
  bool ReadAdvance(int32_t frame);
  void RecordTrim();
  void RewindRecord(int32_t segment);

  // ---- Read-back ----
  cSoundVoice* GetVoice(int32_t layer) const { return layer >= 0 && layer < kLayers ? mpVoices[layer] : nullptr; }
  int32_t GetLayerCount() const { return mLayerCount; }
  int32_t GetLayerCue(int32_t layer) const { return layer >= 0 && layer < kLayers ? mLayerCues[layer] : -1; }
  bool IsLayerActive(int32_t layer) const { return layer >= 0 && layer < kLayers && mbLayerActive[layer] != 0; }
  float GetPitchPosition() const { return mPitchPosition; }
  float GetRev() const { return mRev; }
  float GetTargetRev() const { return mTargetRev; }
  float GetCeiling() const { return mCeiling; }
  float GetDropTimer() const { return mDropTimer; }
  float GetAttenuation() const { return mAttenuation; }
  float GetGearRev(int32_t i) const { return i >= 0 && i < kGearRevs ? mGearInfoRevs[i] : 0.0f; }
  float GetGearLevel(int32_t i) const { return i >= 0 && i < kGearLevels ? mGearLevels[i] : 0.0f; }
  int32_t GetNoOfGears() const { return mNoOfGears; }
  float GetGearLevelsMax() const { return mGearLevelsMax; }
  int32_t GetExhaustPopCue() const { return mExhaustPopCue; }
  float GetPopChance() const { return mPopChance; }
  float GetLiftOffPopChance() const { return mLiftOffPopChance; }
  float GetRandDropRate() const { return mRandDropRate; }
  float GetRandDropAmount() const { return mRandDropAmount; }
  float GetRecordedValue() const { return mRecordedValue; }
  int32_t GetReplayChannel() const { return mReplayChannel; }
  const RevRecord* GetFirstRecord() const { return mpFirstRecord; }
  const RevRecord* GetCursor() const { return mpCursor; }
  const RevRecord* GetSegmentFirst(int32_t segment) const {
    return segment >= 0 && segment < kSegments ? mpSegmentFirst[segment] : nullptr;
  }
  // Test access.
  void SetRev(float rev) { mRev = rev; }
  void SetTargetRev(float rev) { mTargetRev = rev; }
  void SetPitchPositionValue(float p) { mPitchPosition = p; }
  void SetCeiling(float ceiling) { mCeiling = ceiling; }
  void SetDropTimer(float timer) { mDropTimer = timer; }

  // The generator of every engine's pops and rev drops.
  static cRandom& SharedRandom();
  // The pitch position of a rev with the given tables (all nine breakpoints).
  static float MapRev(float rev, const float levels[kGearLevels], const float revs[kGearRevs], bool useSin);
  // A cue's fade curve at p: volume (before the attenuation terms) and pitch;
  // true while p is in the fade-out band.
  static bool FadeCurve(const SoundCue& cue, float p, float* volume, float* pitch);

 private:
  void StartLayer(int32_t layer, const SoundCue& cue);
  RevRecord* TakeRecord();
  int32_t CurrentSegment() const;

  SoundVehicle* mpVehicle = nullptr;
  VehicleSoundSet* mpOwner;
  cSoundVoice* mpVoices[kLayers] = {};
  int32_t mbLayerActive[kLayers] = {};
  int32_t mLayerCount = 0;
  float mPitchPosition = 0.0f;
  int32_t mLayerCues[kLayers] = {-1, -1, -1, -1, -1, -1, -1, -1};
  float mGearInfoRevs[kGearRevs] = {0.08f, 0.85f, 0.45f, 0.85f, 0.5f, 0.9f, 0.55f, 0.95f, 0.55f, 1.0f};
  float mRev = 0.0f;
  float mTargetRev = 0.0f;
  int32_t mNoOfGears = 9;
  float mGearLevels[kGearLevels] = {0.3334f, 0.4f, 0.6667f, 0.7f, 1.0f, 1.05f, 2.0f, 2.05f, 3.0f};
  float mGearLevelsMax = 3.0f;
  float mSlopeFactor = 1.0f;
  float mPreviousSpeed = 0.0f;
  int32_t mExhaustPopCue = -1;
  float mPopChance = 0.01f;
  float mLiftOffPopChance = 0.1f;
  float mExhaustExtra = 0.0f;
  // Before the first engine setup: no drops, a still rev and the top of the
  // default axis as ceiling.
  float mMaxRevsDropAmount = 0.0f;
  float mRevRate = 0.0f;
  float mAirRevFalloff = 3.0f;
  float mAirPitchBandFalloff = 2.0f;
  float mNoAccelRate = 6.0f;
  float mAccelRate = 0.75f;
  float mCollisionModifier = 0.05f;
  float mWheelCollMod = 0.5f;
  float mSlowingMod = 0.1f;
  float mRandDropRate = 0.08f;
  float mRandDropAmount = 0.075f;
  float mDropTimer = -0.2f;
  float mCeiling = 3.0f;
  float mAccVolMod = 0.8f;
  float mPitchVolMod = 0.8f;
  float mAttenuation = 0.0f;
  float mAccVolModRate = 1.0f;
  int32_t mUseSin = 1;
  int32_t mReplayChannel = -1;
  int32_t mbNewSegment = 0;
  int32_t mRecordSize = -1;
  float mRecordedValue = 0.0f;
  RevRecord* mpFirstRecord = nullptr;
  RevRecord* mpCursor = nullptr;
  RevRecord* mpSegmentFirst[kSegments] = {};
};
