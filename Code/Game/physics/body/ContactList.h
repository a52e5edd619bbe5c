// The doubly linked contact list that a body (BodyContact records) and a
// wheel (VehicleContact records) keep for the current substep.
//
// Rules:
// - Works on any owner with public mpFirstContact, mpLastContact (Contact*)
//   and mContactCount (int32_t), over records with mpNext and mpPrev.
// - The list only links records from the substep's pool; it never allocates
//   or frees. The first record's prev and the last one's next are null, and
//   an unlinked record has null links.
// - Only for internal use by the physics folder.
#pragma once

#include <cstdint>

namespace ContactList {

template <class Owner, class Contact>
void Append(Owner& owner, Contact* contact) {
  contact->mpNext = nullptr;
  contact->mpPrev = owner.mpLastContact;
  if (owner.mpLastContact != nullptr)
    owner.mpLastContact->mpNext = contact;
  else
    owner.mpFirstContact = contact;
  owner.mpLastContact = contact;
  ++owner.mContactCount;
}

template <class Owner, class Contact>
void Unlink(Owner& owner, Contact* contact) {
  if (contact->mpPrev != nullptr)
    contact->mpPrev->mpNext = contact->mpNext;
  else
    owner.mpFirstContact = contact->mpNext;
  if (contact->mpNext != nullptr)
    contact->mpNext->mpPrev = contact->mpPrev;
  else
    owner.mpLastContact = contact->mpPrev;
  contact->mpNext = nullptr;
  contact->mpPrev = nullptr;
  --owner.mContactCount;
}

// Unlinks every record for which remove(record) is true, in list order.
template <class Owner, class Predicate>
void UnlinkIf(Owner& owner, Predicate remove) {
  auto* contact = owner.mpFirstContact;
  while (contact != nullptr) {
    auto* next = contact->mpNext;
    if (remove(*contact)) Unlink(owner, contact);
    contact = next;
  }
}

}  // namespace ContactList
