// A race laid out with map entities: a chain of race gates (kind 105) and
// the race controller (106) that numbers them, owns the race record while
// it exists, starts the race on trigger and announces laps and the end.
//
// Rules:
// - A gate reports a vehicle once per entry; it must leave the box before
//   the same gate counts again. Gates outside a chain never update.
// - Chain walks stop at the first gate met a second time, so a chain that
//   loops is counted once round.
#pragma once

#include <cstdint>

#include "world/mapentity/MapEntity.h"
#include "world/mapentity/MapEntityServices.h"
#include "world/mapentity/MapEntityZone.h"

class cRaceGateEntity : public cMapEntity {
 public:
  struct Payload {
    cVector3 mHalfExtents;
    cVector3 mCentre;
    cVector3 mAngles;
    uint32_t mNextGate;
    uint32_t mFlag;
  };
  static_assert(sizeof(Payload) == 44);

  cRaceGateEntity* AsRaceGate() override { return this; }
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Deactivate() override;
  void Update(float dt) override;
  bool HasPosition() override { return true; }
  void GetPosition(cVector3& position) override { position = mData.mCentre; }

  void SetIndex(int32_t index);
  int32_t GetIndex() const { return mIndex; }
  bool IsInRace() const { return mbInRace != 0; }
  uint32_t GetNextGate() const { return mData.mNextGate; }
  const cVector3& GetCentre() const { return mData.mCentre; }

 private:
  Payload mData{};
  cMatrix33 mOrientation = kMatrix33Identity;
  MapEntityMemberList mMembers;
  uint8_t mbInRace = 0;
  int32_t mIndex = -1;
};

class cRaceEntity : public cMapEntity, public MapEntityEventSink {
 public:
  struct Payload {
    int32_t mParameter;
    uint32_t mFirstGate;
    MapEntityMessagePair mFinishMessage;
    uint8_t mUnread[8];
    uint32_t mWinner;
    uint32_t mUnread2;
    MapEntityMessagePair mLapMessage;
  };
  static_assert(sizeof(Payload) == 40);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  // Session event 22: a lap was completed.
  void OnMapEntityEvent(int32_t event, intptr_t value) override;

  bool IsRaceFinished() const { return mbRaceFinished != 0; }

  // Walks a chain of race gates from the first id: calls visit(gate, index)
  // for each and returns the count. Stops at id 0, a non-gate, or a gate
  // already walked.
  template <typename Visit>
  static int32_t WalkGates(uint32_t firstId, Visit&& visit);

 private:
  Payload mData{};
  uint8_t mbRaceStarted = 0;
  uint8_t mbRaceFinished = 0;
  bool mbListening = false;
  int32_t mGateCount = 0;
};

template <typename Visit>
int32_t cRaceEntity::WalkGates(uint32_t firstId, Visit&& visit) {
  // A gate chain is at most as long as the live list; a chain longer than
  // the gates already walked has looped.
  constexpr int32_t kMaxWalked = 256;
  const cRaceGateEntity* walked[kMaxWalked];
  int32_t count = 0;
  for (uint32_t id = firstId; id != 0 && count < kMaxWalked;) {
    cMapEntity* entity = FindById(id);
    cRaceGateEntity* gate = entity != nullptr ? entity->AsRaceGate() : nullptr;
    if (gate == nullptr) break;
    bool seen = false;
    for (int32_t i = 0; i < count && !seen; ++i) seen = walked[i] == gate;
    if (seen) break;
    walked[count] = gate;
    visit(*gate, count);
    ++count;
    id = gate->GetNextGate();
  }
  return count;
}
