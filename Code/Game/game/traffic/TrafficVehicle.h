// TrafficVehicle: the world entity of one traffic car. It loads the car's
// body, wheels, collision shape and points from its folder under "Traffic",
// paints the body in its traffic colour, draws through an impostor (models
// near, a billboard far), turns and spins its wheels, runs its engine
// sound, records itself for the replay, and watches player 0: a hard touch
// raises the traffic-hit word, a jump over the car and a close pass at
// speed score combo items. Its movement belongs to its driver, which the
// body's integration asks first in every substep. Its lights are a light
// set over the named points of its point file (brake lights on a stop, a
// head-light flash on a near thing); a blob shadow lies under it and the
// weather tints it.
//
// Rules:
// - Made, loaded and deleted by its TrafficCarSlot; the object lists never
//   reap it (its life-state update clears the hit word instead).
// - Files that fail to load are reported by their loaders; the car keeps
//   going without them. A missing collision file leaves an empty shape.
// - Replay records live in the recorder's memory; their next link is a
//   pointer.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "game/traffic/TrafficWorld.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/cTrafficVehModel.h"
#include "world/ModelEntity.h"
#include "world/PhysicalEntity.h"
#include "worldfx/impostors/Impostors.h"
#include "worldfx/vehiclefx/VehicleLights.h"

class ModelInstance;
class ObjectSprite;
class PointFile;
class TrafficCarSlot;
class cTexture;

class TrafficVehicle : public PhysicalEntity, public cTrafficVehOwner {
 public:
  static constexpr uint32_t kClassTag = 1;
  static constexpr int32_t kNameBytes = 32;
  static constexpr int32_t kWheels = 4;
  static constexpr float kReplayRate = 5.0f;
  static constexpr float kBillboardDistance = 250.0f;
  static constexpr float kMaxSteer = 0.87266463f;  // 50 degrees
  static constexpr float kMovedSquared = 0.004f * 0.004f;
  static constexpr float kHitSpeedSquared = 0.25f;
  static constexpr float kJumpHeadroom = 4.0f;
  static constexpr float kScrapeGap = 0.25f;
  static constexpr float kEscapeGap = 3.0f;
  static constexpr float kForgetGap = 8.0f;
  static constexpr float kNearMissSpeed = 25.0f;
  static constexpr float kTeleportSquared = 400.0f;
  static constexpr const char* kWheelPoints[kWheels] = {"FLWHEEL", "FRWHEEL", "RLWHEEL", "RRWHEEL"};
  static constexpr const char* kShadowTexture = "Traffic\\Shared\\ShadowGen";

  TrafficVehicle(TrafficCarSlot* slot, const char* name, uint32_t physical);
  ~TrafficVehicle() override;

  void Init(TrafficCarSlot* slot, const char* name, uint32_t physical);
  // Loads the car's files and paints it (R, G, B, A).
  void Load(const char* name, const float colour[4]);
  void SetPose(const cVector3& position, const cMatrix33& orientation);

  // ---- Entity ----
  void Shutdown() override;
  void UpdateLifeState(float dt) override;  // ClearHitFlag
  void Update() override;
  void ReplayBeginRecording(int32_t recordIndex) override;
  void ReplayRecordFrame(float fraction, int32_t recordIndex) override;
  void ReplayPlayFrame(float fraction) override;
  bool ReplaySeek(int32_t recordIndex) override;
  void ReplayBeginPlayback(int32_t segment) override;
  float GetReplayRate() override { return kReplayRate; }

  // ---- PhysicalEntity and the body's owner ----
  void PostPhysicsUpdate(float dt) override;
  void PostPhysicsAlways(float dt) override;
  void ApplyForces(float dt) override;
  void ClearContacts() override;
  void SyncFromBody() override;
  void UpdateAttachments(float dt) override;
  void PreCollide(float dt) override;
  void PostForces(float dt) override;
  int32_t StepTrafficDriver(float dt) override;
  void UpdateGridPlacement() override { UpdateWorldGrid(); }
  // While its driver drives it, the car's frozen body still meets what
  // stands on its road.
  bool IsMovedWhileFrozen() const override;

  cVector3 LocalToWorldPoint(const cVector3& point) const;
  cVector3 LocalToWorldDirection(const cVector3& direction) const;

  // Frame work split out for tests: the wheels follow the move since the
  // last frame (steer, spin), then the last pose becomes this one.
  void UpdateWheels();
  void CheckJumpOver(const cVector3& player);
  void CheckNearMiss(const TrafficPlayer& player);
  // The light set takes the lights named in the point file (none without
  // one).
  void LoadLights();
  // The impostor list's per-frame callback.
  void UpdateImpostor(cImposter* impostor);
  // Half the diagonal of the collision box (the bounds' half size before
  // the shape is placed).
  float GetRadius() const;
  // Largest extent of the body model's box.
  float GetModelExtent() const { return mModelExtent; }
  cImposter* GetImpostor() const { return mpImpostor; }
  VehicleLightSet* GetLightSet() const { return mpLightSet; }
  ObjectSprite* GetShadow() const { return mpShadow; }

  TrafficCarSlot* mpSlot;
  uint32_t mbDraw;
  cVector3 mBoundsMin;
  cVector3 mBoundsMax;
  char mName[kNameBytes];
  uint32_t mbPhysical;
  ModelInstance* mpInstance;
  TrafficCollisionVolume* mpVolume;
  PointFile* mpPoints;
  cVector3 mRideOffset;
  cTrafficVehModel mBody;
  uint32_t mbParamsLoaded;
  ModelInstance* mpWheels[kWheels];
  float mTint[4];
  float mPaint[4];  // the traffic colour (R, G, B, A)
  cTexture* mpEnvTextures[2];
  cImposter* mpImpostor;
  float mSpin[kWheels];
  float mSteer;
  cVector3 mPreviousPosition;
  cMatrix33 mPreviousOrientation;
  cVector3 mWheelPoints[kWheels];
  float mWheelRadius;
  VehicleLightSet* mpLightSet;
  cVector3 mJumpEntry;
  cVector3 mJumpExit;
  uint32_t mbOver;
  uint32_t mbScraped;
  uint32_t mbJumpScored;
  uint32_t mbNearMissScored;
  ObjectSprite* mpShadow;
  PoseRecord* mpFirstRecord;
  PoseRecord* mpCurrentRecord;
  cImposter::Callback* mpImpostorCallback;
  int32_t mEngineSound;
  uint32_t mbEngineMuted;
  uint32_t mbBankHeld;  // the traffic sample bank was acquired
  float mModelExtent;

 private:
  // The car as its lights see it: the pose of its body. Traffic lights brake
  // by their set's braking word, not by an input.
  class LightView : public LightVehicle {
   public:
    explicit LightView(const TrafficVehicle* car) : mpCar(car) {}
    cVector3 LocalToWorldPoint(const cVector3& local) const override { return mpCar->LocalToWorldPoint(local); }
    cVector3 LocalToWorldDirection(const cVector3& local) const override { return mpCar->LocalToWorldDirection(local); }
    float GetBrakeInput() const override { return 0.0f; }

   private:
    const TrafficVehicle* mpCar;
  };
  LightView mLightView{this};

  void LoadWheels(const char* name);
  void CreateShadow();
  void RemoveShadow();
  void LoadCollision(const char* name);
  PoseRecord* NewRecord();
  void FreeModels();
};
