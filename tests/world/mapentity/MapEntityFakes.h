// Stand-ins for the game above the map entities: a services object with
// players whose vehicles are plain physical entities at given boxes, and
// that records every call made to it; a fixture that installs it and
// leaves the registry empty after each test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Kiln/HashName.h"
#include "physics/body/cPhysicsBody.h"
#include "tools/level/writers/MapEntityWriter.h"
#include "world/ObjectList.h"
#include "world/PhysicalEntity.h"
#include "world/mapentity/LogicEntities.h"
#include "world/mapentity/MapEntities.h"

namespace mapentity_fakes {

// A vehicle: a physical entity with a body, so it has a position.
class FakeVehicle : public PhysicalEntity {
 public:
  // The base is built first and mBody after it, so by the time this body runs both exist and
  // SetBody can hand out the address of mBody.
  FakeVehicle() : PhysicalEntity(1) {
    SetBody(&mBody);
    mState = kEntityLive;
  }
  // Members die before the base destructor runs. Detaching here, while mBody is still alive, keeps
  // PhysicalEntity from holding a pointer to a dead body.
  ~FakeVehicle() override { SetBody(nullptr); }
  void MoveTo(const cVector3& position) { mBody.SetPositionAndOrientation(position, kMatrix33Identity); }
  cPhysicsBody mBody;
};

// The defaults describe an empty slot. Once mbPresent is set the same defaults read as an active,
// uncrashed player with its rider on, so a test flips just the field it is about.
struct FakePlayer {
  bool mbPresent = false;
  int32_t mController = MapEntityServices::kControllerPad;
  FakeVehicle mVehicle;
  // False makes GetVehicleBox fail while the player still counts as present for the other queries.
  bool mbBoxValid = true;
  cBBox mBox{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
  bool mbActive = true;
  bool mbCrashed = false;
  bool mbRiderOn = true;
  FakeVehicle mRider;
  // Kept apart from the body of mRider: GetRiderPosition answers from this field, so moving mRider
  // alone does not change what a zone is told.
  cVector3 mRiderPosition{0.0f, 0.0f, 0.0f};
};

// Commands such as Finish append a line to mCalls. Queries and listener registration leave no
// line; queries answer from the public fields, which tests write directly.
class FakeServices : public MapEntityServices {
 public:
  // A player in the slot whose vehicle's box is centre ± half.
  void AddPlayer(int32_t slot, const cVector3& centre, float half = 0.5f, bool human = true) {
    // The slot indexes the array without a check, so it must lie in 0 to kMaxPlayers - 1.
    FakePlayer& player = mPlayers[slot];
    player.mbPresent = true;
    player.mController = human ? kControllerPad : kControllerAI;
    Place(slot, centre, half);
    // The totals are running counts, not derived from mPlayers. Call AddPlayer once per slot and
    // use Place to move a player later; clearing mbPresent does not lower them.
    if (human) ++mHumans;
    ++mCount;
  }
  // Moves the box and the body together so that both describe the same place: centre (0, 0, 0)
  // with half 0.5 gives a box from -0.5 to 0.5 on each axis. The rider stays where it was.
  void Place(int32_t slot, const cVector3& centre, float half = 0.5f) {
    const cVector3 h(half, half, half);
    mPlayers[slot].mBox = cBBox(centre - h, centre + h);
    mPlayers[slot].mVehicle.MoveTo(centre);
  }
  void Log(const std::string& line) { mCalls.push_back(line); }
  // Searching backwards from position 0 can match only at the start of the line, so this is a
  // starts-with test. Count("Finish") takes in all slots, Count("Finish 0") narrows it to one, and
  // an empty prefix counts every logged line.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : mCalls) n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  // Sends a player event to the sinks listening on it.
  void FireEvent(int32_t event, intptr_t value) {
    // The sinks are copied out before any is called, because a handler may add or remove listeners
    // and so invalidate iterators into mPlayerSinks. A sink removed by an earlier handler of the
    // same event is still called, so it must still exist then.
    std::vector<MapEntityEventSink*> sinks;
    for (const auto& [sink, listened] : mPlayerSinks)
      if (listened == event) sinks.push_back(sink);
    for (MapEntityEventSink* sink : sinks) sink->OnMapEntityEvent(event, value);
  }
  // Works like FireEvent, with the same copy first, but over the session sinks. The lists are
  // separate, so an event number used in both does not cross over.
  void NotifySession(int32_t event, intptr_t value) {
    std::vector<MapEntityEventSink*> sinks;
    for (const auto& [sink, listened] : mSessionSinks)
      if (listened == event) sinks.push_back(sink);
    for (MapEntityEventSink* sink : sinks) sink->OnMapEntityEvent(event, value);
  }

