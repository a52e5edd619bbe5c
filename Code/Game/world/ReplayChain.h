// The record chain an entity keeps of its own replay records (pedestrians,
// scripted objects): each record carries its record index or time and a
// link to the next, in the recorder's memory. Also the blends their records
// share.
//
// Rules: records are linked in the order they are made; a seek only moves
// forward along the chain. Header only; no allocation.
#pragma once

#include <cmath>

#include "Kiln/cQuat.h"
#include "Kiln/cVector.h"

namespace replaychain {

// Appends a record (linked once the recorder has taken it) to the chain.
template <typename Record>
void Append(Record*& first, Record*& current, Record* record) {
  if (current != nullptr) {
    current->mpNext = record;
  } else {
    first = record;
  }
  current = record;
}

// Moves current forward to the first record whose key reaches target.
// False when current is already there or the chain ends first (current
// then rests on the last record).
template <typename Record, typename Key>
bool Seek(Record*& current, Key target, Key Record::*key) {
  Record* record = current;
  if (record == nullptr || record->*key >= target || record->mpNext == nullptr) return false;
  while (record->*key < target) {
    if (record->mpNext == nullptr) {
      current = record;
      return false;
    }
    record = record->mpNext;
  }
  current = record;
  return true;
}

// A unit rotation; a zero or broken one becomes the identity.
inline cQuat Normalised(cQuat q) {
  const float length = std::sqrt(q.Dot(q));
  if (!(length > 0.0f) || !std::isfinite(length)) return cQuat{0.0f, 0.0f, 0.0f, 1.0f};
  const float inverse = 1.0f / length;
  return cQuat{q.x * inverse, q.y * inverse, q.z * inverse, q.s * inverse};
}
inline cQuat Blend(const cQuat& a, const cQuat& b, float t) { return Normalised(cQuat::Slerp(a, b, t)); }
inline cVector3 Blend(const cVector3& a, const cVector3& b, float t) { return a + (b - a) * t; }

}  // namespace replaychain
