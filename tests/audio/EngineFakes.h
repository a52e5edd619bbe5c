// A vehicle and a rider that answer the sound sets from plain fields, and a
// fixture with the engine cues of the tests: four layers whose fade bands
// overlap, each on the looping tone.
#pragma once

#include <cstring>
#include <vector>

#include "audio/EngineSoundEmitter.h"
#include "audio/SoundSets.h"
#include "support/GameSoundFixture.h"

// Stands in for the game's vehicle and rider, so that tests can drive the sound sets by writing
// plain fields. A test fills the fields, registers the vehicle through AddSet, and the sound
// system then asks its questions through the overridden methods. Two calls go the other way: the
// collision flag is stored for the test to read, and the engine setup is passed back to the sound
// system with the chosen type. A set keeps the address of its vehicle, so a fake must outlive the
// set made for it.
struct FakeVehicle : SoundVehicle {
  cVector3 GetSoundPosition() const override { return mPosition; }
  bool IsPlayerLocal() const override { return mbLocal; }
  int32_t GetSoundWheelCount() const override { return mWheelCount; }
  // The bound is the array size, not mWheelCount, so wheels 2 and 3 still answer from their fields
  // on a two-wheeled vehicle.
  bool IsSoundWheelOnGround(int32_t w) const override { return w >= 0 && w < 4 && mbOnGround[w]; }
  int32_t GetSoundWheelSurface(int32_t w) const override { return w >= 0 && w < 4 ? mSurface[w] : 0; }
  // Reading consumes the impact: after a test sets 5, the first call returns 5 and the next
  // returns 0. A test must set the field again for each hit.
  float TakeSoundImpact() override {
    const float impact = mImpact;
    mImpact = 0.0f;
    return impact;
  }
  bool IsSoundTurboActive() const override { return mbTurbo; }
  bool IsSoundAftertouchActive() const override { return mbAftertouch; }
  void SetSoundCollisionFlag(int32_t flag) override { mCollisionFlag = flag; }
  // The call is counted even when the type is negative, so a test can tell that setup was asked
  // for although no engine was applied.
  void ApplySoundEngineSetup(VehicleSoundSet* set) override {
    ++mSetups;
    if (mEngineType >= 0) GameSoundSystem::Get()->ApplyVehicleEngineSetup(set, mEngineType);
  }
  void GetSoundDrive(SoundDrive& drive) const override { drive = mDrive; }
  int32_t GetSoundModelWheelCount() const override { return mWheelCount; }
  // Past the wheel count it returns false and leaves the caller's wheel untouched.
  bool GetSoundModelWheel(int32_t i, SoundWheel& wheel) const override {
    if (i < 0 || i >= mWheelCount) return false;
    wheel = mWheels[i];
    return true;
  }

  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  bool mbLocal = true;
  // Answers both the sound wheel count and the model wheel count. Keep it at 4 or below, since
  // GetSoundModelWheel uses it as the bound of the four-entry mWheels.
  int32_t mWheelCount = 2;
  bool mbOnGround[4] = {true, true, false, false};
  int32_t mSurface[4] = {};
  float mImpact = 0.0f;
  bool mbTurbo = false;
  bool mbAftertouch = false;
  int32_t mCollisionFlag = 0;
  // Type 0 is also the default of SetFourLayers, so the two match without further setup. A
  // negative value skips the engine setup.
  int32_t mEngineType = 0;
  int32_t mSetups = 0;
  SoundDrive mDrive;
  SoundWheel mWheels[4];
};

// Unlike the vehicle's impact, the ragdoll impact is not cleared by reading and holds until the
// test changes it.
struct FakeRider : SoundRider {
  bool IsSoundRagdollActive() const override { return mbRagdoll; }
  float GetSoundRagdollImpact() const override { return mImpact; }
  float GetSoundRagdollSpeed() const override { return mSpeed; }
  bool IsSoundRagdollTouchingWorld() const override { return mbTouching; }
  bool IsSoundRagdollTouchingMaterial(int32_t m) const override { return m == mMaterial; }
  bool IsSoundRiderRagdollActive() const override { return mbRiderRagdoll; }
  bool IsSoundOffVehicle() const override { return mbOff; }
  bool IsSoundPlayerLocal() const override { return mbLocal; }
  int32_t GetSoundRiderIndex() const override { return 0; }

  bool mbRagdoll = false;
  float mImpact = 0.0f;
  float mSpeed = 0.0f;
  bool mbTouching = false;
  // Just one material can be touched at a time. The default -1 matches no material numbered from 0
  // up.
  int32_t mMaterial = -1;
  bool mbRiderRagdoll = false;
  bool mbOff = false;
  bool mbLocal = true;
};

