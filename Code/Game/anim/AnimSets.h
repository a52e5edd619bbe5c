// The animation sets: for every animated trick, which rider clip and which
// vehicle clip it plays, built at start-up from the trick file, and the
// assignment of the tricks in use to clip ids of the clip library, so that
// the managers and the rider find a trick's clips by trick id. Also the
// small table of clips loaded by file name for the scripts and pedestrians.
//
// Clip ids: 0 to 3, 8 and 9 the ragdoll, bail and head clips; 4 + n pose
// slot n; 10 to 168 the riding clips of the vehicle kinds; 169 to 240 the
// trick sets (AssignSet and AssignFloorSet give each kind's ids); 241 to
// 259 the clips loaded by name.
//
// Rules:
// - Three tables (trick, floor and pose sets) of capacities counted from
//   the trick names that begin with each kind's prefix; a set beyond a
//   table's capacity (a second "PowerDown" trick, say) is refused with a
//   message. Names are cut to their 128-byte fields.
// - Script-given slots and kinds are checked: trick slots 0 to 7, floor and
//   pose slots 0 to 3, floor kinds 1 and 2. A request outside them, or for a
//   trick without a set, changes nothing and says so.
// - Assigning a set to a slot replaces the clips of that slot's ids: kinds
//   with one clip pair keep only the last assigned set's clips.
// - Named clips are counted: loading a name again (without regard to case)
//   adds a reference; removing ids outside 241 to 259 or free entries is
//   ignored with a message.
// - The trick names come from the trick table's hook (AnimHooks.h): without
//   it the tables are empty.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"

class cStream;

inline constexpr const char* kTrickFileName = "Settings/Tricks.xml";
inline constexpr int32_t kAnimSetNameBytes = 128;

struct AnimSet {
  int32_t mTrickId;  // 1 to 142
  int32_t mKind;     // 0 to 12
  char mTrickName[kAnimSetNameBytes];
  char mRiderClip[kAnimSetNameBytes];    // empty for none
  char mVehicleClip[kAnimSetNameBytes];  // empty for none
};

class AnimSetTable {
 public:
  static constexpr int32_t kKinds = 13;
  static constexpr int32_t kSlotsPerKind = 8;
  static constexpr int32_t kMaxCapacity = 1024;

  AnimSetTable() = default;
  ~AnimSetTable() { Free(); }
  AnimSetTable(const AnimSetTable&) = delete;
  AnimSetTable& operator=(const AnimSetTable&) = delete;

  // Empty, with room for capacity records and every slot null. False
  // without memory or for a capacity outside 0 to kMaxCapacity.
  bool Reserve(int32_t capacity, const char* what);
  void Free();
  // Null (with a message) when the table is full.
  AnimSet* Add(int32_t trickId, const char* trickName, const char* riderClip, const char* vehicleClip, int32_t kind);

  AnimSet* FindTrick(int32_t trickId) const;
  AnimSet* FindTrick(int32_t trickId, int32_t kind) const;
  AnimSet* FindName(const char* trickName) const;
  AnimSet*& Slot(int32_t kind, int32_t slot) { return mpSlots[kind * kSlotsPerKind + slot]; }
  AnimSet* GetSlot(int32_t kind, int32_t slot) const;

  int32_t mCount = 0;
  int32_t mCapacity = 0;
  cOwnedArray<AnimSet> mpRecords;
  AnimSet* mpSlots[kKinds * kSlotsPerKind] = {};
  const char* mpWhat = "";
};

struct NamedClipTable {
  static constexpr int32_t kEntries = 19;
  static constexpr int32_t kFirstClipId = 241;

  struct Entry {
    int32_t mClipId;  // kFirstClipId + index, -1 when free
    char mFileName[kAnimSetNameBytes];
  };

  Entry mEntries[kEntries];
  int32_t mReferences[kEntries];
  int32_t mCount;
};

class AnimSets {
 public:
  static constexpr int32_t kTrickSlots = 8;
  static constexpr int32_t kFloorSlots = 4;
  static constexpr int32_t kPoseSlots = 4;
  static constexpr int32_t kPoseKind = 12;
  static constexpr int32_t kPoseClipBase = 4;
  // The power-down floor trick, which has no clips.
  static constexpr int32_t kPowerDownTrickId = 4;

  // Builds the three tables from the trick names and reads the trick file
  // into them. False when the file cannot be read (the tables stay empty
  // but sized).
  static bool LoadRiderAnimSets(const char* fileName);
  static bool LoadRiderAnimSetsFromStream(cStream* stream);

  static int32_t GetSlotTrick(int32_t kind, int32_t slot);
  static int32_t GetFloorSlotTrick(int32_t kind, int32_t slot);
  static int32_t GetPoseSlotTrick(int32_t slot);
  // 0 with the clip ids of the trick's assigned set, else -1 (both -1).
  static int32_t GetTrickClipPair(int32_t trickId, int32_t* riderClip, int32_t* vehicleClip);

  static bool LoadTrickAnims(int32_t slot, int32_t trickId);
  static bool LoadBikeTrickAnims(int32_t slot, int32_t trickId, int32_t kind);
  static bool SelectPoseSet(int32_t slot, int32_t trickId);
  static bool LoadDefaultAnims(int32_t slot, const char* setName);
  static bool AssignSet(int32_t slot, AnimSet* set);
  static bool AssignFloorSet(int32_t slot, AnimSet* set);

  // 241 to 259, or -1 when the table is full or the name does not fit.
  static int32_t LoadAnimation(const char* fileName);
  static void RemoveAnimation(int32_t clipId);
  // Every named entry free; the clips stay in the library.
  static void Clear();
  // The same, and every named id unloaded (the clip library's UnloadAll
  // calls it).
  static void UnloadNamedClips();

  static AnimSetTable& TrickSets();
  static AnimSetTable& FloorSets();
  static AnimSetTable& PoseSets();
  static const NamedClipTable& NamedClips();
};
