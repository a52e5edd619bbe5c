// Fuzzes the vehicle parameter readers: the input is a kind byte and a whole
// ".params" text. The kind's passes run on a copy of the text (block pass,
// then base pass, as the loaders do), then the record is checked: every count within its
// room and every float the reader wrote finite. A write past a list trips the
// sanitizer. Each four-wheel record is then handed to its model, which runs
// a few substeps in the air and on staged ground with every control held;
// its body must stay finite after every substep (a model stops a body that
// parameters far outside sense drove past any finite state, with a message).
// The stunt-bike record is applied to a bike that rides a few substeps on the
// bike test skin with controls taken from the input; its state must stay
// finite after every substep. The "BIKETYPE" the motorbike reads is taken
// through its bike-type table: a family or none, never half of one.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kiln/Utf8.h"
#include "fuzz/support/QuietLog.h"
#include "physics/vehicle/FourWheelBlockParams.h"
#include "physics/vehicle/SCBParams.h"
#include "physics/vehicle/VehicleMeshContacts.h"
#include "physics/vehicle/cATVModel.h"
#include "physics/vehicle/cBonusCarModel.h"
#include "physics/vehicle/cTrafficVehModel.h"
#include "physics/vehicle/cTrikeModel.h"
#include "tests/physics/BikeScene.h"
#include "vehicles/Motorbike.h"

namespace {

struct Text {
  Text(const uint8_t* data, size_t size) : bytes(data, data + size) { bytes.push_back(0); }
  char* Data() { return reinterpret_cast<char*>(bytes.data()); }
  uint32_t Length() const { return static_cast<uint32_t>(bytes.size() - 1); }
  std::vector<uint8_t> bytes;
};

void Check(bool ok) {
  if (!ok) abort();
}

void CheckCount(int32_t count, int32_t capacity) { Check(count >= 0 && count <= capacity); }

void CheckFinite(const float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) Check(std::isfinite(values[i]));
}

void CheckWheel(const WheelParams& w) {
  const float values[] = {w.mOffset.x,  w.mOffset.y, w.mOffset.z, w.mAxis.x,           w.mAxis.y,  w.mAxis.z,
                          w.mMass,      w.mRadius,   w.mWidth,    w.mMinPos,           w.mMaxPos,  w.mMaxVel,
                          w.mStiffness, w.mDamping,  w.mSpinRate, w.mSpinDecreaseRate, w.mLockRate};
  CheckFinite(values, sizeof(values) / sizeof(values[0]));
}

void CheckVector4(const cVector4& v) {
  const float values[] = {v.x, v.y, v.z, v.w};
  CheckFinite(values, 4);
}

void CheckFourWheel(const FourWheelParams& p) {
  CheckCount(p.mEngine.mNEngineBins, EngineParams::kMaxTorqueBins);
  CheckCount(p.mGearbox.mNGears, GearTable::kMaxGears);
  CheckCount(p.mBrake.mNBrakeBins, BrakeParams::kMaxBrakeBins);
  for (int32_t n :
       {p.mNCorneringForceBins, p.mNSideForceBins, p.mNAngDampingBins, p.mNSlideScaleBins, p.mNSlideHandbrakeRateBins,
        p.mNSlideBrakeRateBins, p.mNSlideSteerRateBins, p.mNPowerslideAccScaleBins, p.mNSteerRateBins})
    CheckCount(n, FourWheelParams::kMaxCurveBins);
  CheckCount(p.mNWheels, FourWheelParams::kMaxWheels);
  CheckCount(p.mNCollSpheres, FourWheelParams::kMaxCollSpheres);
  CheckCount(p.mNCollPlanes, FourWheelParams::kMaxCollPlanes);
  CheckFinite(p.mEngine.mEngineTorqueCurve, EngineParams::kMaxTorqueBins);
  for (const cVector4& v : p.mCollSpheres) CheckVector4(v);
  for (const cVector4& v : p.mCollPlanes) CheckVector4(v);
  for (const WheelParams& w : p.mWheels) CheckWheel(w);
  CheckFinite(&p.mBodyDesc.mMass, 1);
}

