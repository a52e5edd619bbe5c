// The trike's handling model: the ridden four-wheel model of the trike kind
// (three wheels: steered front wheel 0, driven rear wheels 1 and 2; a rider
// sway spring; the preload always switched on) and its parameter record.
//
// Rules: as for the ATV model; the trike never sets its halfpipe-exit
// switch itself, which starts at kTrikeHalfpipeExitAllowed. Main thread only.
#pragma once

#include "physics/vehicle/cFourWheelRideModel.h"

class cTrikeModel : public cFourWheelRideModel {
 public:
  cTrikeModel();
  ~cTrikeModel() override;

  // Takes the base part, the block values (POWEREDWHEELS has no effect: the
  // rear pair drives), the wheel flags and each wheel's cosine of
  // WHEEL2BODYCOLLANGLE, and keeps a copy of the record.
  virtual void ApplyParams(const TrikeParams& params);
  using cFourWheelRideModel::ResetState;
  // Resets the model, then reads "vehicles\Trikes\<name>\Trike.params" into
  // a record that becomes the model's and out.
  bool LoadTrikeParams(TrikeParams& out, const char* name);

  TrikeParams mParams;
};
