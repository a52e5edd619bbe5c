// The level's logic carriers and switches: the start message (kind 10) and
// its queue, the counter (40), the relay (100), the random relay (109),
// the radar switch (121), the feature-flag switch (125), the player-event
// relay (134), the player action (135) and the region clear (139).
//
// Rules:
// - Start messages are queued at Initialise (at most ten per load) and sent
//   only when loading ends (StartMessageQueue::Flush).
// - The random relays draw from one generator of their own, started with
//   the program's start values at every level load (ClearList), so a level
//   plays the same picks every time.
#pragma once

#include <cstdint>

#include "world/mapentity/MapEntity.h"
#include "world/mapentity/MapEntityServices.h"

class StartMessageQueue {
 public:
  static constexpr int32_t kCapacity = 10;
  // Makes the queue when there is none.
  static void Create();
  // False (with a message, once per load) when the queue is full or absent.
  static bool Append(const MapEntityMessagePair& pair);
  // Sends every queued pair in order, then frees the queue.
  static void Flush();
  static bool Exists();
  static int32_t GetCount();
};

class cStartMessageEntity : public cMapEntity {
 public:
  uint32_t GetDataSize() override { return sizeof(mData); }
  void* GetData() override { return &mData; }
  void Initialise() override;

 private:
  MapEntityMessagePair mData{};
};

class cCounterEntity : public cMapEntity {
 public:
  struct Payload {
    int32_t mNeeded;
    uint32_t mOnce;
    MapEntityMessagePair mMessage;
    int32_t mViewportPlusOne;
  };
  static_assert(sizeof(Payload) == 20);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void HandleMessage(uint32_t message) override;
  int32_t GetCount() const { return mCount; }
  bool IsActive() const { return mbActive != 0; }
  bool IsLatched() const { return mbLatched != 0; }

 private:
  void Show();
  Payload mData{};
  int32_t mCount = 0;
  uint8_t mbLatched = 0;
  uint8_t mbActive = 0;
  uint8_t mbHasViewport = 0;
  int32_t mViewport = -1;
};

class cRelayEntity : public cMapEntity {
 public:
  static constexpr int32_t kPairs = 10;
  uint32_t GetDataSize() override { return sizeof(mData); }
  void* GetData() override { return mData; }
  void Reset() override;
  void HandleMessage(uint32_t message) override;
  bool IsEnabled() const { return mbEnabled != 0; }

 private:
  MapEntityMessagePair mData[kPairs] = {};
  uint8_t mbEnabled = 0;
};

class cRandomRelayEntity : public cMapEntity {
 public:
  static constexpr int32_t kPairs = 10;
  struct Payload {
    MapEntityMessagePair mFirst[5];
    uint32_t mPickMode;
    MapEntityMessagePair mSecond[5];
  };
  static_assert(sizeof(Payload) == 84);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Initialise() override;
  void HandleMessage(uint32_t message) override;
  int32_t GetTargetCount() const { return mTargetCount; }
  const int32_t* GetOrder() const { return mOrder; }
  // Restarts the relays' generator (a new level).
  static void ResetRandom();

 private:
  void BuildOrder();
  Payload mData{};
  uint32_t mbEnabled = 0;
  uint32_t mTargets[kPairs] = {};
  uint32_t mMessages[kPairs] = {};
  int32_t mTargetCount = 0;
  int32_t mOrder[kPairs] = {};
  int32_t mNext = 0;
};

class cRadarSwitchEntity : public cMapEntity {
 public:
  uint32_t GetDataSize() override { return sizeof(mData); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void HandleMessage(uint32_t message) override;
  bool IsOn() const { return mbOn != 0; }

 private:
  uint32_t mData = 0;
  uint8_t mbOn = 0;
};

class cFeatureFlagsEntity : public cMapEntity {
 public:
  static constexpr int32_t kWords = 16;
  uint32_t GetDataSize() override { return sizeof(mData); }
  void* GetData() override { return mData; }
  void HandleMessage(uint32_t message) override;

 private:
  uint32_t mData[kWords] = {};
};

class cPlayerEventRelay : public cMapEntity, public MapEntityEventSink {
 public:
  struct Payload {
    MapEntityMessagePair mMessage;
    uint32_t mCondition;
    uint32_t mRepeat;  // 1 once, 2 once per step, other every time
  };
  static_assert(sizeof(Payload) == 16);
  static constexpr uint32_t kConditions = 32;
  // The player event a condition listens to.
  static int32_t GetConditionEvent(uint32_t condition);

  ~cPlayerEventRelay() override;
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  void OnMapEntityEvent(int32_t event, intptr_t value) override;

 private:
  void StopListening();
  bool Holds(intptr_t value) const;
  Payload mData{};
  int32_t mListenEvent = -1;
  uint8_t mbDone = 0;
  uint8_t mbPulse = 0;
  uint8_t mbEnabled = 0;
};

class cPlayerActionEntity : public cMapEntity {
 public:
  struct Payload {
    uint32_t mAction;
    uint32_t mTextName;
    int32_t mValue;
  };
  static_assert(sizeof(Payload) == 12);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Initialise() override;
  void HandleMessage(uint32_t message) override;

 private:
  Payload mData{};
  int32_t mText = MapEntityServices::kMissingText;
};

class cRegionClearEntity : public cMapEntity {
 public:
  struct Payload {
    float mHalfSecond;
    float mHalfFirst;
    float mHalfThird;
    cVector3 mCentre;
    cVector3 mAngles;
    uint32_t mClear[3];  // masks 1, 2 and 4
  };
  static_assert(sizeof(Payload) == 48);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void HandleMessage(uint32_t message) override;
  bool IsEnabled() const { return mbEnabled != 0; }

 private:
  Payload mData{};
  uint8_t mbEnabled = 0;
};