void CheckTwoWheel(const SCBParams& p) {
  CheckCount(p.mNLeanAngleBins, TwoWheelParams::kMaxCurveBins);
  CheckCount(p.mNLeanRateBins, TwoWheelParams::kMaxCurveBins);
  CheckCount(p.mNTurnForceBins, TwoWheelParams::kMaxCurveBins);
  CheckCount(p.mEngine.mNEngineBins, EngineParams::kMaxTorqueBins);
  CheckCount(p.mGearbox.mNGears, GearTable::kMaxGears);
  for (const BrakeParams& b : p.mBrakes) CheckCount(b.mNBrakeBins, BrakeParams::kMaxBrakeBins);
  CheckCount(p.mNCollSpheres, TwoWheelParams::kMaxCollSpheres);
  CheckCount(p.mNWallRideBins, SCBBlockValues::kMaxWallRideBins);
  CheckFinite(p.mWallRideCurve, SCBBlockValues::kMaxWallRideBins);
  for (const WheelParams& w : p.mWheels) CheckWheel(w);
  for (const cVector4& v : p.mCollSpheres) CheckVector4(v);
  Check(std::memchr(p.mCameraSettingsName, 0, sizeof(p.mCameraSettingsName)) != nullptr);
}

template <typename Record>
void CheckName(const Record& p) {
  Check(std::memchr(p.mCameraSettingsName, 0, sizeof(p.mCameraSettingsName)) != nullptr);
}

// Both passes of a kind over its own copy of the input, as the loaders run
// them: the block pass, then the base pass.
template <typename Record, typename Base>
void ReadBothPasses(const uint8_t* data, size_t size, Record& p, void (*blockPass)(Record&, char*, uint32_t),
                    void (*basePass)(Base&, char*, uint32_t)) {
  Text text(data, size);
  blockPass(p, text.Data(), text.Length());
  basePass(p, text.Data(), text.Length());
}

void CheckBody(const cFourWheelRideModel& m) {
  const float values[] = {m.mPosition.x,        m.mPosition.y,       m.mPosition.z,        m.mLinearMomentum.x,
                          m.mLinearMomentum.y,  m.mLinearMomentum.z, m.mAngularMomentum.x, m.mAngularMomentum.y,
                          m.mAngularMomentum.z, m.mOrientation.x,    m.mOrientation.y,     m.mOrientation.z,
                          m.mOrientation.s,     m.mEngine.mRevs};
  CheckFinite(values, sizeof(values) / sizeof(values[0]));
}

// The record applied, then substeps as the vehicle hooks run them: one in
// the air, then two with every wheel on level ground under a loaded
// suspension (few, to keep the target fast).
template <typename Model, typename Record>
void ApplyAndStep(const Record& record) {
  constexpr float kDt = 1.0f / 60.0f;
  constexpr int kAirSubsteps = 1;
  constexpr int kSubsteps = 3;
  Model m;
  m.ApplyParams(record);
  m.ResetToPose({0.0f, 1.0f, 0.0f}, kMatrix33Identity);
  m.mThrottleInput = 1.0f;
  m.mSteerInput = 0.5f;
  m.mHandbrakeInput = 0.5f;
  m.mRiderLeanTarget = -0.5f;
  m.mPreloadHeld = 1;
  m.mNitroRequest = 1;
  m.mBicycleRequest = 1;
  m.mAutoAlign = 1;
  m.mbPreloadEnabled = 1;
  for (int i = 0; i < kSubsteps; ++i) {
    m.PrePhysicsStep();
    m.ClearContacts();
    m.ResolveContacts(kDt);
    if (i >= kAirSubsteps) {
      for (int32_t w = 0; w < m.GetNumWheels(); ++w) {
        m.mWheels[w].mbInContact = 1;
        m.mWheels[w].mSuspensionPosition = 0.05f;
      }
      m.mGroundContacts = m.GetNumWheels();
      m.mGripBlend = 1.0f;
      m.mSurfaceDrag = 1.0f;
    }
    m.Simulate(kDt);
    m.Step(kDt);
    m.ApplyCollisionImpulses(kDt);
    m.Integrate(kDt);
    CheckBody(m);
  }
}

