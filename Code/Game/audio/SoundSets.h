// The vehicle and rider sound sets as the game sound system holds them in
// its eight slots each. A vehicle set owns the engine (EngineSoundEmitter)
// and the collision sounds; for a local player's vehicle also the rolling
// and skidding of the ground under the wheels, a nitro loop and a loop heard
// during tricks in slow motion. A rider set listens to the rider's ragdoll
// after a bail: impacts while it tumbles, a splash in water-like ground and
// a spoken crash line once it has come to rest.
//
// Rules:
// - Main thread only. The game sound system makes and deletes the sets with
//   their vehicle or rider; the vehicle or rider must outlive its set.
// - Every object here is registered directly with the sound manager, which
//   updates them newest registration first: the surface sounds, the nitro
//   and trick loops, the set, the engine, then the collision sounds. So the
//   set takes the frame's impact before the engine reads it, and the engine
//   reads the wheel impact the collision sounds found the frame before.
// - A set of a vehicle whose player is not local has no surface sounds,
//   nitro or trick loop for its whole life.
// - Fixed sounds play whatever their cue slot holds, nothing while it is -1;
//   floor materials are 0 to 32, another plays nothing.
// - The surface sounds' three sentence players are registered with the
//   sound manager by the surface sounds' set-up (so they step before them)
//   and deleted by the surface sounds.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "audio/SoundVehicle.h"
#include "audio/cSoundObject.h"

class cSoundVoice;
class EngineSoundEmitter;
class SentencePlayer;
class VehicleSoundSet;
class RiderSoundSet;

class VehicleCollisionSounds : public cSoundObject {
 public:
  static constexpr float kImpactThreshold = 20.0f;
  static constexpr float kHardImpact = 160.0f;
  static constexpr float kWheelBump = 0.1f;
  static constexpr float kHardWheelBump = 0.25f;

  explicit VehicleCollisionSounds(VehicleSoundSet* owner) : mpOwner(owner) {}
  ~VehicleCollisionSounds() override;
  void Setup();
  bool Update(float dt) override;
  bool IsEnabled() const { return mbEnabled != 0; }

  // The splash materials of the floor.
  static bool IsSplashMaterial(int32_t material) { return material == 21 || material == 27 || material == 28; }

 private:
  VehicleSoundSet* mpOwner;
  int32_t mbEnabled = 0;
  float mPreviousTravel[SoundVehicle::kMaxModelWheels] = {};
  int32_t mPreviousContacts = 1;
};

class VehicleSurfaceSounds : public cSoundObject {
 public:
  static constexpr int32_t kPlayers = 3;
  enum : int32_t { kA = 0, kB = 1, kC = 2 };
  static constexpr float kTimerFloor = -1.0f;
  static constexpr float kSkidAmount = 0.000001f;
  static constexpr float kSkidSpeed = 1.0f;
  static constexpr float kRollRiseRate = 2.0f;
  static constexpr float kRollTop = 0.5f;
  static constexpr float kContactFadeRate = 10.0f;
  static constexpr float kStillSpeed = 0.5f;
  static constexpr float kStillDrive = 0.01f;
  static constexpr float kInitialRotVelMod = 0.02f;
  static constexpr uint32_t kPlayerFlags = 10;  // looping 3D
  static constexpr uint32_t kPlayerTag = 240;

  explicit VehicleSurfaceSounds(VehicleSoundSet* owner) : mpOwner(owner) {}
  ~VehicleSurfaceSounds() override;
  void Setup();
  bool Update(float dt) override;
  void SetWheelRotVelMod(float value) {
    mWheelRotVelMod = value;
    mRollFactor = value;
  }

  // Null before set-up and for a set that is not a local player's.
  SentencePlayer* GetPlayer(int32_t i) const { return i >= 0 && i < kPlayers ? mpPlayers[i] : nullptr; }
  int32_t GetCurrent() const { return mbACurrent != 0 ? kA : mbBCurrent != 0 ? kB : kC; }
  float GetLevel(int32_t i) const { return mLevels[i]; }
  int32_t GetSurface() const { return mSurface; }
  int32_t GetCue() const { return mCue; }
  float GetContactFade() const { return mContactFade; }
  float GetSoundLevel() const { return mSoundLevel; }

 private:
  SentencePlayer* mpPlayers[kPlayers] = {};
  VehicleSoundSet* mpOwner;
  int32_t mSurface = 0;
  int32_t mCue = -1;
  int32_t mbSkidding = 0;
  int32_t mbEnabled = 0;
  int32_t mbACurrent = 0;
  int32_t mbBCurrent = 0;
  float mLevels[kPlayers] = {};
  float mChangeTimer = 0.0f;
  float mContactFade = 0.0f;
  float mWheelRotVelMod = kInitialRotVelMod;
  float mRollFactor = kInitialRotVelMod;
  float mSoundLevel = 0.0f;
};

// A nitro loop start (kind 0) or stop (kind 1) recorded for the replay.
struct NitroEventRecord {
  int32_t mKind;
  int32_t mSegment;
  float mTime;
  NitroEventRecord* mpNext;
};

