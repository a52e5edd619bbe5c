// Four-wheelers in the test world: ".params" texts of a test ATV, car, kart
// and trike (real mass, wheels, torque curve, gears and crash limits), the
// scene skin with a steep face and a wall-ride wall, the surface materials
// up to the wall-ride material, and a vehicle that takes a text, builds its
// collision volume and drives with its controls every frame. Shared by the
// physics tests and the benchmarks.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "Kiln/SinTable.h"
#include "physics/sim/cSimWorld.h"
#include "physics/vehicle/FeatureFlags.h"
#include "physics/vehicle/FourWheelBlockParams.h"
#include "physics/vehicle/cATVModel.h"
#include "physics/vehicle/cBonusCarModel.h"
#include "physics/vehicle/cTrikeModel.h"
#include "tests/physics/SimWorldScene.h"

namespace four_wheel_scene {

// A quad of mass 2 on four 0.3-radius wheels 1.4 apart, five forward gears
// (8000 revs in first gear at 8 units per second).
inline constexpr char kATVText[] = R"(// Test ATV
ATV_BEGIN
  INAIRSTEERVELSCALE 2  INAIRLEANSCALE 2  INAIRSTEERTWISTTORQUE 1  INAIRSTEERTWISTDAMPING 0.5
  HALFPIPESTEERTORQUESCALE 1  HALFPIPEANGDAMPING 0.5  HALFPIPEPLANEFORCESCALE 40
  LEANRATE 4  LEANFORCE 1
  WHEELIERETURNTORQUE 1  WHEELIEDAMPING 0.5  ENDOTORQUE 0.05  ENDODAMPING 0.5
  BICYCLETORQUE 0.2  BICYCLEDAMPING 0.3  BICYCLEANGLE 30  BICYCLEWOBBLERATE 0.5
  PRELOAD0MPH 600  PRELOAD100MPH 800  PRELOADRATE 2  PRELOADHOLDTIME 1
  LANDINGSTABINAIRRATE 1  LANDINGSTABMAX 2  LANDINGSTABDECAYRATE 1  WHEELIELANDFACTOR 0.5
  FRONTWHEELLOCKPOINT 0.5  REARWHEELLOCKPOINT 0.5
  HANDBRAKEREARDRAGFORCESCALE 0.5  HANDBRAKEINVERSETURNTORQUESCALE 0.5
  POWERSLIDETURNINGTORQUESCALE 2  POWERSLIDERECOVERTORQUESCALE 0.1  POWERSLIDEANGDAMPING 0.5
  POWERSLIDESIDEFORCESCALE 0.6  POWERSLIDEWHEELSPINSCALE 0.5  POWERSLIDEDRIVEFORCESCALE 2
  POWERSLIDEKICKTORQUE 3
  NITROMAXREVS 10000  NITROMAXTORQUE 0.25  NITRODURATION 2  NITROCOOLTIME 1
  CRASHMAXDOWNDELTAV 5  CRASHMAXSIDEDELTAVWITHBODY 4  CRASHMAXSIDEDELTAV 6
  CRASHMAXBACKDELTAV 8  CRASHMAXFWDDELTAV 8
  CRASHWHEELIEANGLE 60  CRASHENDOANGLE 60  CRASHTILTANGLE 50
  CAMERASETTINGSNAME Quad
ATV_END

MASS 2  FRICTION 1  HARDNESS 0.1  RESISTANCE 0 0 0  ANGRESISTANCE 0.5 0.5 0.5
WIDTH 1.2  HEIGHT 1  LENGTH 2
ENGINETORQUEMAX 0.15  ENGINEMINREVS 1500  ENGINEMAXREVS 9000  ENGINEFRICTION 0.02
NENGINEBINS 10  ENGINETORQUECURVE 0.5 0.7 0.85 0.95 1 1 0.98 0.95 0.9 0.8
ENGINEREVRATENORMAL 8  ENGINEREVRATEREVVING 4
NGEARS 6
GEARRATIOS -3.5 8000 3000  3.5 8000 3000  2.3 8000 4000  1.6 8000 4500  1.2 8000 5000  1 8000 5500
GEARMULTIPLIER 30  GEARCHANGETIME 0.2  GEARWAITTIME 0.3
BRAKEFORCEMAX 24  BRAKEVELMAX 60  NBRAKEBINS 3  BRAKECURVE 1 1 1
HANDBRAKEFORCEMAX 0.8  WHEELLOCKUNDERBRAKINGTIME 0.5
MAXSTEERANGLE 30  WHEELBASE 0.7  STEERDRAGSCALE 0.1
CORNERINGFORCEMAX 20 8  SIDEFORCEMAX 60 20  ANGDAMPINGMAX 4 1
STEERRATE 4 4  STEERRETURNRATE 6 6
ACCRATE 4  ACCRETURNRATE 8  SLIDERATE 4  SLIDERETURNRATE 8  BRAKERATE 6  BRAKERETURNRATE 8
DONUTSPEED 10  MAXTURBOTIME 0.5  MINTURBOREVSCALE 0.6  MAXTURBOREVSCALE 0.85  DRIVEFORCETURBOSCALE 1.5
FORCEPOINT -0.2  AIRGRAVITYSCALE 1  AIRRESISTANCE 1  MAXBUMPVEL 10
NWHEELS 4
WHEEL 0  WHEELOFFSET -0.5 -0.3 0.7
WHEEL 1  WHEELOFFSET 0.5 -0.3 0.7
WHEEL 2  WHEELOFFSET -0.5 -0.3 -0.7
WHEEL 3  WHEELOFFSET 0.5 -0.3 -0.7
WHEEL 0 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMASS 0.1 WHEELMINPOS -0.25 WHEELMAXPOS 0.25
  WHEELMAXVEL 8 WHEELSTIFFNESS 150 WHEELDAMPING 6 WHEELSPINRATE 4 WHEELSPINDECREASERATE 2
WHEEL 1 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMASS 0.1 WHEELMINPOS -0.25 WHEELMAXPOS 0.25
  WHEELMAXVEL 8 WHEELSTIFFNESS 150 WHEELDAMPING 6 WHEELSPINRATE 4 WHEELSPINDECREASERATE 2
WHEEL 2 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMASS 0.1 WHEELMINPOS -0.25 WHEELMAXPOS 0.25
  WHEELMAXVEL 8 WHEELSTIFFNESS 150 WHEELDAMPING 6 WHEELSPINRATE 4 WHEELSPINDECREASERATE 2
WHEEL 3 WHEELAXIS 0 1 0 WHEELRADIUS 0.3 WHEELMASS 0.1 WHEELMINPOS -0.25 WHEELMAXPOS 0.25
  WHEELMAXVEL 8 WHEELSTIFFNESS 150 WHEELDAMPING 6 WHEELSPINRATE 4 WHEELSPINDECREASERATE 2
NCOLLSPHERES 3
COLLSPHERE 0 0.1 0.6 0.4  0 0.1 -0.6 0.4  0 0.35 0 0.4
END
)";

