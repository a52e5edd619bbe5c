// cSerialiseObject: the base of every object that loads and saves itself
// through a serialiser, with one Serialise function that walks its fields.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"

class cSerialiser;

class cSerialiseObject {
 public:
  cSerialiseObject() = default;
  virtual ~cSerialiseObject() = default;

  // Loads or saves the object's fields; the results of the calls ANDed.
  virtual bool Serialise(cSerialiser* serialiser) { return true; }
  virtual const char* GetClassName() const = 0;

  // Set to 1 by the constructor; nothing reads it.
  uint32_t mMarker = 1;
  // Used only by dynamic creation: the class to record when it differs from
  // GetClassName.
  cGenString mObjectName;
};
