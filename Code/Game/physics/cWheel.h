// The contact list of a wheel: the vehicle contacts that collision detection
// made for the wheel's sphere in the current substep.
//
// Rules: the records belong to the substep's pool; the list only links them.
// Clearing the list does not return records one by one. The vehicle
// collision volume places the wheel's sphere at the attachment point raised
// by the suspension position.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"

class cPhysicsBody;
struct VehicleContact;

class cWheel {
 public:
  cWheel() = default;
  virtual ~cWheel();
  // Moves the wheel with its body over dt seconds; 0 only places it.
  virtual void Update(float dt);

  void AddContact(VehicleContact* contact);
  void RemoveContact(VehicleContact* contact);
  // Unlinks every record whose other body is the given one (a body that
  // leaves the world in mid-substep).
  void RemoveContactsWith(const cPhysicsBody* body);
  void ClearContactList();

  VehicleContact* mpFirstContact = nullptr;
  VehicleContact* mpLastContact = nullptr;
  int32_t mContactCount = 0;
  cVector3 mAttachPoint{0.0f, 0.0f, 0.0f};  // body axes
  float mSuspensionPosition = 0.0f;          // world units along the body's up axis
};
