// cBonusCarModel and cKartModel: construction, parameters and loading.
#include "physics/vehicle/cBonusCarModel.h"

// Builds the car and kart ride models through one shared constructor that takes the wheel kind,
// applies default parameters and resets at the origin; a loaded record acts on the physics only
// after ApplyParams.
cBonusCarModel::cBonusCarModel() : cBonusCarModel(kBonusCarKind) {}

cBonusCarModel::cBonusCarModel(const FourWheelKind& kind) : cFourWheelRideModel(kind) {
  cBonusCarModel::ApplyParams(mParams);
  ResetToPose(cVector3(0.0f, 0.0f, 0.0f), kMatrix33Identity);
}

cBonusCarModel::~cBonusCarModel() = default;

bool cBonusCarModel::LoadParams(BonusCarParams& out, const char* name) {
  ResetState();
  BonusCarParams record;
  const bool complete = LoadBonusCarParams(record, name);
  mParams = record;
  out = record;
  return complete;
}

void cBonusCarModel::ApplyParams(const BonusCarParams& params) {
  SetParams(params);
  ApplyBlock(params, params.mPoweredWheels, params.mCrashFromLean);
  mParams = params;
}

void cBonusCarModel::SetVelocityKeepPrevious(const cVector3& linear, const cVector3& angular) {
  // Copied first, because SetVelocity replaces the current velocities.
  mPrevLinearVelocity = mLinearVelocity;
  mPrevAngularVelocity = mAngularVelocity;
  SetVelocity(linear, angular);
}

cKartModel::cKartModel() : cBonusCarModel(kKartKind) {}

cKartModel::~cKartModel() = default;

bool cKartModel::LoadParams(BonusCarParams& out, const char* name) {
  ResetState();
  BonusCarParams record;
  const bool complete = LoadKartParams(record, name);
  // Kept apart from mParams, which still holds the record last given to ApplyParams.
  mKartParams = record;
  out = record;
  return complete;
}