// The level and pools the ride needs, made once.
struct BikeRig {
  BikeRig() {
    BodyContact::InitPool(BodyContact::kPoolSize, BodyContact::WorldReserveFor(400));
    VehicleContact::InitPool(VehicleContact::kPoolSize);
    scene_skin::PublishSceneMaterials();
    skinBytes = bike_scene::BuildBikeSkin();
    skin.SetSkinData(skinBytes.data(), skinBytes.size());
    level.mpSkin = &skin;
    SetLevelCollision(&level);
  }
  std::vector<uint8_t> skinBytes;
  CollisionTriMesh skin;
  LevelCollision level;
};

void CheckBike(const cSCBModel& m) {
  Check(m.IsStateSound());
  const float values[] = {m.mPosition.x,       m.mPosition.y,       m.mPosition.z,  m.mLinearVelocity.x,
                          m.mLinearVelocity.y, m.mLinearVelocity.z, m.mLeanAngle,   m.mSway,
                          m.GetWheelieMeter(), m.GetStoppieMeter(), m.mGroundSpeed, m.GetImpactScale()};
  CheckFinite(values, sizeof(values) / sizeof(values[0]));
}

// A few substeps of a bike of the record, as the world runs them, from one
// of three starts (the floor, the rail, the steep face) chosen by the input.
void RideBike(const SCBParams& p, const uint8_t* data, size_t size) {
  static BikeRig rig;
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  auto control = [&](int shift) { return static_cast<float>((hash >> shift) & 0xFFu) / 255.0f; };

  // One bike for every run: the record and the placement reset all of it
  // that a ride reads, the nitro tank apart.
  static bike_scene::BikeEntity bike;
  static bool built = false;
  cSCBModel& m = bike.mBike;
  if (!built || bike.mVolume.mCompound.mSpheres.mCount != p.mNCollSpheres) {
    bike.Setup(p);
    built = true;
  } else {
    // The same volume with this record's sizes: no allocation per run.
    m.ApplyParams(p);
    for (int32_t w = 0; w < cTwoWheelModel::kWheelCount; ++w)
      bike.mVolume.mWheelSpheres.mpLocal[w].radius = m.mWheel[w].mRadius;
    for (int32_t i = 0; i < p.mNCollSpheres; ++i)
      bike.mVolume.mCompound.mSpheres.mpLocal[i] = cSphere(p.mCollSpheres[i].XYZ(), p.mCollSpheres[i].w);
  }
  m.mNitroSpent = 0.0f;
  const cVector3 starts[3] = {{5, bike_scene::kRideHeight, -60},
                              {bike_scene::kRailX, bike_scene::kRailHeight + bike_scene::kRideHeight, -30},
                              {45, 4, 41}};
  bike.Place(starts[hash % 3]);
  bike.Launch({0, 0, 20.0f * control(2)});
  m.mThrottleInput = control(8);
  m.mSteerInput = 2.0f * control(16) - 1.0f;
  m.mBrakeInput = (hash & 0x100u) != 0 ? control(24) : 0.0f;
  m.mRiderLeanTarget = 2.0f * control(4) - 1.0f;
  m.mPreloadHeld = (hash >> 12) & 1u;
  m.mNitroRequest = (hash >> 13) & 1u;
  m.mPowerDownRequest = (hash >> 14) & 1u;
  m.mAutoAlign = (hash >> 15) & 1u;
  m.SetWheelieMode(static_cast<int32_t>((hash >> 20) & 1u));
  constexpr float kStep = 1.0f / 60.0f;
  for (int i = 0; i < 4; ++i) {
    if (i == 2) m.mPreloadHeld = 0;
    VehicleContact::ResetPool();
    BodyContact::ResetPool();
    m.ClearContacts();
    if (!m.IsFrozen()) CollideVehicleWithMesh(bike.mVolume, rig.skin);
    if (i % 2 == 0) m.Simulate(2.0f * kStep);
    m.PrePhysicsStep(kStep);
    m.ResolveContacts(kStep);
    m.Step(kStep);
    m.ApplyCollisionImpulses(kStep);
    m.Integrate(kStep);
    bike.mVolume.MoveTo(m.mPosition, m.mRotation);
    CheckBike(m);
  }
}

}  // namespace

