// The contact list of a wheel: the vehicle contacts that collision detection
// made for the wheel's sphere in the current substep.
//
// Rules: the records belong to the substep's pool; the list only links them.
// Clearing the list does not return records one by one.
#pragma once

#include <cstdint>

class cPhysicsBody;
struct VehicleContact;

class cWheel {
 public:
  void AddContact(VehicleContact* contact);
  void RemoveContact(VehicleContact* contact);
  // Unlinks every record whose other body is the given one (a body that
  // leaves the world in mid-substep).
  void RemoveContactsWith(const cPhysicsBody* body);
  void ClearContactList();

  VehicleContact* mpFirstContact = nullptr;
  VehicleContact* mpLastContact = nullptr;
  int32_t mContactCount = 0;
};
