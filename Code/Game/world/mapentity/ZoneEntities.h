// The kinds built on the zone base: the trigger volume (kind 70), the gap
// zone (114) and the gap challenge judged between two of them (113), the
// combo zone (119) and the unsafe-ground zone (124).
//
// Rules:
// - Per-player state is by player slot, 0 to kMaxPlayers - 1.
// - A player listener is registered at most once per player and removed
//   when its combo ends, at Deactivate and before the entity is deleted.
// - The combo zone highlights with inclusive bounds and judges with strict
//   ones, as the game always has: a combo ending exactly at the lowest
//   score was highlighted and fails.
// - Main thread only.
#pragma once

#include <cstdint>

#include "world/mapentity/MapEntity.h"
#include "world/mapentity/MapEntityServices.h"
#include "world/mapentity/MapEntityZone.h"

// The zone payload's shape words (kinds 70, 114 and 119).
struct MapEntityZoneShape {
  uint32_t mShape;
  float mHalf[3];
};

class cTriggerVolume : public cMapEntityZone {
 public:
  struct Payload {
    MapEntityZoneShape mShape;
    MapEntityMessagePair mEnter;
    MapEntityMessagePair mLeave;
    cVector3 mCentre;
    cVector3 mAngles;
    uint32_t mFilterMode;
    uint32_t mTag;
  };
  static_assert(sizeof(Payload) == 64);
  static constexpr uint32_t kFilterTagged = 8;

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Initialise() override;
  void HandleMessage(uint32_t message) override;
  void OnEnter(PhysicalEntity* entity) override;
  void OnLeave(PhysicalEntity* entity) override;

 private:
  Payload mData{};
};

class cGapZone : public cMapEntityZone {
 public:
  struct Payload {
    MapEntityZoneShape mShape;
    cVector3 mCentre;
    cVector3 mAngles;
  };
  static_assert(sizeof(Payload) == 40);

  cGapZone* AsGapZone() override { return this; }
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void OnEnter(PhysicalEntity* entity) override;
  void OnLeave(PhysicalEntity* entity) override;
  bool IsInside(int32_t slot) const { return slot >= 0 && slot < kSlots && mbInside[slot] != 0; }

 private:
  static constexpr int32_t kSlots = MapEntityServices::kMaxPlayers;
  Payload mData{};
  uint8_t mbInside[kSlots] = {};
};

// One player's combo events, passed on to its owner with the slot.
class MapEntityPlayerListener : public MapEntityEventSink {
 public:
  class Owner {
   public:
    virtual ~Owner() = default;
    virtual void OnPlayerEvent(int32_t slot, int32_t event, intptr_t value) = 0;
  };
  void Bind(Owner* owner, int32_t slot) {
    mpOwner = owner;
    mSlot = slot;
  }
  // Listens to combo end and combo lost; false when it could not.
  bool Add();
  void Remove();
  bool IsRegistered() const { return mbRegistered; }
  void OnMapEntityEvent(int32_t event, intptr_t value) override;

 private:
  Owner* mpOwner = nullptr;
  int32_t mSlot = 0;
  bool mbRegistered = false;
};

class cGapChallengeEntity : public cMapEntity, public MapEntityEventSink, public MapEntityPlayerListener::Owner {
 public:
  struct Payload {
    uint32_t mZoneA;
    uint32_t mZoneB;
    uint32_t mDirection;  // 0 A to B, 1 B to A, 2 either
    MapEntityMessagePair mSuccess;
    MapEntityMessagePair mFailure;
    int32_t mValue;
    uint32_t mTextName;
  };
  static_assert(sizeof(Payload) == 36);
  enum PlayerState : uint8_t { kWaiting = 0, kInStart = 1, kInAir = 2 };
  static constexpr int32_t kGapScoreKind = 9;

  ~cGapChallengeEntity() override;
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void OnMapEntityEvent(int32_t event, intptr_t value) override;
  void OnPlayerEvent(int32_t slot, int32_t event, intptr_t value) override;
  int32_t GetPlayerState(int32_t slot) const { return mState[slot]; }

 private:
  static constexpr int32_t kSlots = MapEntityServices::kMaxPlayers;
  void RemoveListeners();
  Payload mData{};
  cGapZone* mpZones[2] = {};
  int32_t mText = MapEntityServices::kMissingText;
  uint8_t mState[kSlots] = {};
  uint8_t mDirection[kSlots] = {};
  MapEntityPlayerListener mListeners[kSlots];
  bool mbSubscribed = false;
};

class cComboZone : public cMapEntityZone, public MapEntityPlayerListener::Owner {
 public:
  struct Payload {
    MapEntityZoneShape mShape;
    cVector3 mCentre;
    cVector3 mAngles;
    int32_t mLowest;
    MapEntityMessagePair mSuccess;
    MapEntityMessagePair mFailure;
    MapEntityMessagePair mStarted;
    uint32_t mStartMode;  // 0 on leaving, 1 while inside
    int32_t mHighest;
    MapEntityMessagePair mInRange;
    uint32_t mNoHud;
  };
  static_assert(sizeof(Payload) == 88);

  ~cComboZone() override;
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  void OnLeave(PhysicalEntity* entity) override;
  void WhileInside(PhysicalEntity* entity) override;
  void OnPlayerEvent(int32_t slot, int32_t event, intptr_t value) override;
  // The final judgement (strict bounds) and the highlight (inclusive).
  bool IsInRange(int32_t score) const;
  bool IsHighlighted(int32_t total) const;
  bool IsStarted(int32_t slot) const { return mbStarted[slot] != 0; }

 private:
  static constexpr int32_t kSlots = MapEntityServices::kMaxPlayers;
  void StartFor(PhysicalEntity* entity);
  void StopAll();
  Payload mData{};
  uint8_t mbStarted[kSlots] = {};
  int32_t mInRange[kSlots] = {};
  MapEntityPlayerListener mListeners[kSlots];
  uint8_t mbBarShown = 0;
};

class cUnsafeGroundZone : public cMapEntityZone {
 public:
  struct Payload {
    cVector3 mCentre;
    cVector3 mHalfExtents;
    cVector3 mAngles;
  };
  static_assert(sizeof(Payload) == 36);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void HandleMessage(uint32_t message) override;
  void OnEnter(PhysicalEntity* entity) override;
  void WhileInside(PhysicalEntity* entity) override;

 private:
  Payload mData{};
};
