// Contact records of one substep and the pool they come from.
//
// Rules:
// - Records are taken from a fixed pool emptied at the start of every world
//   substep (ResetPool) and are never freed one by one; a record lives for
//   one substep, linked into the contact list of the body it pushes.
// - A full pool is not an error: Alloc returns null and the caller drops the
//   contact without a message. One record stays reserved for each pair
//   record's mirror, so pair contacts are refused earlier.
// - World contacts (no second body) may also take the world reserve, which
//   pair contacts never touch: however many bodies press against one
//   another, a body resting on the level keeps its world contacts and does
//   not sink through it. The start-up sizes the reserve for the PhysicalDynamic
//   list, kWorldContactsPerEntity records for each entity it can hold.
// - The normal points from the surface (or the other body) towards the body.
// - A reset frees every record at once, also in the middle of a substep
//   (the ragdoll system's pass takes the substep's records again after the
//   object passes). So the pool notes every body whose list links one of
//   its records, and a reset unlinks them from those lists: no list is left
//   naming a record that is taken again. The bodies' counts stay as the
//   substep's passes left them.
// - Main thread only; nothing here allocates except InitPool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"

class cPhysicsBody;

// A pool of records of one kind: a heap array with its capacity and the
// index of the next free record.
template <typename Record>
class ContactPool {
 public:
  ContactPool() = default;
  ContactPool(const ContactPool&) = delete;
  ContactPool& operator=(const ContactPool&) = delete;

  // The record at the next index, or null when none is free.
  Record* Take() {
    if (mFree <= 0) return nullptr;
    --mFree;
    return &mpRecords[mNext++];
  }
  void Reset() {
    mFree = mCapacity;
    mNext = 0;
  }
  // Frees the old array when n differs from the capacity and takes n records
  // (none for n < 1); false when the allocation fails (the pool is then empty).
  bool Resize(int32_t n) {
    if (n != mCapacity) {
      mpRecords.Reset();
      mCapacity = 0;
      if (n >= 1) {
        mpRecords.Reset(new (std::nothrow) Record[static_cast<size_t>(n)]());
        if (mpRecords == nullptr) {
          Reset();
          return false;
        }
        mCapacity = n;
      }
    }
    Reset();
    return true;
  }
  int32_t GetCapacity() const { return mCapacity; }
  // The record taken index-th since the last reset, or null.
  Record* GetTaken(int32_t index) { return index >= 0 && index < mNext ? &mpRecords[index] : nullptr; }
  // True when the record is one of the pool's, taken or not.
  bool Holds(const Record* record) const {
    const auto at = reinterpret_cast<uintptr_t>(record), first = reinterpret_cast<uintptr_t>(mpRecords.Get());
    return mpRecords != nullptr && at >= first && at < first + sizeof(Record) * static_cast<size_t>(mCapacity);
  }

 private:
  cOwnedArray<Record> mpRecords;
  int32_t mCapacity = 0;
  int32_t mFree = 0;
  int32_t mNext = 0;
};

struct BodyContact {
  static constexpr int32_t kPoolSize = 400;
  // World contacts reserved for each dynamic entity: a body resting flat on
  // the level touches it at three or four points.
  static constexpr int32_t kWorldContactsPerEntity = 4;
  // The largest entity count a reserve is made for (16384 records).
  static constexpr int32_t kMaxReserveEntities = 4096;

  BodyContact* mpNext;
  BodyContact* mpPrev;
  cPhysicsBody* mpBody;
  cPhysicsBody* mpOtherBody;  // null for the level's collision skin and static meshes
  cVector3 mOffset;           // contact point − body position
  cVector3 mOtherOffset;      // contact point − other body position
  cVector3 mPoint;            // filled by some generators; the solver does not read it
  cVector3 mNormal;
  float mPlaneDistance;
  float mDepth;        // penetration depth, ≥ 0
  float mPlaneDepth;   // the generator's second depth, against the contact plane
  uint32_t mMaterial;  // surface material index of world contacts
  uint32_t mBump;      // surface bump index of world contacts
  float mFriction;
  float mRestitution;
  uint32_t mPassTag;     // set by the ragdoll system's contact pass
  float mLeverArmScale;  // impulses act at offset × this
  cVector3 mSurfaceVelocity;
  cVector3 mRelativeVelocity;
  float mNormalSpeed;  // negative while approaching
  float mUpAlignment;  // body's up axis · normal
  float mNormalImpulse;

  // Sizes the pool: count records shared by every contact (the start-up
  // passes kPoolSize), and worldReserve more for world contacts only. False
  // when it could not (the pool is then empty).
  static bool InitPool(int32_t count, int32_t worldReserve = 0);
  // The world reserve for a list of dynamicEntities entities, the count kept
  // within [0, kMaxReserveEntities].
  static int32_t WorldReserveFor(int32_t dynamicEntities);
  // All records free, counters zero, and no body list links one of them any
  // more: the start of every substep and the ragdoll system's pass.
  static void ResetPool();
  // The pool's note of a body whose list links its records (AddContact),
  // and of one that goes away before the next reset (its destructor).
  static void NoteListed(cPhysicsBody* body);
  static void ForgetListed(const cPhysicsBody* body);
  // True for a record of the pool, false for one held elsewhere (the wheel
  // contacts' records carry body records of their own).
  static bool IsPoolRecord(const BodyContact* record);
  // A cleared record for body (and other body, or null), or null when the
  // pool refuses it. The caller fills it and calls Commit.
  static BodyContact* Alloc(cPhysicsBody* body, cPhysicsBody* otherBody);
  // Links the record to its body and gives the other body its mirror.
  void Commit();
  // The fields Alloc starts: factors, words, tag and impulse 0, lever scale
  // 1, surface velocity zero.
  void Clear();
  void UpdateRelativeVelocity();

  // Counters of the substep.
  static int32_t GetTakenCount();
  // The pool's size, and its records in the order they were taken since the
  // last reset (the ragdoll system walks its own pass this way).
  static int32_t GetPoolCapacity();
  static BodyContact* GetTaken(int32_t index);
};
