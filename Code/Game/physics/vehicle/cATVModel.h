// The ATV's handling model: the ridden four-wheel model of the ATV kind
// (steered front wheels 0 and 1, driven rear wheels 2 and 3; wheelie, endo,
// bicycle trick, wall ride and landing correction) with its parameter
// record.
//
// Rules: the vehicle builds it (defaults applied, at rest at the origin),
// loads its files with LoadATVParams, hands the record to ApplyParams and
// places it with ResetToPose at every respot. Main thread only.
#pragma once

#include "physics/vehicle/cFourWheelRideModel.h"

class cATVModel : public cFourWheelRideModel {
 public:
  cATVModel();
  ~cATVModel() override;

  // Takes the base part, the block values, the wheel flags (steered 0 and
  // 1, driven 2 and 3) and each wheel's cosine of WHEEL2BODYCOLLANGLE, and
  // keeps a copy of the record.
  virtual void ApplyParams(const ATVParams& params);
  // The run-time reset, also run by the loader.
  using cFourWheelRideModel::ResetState;
  // Resets the model, then reads "vehicles\ATVs\shared\ATV.params" and
  // "vehicles\ATVs\<name>\ATV.params" into a record that becomes the model's
  // and out; false when a file could not be read (it is skipped with a
  // message). The record is not applied.
  bool LoadATVParams(ATVParams& out, const char* name);

  ATVParams mParams;
};