  bool IsPaused() override { return mbPaused; }
  bool IsRestarting() override { return mbRestarting; }
  void BeginRaceStart() override { Log("BeginRaceStart"); }
  int32_t GetHumanPlayerCount() override { return mHumans; }
  int32_t GetPlayerCount() override { return mCount; }
  // Valid is tested first, so a slot out of range never reaches the array. The other slot queries
  // go through here and get the same check.
  bool HasPlayer(int32_t slot) override { return Valid(slot) && mPlayers[slot].mbPresent; }
  int32_t GetControllerType(int32_t slot) override { return HasPlayer(slot) ? mPlayers[slot].mController : 0; }
  PhysicalEntity* GetLiveVehicle(int32_t slot) override { return HasPlayer(slot) ? &mPlayers[slot].mVehicle : nullptr; }
  // On failure the caller's box is left as it was, so the result must be tested before the box is
  // read.
  bool GetVehicleBox(int32_t slot, cBBox* box) override {
    if (!HasPlayer(slot) || !mPlayers[slot].mbBoxValid) return false;
    *box = mPlayers[slot].mBox;
    return true;
  }
  bool IsVehicleActive(int32_t slot) override { return HasPlayer(slot) && mPlayers[slot].mbActive; }
  bool IsVehicleCrashed(int32_t slot) override { return HasPlayer(slot) && mPlayers[slot].mbCrashed; }
  PhysicalEntity* GetRider(int32_t slot) override { return HasPlayer(slot) ? &mPlayers[slot].mRider : nullptr; }
  bool GetRiderPosition(int32_t slot, cVector3* position) override {
    if (!HasPlayer(slot)) return false;
    *position = mPlayers[slot].mRiderPosition;
    return true;
  }
  bool IsRiderOnVehicle(int32_t slot) override { return HasPlayer(slot) && mPlayers[slot].mbRiderOn; }
  // The flag shows up as a suffix: slot 0, id 5 and oneShot log "SetRespotEntity 0 5 once", and
  // without oneShot the line ends at the id.
  void SetRespotEntity(int32_t slot, uint32_t id, bool oneShot) override {
    Log("SetRespotEntity " + std::to_string(slot) + " " + std::to_string(id) + (oneShot ? " once" : ""));
  }
  void ClearRespotEntity(int32_t slot, uint32_t id) override {
    Log("ClearRespotEntity " + std::to_string(slot) + " " + std::to_string(id));
  }
  void TriggerCrash(int32_t slot, int32_t reason) override {
    Log("TriggerCrash " + std::to_string(slot) + " " + std::to_string(reason));
  }
  void Finish(int32_t slot) override { Log("Finish " + std::to_string(slot)); }
  void PassCheckpoint(int32_t slot, int32_t gate, bool announce) override {
    Log("PassCheckpoint " + std::to_string(slot) + " " + std::to_string(gate) + (announce ? " announce" : ""));
  }
  // Reports success without moving a vehicle, and the target is not recorded; a test can check
  // that the call came, not where it led.
  bool TeleportPlayer(const cVector3&, const cMatrix33&) override {
    Log("TeleportPlayer");
    return true;
  }
  // The first argument is dropped, so FireEvent reaches every sink listening on the event. The
  // same pair added twice is stored twice and called twice.
  bool AddPlayerEventListener(int32_t, int32_t event, MapEntityEventSink* sink) override {
    mPlayerSinks.emplace_back(sink, event);
    return true;
  }
  // Takes out one matching entry per call, so a pair added twice needs two removals. The return
  // straight after the erase matters, since the erase invalidates the iterator. A pair that is not
  // listed changes nothing.
  void RemovePlayerEventListener(int32_t, int32_t event, MapEntityEventSink* sink) override {
    for (auto it = mPlayerSinks.begin(); it != mPlayerSinks.end(); ++it) {
      if (it->first == sink && it->second == event) {
        mPlayerSinks.erase(it);
        return;
      }
    }
  }
  bool SubscribeSessionEvent(int32_t event, MapEntityEventSink* sink) override {
    mSessionSinks.emplace_back(sink, event);
    return true;
  }
  void UnsubscribeSessionEvent(int32_t event, MapEntityEventSink* sink) override {
    for (auto it = mSessionSinks.begin(); it != mSessionSinks.end(); ++it) {
      if (it->first == sink && it->second == event) {
        mSessionSinks.erase(it);
        return;
      }
    }
  }
  void SetActivityType(int32_t type) override { Log("SetActivityType " + std::to_string(type)); }
  // The log line holds just the mask; the half extents go to mClearHalf, where a test can compare
  // them as numbers.
  void ClearRegion(const cVector3&, const cMatrix33&, const cVector3& half, uint32_t mask) override {
    mClearHalf = half;
    Log("ClearRegion " + std::to_string(mask));
  }
  void ResetFeatureFlags() override { Log("ResetFeatureFlags"); }
  void SetFeatureDisabled(int32_t flag) override { Log("SetFeatureDisabled " + std::to_string(flag)); }
  int32_t GetMultiplierTier(int32_t) override { return mTier; }
  bool IsUsedEntitySkipOn() override { return mbSkipUsed; }
  // Answers from mUsed whatever mbSkipUsed says; whether the answer counts is a separate question,
  // put to IsUsedEntitySkipOn.
  bool IsEntityUsed(uint32_t id) override {
    for (uint32_t used : mUsed)
      if (used == id) return true;
    return false;
  }
  // The cast cuts the fraction off, so 42.9 is logged as "OfferBestTime 42" and the text does not
  // depend on float formatting.
  bool OfferBestTime(float seconds) override {
    Log("OfferBestTime " + std::to_string(static_cast<int>(seconds)));
    return true;
  }
  bool CreateRaceRecord(int32_t) override {
    Log("CreateRaceRecord");
    return true;
  }
  void DeleteRaceRecord() override { Log("DeleteRaceRecord"); }
  void AllocCheckpoints(int32_t count) override { Log("AllocCheckpoints " + std::to_string(count)); }
  void ResetRaceRecord() override { Log("ResetRaceRecord"); }
  // The elapsed time is ignored: the race state changes when a test writes mRaceState.
  int32_t UpdateRaceRecord(float) override { return mRaceState; }
  bool GetRaceTime(float* seconds) override {
    *seconds = 42.0f;
    return true;
  }