// A car of mass 3 with a 2-unit wheelbase; rear-wheel drive; no tilt crashes.
inline constexpr char kCarText[] = R"(// Test car
BONUSCAR_BEGIN
  INAIRSTEERVELSCALE 2  INAIRLEANSCALE 2  INAIRSTEERTWISTTORQUE 1  INAIRSTEERTWISTDAMPING 0.5
  HALFPIPEPLANEFORCESCALE 40  HALFPIPEANGDAMPING 0.5
  LEANRATE 4  PRELOAD0MPH 600  PRELOAD100MPH 800  PRELOADRATE 2
  FRONTWHEELLOCKPOINT 0.5  REARWHEELLOCKPOINT 0.5
  CRASHMAXDOWNDELTAV 5  CRASHMAXSIDEDELTAVWITHBODY 4  CRASHMAXSIDEDELTAV 6
  CRASHMAXBACKDELTAV 8  CRASHMAXFWDDELTAV 8
  CRASHWHEELIEANGLE 60  CRASHENDOANGLE 60  CRASHTILTANGLE 50
  POWEREDWHEELS 2
BONUSCAR_END

MASS 3  FRICTION 1  HARDNESS 0.1  ANGRESISTANCE 0.5 0.5 0.5
WIDTH 1.6  HEIGHT 1.2  LENGTH 3
ENGINETORQUEMAX 0.2  ENGINEMINREVS 1000  ENGINEMAXREVS 7000  ENGINEFRICTION 0.02
NENGINEBINS 8  ENGINETORQUECURVE 0.6 0.8 0.95 1 1 0.95 0.9 0.8
ENGINEREVRATENORMAL 8  ENGINEREVRATEREVVING 4
NGEARS 5
GEARRATIOS -3 6000 2500  3 6000 2500  2 6000 3000  1.4 6000 3500  1 6000 4000
GEARMULTIPLIER 30  GEARCHANGETIME 0.25  GEARWAITTIME 0.3
BRAKEFORCEMAX 36  BRAKEVELMAX 60  NBRAKEBINS 2  BRAKECURVE 1 1
MAXSTEERANGLE 30  WHEELBASE 1  CORNERINGFORCEMAX 30 10  SIDEFORCEMAX 90 30  ANGDAMPINGMAX 6 2
STEERRATE 4 4  STEERRETURNRATE 6 6  ACCRATE 4  ACCRETURNRATE 8  BRAKERATE 6  BRAKERETURNRATE 8
DONUTSPEED 10  FORCEPOINT -0.2  AIRGRAVITYSCALE 1
NWHEELS 4
WHEEL 0 WHEELOFFSET -0.7 -0.3 1
WHEEL 1 WHEELOFFSET 0.7 -0.3 1
WHEEL 2 WHEELOFFSET -0.7 -0.3 -1
WHEEL 3 WHEELOFFSET 0.7 -0.3 -1
WHEEL 0 WHEELRADIUS 0.35 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 225 WHEELDAMPING 9
WHEEL 1 WHEELRADIUS 0.35 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 225 WHEELDAMPING 9
WHEEL 2 WHEELRADIUS 0.35 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 225 WHEELDAMPING 9
WHEEL 3 WHEELRADIUS 0.35 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 225 WHEELDAMPING 9
NCOLLSPHERES 3
COLLSPHERE 0 0.1 0.9 0.5  0 0.1 -0.9 0.5  0 0.4 0 0.5
END
)";

