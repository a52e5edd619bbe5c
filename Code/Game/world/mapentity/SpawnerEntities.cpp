// The object spawner's objects, messages and events.
#include "world/mapentity/SpawnerEntities.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/cRandom.h"
#include "world/Entity.h"
#include "world/Path.h"
#include "world/PathFollower.h"
#include "world/Pickup.h"
#include "world/SessionNotify.h"
#include "world/Smasher.h"
#include "world/mapentity/MapEntityServices.h"
#include "world/mapentity/PathEntities.h"
#include "world/pedestrians/Pedestrians.h"

namespace {

// One inclusive range of object codes that share a height; a single code has the same first and
// last value.
struct HeightRow {
  uint32_t mFirst;
  uint32_t mLast;
  float mHeight;
};
// Scanned in order and the first matching range wins. The ranges do not overlap, so a new row must
// keep clear of the existing ones: 1046 falls in 1041 to 1047 and gets 2.0, while 1040 has its own
// 1.0.
constexpr HeightRow kHeights[] = {
    {0, 0, 0.5f},       {104, 104, 1.352f}, {106, 106, 3.0f},   {108, 108, 1.0f},   {200, 200, 0.6f},
    {203, 203, 1.2f},   {204, 204, 1.352f}, {205, 205, 0.0f},   {208, 208, 0.75f},  {455, 455, 1.25f},
    {458, 458, 2.5f},   {701, 701, 1.25f},  {1000, 1000, 0.6f}, {1010, 1011, 0.6f}, {1020, 1021, 1.1f},
    {1040, 1040, 1.0f}, {1041, 1047, 2.0f},
};

// The AI riders' rider numbers: one 30-bit state for every spawner, never
// reset in a run.
constexpr uint32_t kRiderRandomStart = 123456789u;
// The state is multiplied by this, raised by 1 and cut to its low 30 bits, which makes it a linear
// congruential generator.
constexpr uint32_t kRiderMultiplier = 31415821u;
constexpr uint32_t kMask30 = (1u << 30) - 1u;
uint32_t gRiderRandom = kRiderRandomStart;

struct SmasherRow {
  uint32_t mCode;
  const char* mName;
};
// SpawnOne looks here before it looks at the scripted codes, so a code listed in both tables would
// become a smasher.
constexpr SmasherRow kSmasherCodes[] = {
    {100, "newspaperbox"}, {106, "NY_Billboard"}, {208, "AMS_PornoMags"},   {456, "HotelSign"},
    {457, "Can_Desk"},     {501, "Vase"},         {503, "Rio_Phone"},       {600, "snowboard"},
    {601, "snowman"},      {602, "bike"},         {702, "TOK_YakuzaGlass"}, {703, "Mokepon"},
    {705, "minicity"},     {800, "bail_target"},
};

struct ScriptedRow {
  uint32_t mCode;
  const char* mName;
  cSpawnerEntity::Creator mCreator;
};
constexpr auto kScript = cSpawnerEntity::kCreatorScript;
// Names go to the object maker as they stand, except the 1031 row: its %s is filled with the
// rider's name in SpawnScripted.
constexpr ScriptedRow kScriptedCodes[] = {
    {103, "NewYork\\NYSexDoll", kScript},
    {104, "NewYork\\NYDrugs", kScript},
    {105, "NewYork\\NewYorkPimp", kScript},
    {107, "NewYork\\NYHydrant", kScript},
    {108, "NewYork\\TrashBike", kScript},
    {109, "NewYork\\NewYorkGangster", kScript},
    {200, "AmsterdamCoin", kScript},
    {202, "Cop", kScript},
    {203, "Amsterdam\\AmsSpyVan", kScript},
    {204, "Amsterdam\\AmsPackage", kScript},
    {205, "Amsterdam\\AmsFlag", kScript},
    {206, "Amsterdam\\AmsterdamPlunger", kScript},
    {207, "Amsterdam\\AmsterdamGangster", kScript},
    {303, "Tokyo\\TokyoScript", kScript},
    {453, "Cancun\\CancunSandcastle", kScript},
    {454, "Cancun\\CancunGolfCart", kScript},
    {455, "Cancun\\CancunBowlingPin", kScript},
    {458, "Cancun\\CancunBeachBall", kScript},
    {459, "Cancun\\CancunGangster", kScript},
    {500, "Rio\\RioBalloon", kScript},
    {502, "Rio\\RioOnzio", kScript},
    {504, "Rio\\RioPinata", kScript},
    {505, "Rio\\RioGangster", kScript},
    {700, "Tokyo\\TokyoSushiDealer", kScript},
    {701, "TOK_Sushi", cSpawnerEntity::kCreatorPhysical},
    {704, "Tokyo\\TokyoMonster", kScript},
    {706, "Tokyo\\TokyoSchoolGirl", kScript},
    {707, "Tokyo\\TokyoGangster", kScript},
    {801, "Training\\TrainingWatchingPed1", kScript},
    {802, "Training\\TrainingWatchingPed2", kScript},
    {803, "Training\\TrainingWatchingPed3", kScript},
    {804, "Training\\TrainingWatchingPed4", kScript},
    {1000, "Money", kScript},
    {1010, "SmallZFPoints", kScript},
    {1011, "BigZFPoints", kScript},
    {1030, "CheckpointMarker", kScript},
    {1031, "%s/RaceFinishPed", kScript},
    {1032, "CheckpointMarker_NoArrow", kScript},
    {1040, "BriefCase", kScript},
    {1041, "SecretItem", kScript},
    {1042, "ComboItem1", kScript},
    {1043, "ComboItem2", kScript},
    {1044, "ComboItem3", kScript},
    {1045, "ComboItem4", kScript},
    {1046, "ComboItem5", kScript},
    {1047, "DevilRushPickupItem", kScript},
};

// Null until SetSpawnedObjectMaker is called; until then scripted codes spawn nothing.
SpawnedObjectMaker gObjectMaker = nullptr;
bool gNoMakerSaid = false;

// Codes said once: boats without path groups, and codes without a creator.
bool gNoPathGroupsSaid = false;
bool gRowPathSaid = false;
// Larger than the highest code in the tables (1047); a code must be tested against it before it
// indexes gCodeSaid.
constexpr int32_t kSaidCodes = 1100;
bool gCodeSaid[kSaidCodes] = {};

bool IsFiniteVector(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// Has to run before the level's spawners initialise, since a spawner that does not wait for a
// trigger makes its object right there.
void SetSpawnedObjectMaker(SpawnedObjectMaker maker) { gObjectMaker = maker; }

// Writes the creator on both outcomes, so a caller never reads a stale one; pass null to ask only
// whether the code is scripted.
const char* cSpawnerEntity::ScriptedNameOf(uint32_t code, Creator* creator) {
  for (const ScriptedRow& row : kScriptedCodes) {
    if (row.mCode != code) continue;
    if (creator != nullptr) *creator = row.mCreator;
    return row.mName;
  }
  if (creator != nullptr) *creator = kCreatorNone;
  return nullptr;
}

float cSpawnerEntity::GetSpawnHeight(uint32_t code) {
  for (const HeightRow& row : kHeights) {
    if (code >= row.mFirst && code <= row.mLast) return row.mHeight;
  }
  return 0.0f;
}

// The objects are only let go here, not killed; a kill happens on the reset message alone.
cSpawnerEntity::~cSpawnerEntity() { FreeArrays(); }

void cSpawnerEntity::FreeArrays() {
  // Deleting a holder tells its object 4; the object may answer with 4, which
  // forgets the objects: the arrays are detached before that.
  DelegateHolder* delegates = mpDelegates;
  Entity** objects = mpObjects;
  // With mSpawned at 0 as well, an event that comes back during the deletes runs the release loop
  // in OnObjectEvent zero times and touches neither array.
  mpDelegates = nullptr;
  mpObjects = nullptr;
  mCapacity = 0;
  mSpawned = 0;
  delete[] delegates;
  // Frees the array of pointers only; the objects it pointed at live on.
  delete[] objects;
}

// Can run again on the same entity: the old arrays go first, then new ones are sized for the row.
// Without the trigger option the objects are made at once, otherwise they wait for the trigger
// message.
void cSpawnerEntity::Initialise() {
  cMapEntity::Initialise();
  FreeArrays();
  // A row of fewer than one object still holds one: a count below 1 must
  // not size the arrays. A count from the file beyond any level's row is cut.
  constexpr int32_t kMaxRowObjects = 1024;
  // The count matters only with a row path: count 7 without a path gives 1, with a path 7; count 0
  // with a path gives 1, and 5000 is cut to 1024 below.
  int32_t capacity = mData.mRowPath != 0 ? (mData.mRowCount > 1 ? mData.mRowCount : 1) : 1;
  if (capacity > kMaxRowObjects) {
    DebugPrintf("Spawner: a row of %d objects; the first %d are placed\n", capacity, kMaxRowObjects);
    capacity = kMaxRowObjects;
  }
  if (capacity > 0) {
    mpDelegates = new (std::nothrow) DelegateHolder[static_cast<size_t>(capacity)];
    // The trailing parentheses set every pointer to null, so a slot whose object could not be made
    // reads as empty in GetSpawned and GetPosition.
    mpObjects = new (std::nothrow) Entity*[static_cast<size_t>(capacity)]();
    // One allocation may have succeeded, so FreeArrays gives it back. The capacity stays 0, which
    // turns every later Spawn into a no-op.
    if (mpDelegates == nullptr || mpObjects == nullptr) {
      DebugPrintf("Spawner: no memory for %d objects\n", capacity);
      FreeArrays();
    } else {
      mCapacity = capacity;
    }
  }
  mbCompletedSeen = mbRemovedSeen = 0;
  mSpawned = 0;
  if (mData.mSpawnOnTrigger == 0) Spawn();
}

void cSpawnerEntity::Spawn() {
  if (mCapacity == 0) return;
  if (mData.mRowPath != 0) {
    SpawnRow();
    return;
  }
  // Only the single object uses the payload's position and angles; the objects of a row take their
  // places from the path and the identity orientation.
  cMatrix33 orientation;
  MakeMapEntityOrientation(orientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  SpawnOne(mData.mPosition, orientation);
}

// Builds a temporary path from the chain of nodes, walks it from start to end and places one
// object per stop. The path belongs to this method and is deleted on both ways out.
void cSpawnerEntity::SpawnRow() {
  Path* path = BuildNodeChainPath(mData.mRowPath, true, false);
  if (path == nullptr || !path->IsUsable()) {
    if (!gRowPathSaid) {
      gRowPathSaid = true;
      DebugPrintf("Spawner: a row path without a usable chain of spawn path nodes; none spawned\n");
    }
    delete path;
    return;
  }
  // The walk takes kRowResolution chords per unit of length; a row longer
  // than any level (a damaged file, nodes millions of units apart) is walked
  // in no more than kMostRowChords, which left tens of seconds in one load.
  const float length = path->GetTotalArcLength();
  // A row of 500 units needs 50000 chords and keeps resolution 100; one of 2000 would need 200000,
  // so it drops to 32.768, again 65536 chords. A length of 0 takes the second branch and never
  // divides.
  const float resolution = length * kRowResolution > kMostRowChords ? kMostRowChords / length : kRowResolution;
  PathFollower follower(resolution);
  follower.SetPath(path);
  // One object sits at the start: no spacing to divide.
  const float spacing = mCapacity > 1 ? length / static_cast<float>(mCapacity - 1) : 0.0f;
  // There is one gap fewer than there are objects: 5 objects on 100 units stand at 0, 25, 50, 75
  // and 100. The step after the last object has no effect, as no position is read after it.
  for (int32_t i = 0; i < mCapacity; ++i) {
    cVector3 position;
    follower.GetPosition(&position);
    SpawnOne(position, kMatrix33Identity);
    follower.Step(spacing);
  }
  delete path;
}

const char* cSpawnerEntity::SmasherNameOf(uint32_t code) {
  for (const SmasherRow& row : kSmasherCodes) {
    if (row.mCode == code) return row.mName;
  }
  return nullptr;
}

// Links both ways: the slot's holder carries the spawner's messages to the smasher, and the
// listener brings the smasher's events back to OnObjectEvent.
void cSpawnerEntity::SpawnSmasher(int32_t slot, const char* name, const cVector3& position,
                                  const cMatrix33& orientation) {
  Smasher* smasher = Smasher::CreateByName(name, position, orientation);
  // The slot was already counted by SpawnOne, so a failure leaves it empty rather than giving it
  // to the next object.
  if (smasher == nullptr) return;
  DebugTrace("Spawner: %08x made smasher '%s' at (%.1f, %.1f, %.1f)\n", GetId(), name, static_cast<double>(position.x),
             static_cast<double>(position.y), static_cast<double>(position.z));
  mpObjects[slot] = smasher;
  mpDelegates[slot].Bind(smasher, &Smasher::HandleEvent);
  smasher->BindMapEntityListener(this, &cSpawnerEntity::OnObjectEvent);
  smasher->SetSmashEventValue(GetId());
}

// Makes the object through the installed maker, which gets the slot's holder and may hand back a
// link through which the object's events reach this spawner.
void cSpawnerEntity::SpawnScripted(int32_t slot, uint32_t code, const cVector3& position,
                                   const cMatrix33& orientation) {
  Creator creator = kCreatorNone;
  const char* name = ScriptedNameOf(code, &creator);
  if (gObjectMaker == nullptr) {
    // Said once for the whole run, with the first code that met it, not once per code.
    if (!gNoMakerSaid) {
      gNoMakerSaid = true;
      DebugPrintf("Spawner: no scripted objects in this program; object code %u spawns nothing\n", code);
    }
    return;
  }
  char formatted[64];
  if (code == kCodeRaceFinishPed) {
    // The finish-line character of the rider the profile plays; a name that
    // could leave the scripts' folder is refused.
    const char* rider = GetMapEntityServices().GetProfileRiderName();
    // Null is tested first because the string searches would read through it.
    if (rider == nullptr || rider[0] == '\0' || std::strstr(rider, "..") != nullptr ||
        std::strchr(rider, ':') != nullptr) {
      DebugPrintf("Spawner: no usable rider name for the finish character; nothing spawned\n");
      return;
    }
    // The only place where a table name serves as a format. The result is cut to 63 characters and
    // always terminated.
    std::snprintf(formatted, sizeof formatted, name, rider);
    name = formatted;
  }
  DelegateHolder* link = nullptr;
  Entity* object = gObjectMaker(name, creator == kCreatorPhysical, position, orientation, &mpDelegates[slot], &link);
  if (object == nullptr) return;
  mpObjects[slot] = object;
  // Without this binding the object's touched, smashed and last events would not arrive, and the
  // spawner would keep a pointer to an object that is gone.
  if (link != nullptr) link->Bind(this, &cSpawnerEntity::OnObjectEvent);
  char spawner[12];
  DebugPrintf("Spawner: %s made '%s'\n", GetEntityName(GetId(), spawner), name);
  // Reached only once the object exists, so items that could not be made are not counted.
  if (code == kCodeSmallPoints) GetMapEntityServices().CountSmallPointsItem();
}

int32_t cSpawnerEntity::NextRiderDraw() {
  gRiderRandom = (cRandom::MulMod30(gRiderRandom, kRiderMultiplier) + 1u) & kMask30;
  // The top 15 bits of the state are scaled to 1 to 6: 16384 * 6 = 98304, shifted by 15 gives 3,
  // so rider 4; the largest value, 32767, gives 5 and so rider 6. The high bits are used because
  // the low bits of such a generator repeat after short periods.
  return static_cast<int32_t>(((gRiderRandom >> 15) * 6u >> 15) + 1u);
}

void cSpawnerEntity::ResetRiderRandom() { gRiderRandom = kRiderRandomStart; }

// Hands the rider to the services and stores nothing in the object arrays, so the spawner's
// activate, deactivate and reset messages have no object to act on for it.
void cSpawnerEntity::SpawnAIRider(const cVector3& at, const cMatrix33& orientation) {
  MapEntityServices& services = GetMapEntityServices();
  const int32_t slot = services.FindFreeSlot();
  if (slot < 0) return;
  // The vehicle by the mission type; the motorbike of the setup otherwise.
  struct VehicleRow {
    int32_t mMissionType;
    const char* mName;
    int32_t mClass;
  };
  static constexpr VehicleRow kVehicles[] = {
      {3, "QX_Kart_1", 3}, {4, "QX_Trike_1", 6}, {5, "Voviv_Truck", 4}, {6, "Beech_Buggy", 3}};
  char vehicle[32];
  std::snprintf(vehicle, sizeof vehicle, "QX_Moto_%d", services.GetBikeNumber());
  // Class 2 is the motorbike; it stands unless the mission type has a row in the table.
  int32_t vehicleClass = 2;
  const int32_t missionType = services.GetMissionType();
  for (const VehicleRow& row : kVehicles) {
    if (row.mMissionType != missionType) continue;
    std::snprintf(vehicle, sizeof vehicle, "%s", row.mName);
    vehicleClass = row.mClass;
  }
  // The sixth slot gets 16, a number the draws cannot give, and leaves the shared state where it
  // was.
  int32_t rider = slot == 5 ? kSixthSlotRider : NextRiderDraw();
  // A number a lower slot rides is drawn again; the draws are bounded for a
  // setup that uses every number.
  for (int32_t draw = 0; draw < kMaxRiderDraws && services.IsRiderNumberUsedBelow(slot, rider); ++draw) {
    rider = NextRiderDraw();
  }
  // Rider 16 on a motorbike rides number 15 whatever the setup's bike number is; with the vehicles
  // of the mission table the name is left alone.
  if (vehicleClass == 2 && rider == kSixthSlotRider) std::snprintf(vehicle, sizeof vehicle, "QX_Moto_%d", 15);
  cPathGroupEntity* group = TrafficPathList::Find(mData.mPathGroup);
  // A missing group gives a null path, which is passed on: the rider is still created, unlike a
  // boat, which needs its path.
  const Path* path = group != nullptr ? group->GetPath(0) : nullptr;
  services.CreateAIRider(slot, rider, vehicle, vehicleClass, at + cVector3(0.0f, kRiderLift, 0.0f), orientation, path,
                         mData.mPathParameter);
}

// Takes the next slot, settles the position and makes the object by its code. The slot is used up
// before the object is made, so failed objects and codes that keep no pointer leave a null entry.
void cSpawnerEntity::SpawnOne(const cVector3& at, const cMatrix33& orientation) {
  // Keeps the slot index inside both arrays, which have mCapacity entries.
  if (mSpawned >= mCapacity) return;
  const int32_t slot = mSpawned++;
  cVector3 position = at;
  const uint32_t code = mData.mCode;
  // Works on the copy, so the caller's position is unchanged; a code without a row in kHeights is
  // put down at height 0.
  if (mData.mPlaceOnGround != 0) PlaceOnGround(position, GetSpawnHeight(code));
  switch (code) {
    case kCodeBailPoints:
    case kCodeRidingPoints: {
      Pickup* pickup = Pickup::Create(code == kCodeBailPoints ? Pickup::kBailPoints : Pickup::kRidingPoints, position);
      if (pickup != nullptr) {
        // Same two-way link as for a smasher: messages go out through the holder, events come back
        // through OnObjectEvent. The orientation is not used for pickups.
        mpObjects[slot] = pickup;
        mpDelegates[slot].Bind(pickup, &Pickup::HandleOwnerMessage);
        pickup->BindOwner(this, &cSpawnerEntity::OnObjectEvent);
      }
      break;
    }
    case kCodeSetupPlayer: {
      MapEntityServices& services = GetMapEntityServices();
      // A negative result means there is no free slot, and then no player is created.
      const int32_t free = services.FindFreeLocalSlot();
      if (free >= 0) services.CreateSetupPlayer(free, position, orientation);
      break;
    }
    // Codes 50 to 56 behave alike: the rider and vehicle come from the slot, the draw and the
    // mission type, not from the code.
    case 50:
    case 51:
    case 52:
    case 53:
    case 54:
    case 55:
    case 56: SpawnAIRider(position, orientation); break;
    case kCodeSpeedBoat:
    case kCodeJetSki: {
      // Path 0 of the payload's path group.
      cPathGroupEntity* group = TrafficPathList::Find(mData.mPathGroup);
      const Path* path = group != nullptr ? group->GetPath(0) : nullptr;
      if (path == nullptr) {
        if (!gNoPathGroupsSaid) {
          gNoPathGroupsSaid = true;
          DebugPrintf("Spawner: a boat without a path group; no boat\n");
        }
        break;
      }
      // The boat starts from its path, so the spawner's position and orientation play no part, and
      // no pointer to it is kept.
      GetMapEntityServices().AddBoat(code == kCodeSpeedBoat ? "cancun speed boat" : "cancun jet ski", path,
                                     static_cast<float>(mData.mPathParameter));
      break;
    }
    default: {
      const char* smasher = SmasherNameOf(code);
      if (smasher != nullptr) {
        SpawnSmasher(slot, smasher, position, orientation);
        break;
      }
      if (ScriptedNameOf(code, nullptr) != nullptr) {
        SpawnScripted(slot, code, position, orientation);
        break;
      }
      // The range test must come first because the code comes from the level data and indexes the
      // array.
      if (code < static_cast<uint32_t>(kSaidCodes) && !gCodeSaid[code]) {
        gCodeSaid[code] = true;
        DebugPrintf("Spawner: object code %u has no creator; nothing spawned\n", code);
      }
      break;
    }
  }
  mbCompletedSeen = mbRemovedSeen = 0;
}

// Receives the events of every object the spawner made, without knowing which one sent them; in a
// row all objects share the same two pairs.
void cSpawnerEntity::OnObjectEvent(int32_t event) {
  switch (event) {
    case kDelegateEventTouched:
      NotifySession(kSessionEventSpawnerCompleted, static_cast<intptr_t>(GetId()));
      // Nothing here limits repeats: the pair goes out for each touched event, and the flag only
      // records that one came.
      SendPair(mData.mCompleted);
      mbCompletedSeen = 1;
      return;
    case kDelegateEventSmashed:
      SendPair(mData.mRemoved);
      mbRemovedSeen = 1;
      return;
    case kDelegateEventLast:
      // The object is going: every owner delegate is let go, and the objects
      // are forgotten so that none is reached after it is reaped.
      for (int32_t i = 0; i < mSpawned; ++i) {
        // Cleared before the holder is released, so an answer from the object during the release
        // finds no pointer here.
        mpObjects[i] = nullptr;
        mpDelegates[i].Release();
      }
      // The count stays as it was, so a spawner whose object has gone does not spawn again on a
      // trigger until a reset message sets it to 0.
      return;
    default: return;
  }
}

void cSpawnerEntity::HandleMessage(uint32_t message) {
  switch (message) {
    case kMapEntityTrigger:
      // Answers one trigger and then ignores further ones, because mSpawned is no longer 0.
      if (mData.mSpawnOnTrigger != 0 && mSpawned == 0) Spawn();
      return;
    case kMapEntityActivate:
    case kMapEntityDeactivate:
      // Objects are told 0 for activate and 1 for deactivate; those already made are spoken to,
      // and nothing is spawned.
      for (int32_t i = 0; i < mSpawned; ++i) mpDelegates[i].Fire(message == kMapEntityActivate ? 0 : 1);
      return;
    case kMapEntityReset: {
      // Objects made at Initialise are left alone: the trigger is ignored for such a spawner, so a
      // killed object could not come back.
      if (mData.mSpawnOnTrigger == 0) return;
      const int32_t spawned = mSpawned;
      // Killing an object can call back into this spawner and drop mSpawned to 0 along with the
      // arrays, so the live count is tested on each pass beside the saved one.
      for (int32_t i = 0; i < spawned && i < mSpawned; ++i) {
        Entity* object = mpObjects[i];
        // The slot is emptied before the kill so that an event raised by it cannot reach the dying
        // object through this array.
        mpObjects[i] = nullptr;
        if (object != nullptr) object->Kill();
        mpDelegates[i].Release();
      }
      // Lets the next trigger spawn again, starting from slot 0.
      mSpawned = 0;
      mbCompletedSeen = mbRemovedSeen = 0;
      return;
    }
    default: return;
  }
}

void cSpawnerEntity::GetPosition(cVector3& position) {
  // Gives the object's current place, not the payload's. With no object, or with more than one,
  // the caller's vector is left untouched, so it should hold a sensible value beforehand.
  if (mSpawned == 1 && mpObjects != nullptr && mpObjects[0] != nullptr) position = mpObjects[0]->GetPosition();
}

void cSpawnerEntity::Deactivate() {
  FreeArrays();
  cMapEntity::Deactivate();
}

// ---- Bail target ----

void cBailTargetEntity::Initialise() {
  cMapEntity::Initialise();
  // A second Initialise lets go of the earlier smasher before it binds a new one.
  mDelegate.Release();
  mbHasSmasher = false;
  cMatrix33 orientation;
  MakeMapEntityOrientation(orientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  Smasher* smasher = Smasher::CreateByName("bail_target", mData.mPosition, orientation);
  if (smasher == nullptr) return;
  mDelegate.Bind(smasher, &Smasher::HandleEvent);
  smasher->BindBailTargetListener(this, &cBailTargetEntity::OnSmasherEvent);
  mbHasSmasher = true;
}

void cBailTargetEntity::OnSmasherEvent(int32_t event) {
  // The link is kept after the smash; it is let go only when the smasher sends its last event.
  if (event == kDelegateEventSmashed) {
    DebugTrace("Bail target: smashed\n");
    MapEntityServices& services = GetMapEntityServices();
    services.FirePlayerEvent(0, MapEntityServices::kPlayerEventBailTarget, static_cast<int32_t>(GetId()));
    SendPair(mData.mHit);
    if (services.IsProgressFlagSet()) services.AddUsedEntity(GetId());
  } else if (event == kDelegateEventLast) {
    mbHasSmasher = false;
    mDelegate.Release();
  }
}

// Lets go of the smasher without killing it.
void cBailTargetEntity::Deactivate() {
  mbHasSmasher = false;
  mDelegate.Release();
  cMapEntity::Deactivate();
}

// ---- Pedestrian area ----

void cPedestrianAreaEntity::Initialise() {
  cMatrix33 orientation;
  MakeMapEntityOrientation(orientation, mData.mAngles.x, mData.mAngles.y, mData.mAngles.z);
  cOBBox box;
  box.Set(mData.mCentre, orientation, mData.mHalfExtents);
  // Exactly 1 switches the area off; any other value leaves it on.
  if (mData.mbDisabled == 1) return;
  // The angles are tested too, since they went into the box's orientation; one NaN or infinity
  // among the nine numbers drops the area.
  if (!IsFiniteVector(mData.mCentre) || !IsFiniteVector(mData.mHalfExtents) || !IsFiniteVector(mData.mAngles)) {
    DebugPrintf("Pedestrian area: a box that is not finite; no area\n");
    return;
  }
  PedestrianManager* manager = GetPedestrianManager();
  if (manager == nullptr) {
    DebugPrintf("Pedestrian area: no pedestrian manager; no area\n");
    return;
  }
  // A count of 0 or -2 becomes 3, while 5 stays 5.
  manager->AddArea(box, mData.mCount < 1 ? kDefaultCount : mData.mCount);
}
