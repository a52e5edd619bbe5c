// The fill sequences of the handling models' parameter blocks, as the
// vehicle kinds run them when they place a vehicle.
//
// Four-wheel kinds (ATV, car and kart, trike): a block with the kind's
// defaults, the kind's shared ".params" file (where it has one) then the
// vehicle's own, the kind's correction of the wheel records from its point
// file and wheel models (wheel position, scale in the wheel's mass slot,
// radius, width), and the model's apply.
//
// Two-wheel kinds (the motorbikes), at every placement: the scripts' reload
// switch clears the loaded flag; while the flag is clear the block is read
// (stunt-bike defaults, the bike type's shared file, and for a local player
// only the bike's own file), the kind writes both wheels' offset, radius and
// width whatever the files said, and the model applies it; in every case
// the model is then put at the pose.
//
// Rules:
// - A block lives only for one fill; the model keeps what it copied.
// - The fills answer whether every file they meant to read was read (a
//   file that cannot be read is skipped with a message); the block is
//   applied either way.
// - A bike type with no shared file (-1): a local player's bike reads its
//   own file alone, an AI player's none, each with the loader's message.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "physics/vehicle/FourWheelBlockParams.h"
#include "physics/vehicle/SCBParams.h"
#include "physics/vehicle/cATVModel.h"
#include "physics/vehicle/cBonusCarModel.h"
#include "physics/vehicle/cSCBModel.h"
#include "physics/vehicle/cTrikeModel.h"

class VehiclePlayer;

// Clears loaded while the reload switch (ReloadVehicleOnRespot) is on; then
// true, with loaded set, when the parameters are to be read.
bool TakeParamsLoad(uint32_t& loaded);

// A player whose controller is a pad or none: it reads a bike's own file.
bool IsLocalPlayer(VehiclePlayer* player);

// correct(FourWheelParams&) is the kind's wheel correction.
template <typename Correct>
bool FillATVParams(cATVModel& model, const char* name, Correct&& correct) {
  ATVParams block;
  const bool complete = model.LoadATVParams(block, name);
  correct(static_cast<FourWheelParams&>(block));
  model.ApplyParams(block);
  return complete;
}

// The car's and, through its own loader, the kart's.
template <typename Correct>
bool FillBonusCarParams(cBonusCarModel& model, const char* name, Correct&& correct) {
  BonusCarParams block;
  const bool complete = model.LoadParams(block, name);
  correct(static_cast<FourWheelParams&>(block));
  model.ApplyParams(block);
  return complete;
}

template <typename Correct>
bool FillTrikeParams(cTrikeModel& model, const char* name, Correct&& correct) {
  TrikeParams block;
  const bool complete = model.LoadTrikeParams(block, name);
  correct(static_cast<FourWheelParams&>(block));
  model.ApplyParams(block);
  return complete;
}

// writeWheels(TwoWheelParams&) replaces both wheel records' offset, radius
// and width. True when nothing was read or everything meant was.
template <typename WriteWheels>
bool PlaceBikeForRespot(cSCBModel& model, uint32_t& loaded, const char* bikeName, int32_t bikeType, bool localPlayer,
                        const cVector3& position, const cMatrix33& orientation, WriteWheels&& writeWheels) {
  bool complete = true;
  if (TakeParamsLoad(loaded)) {
    SCBParams block;
    cSCBModel::SetDefaults(block);
    complete = model.LoadBikeParams(block, bikeName, bikeType, localPlayer ? 1 : 0);
    writeWheels(static_cast<TwoWheelParams&>(block));
    model.ApplyParams(block);
  }
  model.ResetToPose(position, orientation);
  return complete;
}