// A light kart: its block even says CRASHFROMLEAN and POWEREDWHEELS, which
// the kart ignores.
inline constexpr char kKartText[] = R"(// Test kart
KART_BEGIN
  LEANRATE 4  FRONTWHEELLOCKPOINT 0.5  REARWHEELLOCKPOINT 0.5
  CRASHMAXDOWNDELTAV 5  CRASHMAXSIDEDELTAVWITHBODY 4  CRASHMAXSIDEDELTAV 6
  CRASHMAXBACKDELTAV 8  CRASHMAXFWDDELTAV 8
  CRASHWHEELIEANGLE 60  CRASHENDOANGLE 60  CRASHTILTANGLE 30
  CRASHFROMLEAN 1  POWEREDWHEELS 4
KART_END

MASS 1.5  FRICTION 1  HARDNESS 0.1  ANGRESISTANCE 0.5 0.5 0.5
WIDTH 1.2  HEIGHT 0.6  LENGTH 1.8
ENGINETORQUEMAX 0.12  ENGINEMINREVS 1500  ENGINEMAXREVS 9000
NENGINEBINS 6  ENGINETORQUECURVE 0.6 0.85 1 1 0.95 0.85
NGEARS 3  GEARRATIOS -3 8000 3000  3.5 8000 3000  2 8000 4000  GEARMULTIPLIER 30
MAXSTEERANGLE 30  WHEELBASE 0.6  FORCEPOINT -0.1
NWHEELS 4
WHEEL 0 WHEELOFFSET -0.5 -0.15 0.6
WHEEL 1 WHEELOFFSET 0.5 -0.15 0.6
WHEEL 2 WHEELOFFSET -0.5 -0.15 -0.6
WHEEL 3 WHEELOFFSET 0.5 -0.15 -0.6
WHEEL 0 WHEELRADIUS 0.2 WHEELMINPOS -0.1 WHEELMAXPOS 0.1 WHEELSTIFFNESS 300 WHEELDAMPING 8
WHEEL 1 WHEELRADIUS 0.2 WHEELMINPOS -0.1 WHEELMAXPOS 0.1 WHEELSTIFFNESS 300 WHEELDAMPING 8
WHEEL 2 WHEELRADIUS 0.2 WHEELMINPOS -0.1 WHEELMAXPOS 0.1 WHEELSTIFFNESS 300 WHEELDAMPING 8
WHEEL 3 WHEELRADIUS 0.2 WHEELMINPOS -0.1 WHEELMAXPOS 0.1 WHEELSTIFFNESS 300 WHEELDAMPING 8
NCOLLSPHERES 2
COLLSPHERE 0 0.05 0.4 0.3  0 0.05 -0.4 0.3
END
)";