  static bool Valid(int32_t slot) { return slot >= 0 && slot < kMaxPlayers; }

  FakePlayer mPlayers[kMaxPlayers];
  int32_t mHumans = 0;
  int32_t mCount = 0;
  bool mbPaused = false;
  bool mbRestarting = false;
  bool mbSkipUsed = false;
  std::vector<uint32_t> mUsed;
  int32_t mTier = 0;
  int32_t mRaceState = 0;
  cVector3 mClearHalf{0.0f, 0.0f, 0.0f};
  std::vector<std::string> mCalls;
  // The sinks are not owned. One that is destroyed while still listed would be called through a
  // dangling pointer by the next matching event.
  std::vector<std::pair<MapEntityEventSink*, int32_t>> mPlayerSinks;
  std::vector<std::pair<MapEntityEventSink*, int32_t>> mSessionSinks;
};

// The object lists at their default sizes while the fakes' vehicles exist.
struct ObjectListsUp {
  ObjectListsUp() { ObjectList::InitDefaults(); }
  ~ObjectListsUp() { ObjectList::Shutdown(); }
};

// Installs FakeServices; every entity a test made is destroyed after it.
class MapEntityFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entity list is static and outlives a single test, so it is emptied before the new
    // services go in.
    cMapEntity::ClearList();
    SetMapEntityServices(&mServices);
  }
  void TearDown() override {
    // Under a restart DeactivateAll keeps the entities listed. A test may leave the flag set, so
    // it is cleared before the entities are destroyed.
    mServices.mbRestarting = false;
    // Runs while the services are still installed, so an entity that gives back its listeners on
    // the way out can still reach them.
    cMapEntity::DestroyAll();
    StartMessageQueue::Flush();
    // The hook is global too; a test that sets one relies on this line to take it out again.
    cMapEntity::SetInitialiseHook(nullptr);
    // mServices dies with the fixture, so the global pointer must be cleared first.
    SetMapEntityServices(nullptr);
  }
  // Loads what the writer holds.
  bool Load(MapEntityWriter& writer) {
    // The bytes die when this function returns while the entities live on, so the load has to copy
    // the payloads rather than point into them.
    const LevelBytes bytes = writer.Build();
    return cMapEntity::LoadFromMemory(bytes.Data(), static_cast<uint32_t>(bytes.Size()), "test");
  }
  template <typename T>
  T* Find(const char* name) {
    // Null means either that no entity has the id or that the one found is not a T.
    return dynamic_cast<T*>(cMapEntity::FindById(HashName(name)));
  }

  // Declared before mServices, so the lists are set up before the vehicles inside it are built and
  // shut down after they are gone.
  ObjectListsUp mLists;
  FakeServices mServices;
};

}  // namespace mapentity_fakes
