// The Anim script table (see LuaAnimTable.h).
#include "script/LuaAnimTable.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "anim/AnimClipLibrary.h"
#include "anim/AnimSets.h"
#include "core/lua/Lua.h"
#include "frontend/spine/Spine.h"
#include "game/objectives/Objectives.h"
#include "game/profiles/Profiles.h"
#include "script/ScriptArgs.h"
#include "vehicles/TrickTable.h"

namespace {

// Fills the Lua table Anim with functions that load rider clips, poses and tricks by vehicle kind.
// Constant tables hold one row per vehicle function; registration stores the row's index in a
// closure over a shared C function, which reads it back to find the row. The default loaders send
// clip requests to the clip library and fill the pose slots, and the trick loaders fill the trick
// slots of AnimSets. Choices come from the current profile, fixed defaults or a search of the
// trick table, and the pose, air and ground helpers copy them to the pause menu's trick list.
constexpr int N = kLuaTypeNumber;
constexpr int S = kLuaTypeString;

// ---- The default loaders ----

constexpr const char* kAtvClips[] = {"Cube1/base_dn",
                                     "Cube1/base_up",
                                     "Cube1/steering_top",
                                     "Cube1/steering",
                                     "Cube1/steering_bot",
                                     "Cube1/BF_top",
                                     "Cube1/BF",
                                     "Cube1/BF_bot",
                                     "Cube1/steering_BF_top",
                                     "Cube1/steering_BF",
                                     "Cube1/steering_BF_bot",
                                     "Cube2/base",
                                     "Cube2/BF",
                                     "Cube2/steering_left",
                                     "Cube2/steering_right",
                                     "Cube2/steering_BF_left",
                                     "Cube2/steering_BF_right",
                                     "reverse_base",
                                     "reverse_st_left",
                                     "reverse_st_right"};
// Position in the list decides the clip id: entry i gets the row's first id plus i. With first id
// 30, Cube1/BF_nitro at position 14 becomes clip 44, so inserting or reordering names renumbers
// the clips after them.
constexpr const char* kMotoClips[] = {"Cube1/base_dn",
                                      "Cube1/base_up",
                                      "Cube1/BF_top",
                                      "Cube1/BF",
                                      "Cube1/BF_bot",
                                      "Cube1/BF_imp",
                                      "Cube1/steering_top",
                                      "Cube1/steering",
                                      "Cube1/steering_bot",
                                      "Cube1/steering_imp",
                                      "Cube1/steering_BF_top",
                                      "Cube1/steering_BF",
                                      "Cube1/steering_BF_bot",
                                      "Cube1/steering_BF_imp",
                                      "Cube1/BF_nitro",
                                      "Cube1/steering_BF_nitro",
                                      "Cube2/base",
                                      "Cube2/BF",
                                      "Cube2/steering_left",
                                      "Cube2/steering_right",
                                      "Cube2/steering_BF_left",
                                      "Cube2/steering_BF_right",
                                      "static",
                                      "static_bike",
                                      "reverse_loop",
                                      "reverse_loop_bike",
                                      "reverse_into",
                                      "reverse_left",
                                      "reverse_right"};
// As long as the motorbike list but in another order: the two nitro clips stand at positions 10
// and 11 here, 14 and 15 there. An offset worked out for one bike therefore does not carry over to
// the other.
constexpr const char* kDirtClips[] = {"Cube1/base_dn",
                                      "Cube1/base_up",
                                      "Cube1/BF_top",
                                      "Cube1/BF",
                                      "Cube1/BF_bot",
                                      "Cube1/BF_imp",
                                      "Cube1/steering_top",
                                      "Cube1/steering",
                                      "Cube1/steering_bot",
                                      "Cube1/steering_imp",
                                      "Cube1/BF_nitro",
                                      "Cube1/steering_BF_nitro",
                                      "Cube1/steering_BF_top",
                                      "Cube1/steering_BF",
                                      "Cube1/steering_BF_bot",
                                      "Cube1/steering_BF_imp",
                                      "Cube2/base",
                                      "Cube2/BF",
                                      "Cube2/steering_left",
                                      "Cube2/steering_right",
                                      "Cube2/steering_BF_left",
                                      "Cube2/steering_BF_right",
                                      "static",
                                      "static_steer_left",
                                      "static_steer_right",
                                      "reverse_loop",
                                      "reverse_into",
                                      "reverse_left",
                                      "reverse_right"};
// Five rows of kLoaders share this list, each with its own folder and first id. A seventh name
// would stretch the kart's ids from 88-93 to 88-94 and run into the truck's first id, 94.
constexpr const char* kSixClips[] = {"Cube1/BF",     "Cube1/steering",  "Cube1/steering_BF",
                                     "reverse_base", "reverse_st_left", "reverse_st_right"};
// Shared by the mower and trike rows: 14 names, giving ids 100-113 and 129-142.
constexpr const char* kMowerClips[] = {"Cube1/base_dn",     "Cube1/base_up",         "Cube1/BF_top",
                                       "Cube1/BF",          "Cube1/BF_bot",          "Cube1/steering_top",
                                       "Cube1/steering",    "Cube1/steering_bot",    "Cube1/steering_BF_top",
                                       "Cube1/steering_BF", "Cube1/steering_BF_bot", "reverse_base",
                                       "reverse_st_left",   "reverse_st_right"};
constexpr const char* kMiniMotoClips[] = {"Cube1/base_dn",     "Cube1/base_up",         "Cube1/BF_top",
                                          "Cube1/BF",          "Cube1/BF_bot",          "Cube1/steering_top",
                                          "Cube1/steering",    "Cube1/steering_bot",    "Cube1/steering_BF_top",
                                          "Cube1/steering_BF", "Cube1/steering_BF_bot", "reverse_into",
                                          "reverse_loop",      "reverse_left",          "reverse_right"};
constexpr const char* kGolfKartClips[] = {
    "Cube1/BF",          "Cube1/steering_left", "Cube1/steering",  "Cube1/steering_BF_left",
    "Cube1/steering_BF", "reverse_base",        "reverse_st_left", "reverse_st_right"};

// Takes the length from the array's type at compile time, so a row's clip count cannot drift from
// its list. It needs the array itself; a pointer such as mpClips does not match the parameter.
template <size_t n>
constexpr int32_t Count(const char* const (&)[n]) {
  return static_cast<int32_t>(n);
}

// One row per default loader. The ids of a row run from mFirstId to mFirstId + mClipCount - 1 and
// must stay clear of the next row's: ATV has 20 clips from 10, so it ends at 29 and the motorbike
// starts at 30.
struct DefaultLoader {
  const char* mpFunction;
  const char* mpZone;  // null: the heap's zone is left alone
  const char* mpFolder;
  int32_t mFirstId;
  const char* const* mpClips;
  int32_t mClipCount;
  const char* mpTrickSet;  // given to trick slots 0 to 7, or null
};

// The row's position is the loader number that GetAnimRidingRequests takes and that registration
// stores in the closure, so it has to match the order given in the header. The id ranges follow
// each other without gaps, from 10 up to 168 for the last golf kart clip.
constexpr DefaultLoader kLoaders[kAnimDefaultLoaders] = {
    {"LoadDefaultATVAnims", "ATVAnims", "ATV", 10, kAtvClips, Count(kAtvClips), nullptr},
    {"LoadDefaultMotoBikeAnims", nullptr, "Moto", 30, kMotoClips, Count(kMotoClips), nullptr},
    {"LoadDefaultDirtBikeAnims", "BikeAnims", "Dirt", 59, kDirtClips, Count(kDirtClips), nullptr},
    {"LoadDefaultKartAnims", nullptr, "GoKart", 88, kSixClips, Count(kSixClips), "GoKart_Rider_WheelGrab"},
    {"LoadDefaultTruckAnims", nullptr, "Truck", 94, kSixClips, Count(kSixClips), "Truck_Rider_NoHander"},
    {"LoadDefaultMowerAnims", nullptr, "Mower", 100, kMowerClips, Count(kMowerClips), "Mower_Rider_GrassCrab"},
    {"LoadDefaultMiniMotoAnims", nullptr, "MiniMoto", 114, kMiniMotoClips, Count(kMiniMotoClips),
     "MiniMoto_Rider_LegKicking"},
    {"LoadDefaultTrikeAnims", nullptr, "Trike", 129, kMowerClips, Count(kMowerClips), "Trike_Rider_SideCar"},
    {"LoadDefaultBeachBuggyAnims", nullptr, "BeachBuggy", 143, kSixClips, Count(kSixClips),
     "BeachBuggy_Rider_ScissorKick"},
    {"LoadDefaultIceCreamVanAnims", nullptr, "IceCreamVan", 149, kSixClips, Count(kSixClips), nullptr},
    {"LoadDefaultMiniCarAnims", nullptr, "MiniCar", 155, kSixClips, Count(kSixClips), nullptr},
    {"LoadDefaultGolfKartAnims", nullptr, "GolfKart", 161, kGolfKartClips, Count(kGolfKartClips),
     "GolfKart_Rider_HandStand"},
};

// A clip with a full path and an explicit id, unlike the riding clips, whose ids and paths are
// built from their row.
struct SharedClip {
  uint32_t mId;
  const char* mpFile;
};
// These ids stay below 10, where the first riding range begins. They are not consecutive (4 to 7
// are left out), which is why each entry carries its own.
constexpr SharedClip kSharedClips[] = {
    {0, "Animations/RagDoll/morcar_ragdoll.bac"}, {1, "Animations/RagDoll/maleped_ragdoll.bac"},
    {2, "Animations/RagDoll/morcar_bail.bac"},    {3, "Animations/RagDoll/morcar_mid_point.bac"},
    {8, "Animations/Head/head_turn.bac"},         {9, "Animations/Head/head_down.bac"}};

// The slot counts belong to AnimSets; the loops here and the list offsets further down both depend
// on them.
constexpr int32_t kPoseSlots = AnimSets::kPoseSlots;
constexpr int32_t kTrickSlots = AnimSets::kTrickSlots;
constexpr int32_t kGroundSlots = AnimSets::kFloorSlots;
// Last valid id, inclusive: SearchSlots loops with <= against it.
constexpr int32_t kLastTrickId = TrickTable::kTrickCount - 1;
// Pose slot s defaults to trick 111 + s, so slot 2 gets 113.
constexpr int32_t kFirstDefaultPose = 111;
// One trick for all the ATV's air slots; the slot number is not added to it, as it is for the
// bikes.
constexpr int32_t kDefaultAtvTrick = 55;

// Does nothing while no heap interface exists, so loading goes on without a zone name.
void SetZone(const char* zone) {
  if (HeapInterface* heap = HeapInterface::Existing()) heap->SetZoneName(zone);
}

bool InStoryMode() { return CurrentGameMode == kGameModeStory; }

// Null without a data manager or without a current profile. Callers treat both the same way: they
// use the defaults and store nothing.
ProfileRecord* Profile() {
  GameDataManager* data = GetGameDataManager();
  return data != nullptr ? data->GetCurrentProfile() : nullptr;
}

// A trick no unlock pair keeps locked: every pair naming it (at most one)
// names an item that is always unlocked.
bool AvailableWithoutUnlocking(int32_t trickId) {
  const TrickUnlockPair* pairs = GetTrickUnlockTable();
  // A missing pair table skips the loop, and a trick that no pair names falls through it; both
  // count as available.
  for (int32_t i = 0; pairs != nullptr && i < kTrickUnlockPairCount; ++i)
    if (pairs[i].mTrick == trickId && !UnlockManager::Get().IsAlwaysUnlocked(pairs[i].mItem)) return false;
  return true;
}

enum class Wanted { kPose, kGround, kAir };

// A trick the search may give: of the wanted kind, of the prefix (null for
// any), for every rider or the rider chosen (SelectedRider's numbering, as
// the trick file writes it) and available.
bool Fits(int32_t trickId, Wanted wanted, const char* prefix) {
  // Without a trick table nothing fits, so a search then leaves all its slots as they were.
  const TrickTable* table = TrickTable::Get();
  const TrickRecord* record = table != nullptr ? table->GetTrick(trickId) : nullptr;
  if (record == nullptr) return false;
  // The record keeps a separate flag for each kind, so only the flag of the wanted kind is tested.
  const int32_t flag = wanted == Wanted::kPose     ? record->mIsBailPose
                       : wanted == Wanted::kGround ? record->mIsGroundTrick
                                                   : record->mIsAirTrick;
  if (flag == 0) return false;
  if (prefix != nullptr) {
    const char* name = TrickTable::GetTrickName(trickId);
    // Compares only the prefix's length and minds case: "DirtBike" accepts names that begin with
    // exactly those letters. A trick without a name is refused here, but passes when no prefix is
    // asked for.
    if (name == nullptr || std::strncmp(name, prefix, std::strlen(prefix)) != 0) return false;
  }
  // -1 marks a trick open to all riders; another value has to equal SelectedRider.
  if (record->mRestrictedToRider != -1 && record->mRestrictedToRider != SelectedRider) return false;
  return AvailableWithoutUnlocking(trickId);
}

// Gives slots 0 to count - 1 the next fitting tricks in id order; a slot
// without one keeps its trick and the next search starts where its began.
template <typename Assign>
void SearchSlots(int32_t count, Wanted wanted, const char* prefix, Assign assign) {
  // The search start is shared by all slots, so no id is given twice. If only 56, 58 and 60 fit
  // and there are four slots, slots 0 to 2 get them in that order, and slot 3 searches from 61,
  // finds nothing and is not assigned.
  int32_t from = 0;
  for (int32_t slot = 0; slot < count; ++slot) {
    for (int32_t id = from; id <= kLastTrickId; ++id) {
      if (!Fits(id, wanted, prefix)) continue;
      assign(slot, id);
      // Moves on only after a hit. After a miss the next slot scans the same range again and
      // misses too, which costs time but changes nothing.
      from = id + 1;
      break;
    }
  }
}

// The pause menu's trick list reads the trick table's list of what each
// button combination does; the loaders below are what decides it, so they
// write it as they load. List slots: bail poses 0-3, air 4-11, ground 12-15.
constexpr int32_t kListPoses = 0;
// Each group starts where the one before ends: four poses fill 0-3 and eight air tricks fill 4-11.
// A change to the slot counts of AnimSets has to be matched in these offsets, or the groups would
// overlap.
constexpr int32_t kListAir = 4;
constexpr int32_t kListGround = 12;

// Records the id without checking it, so -1 can end up in the list. A list slot out of range or a
// missing trick table is passed over silently, and the animation load done before it still stands.
void NoteTrickListId(int32_t listSlot, int32_t id) {
  TrickTable* table = TrickTable::Get();
  if (table == nullptr || listSlot < 0 || listSlot >= TrickTable::kTrickListCount) return;
  table->mTrickList[listSlot] = id;
}

// Goes through both calls so that the list shows what the slot holds. Calling AnimSets directly
// would leave the old id in the list.
void SelectPose(int32_t slot, int32_t id) {
  AnimSets::SelectPoseSet(slot, id);
  NoteTrickListId(kListPoses + slot, id);
}

// Air slot 3, for example, is written to list entry 4 + 3 = 7.
void LoadAir(int32_t slot, int32_t id) {
  AnimSets::LoadTrickAnims(slot, id);
  NoteTrickListId(kListAir + slot, id);
}

// bikeKind comes from the loader row, 1 for the motorbike and 2 for the dirt bike, and is passed
// on unchanged. Ground slot 1 is written to list entry 13.
void LoadGround(int32_t slot, int32_t id, int32_t bikeKind) {
  AnimSets::LoadBikeTrickAnims(slot, id, bikeKind);
  NoteTrickListId(kListGround + slot, id);
}

void FillPoseSlots() {
  // Outside the story mode the profile is neither read nor written; the poses come from the first
  // fitting tricks in id order, with no name prefix.
  if (!InStoryMode()) {
    SearchSlots(kPoseSlots, Wanted::kPose, nullptr, [](int32_t slot, int32_t id) { SelectPose(slot, id); });
    return;
  }
  ProfileRecord* profile = Profile();
  for (int32_t slot = 0; slot < kPoseSlots; ++slot) {
    int32_t trick = profile != nullptr ? profile->mBailPoseSlots[slot] : -1;
    // -1 stands for an unchosen slot and also for a missing profile. With a profile the default is
    // stored, so the next load finds a real id there: an unchosen slot 1 becomes 112 and stays
    // 112.
    if (trick == -1) {
      trick = kFirstDefaultPose + slot;
      if (profile != nullptr) profile->mBailPoseSlots[slot] = trick;
    }
    SelectPose(slot, trick);
  }
}

// The truck's first clip, for example, becomes id 94 with the file
// Animations/Truck/Generic/Cube1/BF.bac. snprintf cuts a path too long for the field and still
// ends it with a null.
void AddRequest(ClipRequest& request, uint32_t id, const char* folder, const char* name) {
  request.mClipId = id;
  std::snprintf(request.mFileName, sizeof request.mFileName, "Animations/%s/Generic/%s.bac", folder, name);
}

int LoadDefaultAnims(lua_State* L) {
  // The row index was stored as the closure's first upvalue at registration; scripts do not pass
  // it.
  const int32_t index = static_cast<int32_t>(lua_tointeger(L, lua_upvalueindex(1)));
  if (index < 0 || index >= kAnimDefaultLoaders) return 0;
  const DefaultLoader& row = kLoaders[index];
  AnimClipLibrary* library = AnimClipLibrary::Instance();
  // Tested before the zone is set, so this early return leaves the heap's zone as it was.
  if (library == nullptr) {
    DebugPrintf("Anim.%s: no clip library; nothing loaded\n", row.mpFunction);
    return 0;
  }
  if (row.mpZone != nullptr) SetZone(row.mpZone);
  // One buffer serves both loads. It must hold the shared clips and the longest riding list, 29
  // names for each of the two bikes, which is the value of kAnimMaxRidingClips; a longer list
  // needs that constant raised too.
  ClipRequest requests[kAnimMaxRidingClips] = {};
  int32_t n = 0;
  for (const SharedClip& clip : kSharedClips) {
    requests[n].mClipId = clip.mId;
    std::snprintf(requests[n].mFileName, sizeof requests[n].mFileName, "%s", clip.mpFile);
    ++n;
  }
  // The shared clips have to be handed over before the buffer is filled again:
  // GetAnimRidingRequests writes from element 0, and the shortest list, with 6 names, already
  // covers all 6 of them.
  library->LoadClipList(requests, n);
  FillPoseSlots();
  n = GetAnimRidingRequests(index, requests);
  const int32_t loaded = library->LoadClips(requests, n);
  DebugTrace("Anim.%s: %d of %d riding clips loaded from Animations/%s\n", row.mpFunction, static_cast<int>(loaded),
             static_cast<int>(n), row.mpFolder);
  // Gives the same named set to each trick slot. This goes straight to AnimSets, so the pause
  // menu's trick list keeps its entries.
  if (row.mpTrickSet != nullptr)
    for (int32_t slot = 0; slot < kTrickSlots; ++slot) AnimSets::LoadDefaultAnims(slot, row.mpTrickSet);
  // Only a row that set a zone sets it again here, after the clips, poses and trick sets are
  // loaded, so all of them load under the row's zone name.
  if (row.mpZone != nullptr) SetZone("");
  return 0;
}

// ---- The trick loaders ----

// How a vehicle kind fills its trick slots: one fixed air trick in every
// slot, the bike's ground and air searches (or the story profile's choice),
// or one set given to every air slot.
enum class TrickFill { kFixedAir, kBike, kSet };

using AirSlots = int32_t (ProfileRecord::*)[ProfileRecord::kAirTrickSlots];
using GroundSlots = int32_t (ProfileRecord::*)[ProfileRecord::kGroundTrickSlots];

// mFill decides which fields count: kSet uses only mpName, kFixedAir uses mFirstDefaultAir and
// mpAir, and kBike uses them all. The two slot fields are pointers to array members, so a row can
// name a profile's array before a profile exists.
struct TrickLoader {
  const char* mpFunction;
  const char* mpZone;  // null: the heap's zone is left alone
  TrickFill mFill;
  const char* mpName;  // the bike's trick prefix or the set's name
  int32_t mBikeKind;
  int32_t mFirstDefaultAir;  // the fixed trick, or the bike's first air default
  AirSlots mpAir;            // the profile's chosen air tricks, or null
  GroundSlots mpGround;      // the profile's chosen ground tricks, or null
};

// The bikes' first air defaults are trick ids counted up by slot, 56-63 for the motorbike and
// 69-76 for the dirt bike.
constexpr TrickLoader kTrickLoaders[] = {
    {"LoadTrickATVAnims", "ATVTrickAnims", TrickFill::kFixedAir, nullptr, 0, kDefaultAtvTrick,
     &ProfileRecord::mReservedAirSlots, nullptr},
    {"LoadTrickMotoBikeAnims", nullptr, TrickFill::kBike, "SuperMoto", 1, 56, &ProfileRecord::mStreetAirSlots,
     &ProfileRecord::mStreetGroundSlots},
    {"LoadTrickDirtBikeAnims", "BikeTrickAnims", TrickFill::kBike, "DirtBike", 2, 69, &ProfileRecord::mDirtAirSlots,
     &ProfileRecord::mDirtGroundSlots},
    {"LoadTrickMiniCarAnims", nullptr, TrickFill::kSet, "MiniCar_Rider_One_Hand_Shake", 0, 0, nullptr, nullptr},
    {"LoadTrickIceCreamVanAnims", nullptr, TrickFill::kSet, "IceCreamVan_Rider_Stand_and_Shake", 0, 0, nullptr,
     nullptr},
};

// A profile's chosen trick of an air slot; an unchosen slot (-1) takes the
// default, which the profile then keeps.
int32_t ChosenAirTrick(int32_t* chosen, int32_t slot, int32_t fallback) {
  // A null array and an unchosen slot both give -1, so one test handles them. For the motorbike's
  // slot 3 the fallback is 56 + 3 = 59; with a profile it is also written to chosen[3], and the
  // next load reads it from there.
  int32_t trick = chosen != nullptr ? chosen[slot] : -1;
  if (trick == -1) {
    trick = fallback;
    if (chosen != nullptr) chosen[slot] = trick;
  }
  return trick;
}

void LoadBikeTricks(const TrickLoader& row, int32_t* chosenGround, int32_t* chosenAir) {
  const int32_t bikeKind = row.mBikeKind;
  if (InStoryMode()) {
    // Ground slots have no default: an unchosen slot, or a missing profile, passes -1 on to the
    // loader and into the trick list, and nothing is stored in the profile.
    for (int32_t slot = 0; slot < kGroundSlots; ++slot)
      LoadGround(slot, chosenGround != nullptr ? chosenGround[slot] : -1, bikeKind);
    for (int32_t slot = 0; slot < kTrickSlots; ++slot)
      LoadAir(slot, ChosenAirTrick(chosenAir, slot, row.mFirstDefaultAir + slot));
    return;
  }
  // Ground and air are separate searches, each starting at id 0, so a trick flagged for both kinds
  // can turn up in both groups.
  SearchSlots(kGroundSlots, Wanted::kGround, row.mpName,
              [bikeKind](int32_t slot, int32_t id) { LoadGround(slot, id, bikeKind); });
  // Kept as the game does it: the last ground slot is the power-down,
  // whatever the search gave it.
  LoadGround(kGroundSlots - 1, AnimSets::kPowerDownTrickId, bikeKind);
  SearchSlots(kTrickSlots, Wanted::kAir, row.mpName, [](int32_t slot, int32_t id) { LoadAir(slot, id); });
}

int LoadTrickKindAnims(lua_State* L) {
  // A negative index turns into a huge unsigned value, so the single comparison below refuses it
  // as well.
  const auto index = static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(1)));
  if (index >= std::size(kTrickLoaders)) return 0;
  const TrickLoader& row = kTrickLoaders[index];
  if (row.mpZone != nullptr) SetZone(row.mpZone);
  ProfileRecord* profile = Profile();
  // Applying the member pointer gives the profile's own array, not a copy, so defaults stored
  // through it change the profile. Null means there is no profile or the row has no such array.
  int32_t* air = profile != nullptr && row.mpAir != nullptr ? profile->*row.mpAir : nullptr;
  int32_t* ground = profile != nullptr && row.mpGround != nullptr ? profile->*row.mpGround : nullptr;
  switch (row.mFill) {
    case TrickFill::kFixedAir:
      // This case does not ask for the game mode: with a profile, its choices are read and its
      // unchosen slots are set to 55 in each mode. Only the bike case tells the story mode apart.
      for (int32_t slot = 0; slot < kTrickSlots; ++slot) LoadAir(slot, ChosenAirTrick(air, slot, row.mFirstDefaultAir));
      break;
    case TrickFill::kBike: LoadBikeTricks(row, ground, air); break;
    case TrickFill::kSet:
      // The set has a name but no trick id, so nothing is written to the trick list.
      for (int32_t slot = 0; slot < kTrickSlots; ++slot) AnimSets::LoadDefaultAnims(slot, row.mpName);
      break;
  }
  if (row.mpZone != nullptr) SetZone("");
  return 0;
}