// A trike: one steered front wheel, two driven rear wheels.
inline constexpr char kTrikeText[] = R"(// Test trike
TRIKE_BEGIN
  INAIRSTEERVELSCALE 2  INAIRLEANSCALE 2  LEANRATE 4  LEANFORCE 1
  WHEELIERETURNTORQUE 1  WHEELIEDAMPING 0.5
  FRONTWHEELLOCKPOINT 0.5  REARWHEELLOCKPOINT 0.5
  LANDINGSTABINAIRRATE 1  LANDINGSTABMAX 2  LANDINGSTABDECAYRATE 1
  CRASHMAXDOWNDELTAV 5  CRASHMAXSIDEDELTAVWITHBODY 4  CRASHMAXSIDEDELTAV 6
  CRASHMAXBACKDELTAV 8  CRASHMAXFWDDELTAV 8
  CRASHWHEELIEANGLE 60  CRASHENDOANGLE 60  CRASHTILTANGLE 50
TRIKE_END

MASS 2  FRICTION 1  HARDNESS 0.1  ANGRESISTANCE 0.5 0.5 0.5
WIDTH 1.2  HEIGHT 1  LENGTH 2
ENGINETORQUEMAX 0.15  ENGINEMINREVS 1500  ENGINEMAXREVS 9000
NENGINEBINS 6  ENGINETORQUECURVE 0.6 0.85 1 1 0.95 0.85
NGEARS 4  GEARRATIOS -3.5 8000 3000  3.5 8000 3000  2.3 8000 4000  1.6 8000 4500  GEARMULTIPLIER 30
MAXSTEERANGLE 30  WHEELBASE 0.7  FORCEPOINT -0.2
NWHEELS 3
WHEEL 0 WHEELOFFSET 0 -0.3 0.8
WHEEL 1 WHEELOFFSET -0.6 -0.3 -0.6
WHEEL 2 WHEELOFFSET 0.6 -0.3 -0.6
WHEEL 0 WHEELRADIUS 0.3 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 150 WHEELDAMPING 6
WHEEL 1 WHEELRADIUS 0.3 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 150 WHEELDAMPING 6
WHEEL 2 WHEELRADIUS 0.3 WHEELMINPOS -0.25 WHEELMAXPOS 0.25 WHEELSTIFFNESS 150 WHEELDAMPING 6
NCOLLSPHERES 2
COLLSPHERE 0 0.1 0.5 0.4  0 0.1 -0.5 0.4
END
)";

// The wall-ride surface.
inline constexpr uint32_t kMaterialWallRide = 29;

