// A respot point of the level as the vehicles use it; the respot-point map
// entity derives from it.
#pragma once

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"

class RespotPoint {
 public:
  virtual ~RespotPoint();
  virtual void GetRespotTransform(cVector3& position, cMatrix33& orientation) = 0;
  // Sends the point's message to its target, when it has one.
  virtual void SendRespotMessage() = 0;
};
