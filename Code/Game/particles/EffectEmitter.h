// EffectEmitter: the base of every vehicle's effect emitter. It keeps the
// links to the level's named particle systems and the channels it writes,
// and offers the emission primitives the family emitters call each frame:
// wheel dust and spray, impact sparks with their scrape sound, fire,
// exhaust smoke, the nitro flame that follows its outlet and the timed crash
// burst. It also carries the replay seam through which the recorder
// registers, records and plays back an emitter.
//
// Rules:
// - The emitter sits below the vehicles: it reads its vehicle through an
//   EmitterVehicle its owner fills before every Update (pose, wheels,
//   contacts, light colour, camera distance, flags) and plays the scrape
//   sound through that object.
// - A particle handle that reads null (unbound, or deleted with its manager)
//   makes its primitive do nothing; a full pool drops the particle.
// - Bind* look up only what reads null, so a second SetupAll binds only
//   what was missing. BindSpray and BindCrash stop at their first missing
//   system, as the game does.
// - Every emitted colour is tinted by the vehicle's light level; bytes
//   saturate at 255 when the level is above 1.
// - The emitters share one generator of their own (one per thread).
// - Main thread only; nothing is allocated per frame.
#pragma once

#include <cstdint>

#include "Kiln/cFieldLayout.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleReplay.h"

// The surface fields the emitters read (type -1: none).
struct EmitterMaterial {
  int32_t mWheelDustType = -1;  // dust kind 0..2
  float mWheelDustProb = 0.0f;
  int32_t mWheelParticleType = -1;  // spray kind 0..6
  float mWheelParticleDustProb = 0.0f;
  int32_t mSparkType = -1;  // 0: sparks
  int32_t mSkidType = -1;
};

// One contact of the vehicle's body.
struct EmitterContact {
  cVector3 mOffset{0.0f, 0.0f, 0.0f};  // contact point − body position
  cVector3 mNormal{0.0f, 1.0f, 0.0f};
  float mDepth = 0.0f;
  const EmitterMaterial* mpMaterial = nullptr;  // null: no material
};

// One wheel of the handling model, with its model part's position.
struct EmitterWheel {
  uint32_t mbOnGround = 0;
  float mRadius = 0.3f;
  float mSpinRate = 0.0f;  // radians per second
  cVector3 mGroundNormal{0.0f, 1.0f, 0.0f};
  cVector3 mCentre{0.0f, 0.0f, 0.0f};
  float mTimeOffGround = 0.0f;  // seconds
  float mHalfWidth = 0.1f;
  const EmitterMaterial* mpMaterial = nullptr;
  cVector3 mPartPosition{0.0f, 0.0f, 0.0f};
};

// The vehicle as its emitter reads it: filled by the owner before Update.
class EmitterVehicle {
 public:
  static constexpr int32_t kMaxWheels = 4;
  static constexpr int32_t kMaxContacts = 16;
  static constexpr int32_t kOutlets = 2;

  virtual ~EmitterVehicle();
  // One scrape one-shot at a world position (the owner plays it; the
  // default is silent).
  virtual void PlayScrape(const cVector3& position);

