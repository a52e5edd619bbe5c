// The handling models of the car-type vehicles and of the kart: the ridden
// four-wheel model of the car kind (steered front wheels 0 and 1; rear-wheel
// drive, or all four wheels when POWEREDWHEELS is not 2; a rider sway
// spring; crash 0 after five seconds upside down; tilt crashes only with
// CRASHFROMLEAN) and its parameter record. The kart differs only in its
// loader, and its model never takes CRASHFROMLEAN.
//
// Rules: as for the ATV model; the owning car sets mbPreloadEnabled, the
// kart leaves it off. Main thread only.
#pragma once

#include "physics/vehicle/cFourWheelRideModel.h"

class cBonusCarModel : public cFourWheelRideModel {
 public:
  cBonusCarModel();
  ~cBonusCarModel() override;

  // Resets the model, then reads "vehicles\Cars\<name>\Car.params" into a
  // record that becomes the model's and out; false when it could not be
  // read. The record is not applied.
  virtual bool LoadParams(BonusCarParams& out, const char* name);
  // Takes the base part, the block values (POWEREDWHEELS truncated; the two
  // in-air gravity scales stay in the record only), the wheel flags and each
  // wheel's cosine of WHEEL2BODYCOLLANGLE, and keeps a copy of the record.
  virtual void ApplyParams(const BonusCarParams& params);
  using cFourWheelRideModel::ResetState;
  // The body's previous velocities take the current ones, then the
  // velocities (and momenta) are set.
  void SetVelocityKeepPrevious(const cVector3& linear, const cVector3& angular);

  BonusCarParams mParams;

 protected:
  explicit cBonusCarModel(const FourWheelKind& kind);
};

class cKartModel : public cBonusCarModel {
 public:
  cKartModel();
  ~cKartModel() override;

  // Resets the model, then reads "vehicles\Karts\<name>\Kart.params" into
  // the kart's own record and out.
  bool LoadParams(BonusCarParams& out, const char* name) override;

  BonusCarParams mKartParams;
};
