// The wheel's contact list.
#include "physics/cWheel.h"

#include "physics/VehicleContact.h"

cWheel::~cWheel() = default;

void cWheel::Update(float) {}

// Appends at the tail, so the list keeps the order in which contacts were made. Both links of the
// record are overwritten, so it must not be in a list already.
void cWheel::AddContact(VehicleContact* contact) {
  contact->mpNext = nullptr;
  contact->mpPrev = mpLastContact;
  if (mpLastContact != nullptr)
    mpLastContact->mpNext = contact;
  else
    mpFirstContact = contact;
  mpLastContact = contact;
  ++mContactCount;
}

void cWheel::RemoveContact(VehicleContact* contact) {
  // A null neighbour marks an end of the list, so the head or tail moves instead; removing the
  // sole record leaves both null.
  if (contact->mpPrev != nullptr)
    contact->mpPrev->mpNext = contact->mpNext;
  else
    mpFirstContact = contact->mpNext;
  if (contact->mpNext != nullptr)
    contact->mpNext->mpPrev = contact->mpPrev;
  else
    mpLastContact = contact->mpPrev;
  contact->mpNext = nullptr;
  contact->mpPrev = nullptr;
  --mContactCount;
}

void cWheel::RemoveContactsWith(const cPhysicsBody* body) {
  VehicleContact* contact = mpFirstContact;
  while (contact != nullptr) {
    // Read before the removal, because RemoveContact nulls the record's links.
    VehicleContact* next = contact->mpNext;
    if (contact->mContact.mpOtherBody == body) RemoveContact(contact);
    contact = next;
  }
}

void cWheel::ClearContactList() {
  mpFirstContact = nullptr;
  mpLastContact = nullptr;
  mContactCount = 0;
}