  // ---- The body (its handling model) ----
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};
  cVector3 mPrevVelocity{0.0f, 0.0f, 0.0f};  // before the last physics step
  cVector3 mLocalVelocity{0.0f, 0.0f, 0.0f};
  float mSpeed = 0.0f;  // metres per second
  float mRevs = 0.0f;
  float mMaxRevs = 1.0f;
  float mThrottle = 0.0f;     // 0..1
  uint32_t mbCrashState = 0;  // the car and kart models' crash state
  float mImpactValue = 0.0f;  // read by the motorbike when a crash starts
  // The first kMaxContacts contacts in list order; mContactCount is all.
  EmitterContact mContacts[kMaxContacts];
  int32_t mContactCount = 0;
  EmitterWheel mWheels[kMaxWheels];
  int32_t mWheelCount = 0;

  // ---- The vehicle ----
  cVector3 mOutlets[kOutlets] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};  // attach points 0, 1 (world)
  int32_t mOutletCount = 0;
  float mLightColour[3] = {1.0f, 1.0f, 1.0f};  // 1.0: full light
  float mCameraDistance = 3.4028235e38f;       // nearest camera this frame
  uint32_t mbTurbo = 0;
  uint32_t mbAllWheelsOnGround = 0;
  uint32_t mbGroundSpark = 0;
  uint32_t mbBrokenApart = 0;           // the motorbike's
  uint32_t mbHasExhaust = 0;            // the car's
  uint32_t mbIgnoresGroundContact = 0;  // the player's special state

  int32_t ContactsHeld() const { return mContactCount < kMaxContacts ? mContactCount : kMaxContacts; }
  int32_t WheelsHeld() const { return mWheelCount < 0 ? 0 : mWheelCount < kMaxWheels ? mWheelCount : kMaxWheels; }
  int32_t OutletsHeld() const { return mOutletCount < 0 ? 0 : mOutletCount < kOutlets ? mOutletCount : kOutlets; }
  float GetLightLevel() const { return 0.299f * mLightColour[0] + 0.587f * mLightColour[1] + 0.114f * mLightColour[2]; }
};

class EffectEmitter : public ReplayEmitter {
 public:
  static constexpr int32_t kSprayKinds = 7;
  static constexpr int32_t kDustKinds = 3;
  static constexpr int32_t kDebrisKinds = 3;
  static constexpr int32_t kOutlets = EmitterVehicle::kOutlets;
  static constexpr float kFadeDistance = 30.0f;
  static constexpr float kFadeScale = 0.033333335f;
  // Miles per hour in metres per second.
  static constexpr float kMph = 0.44694445f;
  static constexpr float kTenthMph = 0.0044694445f;
  static constexpr float kInverseTenMph = 0.22374146f;

  explicit EffectEmitter(EmitterVehicle* vehicle);
  ~EffectEmitter() override;
  EffectEmitter(const EffectEmitter&) = delete;
  EffectEmitter& operator=(const EffectEmitter&) = delete;

  virtual void SetupAll();
  virtual void Load() {}
  virtual void StopAll();
  // seconds: the frame; stop: the vehicle's hidden flag.
  virtual void Update(float seconds, uint32_t stop) = 0;

  // ---- Replay (the base records nothing) ----
  void ReplayBeginRecording(int32_t frame) override;
  void ReplayRecordFrame(float, int32_t) override {}
  void ReplayPlayFrame(float) override {}
  bool ReplaySeek(int32_t) override { return false; }
  void ReplayBeginPlayback(int32_t) override {}
  float GetReplayRate() override { return 0.0f; }
  // No chain head for the current segment yet; the next record becomes it.
  void RecordTrim() override;
  // The first record after ReplayBeginRecording or RecordTrim becomes the
  // chain head of the current segment.
  void ReplayLinkRecord(void* record);

  virtual void BindSparks();
  virtual void BindNitro();
  virtual void BindExhaust();
  virtual void BindFire();
  virtual void BindCrash();
  virtual void BindDust();
  virtual void BindSpray();

  virtual void UpdateNitro(int32_t outlet, const cMatrix33* orientation, uint32_t follow);
  virtual void EmitExhaust(int32_t outlet, const cVector3* velocity, float expandScale);
  virtual void EmitSpray(int32_t kind, const cVector3* position, const cVector3* velocity);
  virtual void EmitDust(int32_t kind, const cVector3* position, const cVector3* velocity, float alpha);
  // seconds, contact, material, tangential velocity and speed, normal
  // velocity and speed (metres per second).
  virtual void ContactDustBurst(float seconds, const EmitterContact& contact, const EmitterMaterial& material,
                                const cVector3& tangential, float tangentialSpeed, const cVector3& normal,
                                float normalSpeed);
  virtual void ContactSprayBurst(float seconds, const EmitterContact& contact, const EmitterMaterial& material,
                                 const cVector3& tangential, float tangentialSpeed, const cVector3& normal,
                                 float normalSpeed);
  virtual void ContactSparkBurst(float seconds, const EmitterContact& contact, const EmitterMaterial& material,
                                 const cVector3& tangential, float tangentialSpeed, const cVector3& normal,
                                 float normalSpeed);
  virtual void EmitSpark(const cVector3* position, const cVector3* velocity, float width);
  virtual void EmitFire(const cVector3* position, const cVector3* velocity);
  virtual void UpdateCrash(const cVector3* position);

