// The mission flow: the mission controller (kind 107), the mission start
// (118), the start, success and failure notices (132, 131, 104), the
// mission timer (60), the score target (50), the mission stop (117), the
// level exit (108) and the game-mode controller (123).
//
// Rules:
// - They reach the in-game state, the session's mission values, the HUD and
//   the game modes only through the services.
// - The mission-timer speed factor is stored for the script but the
//   countdown counts plain substep time, as the game always has.
// - Main thread only.
#pragma once

#include <cstdint>

#include "world/mapentity/GameMode.h"
#include "world/mapentity/MapEntity.h"
#include "world/mapentity/MapEntityServices.h"

// The program-wide mission-timer speed factor (1.0 after every timer's
// Reset).
void SetMissionTimerSpeedMultiplier(float factor);
float GetMissionTimerSpeedMultiplier();

class cMissionEntity : public cMapEntity, public MapEntityEventSink {
 public:
  struct Payload {
    uint32_t mMissionId;
    MapEntityMessagePair mSuccess;
    MapEntityMessagePair mFailure;
    uint32_t mUnread;
    uint32_t mStartEntity;
    uint32_t mEndEntity;
    uint32_t mHudOverride[2];
    uint32_t mStartArgument;
  };
  static_assert(sizeof(Payload) == 44);
  enum State : int32_t { kIdle = 0, kBegun = 1, kRunning = 2 };

  ~cMissionEntity() override;
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  void OnMapEntityEvent(int32_t event, intptr_t value) override;
  int32_t GetState() const { return mState; }

 private:
  void Unsubscribe();
  Payload mData{};
  int32_t mState = kIdle;
  uint8_t mbSuccess = 0;
  bool mbSubscribed = false;
};

class cMissionStartEntity : public cMapEntity {
 public:
  uint32_t GetDataSize() override { return 1; }
  void* GetData() override { return nullptr; }
  void Reset() override;
  void HandleMessage(uint32_t message) override;

 private:
  uint8_t mbDone = 0;
};

// Kinds 132 (start), 131 (success) and 104 (failure).
class cMissionNoticeEntity : public cMapEntity {
 public:
  enum Notice : int32_t { kStart = 0, kSuccess = 1, kFailure = 2 };
  explicit cMissionNoticeEntity(Notice notice) : mNotice(notice) {}
  uint32_t GetDataSize() override { return 1; }
  void* GetData() override { return nullptr; }
  void HandleMessage(uint32_t message) override;

 private:
  Notice mNotice;
};

class cMissionTimerEntity : public cMapEntity {
 public:
  struct Payload {
    int32_t mSeconds;
    MapEntityMessagePair mOut;
    uint32_t mShown;
  };
  static_assert(sizeof(Payload) == 16);

  cMissionTimerEntity* AsMissionTimer() override { return this; }
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  // Adds to the time left (the player action).
  void AddSeconds(int32_t seconds);
  float GetRemaining() const { return mRemaining; }
  bool IsRunning() const { return mbRunning != 0; }
  bool IsArmed() const { return mbArmed != 0; }

 private:
  Payload mData{};
  float mRemaining = 0.0f;
  uint8_t mbRunning = 0;
  uint8_t mbArmed = 0;
};

class cScoreTargetEntity : public cMapEntity {
 public:
  struct Payload {
    int32_t mPoints;
    MapEntityMessagePair mReached;
    uint32_t mHideBar;
  };
  static_assert(sizeof(Payload) == 16);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  bool IsDone() const { return mbDone != 0; }
  int32_t GetStartScore() const { return mStartScore; }

 private:
  int32_t CurrentScore() const;
  Payload mData{};
  int32_t mStartScore = 0;
  uint32_t mbBarShown = 0;
  uint8_t mbDone = 0;
};

// Kinds 117 (mission stop) and 108 (level exit).
class cMissionStopEntity : public cMapEntity {
 public:
  struct Payload {
    uint32_t mWord;  // 117: entity triggered at the stop; 108: go to a level
    int32_t mLevelPlusOne;
    int32_t mSlotPlusOne;
  };
  static_assert(sizeof(Payload) == 12);

  explicit cMissionStopEntity(bool levelExit) : mbLevelExit(levelExit) {}
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  bool IsDone() const { return mbDone != 0; }

 private:
  Payload mData{};
  bool mbLevelExit;
  uint8_t mbDone = 0;
};

class cGameModeEntity : public cMapEntity {
 public:
  struct Payload {
    MapEntityMessagePair mEnd;
    uint32_t mUnread;
    uint32_t mParams[2];
    uint32_t mUnreadTail[3];
  };
  static_assert(sizeof(Payload) == 32);

  ~cGameModeEntity() override;
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  // The mode index of a game setup's mission type, -1 for none.
  static int32_t ModeIndexOf(int32_t missionType);
  GameMode* GetMode() const { return mpMode; }
  bool IsFinished() const { return mbFinished != 0; }

 private:
  void FreeMode();
  void EndGame();
  Payload mData{};
  GameMode* mpMode = nullptr;
  uint8_t mbGameStarted = 0;
  uint8_t mbFinished = 0;
  int32_t mModeIndex = -1;
};
