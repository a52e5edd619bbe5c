// VehicleEngine: set-up from the engine parameters.
#include "physics/vehicle/VehicleEngine.h"

#include <cstring>

#include "physics/vehicle/VehicleParamRecords.h"

namespace {

template <typename T>
void Put(uint8_t*& out, T value) {
  std::memcpy(out, &value, sizeof value);
  out += sizeof value;
}

template <typename T>
T Get(const uint8_t*& in) {
  T value;
  std::memcpy(&value, in, sizeof value);
  in += sizeof value;
  return value;
}

}  // namespace

void VehicleEngine::Setup(const EngineParams& params) {
  // A record without samples gives an engine without torque, not the
  // previous vehicle's curve.
  SetCurveFromList(mTorqueCurve, params.mEngineTorqueCurve, params.mNEngineBins, EngineParams::kMaxTorqueBins,
                   params.mEngineMaxRevs, params.mEngineTorqueMax);
  mMinRevs = params.mEngineMinRevs;
  mRevRate = params.mEngineRevRate;
  mFriction = params.mEngineFriction;
}

void VehicleEngine::SaveState(uint8_t* out) const {
  const float step = mTorqueCurve.GetStep();
  Put<int32_t>(out, mTorqueCurve.GetCount());
  Put<float>(out, step);
  Put<float>(out, step != 0.0f ? 1.0f / step : 0.0f);
  Put<uint32_t>(out, 0);  // the sample table stays with the model
  Put<float>(out, mTorqueCurve.GetRange());
  Put<float>(out, mTorqueCurve.GetScale());
  Put<float>(out, mMinRevs);
  Put<float>(out, mRevs);
  Put<float>(out, mTargetRevs);
  Put<float>(out, mRevRate);
  Put<float>(out, mFriction);
}

void VehicleEngine::RestoreState(const uint8_t* in) {
  in += 6 * 4;  // the curve words describe the model's own curve, kept as it is
  mMinRevs = Get<float>(in);
  mRevs = Get<float>(in);
  mTargetRevs = Get<float>(in);
  mRevRate = Get<float>(in);
  mFriction = Get<float>(in);
}
