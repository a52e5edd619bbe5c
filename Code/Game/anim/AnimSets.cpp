// The animation set tables, the trick file reader, slot assignment and the
// named clip table.
#include "anim/AnimSets.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimHooks.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"

namespace {

// Turns trick settings into sets of clip names and, on demand, puts a chosen set's clips behind
// the fixed clip ids of its kind and slot. Reading the trick file must come first: it sizes the
// three set tables from the trick names, then fills them. Assigning a set swaps the clips and
// stores the set's address in the slot, and the queries map slots back to tricks and clip ids.
// Reading the file again drops all sets and assignments. Clips loaded by file name live in a
// separate, reference-counted table that such a reload leaves alone.
AnimSetTable gTrickSets;
AnimSetTable gFloorSets;
AnimSetTable gPoseSets;
// A free entry is marked by clip id -1, not 0, so zero-initialising the table is not enough.
NamedClipTable gNamed = [] {
  NamedClipTable table{};
  for (NamedClipTable::Entry& e : table.mEntries) e.mClipId = -1;
  return table;
}();

enum class Table { kTrick, kFloor, kPose };

// The prefixes of the trick names: the first fifteen size the trick-set
// table. "Voviv" tricks are counted but make no sets.
constexpr const char* kCountPrefixes[] = {"ATV_",
                                          "SuperMoto_",
                                          "DirtBike_",
                                          "MiniCar_Voviv",
                                          "MiniCar_Rider",
                                          "IceCreamVan_Voviv",
                                          "IceCreamVan_Rider",
                                          "MiniMoto_Voviv",
                                          "MiniMoto_Rider",
                                          "GoKart_Rider",
                                          "Trike_Rider",
                                          "Mower_Rider",
                                          "BeachBuggy_Rider",
                                          "GolfKart_Rider",
                                          "Truck_Rider",
                                          "SuperMotoFlr_",
                                          "DirtBikeFlr_",
                                          "Pose_"};
constexpr int32_t kTrickPrefixCount = 15;
// These three are positions in kCountPrefixes, so reordering or inserting prefixes means changing
// them and kTrickPrefixCount too. "SuperMoto_" does not match a "SuperMotoFlr_" name, because the
// underscore is part of the prefix.
constexpr int32_t kSuperMotoFloor = 15;
constexpr int32_t kDirtBikeFloor = 16;
constexpr int32_t kPosePrefix = 17;
// Room for the two floor sets of the power-down trick.
constexpr int32_t kPowerDownSets = 2;

// The sets an animated trick makes, by the first prefix its name matches.
struct SetRule {
  const char* mPrefix;
  Table mTable;
  int32_t mKind;
};
// Kinds do not follow row order (Trike is 8, GoKart 7). For the trick table the kind is the index
// into kKindClips, so the two tables must agree.
constexpr SetRule kSetRules[] = {
    {"ATV_", Table::kTrick, 0},
    {"SuperMoto_", Table::kTrick, 1},
    {"SuperMotoFlr_", Table::kFloor, 1},
    {"DirtBike_", Table::kTrick, 2},
    {"DirtBikeFlr_", Table::kFloor, 2},
    {"MiniCar_Rider", Table::kTrick, 3},
    {"IceCreamVan_Rider", Table::kTrick, 4},
    {"MiniMoto_Rider", Table::kTrick, 5},
    {"Mower_Rider", Table::kTrick, 6},
    {"Trike_Rider", Table::kTrick, 8},
    {"GoKart_Rider", Table::kTrick, 7},
    {"Truck_Rider", Table::kTrick, 11},
    {"GolfKart_Rider", Table::kTrick, 10},
    {"BeachBuggy_Rider", Table::kTrick, 9},
    {"Pose_", Table::kPose, 12},
};

// Clip ids of the trick-set kinds: one pair, or a pair per slot.
struct KindClips {
  int32_t mRider, mVehicle;
  // When false, all slots of the kind share one pair, so assigning any slot replaces the clips for
  // the others too. When true, the slot is added: kind 1 in slot 3 uses rider 173 and vehicle 208.
  bool mbPerSlot;
};
constexpr KindClips kKindClips[12] = {{169, 204, false}, {170, 205, true},  {187, 214, true},  {223, 224, false},
                                      {237, 238, false}, {225, 226, false}, {231, 232, false}, {227, 228, false},
                                      {233, 234, false}, {235, 236, false}, {239, 240, false}, {229, 230, false}};
// Floor kinds 1 and 2: rider and vehicle ids of slot 0.
constexpr KindClips kFloorClips[3] = {{-1, -1, false}, {179, 183, true}, {196, 200, true}};

bool StartsWith(const char* name, const char* prefix) {
  const size_t n = std::strlen(prefix);
  return std::strncmp(name, prefix, n) == 0;
}

void CopyName(char (&field)[kAnimSetNameBytes], const char* text) {
  // Null text becomes an empty name, which the assignment code takes as "no clip".
  strncopyz(field, text != nullptr ? text : "", kAnimSetNameBytes - 1);
}

AnimSetTable& TableOf(Table t) {
  return t == Table::kTrick ? gTrickSets : (t == Table::kFloor ? gFloorSets : gPoseSets);
}

// Replaces a clip id's clip with the file's (nothing for an empty name).
void ReplaceClip(int32_t clipId, const char* fileName) {
  AnimClipLibrary* library = AnimClipLibrary::Instance();
  if (library == nullptr) return;
  // Unloading comes first and happens even for an empty name, so the id cannot go on playing the
  // clip of the set that held it before.
  library->UnloadClip(static_cast<uint32_t>(clipId));
  if (fileName[0] != '\0') library->LoadClip(static_cast<uint32_t>(clipId), fileName);
}

// Called from both loading paths, so the hook is in place whichever runs first; a repeat passes
// the same function again.
void InstallUnloadHook() { SetUnloadNamedClipsHook(&AnimSets::UnloadNamedClips); }

// The pair a set's slot resolves to.
void TrickClips(const AnimSet& set, int32_t slot, int32_t* rider, int32_t* vehicle) {
  // The kind is used as an index unchecked, so callers must have limited it to 0 to 11. The
  // vehicle id is -1 when the set names no vehicle clip.
  const KindClips& k = kKindClips[set.mKind];
  *rider = k.mRider + (k.mbPerSlot ? slot : 0);
  *vehicle = set.mVehicleClip[0] != '\0' ? k.mVehicle + (k.mbPerSlot ? slot : 0) : -1;
}

void FloorClips(const AnimSet& set, int32_t slot, int32_t* rider, int32_t* vehicle) {
  // Kind 1 in slot 2 gives 181 and 185. Slots must stay below 4, since 179 + 4 is already the
  // first vehicle id, 183. Unlike trick sets, the vehicle id is given even when the set names no
  // vehicle clip.
  if (set.mKind == 1 || set.mKind == 2) {
    *rider = kFloorClips[set.mKind].mRider + slot;
    *vehicle = kFloorClips[set.mKind].mVehicle + slot;
  } else if (set.mKind == AnimSets::kPoseKind) {
    *rider = AnimSets::kPoseClipBase + slot;
    *vehicle = -1;
  } else {
    *rider = -1;
    *vehicle = -1;
  }
}

// Searches the table's slots, kind by kind and slot by slot.
bool FindAssigned(const AnimSetTable& table, int32_t trickId, int32_t* kind, int32_t* slot) {
  // A trick assigned to several slots is reported at the lowest kind, and within it the lowest
  // slot.
  for (int32_t k = 0; k < AnimSetTable::kKinds; ++k)
    for (int32_t s = 0; s < AnimSetTable::kSlotsPerKind; ++s) {
      const AnimSet* set = table.GetSlot(k, s);
      if (set != nullptr && set->mTrickId == trickId) {
        *kind = k;
        *slot = s;
        return true;
      }
    }
  return false;
}

bool SlotInRange(int32_t slot, int32_t count, const char* what) {
  // Callers check the slot here before they write the loadout arrays, which have no bounds check
  // of their own.
  if (slot >= 0 && slot < count) return true;
  DebugPrintf("AnimSets: %s slot %d is outside 0 to %d; ignored\n", what, static_cast<int>(slot),
              static_cast<int>(count - 1));
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// AnimSetTable

bool AnimSetTable::Reserve(int32_t capacity, const char* what) {
  // The old contents go before the new size is even checked, so a failed call leaves an empty
  // table with capacity 0 and Add refuses everything.
  Free();
  // Only the pointer is kept for later messages, so the text must outlive the table; the callers
  // here pass literals.
  mpWhat = what;
  if (capacity < 0 || capacity > kMaxCapacity) {
    DebugPrintf("AnimSets: %d %s sets are outside 0 to %d\n", static_cast<int>(capacity), what,
                static_cast<int>(kMaxCapacity));
    return false;
  }
  // No sets of this sort is a valid result, not a failure, and needs no array.
  if (capacity == 0) return true;
  mpRecords.Reset(new (std::nothrow) AnimSet[static_cast<size_t>(capacity)]);
  if (mpRecords == nullptr) {
    DebugPrintf("AnimSets: no memory for %d %s sets\n", static_cast<int>(capacity), what);
    return false;
  }
  mCapacity = capacity;
  return true;
}

void AnimSetTable::Free() {
  mpRecords.Reset();
  mCount = 0;
  mCapacity = 0;
  // The slots point into the record array, so they must be cleared whenever it is released.
  for (AnimSet*& slot : mpSlots) slot = nullptr;
}

AnimSet* AnimSetTable::Add(int32_t trickId, const char* trickName, const char* riderClip, const char* vehicleClip,
                           int32_t kind) {
  // The array never grows, because slots and callers hold addresses of its records; those stay
  // valid until the next Reserve or Free.
  if (mCount >= mCapacity) {
    DebugPrintf("AnimSets: no room for the %s set of trick %d '%s' (%d sets); refused\n", mpWhat,
                static_cast<int>(trickId), trickName != nullptr ? trickName : "", static_cast<int>(mCapacity));
    return nullptr;
  }
  AnimSet& set = mpRecords[mCount++];
  set.mTrickId = trickId;
  set.mKind = kind;
  CopyName(set.mTrickName, trickName);
  CopyName(set.mRiderClip, riderClip);
  CopyName(set.mVehicleClip, vehicleClip);
  return &set;
}

AnimSet* AnimSetTable::FindTrick(int32_t trickId) const {
  // With one trick stored under two kinds, as the power-down trick is in the floor table, the set
  // added first wins. Use the overload with a kind to tell them apart.
  for (int32_t i = 0; i < mCount; ++i)
    if (mpRecords[i].mTrickId == trickId) return &mpRecords[i];
  return nullptr;
}

AnimSet* AnimSetTable::FindTrick(int32_t trickId, int32_t kind) const {
  for (int32_t i = 0; i < mCount; ++i)
    if (mpRecords[i].mTrickId == trickId && mpRecords[i].mKind == kind) return &mpRecords[i];
  return nullptr;
}

AnimSet* AnimSetTable::FindName(const char* trickName) const {
  for (int32_t i = 0; i < mCount && trickName != nullptr; ++i)
    if (strcompare(mpRecords[i].mTrickName, trickName) == 0) return &mpRecords[i];
  return nullptr;
}

AnimSet* AnimSetTable::GetSlot(int32_t kind, int32_t slot) const {
  // Kind and slot are checked separately, because a slot that is too large could otherwise land on
  // a valid slot of the next kind.
  if (kind < 0 || kind >= kKinds || slot < 0 || slot >= kSlotsPerKind) return nullptr;
  return mpSlots[kind * kSlotsPerKind + slot];
}

// ---------------------------------------------------------------------------
// Building the tables

bool AnimSets::LoadRiderAnimSets(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  // A null name or an absent file system takes the same path as a file that fails to open.
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    // The null stream still rebuilds the tables, so sets from an earlier file do not remain after
    // a failure.
    LoadRiderAnimSetsFromStream(nullptr);
    DebugPrintf("Failed to open the trick file '%s'; there are no animation sets\n",
                fileName != nullptr ? fileName : "");
    return false;
  }
  return LoadRiderAnimSetsFromStream(stream);
}

bool AnimSets::LoadRiderAnimSetsFromStream(cStream* stream) {
  InstallUnloadHook();
  int32_t counts[sizeof kCountPrefixes / sizeof kCountPrefixes[0]] = {};
  // The first pass only counts names, since the tables cannot grow later. Without a trick name
  // hook every name is null, and only the two extra floor places remain.
  for (int32_t id = 1; id <= kTrickIdCount; ++id) {
    const char* name = GetTrickName(id);
    if (name == nullptr) continue;
    for (size_t p = 0; p < sizeof kCountPrefixes / sizeof kCountPrefixes[0]; ++p)
      if (StartsWith(name, kCountPrefixes[p])) ++counts[p];
  }
  int32_t trickCapacity = 0;
  for (int32_t p = 0; p < kTrickPrefixCount; ++p) trickCapacity += counts[p];
  gTrickSets.Reserve(trickCapacity, "trick");
  gFloorSets.Reserve(counts[kSuperMotoFloor] + counts[kDirtBikeFloor] + kPowerDownSets, "floor");
  gPoseSets.Reserve(counts[kPosePrefix], "pose");
  // This test must follow the Reserve calls: they are what empties the old tables when there is no
  // stream.
  if (stream == nullptr) return false;

  // Absent tricks and values are normal here, so the reader does not log.
  cXMLSerialiser s(stream, 0, 1.0f);
  if (!s.Open()) {
    DebugPrintf("The trick file '%s' is not an XML document; there are no animation sets\n", s.GetFileName());
    return false;
  }
  if (s.BeginObject("Tricks", cSerialiser::kObjectPlain)) {
    for (int32_t id = 1; id <= kTrickIdCount; ++id) {
      const char* name = GetTrickName(id);
      if (name == nullptr) continue;
      // Declared inside the loop so that each trick starts as not animated; a trick missing from
      // the file then looks like one that says 0.
      int32_t isAnimation = 0;
      char rider[kAnimSetNameBytes] = "";
      char vehicle[kAnimSetNameBytes] = "";
      const bool present = s.BeginObject(name, cSerialiser::kObjectPlain);
      if (present) {
        s.Serialise("IsAnimation", &isAnimation, INT32_MIN, INT32_MAX);
        if (isAnimation != 0) {
          s.Serialise("RiderTrick", rider);
          s.Serialise("VehicleTrick", vehicle);
        }
        // Only an object that was really opened is closed; otherwise the nesting would come apart.
        s.EndObject(name);
      }
      if (isAnimation == 0) {
        // The power-down trick has no clips but must still be assignable to a floor slot, so it
        // gets an empty set for each floor kind, even when the file does not mention it.
        if (StartsWith(name, "PowerDown")) {
          gFloorSets.Add(id, name, "", "", 1);
          gFloorSets.Add(id, name, "", "", 2);
        }
        continue;
      }
      for (const SetRule& rule : kSetRules) {
        if (!StartsWith(name, rule.mPrefix)) continue;
        TableOf(rule.mTable).Add(id, name, rider, vehicle, rule.mKind);
        // One trick makes at most one set here; a name that fits no rule, such as a
        // "MiniCar_Voviv" one, makes none.
        break;
      }
    }
    s.EndObject("Tricks");
  }
  s.Close();
  // True means the document opened. Sets refused for lack of room, or an absent "Tricks" element,
  // do not change the result.
  return true;
}

// ---------------------------------------------------------------------------
// Queries

int32_t AnimSets::GetSlotTrick(int32_t kind, int32_t slot) {
  const AnimSet* set = gTrickSets.GetSlot(kind, slot);
  // A slot out of range and an empty slot both answer -1, because GetSlot returns null for either.
  return set != nullptr ? set->mTrickId : -1;
}

int32_t AnimSets::GetFloorSlotTrick(int32_t kind, int32_t slot) {
  const AnimSet* set = gFloorSets.GetSlot(kind, slot);
  return set != nullptr ? set->mTrickId : -1;
}

int32_t AnimSets::GetPoseSlotTrick(int32_t slot) {
  const AnimSet* set = gPoseSets.GetSlot(kPoseKind, slot);
  return set != nullptr ? set->mTrickId : -1;
}

int32_t AnimSets::GetTrickClipPair(int32_t trickId, int32_t* riderClip, int32_t* vehicleClip) {
  int32_t rider = -1, vehicle = -1, kind = 0, slot = 0;
  int32_t result = 0;
  // Only assigned sets are found, not all loaded ones. The trick table is searched first, then
  // floor, then pose, and the first hit decides.
  if (FindAssigned(gTrickSets, trickId, &kind, &slot)) {
    const AnimSet& set = *gTrickSets.GetSlot(kind, slot);
    if (set.mKind >= 0 && set.mKind < 12) TrickClips(set, slot, &rider, &vehicle);
  } else if (FindAssigned(gFloorSets, trickId, &kind, &slot)) {
    FloorClips(*gFloorSets.GetSlot(kind, slot), slot, &rider, &vehicle);
  } else if (FindAssigned(gPoseSets, trickId, &kind, &slot)) {
    FloorClips(*gPoseSets.GetSlot(kind, slot), slot, &rider, &vehicle);
  } else {
    // Tells an unassigned trick (-1) from an assigned one whose set has no vehicle clip, which
    // returns 0 with vehicle -1.
    result = -1;
  }
  // Either output may be null; those given are written in every case, with -1 when nothing was
  // found.
  if (riderClip != nullptr) *riderClip = rider;
  if (vehicleClip != nullptr) *vehicleClip = vehicle;
  return result;
}

// ---------------------------------------------------------------------------
// Assignment

bool AnimSets::AssignSet(int32_t slot, AnimSet* set) {
  // The kind must be checked before TrickClips uses it as an index. The slot test comes last, so
  // its message appears only for a usable set.
  if (set == nullptr || set->mKind < 0 || set->mKind >= 12 || !SlotInRange(slot, kTrickSlots, "trick")) return false;
  int32_t rider = -1, vehicle = -1;
  TrickClips(*set, slot, &rider, &vehicle);
  const KindClips& k = kKindClips[set->mKind];
  ReplaceClip(rider, set->mRiderClip);
  // The id is worked out again because TrickClips gives -1 for a set without a vehicle clip, yet
  // the old clip must still go. For kind 1 in slot 3 that unloads clip 208.
  ReplaceClip(k.mVehicle + (k.mbPerSlot ? slot : 0), set->mVehicleClip);
  // The slot keeps the address, not a copy, so the set must be a record of the trick table, whose
  // Free clears the slot along with it.
  gTrickSets.Slot(set->mKind, slot) = set;
  return true;
}

bool AnimSets::AssignFloorSet(int32_t slot, AnimSet* set) {
  if (set == nullptr || !SlotInRange(slot, kFloorSlots, "floor")) return false;
  if (set->mKind != 1 && set->mKind != 2) {
    DebugPrintf("AnimSets: floor kind %d is neither 1 nor 2; ignored\n", static_cast<int>(set->mKind));
    return false;
  }
  // The power-down set has empty names, and replacing with those would unload the slot's clips;
  // skipping it leaves them in place while the slot still records the trick.
  if (set->mTrickId != kPowerDownTrickId) {
    ReplaceClip(kFloorClips[set->mKind].mRider + slot, set->mRiderClip);
    ReplaceClip(kFloorClips[set->mKind].mVehicle + slot, set->mVehicleClip);
  }
  gFloorSets.Slot(set->mKind, slot) = set;
  return true;
}

bool AnimSets::LoadTrickAnims(int32_t slot, int32_t trickId) {
  if (!SlotInRange(slot, kTrickSlots, "trick")) return false;
  // The loadout is written before the set is looked up, so the choice is recorded even when the
  // call then returns false and the slot keeps its old set.
  if (TrickLoadout* loadout = GetTrickLoadout()) loadout->mAirTrickSlots[slot] = trickId;
  AnimSet* set = gTrickSets.FindTrick(trickId);
  if (set == nullptr) {
    DebugPrintf("AnimSets: trick %d has no trick set; slot %d unchanged\n", static_cast<int>(trickId),
                static_cast<int>(slot));
    return false;
  }
  return AssignSet(slot, set);
}

bool AnimSets::LoadBikeTrickAnims(int32_t slot, int32_t trickId, int32_t kind) {
  if (!SlotInRange(slot, kFloorSlots, "floor")) return false;
  // Tested before the loadout is touched, so a wrong kind changes nothing at all.
  if (kind != 1 && kind != 2) {
    DebugPrintf("AnimSets: floor kind %d is neither 1 nor 2; ignored\n", static_cast<int>(kind));
    return false;
  }
  if (TrickLoadout* loadout = GetTrickLoadout()) loadout->mFloorSlots[slot] = trickId;
  // The kind is needed here because a power-down trick has a set under both 1 and 2.
  AnimSet* set = gFloorSets.FindTrick(trickId, kind);
  if (set == nullptr) {
    DebugPrintf("AnimSets: trick %d has no floor set of kind %d; slot %d unchanged\n", static_cast<int>(trickId),
                static_cast<int>(kind), static_cast<int>(slot));
    return false;
  }
  return AssignFloorSet(slot, set);
}

bool AnimSets::SelectPoseSet(int32_t slot, int32_t trickId) {
  if (!SlotInRange(slot, kPoseSlots, "pose")) return false;
  if (TrickLoadout* loadout = GetTrickLoadout()) loadout->mPoseSlots[slot] = trickId;
  AnimSet* set = gPoseSets.FindTrick(trickId);
  if (set == nullptr) {
    DebugPrintf("AnimSets: trick %d has no pose set; pose slot %d unchanged\n", static_cast<int>(trickId),
                static_cast<int>(slot));
    return false;
  }
  // Poses have a rider clip only, one id per slot, so there is no vehicle clip to replace.
  ReplaceClip(kPoseClipBase + slot, set->mRiderClip);
  gPoseSets.Slot(kPoseKind, slot) = set;
  return true;
}

bool AnimSets::LoadDefaultAnims(int32_t slot, const char* setName) {
  if (!SlotInRange(slot, kTrickSlots, "trick")) return false;
  // Looks the set up by trick name and, unlike LoadTrickAnims, leaves the loadout words alone.
  AnimSet* set = gTrickSets.FindName(setName);
  if (set == nullptr) {
    DebugPrintf("AnimSets: there is no trick set '%s'; slot %d unchanged\n", setName != nullptr ? setName : "",
                static_cast<int>(slot));
    return false;
  }
  return AssignSet(slot, set);
}

// ---------------------------------------------------------------------------
// Clips loaded by name

int32_t AnimSets::LoadAnimation(const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') return -1;
  InstallUnloadHook();
  cFileSystemManager* files = cFileSystemManager::Instance();
  // Using the canonical path lets different spellings of one file share an entry; without a
  // canonical path the name is used as given.
  const char* canonical = files != nullptr ? files->GetCanonicalPath(fileName) : nullptr;
  const char* name = canonical != nullptr ? canonical : fileName;
  // A long name is refused rather than cut, because a cut name would ask for another file and
  // never match this one again.
  if (std::strlen(name) >= static_cast<size_t>(kAnimSetNameBytes)) {
    DebugPrintf("AnimSets: the clip name '%s' is longer than %d bytes; not loaded\n", name,
                static_cast<int>(kAnimSetNameBytes - 1));
    return -1;
  }
  for (int32_t i = 0; i < NamedClipTable::kEntries; ++i) {
    if (gNamed.mEntries[i].mClipId != -1 && strcomparei(gNamed.mEntries[i].mFileName, name) == 0) {
      // The clip is already requested, so only the count goes up; each successful LoadAnimation
      // needs its own RemoveAnimation.
      ++gNamed.mReferences[i];
      return gNamed.mEntries[i].mClipId;
    }
  }
  // A free entry is taken only after the whole table was searched, since a match may sit behind a
  // gap left by a removed clip.
  for (int32_t i = 0; i < NamedClipTable::kEntries; ++i) {
    NamedClipTable::Entry& entry = gNamed.mEntries[i];
    if (entry.mClipId != -1) continue;
    // The id follows from the position, which is how RemoveAnimation gets back to the entry by
    // subtraction.
    entry.mClipId = NamedClipTable::kFirstClipId + i;
    gNamed.mReferences[i] = 1;
    CopyName(entry.mFileName, name);
    ++gNamed.mCount;
    // The id is handed out even without a library, and the result of the load is not reported to
    // the caller.
    if (AnimClipLibrary* library = AnimClipLibrary::Instance()) {
      ClipRequest request;
      request.mClipId = static_cast<uint32_t>(entry.mClipId);
      // The copy is as long as the request's name field, so the entry's field must be at least
      // that long.
      std::memcpy(request.mFileName, entry.mFileName, sizeof request.mFileName);
      library->LoadClipList(&request, 1);
    }
    return entry.mClipId;
  }
  DebugPrintf("AnimSets: all %d named clips are in use; '%s' not loaded\n", static_cast<int>(NamedClipTable::kEntries),
              name);
  return -1;
}

void AnimSets::RemoveAnimation(int32_t clipId) {
  const int32_t index = clipId - NamedClipTable::kFirstClipId;
  // The range is tested before the entry is read, so a foreign id or one already released ends in
  // the message.
  if (index < 0 || index >= NamedClipTable::kEntries || gNamed.mEntries[index].mClipId == -1) {
    DebugPrintf("AnimSets: clip %d is not a loaded named clip; not removed\n", static_cast<int>(clipId));
    return;
  }
  // After two loads the first removal takes the count from 2 to 1 and stops here; the second
  // reaches 0 and releases the entry.
  if (--gNamed.mReferences[index] > 0) return;
  gNamed.mReferences[index] = 0;
  gNamed.mEntries[index].mClipId = -1;
  gNamed.mEntries[index].mFileName[0] = '\0';
  if (AnimClipLibrary* library = AnimClipLibrary::Instance()) library->UnloadClip(static_cast<uint32_t>(clipId));
  --gNamed.mCount;
}

void AnimSets::Clear() {
  // Resets the bookkeeping only and unloads nothing. Ids handed out earlier become unknown to
  // RemoveAnimation, and the next loads may give them out again.
  for (int32_t i = 0; i < NamedClipTable::kEntries; ++i) {
    gNamed.mEntries[i].mClipId = -1;
    gNamed.mEntries[i].mFileName[0] = '\0';
    gNamed.mReferences[i] = 0;
  }
  gNamed.mCount = 0;
}

void AnimSets::UnloadNamedClips() {
  // Reference counts are ignored: every entry is freed, then every id of the range is unloaded,
  // whether it was in use or not.
  Clear();
  if (AnimClipLibrary* library = AnimClipLibrary::Instance())
    for (int32_t i = 0; i < NamedClipTable::kEntries; ++i)
      library->UnloadClip(static_cast<uint32_t>(NamedClipTable::kFirstClipId + i));
}

// Callers get the live table, so a Reserve or Free through this reference also drops the slot
// assignments.
AnimSetTable& AnimSets::TrickSets() { return gTrickSets; }
AnimSetTable& AnimSets::FloorSets() { return gFloorSets; }
AnimSetTable& AnimSets::PoseSets() { return gPoseSets; }
const NamedClipTable& AnimSets::NamedClips() { return gNamed; }