// Both arguments are checked before the slot is touched, so a refused name cannot leave it half
// changed. The trick list is not updated.
int LoadTrickAnims(lua_State* L) {
  LuaCheckArgs(L, 2, N, S);
  int32_t slot = 0;
  const char* name = nullptr;
  if (!LuaArgRange(L, 1, "Anim.LoadTrickAnims", 0, kTrickSlots - 1, &slot)) return 0;
  if (!LuaArgText(L, 2, "Anim.LoadTrickAnims", kAnimSetNameBytes, &name)) return 0;
  AnimSets::LoadDefaultAnims(slot, name);
  return 0;
}

// ---- Script clips ----

int LoadAnimation(lua_State* L) {
  LuaCheckArgs(L, 1, S);
  const char* name = nullptr;
  // Stays -1 when the name is refused, so the script gets a number either way and can test for -1.
  int32_t id = -1;
  if (LuaArgText(L, 1, "Anim.LoadAnimation", kAnimSetNameBytes, &name)) id = AnimSets::LoadAnimation(name);
  lua_pushnumber(L, id);
  return 1;
}

int RemoveAnimation(lua_State* L) {
  LuaCheckArgs(L, 1, N);
  const int32_t id = LuaArgInt(L, 1);
  const NamedClipTable& clips = AnimSets::NamedClips();
  // Wide: a script may pass any id, the lowest too.
  const int64_t index = int64_t(id) - NamedClipTable::kFirstClipId;
  // The entry has to hold the same id as well, since an index in range may belong to an entry with
  // no loaded clip. Counting from 241, the first id the header gives, id 243 is looked up at index
  // 2.
  if (index < 0 || index >= NamedClipTable::kEntries || clips.mEntries[index].mClipId != id) {
    LuaRefuse("Anim.RemoveAnimation", 1, "not the id of a loaded script clip");
    return 0;
  }
  AnimSets::RemoveAnimation(id);
  return 0;
}