  // The emitters' shared generator (one per thread).
  static cRandom& Random();
  // clamp((30 − d) / 30, 0, 1), d the nearest camera distance.
  static float DistanceFade(float distance);
  // Each colour byte × level, saturating at 255; alpha kept.
  static uint32_t TintColour(uint32_t colour, float level);

  EmitterVehicle* GetVehicle() const { return mpVehicle; }
  // Particles of wheel dust and of sparks emitted so far (the log names the
  // first of each).

  // ---- State, in the game's order ----
  float mContactRate = 0.0f;
  float mDistanceFade = 0.0f;

 protected:
  using Channel = cFieldLayout::Handle;
  // Tints Colour and FinalColour of a record by the vehicle's light level.
  void Tint(char* record, Channel colour, Channel finalColour) const;
  // The chain heads of this emitter's record in the recorder (null: none).
  void** ChainHeads() const;

  EmitterVehicle* mpVehicle;
  uint32_t mDustEmitted = 0;
  uint32_t mSparksEmitted = 0;

  ParticleHandle mSparks;
  Channel mSparkWidth, mSparkPosition, mSparkVelocity, mSparkColour, mSparkFinalColour;
  ParticleHandle mFire;
  Channel mFirePosition, mFireVelocity, mFireColour, mFireFinalColour;
  ParticleHandle mCrashFire;
  Channel mCrashFirePosition;
  ParticleHandle mCrashSmoke;
  Channel mCrashSmokePosition;
  ParticleHandle mExplosion;
  Channel mExplosionPosition;
  ParticleHandle mDebris[kDebrisKinds];
  Channel mDebrisPosition[kDebrisKinds];

 public:
  // Crash state: written by the family crash drivers, cleared by BindCrash.
  float mCrashTime = 0.0f;
  uint32_t mbCrashActive = 0;
  float mImpactStrength = 0.0f;

 protected:
  ParticleHandle mExhaust[kOutlets];
  Channel mExhaustExpandRate[kOutlets], mExhaustPosition[kOutlets], mExhaustVelocity[kOutlets],
      mExhaustColour[kOutlets], mExhaustFinalColour[kOutlets];
  ParticleHandle mNitro[kOutlets];
  Channel mNitroPositionGlobal[kOutlets], mNitroMatrixGlobal[kOutlets], mNitroColour[kOutlets],
      mNitroFinalColour[kOutlets];
  ParticleHandle mSpray[kSprayKinds];
  Channel mSprayPosition[kSprayKinds], mSprayVelocity[kSprayKinds], mSprayColour[kSprayKinds],
      mSprayFinalColour[kSprayKinds];
  ParticleHandle mDust[kDustKinds];
  Channel mDustPosition[kDustKinds], mDustVelocity[kDustKinds], mDustLife[kDustKinds], mDustHeight[kDustKinds],
      mDustFadeOutTime[kDustKinds], mDustColour[kDustKinds], mDustFinalColour[kDustKinds];

  uint32_t mbFirstRecord = 0;

 public:
  // Test access to what is bound.
  cParticleSystem* GetSpraySystem(int32_t kind) const { return mSpray[kind].Get(); }
  cParticleSystem* GetDustSystem(int32_t kind) const { return mDust[kind].Get(); }
  cParticleSystem* GetCrashSystem(int32_t index) const;  // 0 fire, 1 smoke, 2..4 debris, 5 explosion
};