// The scene materials, then grippy records up to and with the wall ride's.
inline void PublishFourWheelMaterials() {
  static const SurfaceMaterialProperties kMaterials[30] = {
      {1.0f, 1.0f, 1.0f, 0.0f}, {0.1f, 1.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
      {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
      {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
      {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
      {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
      {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
      {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f},
      {1.0f, 1.0f, 1.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};
  PublishSurfacePhysics(kMaterials, nullptr, 30);
  SetSurfaceMaterialScales(1.0f, 1.0f);
}

// Where the extra faces stand.
inline constexpr float kSteepFaceZ = -40.0f;  // foot of the steep face, which rises towards −z
inline constexpr float kSteepFaceHeight = 8.0f;
inline constexpr float kSteepFaceDegrees = 70.0f;
inline constexpr float kWallRideX = -30.0f;  // the wall-ride wall faces +x

// The scene skin, a 70° face (normal y 0.34) 8 high across x −10 .. 10
// whose foot runs along z = −40, and a vertical wall of the wall-ride
// material at x = −30 (z −20 .. 20, 10 high) facing +x.
inline std::vector<uint8_t> BuildFourWheelSkin() {
  scene_skin::SkinWriter skin;
  scene_skin::AddSceneQuads(skin);
  const float run = kSteepFaceHeight / 2.7474774f;  // tan 70°
  const float z0 = kSteepFaceZ, z1 = kSteepFaceZ - run, h = kSteepFaceHeight;
  skin.AddQuad({-10, 0, z0}, {10, 0, z0}, {10, h, z1}, {-10, h, z1}, 0);
  const float x = kWallRideX;
  skin.AddQuad({x, 0, 20}, {x, 0, -20}, {x, 10, -20}, {x, 10, 20}, kMaterialWallRide);
  return skin.Bytes();
}

// The block pass, then the base pass, over a copy of the text.
template <typename Record>
void ParseParamsText(Record& record, const char* text, void (*blockPass)(Record&, char*, uint32_t)) {
  std::vector<char> copy(text, text + std::strlen(text) + 1);
  const uint32_t length = static_cast<uint32_t>(copy.size() - 1);
  blockPass(record, copy.data(), length);
  ReadFourWheelBaseSection(record, copy.data(), length);
}

// A rotation whose rows are the body axes: forward along the unit
// direction, up as near the given up as it can be.
inline cMatrix33 Facing(const cVector3& forward, const cVector3& up = {0.0f, 1.0f, 0.0f}) {
  cVector3 right = up.Cross(forward);
  right.Normalise();
  cVector3 trueUp = forward.Cross(right);
  trueUp.Normalise();
  return cMatrix33(right, trueUp, forward);
}

// A vehicle of one kind: its model, its entity (the model's hooks bound),
// the record it was given, and the controls its driver writes every frame.
// The driver also stands in for the vehicle's gear choice: any throttle or
// steering puts a gearbox in neutral back into forward drive.
template <typename Model, typename Record>
class Vehicle {
 public:
  Vehicle(const char* text, void (*blockPass)(Record&, char*, uint32_t)) {
    ParseParamsText(mRecord, text, blockPass);
    model.ApplyParams(mRecord);
    entity.UseModelHooks(model);
    entity.mDriver = [this](float) { Drive(); };
  }

  // At rest at the pose (as a respot does), the volume placed with it.
  void Place(const cVector3& position, const cMatrix33& rotation = kMatrix33Identity) {
    model.ResetToPose(position, rotation);
    if (entity.mpVolume == nullptr)
      entity.BuildVolume(mRecord.mCollSpheres, mRecord.mNCollSpheres);
    else
      entity.PlaceVolume();
  }

  // Sets the body moving as if it had been (no change of velocity for the
  // crash test to see).
  void Launch(const cVector3& velocity, const cVector3& angular = {0.0f, 0.0f, 0.0f}) {
    model.SetVelocity(velocity, angular);
    model.mLastVelocity = velocity;
  }

  void Drive() {
    model.mHandbrakeInput = mHandbrake;
    model.mRiderLeanTarget = mLean;
    model.mBicycleRequest = mBicycle;
    model.mPreloadHeld = mPreload;
    model.mNitroRequest = mNitro;
    model.mAutoAlign = mAutoAlign;
    if (mDriveInGear && model.mGearbox.mDriveMode == Gearbox::kDriveNeutral &&
        (entity.mThrottleInput > 0.0f || entity.mSteerInput != 0.0f))
      model.mGearbox.SetDriveMode(Gearbox::kDriveForward);
  }

  void SetControls(float throttle, float steer, float brake) {
    entity.mThrottleInput = throttle;
    entity.mSteerInput = steer;
    entity.mBrakeInput = brake;
  }

  Model model;
  sim_scene::VehicleEntity entity{&model};
  Record mRecord;
  float mHandbrake = 0.0f;
  float mLean = 0.0f;
  int32_t mBicycle = 0;
  int32_t mPreload = 0;
  int32_t mNitro = 0;
  int32_t mAutoAlign = 0;
  bool mDriveInGear = true;
};

struct ATV : Vehicle<cATVModel, ATVParams> {
  ATV() : Vehicle(kATVText, ParseATVParams) {}
};
struct Car : Vehicle<cBonusCarModel, BonusCarParams> {
  Car() : Vehicle(kCarText, ParseBonusCarParams) { model.mbPreloadEnabled = 1; }
};
struct Kart : Vehicle<cKartModel, BonusCarParams> {
  Kart() : Vehicle(kKartText, ParseKartParams) {}
};
struct Trike : Vehicle<cTrikeModel, TrikeParams> {
  Trike() : Vehicle(kTrikeText, ParseTrikeParams) {}
};

// A model on level ground without a world (every frame the identity): the
// wheels of the mask on the ground with a loaded suspension, moving at the
// local velocity, driving in first gear with the clutch closed, the grip
// blended for full grip and the force accumulators cleared.
template <typename Model>
void StageOnFlatGround(Model& m, uint32_t touching, const cVector3& velocity = {0.0f, 0.0f, 0.0f},
                       const cVector3& angular = {0.0f, 0.0f, 0.0f}) {
  m.ResetToPose({0.0f, 0.6f, 0.0f}, kMatrix33Identity);
  int32_t count = 0;
  for (int32_t i = 0; i < m.mWheelCount; ++i) {
    const bool on = (touching & (1u << i)) != 0;
    m.mWheels[i].mbInContact = on ? 1 : 0;
    m.mWheels[i].mSuspensionPosition = on ? 0.1f : 0.0f;
    m.mWheels[i].mTimeSinceContact = on ? 0.0f : 1.0f;
    count += on ? 1 : 0;
  }
  m.mGroundContacts = count;
  m.mGroundFrame = kMatrix33Identity;
  m.mGroundLocalVelocity = velocity;
  m.mGroundSpeed = velocity.Length();
  m.mGroundLocalAngVel = angular;
  m.SetVelocity(velocity, angular);
  if constexpr (std::is_base_of_v<cFourWheelRideModel, Model>) {
    m.mLastVelocity = velocity;
    m.mPrevVelocity = velocity;
  }
  m.mGripBlend = 1.0f;
  m.mSurfaceDrag = 1.0f;
  m.mDriveState = cFourWheelModel::kDriveDriving;
  m.mGearbox.mEngagement = 1.0f;
  m.BlendGripParams();
  m.mForce = {0.0f, 0.0f, 0.0f};
  m.mTorque = {0.0f, 0.0f, 0.0f};
}

// The four-wheel skin as the level, its materials, the sine table, every
// feature flag on, crashes and sleep on, and the shared wall-ride timer at
// rest. Frames are one 1/60 s substep each.
class FourWheelWorld {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  FourWheelWorld() : world(BuildFourWheelSkin()) {
    PublishFourWheelMaterials();
    InitSinTable();
    SetFeatureFlagLookup(nullptr);
    EnableCrash = 1;
    EnableDeactivation = 1;
    cFourWheelRideModel::sWallRideTimer = 0.0f;
  }
  ~FourWheelWorld() {
    EnableCrash = 1;
    EnableDeactivation = 1;
    SetFeatureFlagLookup(nullptr);
    cFourWheelRideModel::sWallRideTimer = 0.0f;
  }

  template <typename V>
  void Add(V& vehicle) {
    world.Add(vehicle.entity);
  }
  void Frame() { world.mSim.Step(kFrame, 0); }
  void Run(float seconds) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) Frame();
  }
  // Frames until the condition holds (true) or the time runs out (false).
  template <typename Condition>
  bool RunUntil(float seconds, Condition&& condition) {
    const int frames = static_cast<int>(seconds / kFrame + 0.5f);
    for (int i = 0; i < frames; ++i) {
      Frame();
      if (condition()) return true;
    }
    return false;
  }

  sim_scene::World world;
};

}  // namespace four_wheel_scene
