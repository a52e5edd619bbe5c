// cATVModel: construction, parameters and loading.
#include "physics/vehicle/cATVModel.h"

// Builds the ATV ride model with its default parameters applied, at rest at the origin; loading
// only replaces mParams, so new values act on the physics once ApplyParams has run.
cATVModel::cATVModel() : cFourWheelRideModel(kATVKind) {
  cATVModel::ApplyParams(mParams);
  ResetToPose(cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
}

cATVModel::~cATVModel() = default;

void cATVModel::ApplyParams(const ATVParams& params) {
  SetParams(params);
  ApplyBlock(params, 2.0f, 0.0f);
  mParams = params;
}

bool cATVModel::LoadATVParams(ATVParams& out, const char* name) {
  ResetState();
  ATVParams record;
  const bool complete = ::LoadATVParams(record, name);
  mParams = record;
  out = record;
  return complete;
}