// Fade bands of the four test layers, along the pitch position.
inline const std::string kEngineCues =
    Cue("Idle",
        "NumberOfSounds=\"2\" SoundName1=\"loop\" SoundName2=\"tone_b\" IsLooping=\"1\" Is3D=\"1\" Volume=\"0.8\" "
        "FadeInStartPoint=\"-1\" FadeInEndPoint=\"0\" FadeOutStartPoint=\"0.2\" FadeOutEndPoint=\"0.4\" "
        "FadeOutStartPitch=\"0\" FadeOutEndPitch=\"5\"") +
    Cue("Low",
        "NumberOfSounds=\"2\" SoundName1=\"loop\" SoundName2=\"tone_b\" IsLooping=\"1\" Is3D=\"1\" "
        "FadeInStartPoint=\"0.2\" FadeInEndPoint=\"0.4\" FadeOutStartPoint=\"0.5\" FadeOutEndPoint=\"0.7\" "
        "FadeInStartPitch=\"-5\" FadeInEndPitch=\"0\" FadeOutStartPitch=\"3\" FadeOutEndPitch=\"5\"") +
    Cue("Mid",
        "NumberOfSounds=\"1\" SoundName1=\"loop\" IsLooping=\"1\" Is3D=\"1\" FadeInStartPoint=\"0.5\" "
        "FadeInEndPoint=\"0.7\" FadeOutStartPoint=\"0.8\" FadeOutEndPoint=\"0.9\"") +
    Cue("High",
        "NumberOfSounds=\"1\" SoundName1=\"loop\" IsLooping=\"1\" Is3D=\"1\" FadeInStartPoint=\"0.8\" "
        "FadeInEndPoint=\"0.9\" FadeOutStartPoint=\"1.0\" FadeOutEndPoint=\"1.2\"") +
    Cue("Big", "NumberOfSounds=\"1\" SoundName1=\"stereo\" IsLooping=\"1\" IsStereo=\"1\" Volume=\"0.5\"") +
    Cue("Nitro", "NumberOfSounds=\"1\" SoundName1=\"loop\" IsLooping=\"1\" Is3D=\"1\"") +
    Cue("Roll", "NumberOfSounds=\"3\" SoundName1=\"loop\" SoundName2=\"loop\" SoundName3=\"loop\" IsSentance=\"1\"") +
    Cue("Skid", "NumberOfSounds=\"3\" SoundName1=\"tone_a\" SoundName2=\"tone_a\" SoundName3=\"tone_a\"") +
    Cue("Gravel", "NumberOfSounds=\"3\" SoundName1=\"tone_b\" SoundName2=\"tone_b\" SoundName3=\"tone_b\"");

class EngineSoundTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    // Runs after the base SetUp, because loading cues uses what that has prepared.
    mpDatabase = LoadCues(kEngineCues);
  }
  void TearDown() override {
    // Hooks a test has installed are removed before the base is torn down, so they cannot carry
    // over into the next test.
    SetSoundReplayHooks(nullptr);
    GameSoundTest::TearDown();
  }
  int32_t Index(const char* name) const { return mpDatabase->FindCue(name); }
  // The four layers on type 0.
  void SetFourLayers(int32_t type = 0) {
    const char* names[] = {"Idle", "Low", "Mid", "High"};
    // Layers are numbered from 1, so Idle is 1 and High is 4. Their bands meet in pairs: Idle
    // fades out from 0.2 to 0.4 while Low fades in over the same stretch, so at 0.3 both are
    // halfway.
    for (int32_t i = 0; i < 4; ++i) mpSound->SetEngineLayerCue(type, names[i], i + 1);
  }
  // A set of the vehicle made as the game sound system makes one.
  VehicleSoundSet* AddSet(FakeVehicle& vehicle) {
    mpSound->AddVehicleSounds(&vehicle);
    // The set is found by comparing vehicle addresses, so the test need not know which slot was
    // taken. Empty slots are skipped, and null comes back when no slot holds this vehicle.
    for (int32_t slot = 0; slot < GameSoundSystem::kSoundSetSlots; ++slot) {
      VehicleSoundSet* set = mpSound->GetVehicleSet(slot);
      if (set != nullptr && set->GetVehicle() == &vehicle) return set;
    }
    return nullptr;
  }

  SoundCueDatabase* mpDatabase = nullptr;
};