class VehicleSoundSet : public cSoundObject {
 public:
  // Audibility: heard fully (a local player's vehicle), heard (another
  // player's), not heard (its engine stops).
  enum : int32_t { kNotHeard = -1, kHeard = 0, kLocal = 1 };
  enum : int32_t { kNitroStart = 0, kNitroStop = 1 };
  static constexpr uint32_t kLoopTag = 240;
  static constexpr uint32_t kTrickLoopFlags = 24;  // looping stereo
  static constexpr uint32_t kNitroLoopFlags = 8;   // looping
  static constexpr float kTrickLoopAudible = 0.01f;
  static constexpr float kNitroFallRate = 2.0f;

  VehicleSoundSet();
  ~VehicleSoundSet() override;

  // Takes the vehicle, decides its audibility, then Setup.
  void SetVehicle(SoundVehicle* vehicle);
  void Setup();
  bool Update(float dt) override;
  void SetWheelRotVelMod(float value);

  SoundVehicle* GetVehicle() const { return mpVehicle; }
  int32_t GetAudibility() const { return mAudibility; }
  void SetAudibility(int32_t audibility) { mAudibility = audibility; }
  bool IsLocal() const { return mpVehicle != nullptr && mpVehicle->IsPlayerLocal(); }
  EngineSoundEmitter* GetEngine() const { return mpEngine; }
  VehicleCollisionSounds* GetCollisionSounds() const { return mpCollisionSounds; }
  VehicleSurfaceSounds* GetSurfaceSounds() const { return mpSurfaceSounds; }
  cSoundVoice* GetNitroLoop() const { return mpNitroLoop; }
  cSoundVoice* GetTrickLoop() const { return mpTrickLoop; }
  float GetImpact() const { return mImpact; }
  float GetWheelImpact() const { return mWheelImpact; }
  void SetWheelImpact(float value) { mWheelImpact = value; }
  float GetSetVolume() const { return mSetVolume; }
  float GetTrickLoopLevel() const { return mTrickLoopLevel; }
  int32_t IsTrickLoopPlaying() const { return mbTrickLoopPlaying; }
  int32_t IsNitroPlaying() const { return mbNitroPlaying; }

  // ---- The nitro event list ----
  void RecordNitroEvent(int32_t kind);
  // Plays every record before time and moves past it.
  void ReplayNitroEvents(float time);
  void RewindNitroEvents();
  // Drops records from the front while their segment is stale: live are
  // oldest <= s < current, or, when oldest is not below current, s >= oldest
  // or s < current.
  void TrimNitroEvents(int32_t oldest, int32_t current);
  // Drops records from the front while they are older than start (the
  // replay's playback start): the running segment's records stay.
  void TrimNitroEventsBefore(float start);
  void ClearNitroEvents();
  const NitroEventRecord* GetFirstNitroEvent() const { return mpFirstNitroEvent; }

 private:
  void UpdateTrickLoop(float dt, float base, bool crashed);
  void UpdateNitroLoop(float dt, float base, bool crashed);

  SoundVehicle* mpVehicle = nullptr;
  VehicleCollisionSounds* mpCollisionSounds = nullptr;
  VehicleSurfaceSounds* mpSurfaceSounds = nullptr;
  EngineSoundEmitter* mpEngine = nullptr;
  cSoundVoice* mpNitroLoop = nullptr;
  cSoundVoice* mpTrickLoop = nullptr;
  float mSetVolume = 0.0f;
  float mWheelImpact = 0.0f;
  int32_t mbNitroPlaying = 0;
  int32_t mAudibility = kHeard;
  float mImpact = 0.0f;
  float mTrickLoopLevel = 0.0f;
  int32_t mbTrickLoopPlaying = 0;
  float mNitroLevel = 0.0f;
  NitroEventRecord* mpFirstNitroEvent = nullptr;
  NitroEventRecord* mpNitroCursor = nullptr;
};

class RiderBodySounds : public cSoundObject {
 public:
  static constexpr float kImpactThreshold = 100.0f;
  static constexpr float kHardImpact = 300.0f;
  static constexpr float kImpactQuiet = 0.5f;
  static constexpr float kRestSpeed = 3.0f;
  static constexpr float kSettleTime = 0.5f;
  static constexpr int32_t kSplashMaterials[3] = {21, 27, 28};

  explicit RiderBodySounds(RiderSoundSet* owner) : mpOwner(owner) {}
  ~RiderBodySounds() override { mbEnabled = 0; }
  bool Update(float dt) override;
  void Enable();

  bool IsCrashLineDue() const { return mbCrashLineDue != 0; }
  float GetImpactTimer() const { return mImpactTimer; }

 private:
  RiderSoundSet* mpOwner;
  int32_t mbEnabled = 0;
  float mImpactTimer = 0.0f;
  int32_t mbRagdollWasActive = 0;
  int32_t mbCrashLineDue = 0;
  float mSettleTime = 0.0f;
  int32_t mbTouchingLastFrame = 1;
};

class RiderSoundSet : public cSoundObject {
 public:
  RiderSoundSet();
  ~RiderSoundSet() override;
  void SetRider(SoundRider* rider);
  bool Update(float) override { return true; }
  SoundRider* GetRider() const { return mpRider; }
  RiderBodySounds* GetBodySounds() const { return mpBodySounds; }

 private:
  SoundRider* mpRider = nullptr;
  RiderBodySounds* mpBodySounds = nullptr;
};
