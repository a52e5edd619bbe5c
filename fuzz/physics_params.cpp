// Fuzzes the vehicle parameter readers: the input is a whole ".params" text.
// Every kind's passes run on their own copy (block pass, then base pass, as
// the loaders do), then the records are checked: every count within its
// room and every float the reader wrote finite. A write past a list trips the
// sanitizer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Kiln/Utf8.h"
#include "physics/vehicle/FourWheelBlockParams.h"
#include "physics/vehicle/SCBParams.h"
#include "physics/vehicle/cTrafficVehModel.h"
#include "support/DebugCapture.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DebugCapture quiet;
  // Every input starts as the program does; within it the four-wheel passes
  // carry the selected wheel from one to the next.
  ResetFourWheelSelectedWheel();
  {
    ATVParams p;
    ReadBothPasses(data, size, p, ParseATVParams, ReadFourWheelBaseSection);
    CheckFourWheel(p);
    CheckName(p);
  }
  {
    BonusCarParams p;
    ReadBothPasses(data, size, p, ParseBonusCarParams, ReadFourWheelBaseSection);
    CheckFourWheel(p);
    CheckName(p);
    ReadBothPasses(data, size, p, ParseKartParams, ReadFourWheelBaseSection);
    CheckFourWheel(p);
  }
  {
    TrikeParams p;
    ReadBothPasses(data, size, p, ParseTrikeParams, ReadFourWheelBaseSection);
    CheckFourWheel(p);
    CheckName(p);
  }
  {
    SCBParams p;
    ReadBothPasses(data, size, p, ParseSCBParams, ReadTwoWheelParams);
    CheckTwoWheel(p);
    Text scan(data, size);
    const char* found = strfind(scan.Data(), "BIKETYPE");
    if (found != nullptr) {
      ParamsText cursor(scan.Data(), scan.Length());
      cursor.mpPos = const_cast<char*>(found) + 8;
      int32_t type;
      ParamsReadInt(cursor, type);
    }
  }
  {
    Text text(data, size);
    PhysicsBodyDesc desc;
    ParseTrafficVehParams(text.Data(), text.Length());
    ReadBodyParams(desc, text.Data(), text.Length());
    Check(std::isfinite(desc.mMass) && std::isfinite(desc.mResistance.x) && std::isfinite(desc.mAngResistance.z));
  }
  return 0;
}
