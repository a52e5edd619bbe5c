// PhysicalDefs: the physical props that scripts and the level's "PHYSICAL"
// world objects create by name, read from "Settings/Physicals.xml" (any
// number of Physical elements with Name, Mass, CriticalHitSpeed,
// ModelFilename, CollisionFilename and CollisionSoundName).
//
// Rules:
// - Records keep the file's order; names are found without regard to case
//   and the first match wins.
// - A file that cannot be read gives an empty table.
// - Read at the start of each level load, cleared at level unload. Main
//   thread only.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"

class cStream;

inline constexpr const char* kPhysicalsFileName = "Settings/Physicals.xml";

struct PhysicalDef {
  static constexpr int kTextBytes = 256;

  char mName[kTextBytes];
  float mMass;
  float mCriticalHitSpeed;
  char mModelFilename[kTextBytes];
  char mCollisionFilename[kTextBytes];
  char mCollisionSoundName[kTextBytes];
};

class PhysicalDefs {
 public:
  PhysicalDefs() = default;
  // Reads the file (an empty table when it cannot be read).
  explicit PhysicalDefs(const char* fileName);
  ~PhysicalDefs();
  PhysicalDefs(const PhysicalDefs&) = delete;
  PhysicalDefs& operator=(const PhysicalDefs&) = delete;

  // Replaces the table with the file's; false when it cannot be read.
  bool Load(const char* fileName);
  // The same from an open stream, which the load closes.
  bool LoadFromStream(cStream* stream);
  // Frees the records and empties the table.
  void Clear();

  int32_t GetCount() const { return mCount; }
  // Record i when 0 ≤ i < count, else null.
  const PhysicalDef* GetByIndex(int32_t index) const;
  // The first record of that name (any case), or -1.
  int32_t FindIndexByName(const char* name) const;

 private:
  int32_t mCount = 0;
  cOwnedArray<PhysicalDef> mpDefs;
};
