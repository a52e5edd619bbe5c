// cEngine: set-up from the engine parameters.
#include "physics/cEngine.h"

#include "physics/VehicleParamRecords.h"

void cEngine::Setup(const EngineParams& params) {
  int32_t count = params.mNEngineBins;
  if (count > EngineParams::kMaxTorqueBins) count = EngineParams::kMaxTorqueBins;
  // A record without samples gives an engine without torque, not the
  // previous vehicle's curve.
  if (count < 1)
    mTorqueCurve.Clear();
  else
    mTorqueCurve.SetSamples(count, params.mEngineTorqueCurve);
  mTorqueCurve.SetRange(params.mEngineMaxRevs, params.mEngineTorqueMax);
  mMinRevs = params.mEngineMinRevs;
  mRevRate = params.mEngineRevRate;
  mFriction = params.mEngineFriction;
}
