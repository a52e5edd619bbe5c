// Smasher: a piece of smashable scenery (a glass panel, a barrier, a box).
// It stands intact as one model with one triangle-mesh collision volume on
// an immovable body until a body closes on it faster than its definition's
// SmashSpeed, or a light body (ragdoll part, rope segment, trash object)
// touches it; then it scores for whoever did it, switches its lights off,
// hides its model and its parts fly apart. When its definition allows, it
// comes back intact after a delay where no camera or player can see it.
//
// Rules:
// - Created with Create or CreateByName (null, with a message, when its
//   intact model cannot be loaded); deleted by the level's teardown (or its
//   owner), never in the middle of a frame.
// - It owns its parts (at most kMaxParts) and its halos (at most
//   kMaxLights), and the sample-bank references it took at load, which it
//   gives back exactly as taken.
// - Events 2 (first touch) and 3 (smashed) go to the three listener holders
//   once in the smasher's life, never again after a respawn; 4 goes when it
//   is shut down. Session events: 13 once when smashed, 14 at each light-body
//   hit on the intact smasher.
// - MoveBy moves the whole smasher, its collision and every part, so a
//   moved smasher breaks where it stands.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "physics/body/cPhysicsBody.h"
#include "render/model/Model.h"
#include "world/DelegateHolder.h"
#include "world/PhysicalEntity.h"
#include "world/SmasherDefs.h"

class SmasherPart;
class cHalo;
class cTexture;

// The intact smasher's body: immovable, and the light physics' hits on it
// are kept as a smash request for the next smash detection.
class SmasherBody : public cPhysicsBody {
 public:
  // Mode 0 with the touching light body sets the request; questions (mode
  // 1) are answered as any body answers them.
  void OnJigContact(int32_t mode, void* data) override;
  // Nothing resting on an intact smasher stands on the ground through it.
  uint32_t IgnoresSupport(const BodyContact& contact) override;

  bool mbSmashRequest = false;
  cPhysicsBody* mpRequestBody = nullptr;
};

class Smasher : public PhysicalEntity {
 public:
  static constexpr int32_t kMaxParts = 16;
  static constexpr int32_t kMaxLights = 4;
  static constexpr float kReplayRate = 20.0f;  // records per second
  // Respawn: seconds a failed try puts the next one off, and how near
  // cameras and players must not be (squared world units).
  static constexpr float kRespawnRetry = 4.0f;
  static constexpr float kCameraClearanceSquared = 900.0f;
  static constexpr float kPlayerClearanceSquared = 100.0f;
  static constexpr float kSmashedMass = 0.4f;
  static constexpr float kExplosionThreshold = 0.01f;
  static constexpr float kHitReaction = 0.5f;
  // Combo items: a smash, and a ragdoll's smash (with its text).
  static constexpr int32_t kComboSmash = 3;
  static constexpr int32_t kComboRagdollSmash = 27;
  static constexpr int32_t kRagdollSmashText = 167;
  // The smasher sample banks that references are taken on.
  static constexpr int32_t kFirstSmashBank = 23;
  static constexpr int32_t kSmashBankCount = 3;
  // mLightFlags.
  static constexpr uint32_t kLightsRegistered = 0x1;
  static constexpr uint32_t kTouchedSent = 0x2;
  static constexpr uint32_t kSmashedSent = 0x4;
  // mSmashState.
  static constexpr int32_t kIntact = 0;
  static constexpr int32_t kSmashed = 1;
  static constexpr int32_t kCleared = 3;

  struct Record {
    float mTime;
    uint32_t mbAlive;
    Record* mpNext;
  };

  // The definition of the name from the session's table (the defaults when
  // the name or the table is missing), then Create.
  static Smasher* CreateByName(const char* name, const cVector3& position, const cMatrix33& orientation);
  static Smasher* Create(const char* name, const cVector3& position, const cMatrix33& orientation,
                         const SmasherDef& definition);

  Smasher();
  ~Smasher() override;