// The first byte picks the reader, the rest is the text: one kind per input
// keeps a run short, and the seeds carry every kind's byte.
enum Kind { kATV, kBonusCar, kKart, kTrike, kStuntBike, kTraffic, kKindCount };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
  if (inputSize == 0) return 0;
  const int kind = input[0] % kKindCount;
  const uint8_t* data = input + 1;
  const size_t size = inputSize - 1;
  QuietLog quiet;
  // Every input starts as the program does; within it the block pass
  // carries the selected wheel to the base pass.
  ResetFourWheelSelectedWheel();
  switch (kind) {
    case kATV: {
      ATVParams p;
      ReadBothPasses(data, size, p, ParseATVParams, ReadFourWheelBaseSection);
      CheckFourWheel(p);
      CheckName(p);
      ApplyAndStep<cATVModel>(p);
      break;
    }
    case kBonusCar: {
      BonusCarParams p;
      ReadBothPasses(data, size, p, ParseBonusCarParams, ReadFourWheelBaseSection);
      CheckFourWheel(p);
      CheckName(p);
      ApplyAndStep<cBonusCarModel>(p);
      break;
    }
    case kKart: {
      // The kart's model runs the car's code.
      BonusCarParams p;
      ReadBothPasses(data, size, p, ParseKartParams, ReadFourWheelBaseSection);
      CheckFourWheel(p);
      CheckName(p);
      ApplyAndStep<cBonusCarModel>(p);
      break;
    }
    case kTrike: {
      TrikeParams p;
      ReadBothPasses(data, size, p, ParseTrikeParams, ReadFourWheelBaseSection);
      CheckFourWheel(p);
      CheckName(p);
      ApplyAndStep<cTrikeModel>(p);
      break;
    }
    case kStuntBike: {
      SCBParams p;
      ReadBothPasses(data, size, p, ParseSCBParams, ReadTwoWheelParams);
      CheckTwoWheel(p);
      RideBike(p, data, size);
      Text scan(data, size);
      const char* found = strfind(scan.Data(), "BIKETYPE");
      if (found != nullptr) {
        ParamsText cursor(scan.Data(), scan.Length());
        cursor.mpPos = const_cast<char*>(found) + 8;
        int32_t type = -1;
        if (!ParamsReadInt(cursor, type)) type = -1;
        // The motorbike's reading of the type: a family with its shared
        // folder, trick family and engine sound, or none at all.
        const BikeTypeInfo& info = GetBikeTypeInfo(type);
        Check((info.mpSharedFolder != nullptr) == (type >= 0 && type < kBikeTypeCount));
        Check((info.mpSharedFolder == nullptr) == (info.mTrickFamily < 0 && info.mEngineSoundKind < 0));
      }
      break;
    }
    default: {
      Text text(data, size);
      PhysicsBodyDesc desc;
      ParseTrafficVehParams(text.Data(), text.Length());
      ReadBodyParams(desc, text.Data(), text.Length());
      Check(std::isfinite(desc.mMass) && std::isfinite(desc.mResistance.x) && std::isfinite(desc.mAngResistance.z));
      break;
    }
  }
  return 0;
}
