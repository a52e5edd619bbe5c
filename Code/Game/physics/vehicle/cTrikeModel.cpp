// cTrikeModel: construction, parameters and loading.
#include "physics/vehicle/cTrikeModel.h"

// The default record is applied before the reset, so the model has its handling values when it is
// first placed.
cTrikeModel::cTrikeModel() : cFourWheelRideModel(kTrikeKind) {
  mHalfpipeExitAllowed = kTrikeHalfpipeExitAllowed;
  mbPreloadEnabled = 1;
  cTrikeModel::ApplyParams(mParams);
  ResetToPose(cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
}

cTrikeModel::~cTrikeModel() = default;

void cTrikeModel::ApplyParams(const TrikeParams& params) {
  SetParams(params);
  ApplyBlock(params, 2.0f, 0.0f);
  mParams = params;
}

// The new record replaces mParams and out even when the result is false, but ApplyParams isn't
// called here.
bool cTrikeModel::LoadTrikeParams(TrikeParams& out, const char* name) {
  ResetState();
  TrikeParams record;
  const bool complete = ::LoadTrikeParams(record, name);
  mParams = record;
  out = record;
  return complete;
}