  // False (with a message) when the name, pose or intact model is unusable.
  bool Load(const char* name, const cVector3& position, const cMatrix33& orientation, const SmasherDef& definition);
  void MoveBy(float dx, float dy, float dz);
  void SetSmashEventValue(uint32_t value) { mSmashEventValue = value; }
  // Binds the object's event method into the first, second or third holder.
  template <typename T>
  bool BindMapEntityListener(T* object, typename MemberEventDelegate<T>::Method method) {
    return mMapEntityHolder.Bind(object, method);
  }
  template <typename T>
  bool SetScriptListener(T* object, typename MemberEventDelegate<T>::Method method) {
    return mScriptHolder.Bind(object, method);
  }
  template <typename T>
  bool BindBailTargetListener(T* object, typename MemberEventDelegate<T>::Method method) {
    return mBailTargetHolder.Bind(object, method);
  }
  // Event 4 releases the three holders; other events are ignored.
  void HandleEvent(int32_t event);
  void RemoveAllParts(bool forced);
  // Breaks the smasher: contactBody (a body that closed on it) or lightBody
  // (a light body that touched it) says who did it.
  void Smash(cPhysicsBody* contactBody, cPhysicsBody* lightBody, cVector3 velocity, cVector3 point);
  // Sends every part flying from the point with the velocity.
  void Explode(const cVector3& velocity, const cVector3& point);
  void LightsOff();
  void Restore();
  // A smashed smasher whole again at once, without the respawn's wait.
  void PutBack();
  // No camera within 30 units or looking its way, no player within 10.
  bool CanRespawn();

  bool IsIntact() const { return mSmashState == kIntact; }
  int32_t GetPartCount() const { return mPartCount; }
  SmasherPart* GetPart(int32_t i) const { return i >= 0 && i < mPartCount ? mpParts[i] : nullptr; }
  int32_t GetLightCount() const { return mLightCount; }
  cHalo* GetLight(int32_t i) const { return i >= 0 && i < mLightCount ? mpLights[i] : nullptr; }
  const SmasherDef& GetDefinition() const { return mDef; }

  // ---- Overrides ----
  bool Initialise() override;
  void Shutdown() override;
  void UpdateLifeState(float dt) override;
  const cVector3& GetPosition() const override { return mPosition; }
  const cMatrix33& GetOrientation() const override { return mOrientation; }
  void SetReplayChannel(int32_t channel) override;
  void ReplayBeginRecording(int32_t time) override;
  void ReplayRecordFrame(float fraction, int32_t time) override;
  void ReplayPlayFrame(float fraction) override;
  bool ReplaySeek(int32_t time) override;
  void ReplayBeginPlayback(int32_t segment) override;
  float GetReplayRate() override;
  void PostPhysicsUpdate(float dt) override;
  void PostPhysicsAlways(float dt) override;
  void ClearContacts() override;
  void PreCollide(float dt) override;

  ModelInstance mModel;
  SmasherPart* mpParts[kMaxParts] = {};
  int32_t mPartCount = 0;
  cHalo* mpLights[kMaxLights] = {};
  int32_t mLightCount = 0;
  uint32_t mLightFlags = 0;
  SmasherBody mBody;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  int32_t mSmashState = kIntact;
  SmasherDef mDef = kDefaultSmasherDef;
  uint32_t mNameHash = 0;
  uint32_t mSmashEventValue = 0;
  float mSmashTimer = 0.0f;  // seconds since the smash
  cTexture* mpEnvTexture1 = nullptr;
  cTexture* mpEnvTexture2 = nullptr;
  DelegateHolder mMapEntityHolder;
  DelegateHolder mScriptHolder;
  DelegateHolder mBailTargetHolder;
  Record* mpFirstRecord = nullptr;
  Record* mpCurrentRecord = nullptr;
  // References taken on banks 23, 24 and 25.
  int32_t mBankReferences[kSmashBankCount] = {};

 private:
  void FireHolders(int32_t event);
  void TakeBankReferences(int32_t cue);
  void ReleaseBankReferences();
  void BuildCollision();
  void PlaceBody();
  Record* NewRecord(int32_t time);
};