// These take their arguments from the script and need no row index, so they are registered as
// plain functions. The null pair ends the loop in RegisterLuaAnimTable.
const luaL_Reg kAnimFunctions[] = {
    {"LoadTrickAnims", &LoadTrickAnims},
    {"LoadAnimation", &LoadAnimation},
    {"RemoveAnimation", &RemoveAnimation},
    {nullptr, nullptr},
};

}  // namespace

// Also called by LoadDefaultAnims, so a listing made through it matches what gets loaded. The
// array's size cannot be checked here; the caller must provide kAnimMaxRidingClips elements. On a
// refused call the array is left unwritten.
int32_t GetAnimRidingRequests(int32_t loader, ClipRequest* requests) {
  if (loader < 0 || loader >= kAnimDefaultLoaders || requests == nullptr) return 0;
  const DefaultLoader& row = kLoaders[loader];
  for (int32_t i = 0; i < row.mClipCount; ++i)
    AddRequest(requests[i], static_cast<uint32_t>(row.mFirstId + i), row.mpFolder, row.mpClips[i]);
  return row.mClipCount;
}

// An existing Anim table is kept and added to, so functions put there earlier under other names
// survive. Running it again only replaces the same fields.
void RegisterLuaAnimTable(lua_State* state) {
  lua_getglobal(state, "Anim");
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    lua_newtable(state);
    // lua_setglobal pops the value it stores, so a second reference is pushed first to keep the
    // table on the stack for the fields below.
    lua_pushvalue(state, -1);
    lua_setglobal(state, "Anim");
  }
  for (int32_t i = 0; i < kAnimDefaultLoaders; ++i) {
    lua_pushinteger(state, i);
    // The closure takes the pushed index off the stack as its upvalue, which leaves the table at
    // -2 for lua_setfield.
    lua_pushcclosure(state, &LoadDefaultAnims, 1);
    lua_setfield(state, -2, kLoaders[i].mpFunction);
  }
  for (size_t i = 0; i < std::size(kTrickLoaders); ++i) {
    lua_pushinteger(state, static_cast<lua_Integer>(i));
    lua_pushcclosure(state, &LoadTrickKindAnims, 1);
    lua_setfield(state, -2, kTrickLoaders[i].mpFunction);
  }
  for (const luaL_Reg* entry = kAnimFunctions; entry->name != nullptr; ++entry) {
    lua_pushcfunction(state, entry->func);
    lua_setfield(state, -2, entry->name);
  }
  // Drops the table, leaving the stack as high as it was on entry.
  lua_pop(state, 1);
}
