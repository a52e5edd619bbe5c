// Contact records of a vehicle's wheel spheres, handed to the wheel that
// owns the sphere.
//
// Rules: as for BodyContact (one fixed pool emptied every substep, a full
// pool drops the contact silently); a record with a second body gives that
// body a mirrored BodyContact.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "physics/body/BodyContact.h"

class cPhysicsBody;
class cWheel;

struct VehicleContact {
  static constexpr int32_t kPoolSize = 100;

  VehicleContact* mpNext;  // links of the wheel's contact list
  VehicleContact* mpPrev;
  BodyContact mContact;   // its own links are not used
  float mSurfaceDamping;  // the surface's damping × the global damping scale
  int32_t mSphereIndex;
  cWheel* mpWheel;
  cVector3 mSurfacePoint;      // e.g. the touched triangle's centre
  cVector3 mSurfaceDirection;  // e.g. the unit direction of one of its edges

  static bool InitPool(int32_t count);
  static void ResetPool();
  // A cleared record, or null when the substep's vehicle contacts have
  // reached the capacity. Surface point and direction are left as they are.
  static VehicleContact* Alloc(cPhysicsBody* body, int32_t sphereIndex, cWheel* wheel, cPhysicsBody* otherBody);
  // Adds the record to its wheel's list; a second body gets a mirror record.
  void Commit();
  void UpdateRelativeVelocity() { mContact.UpdateRelativeVelocity(); }

  static int32_t GetTakenCount();
};
