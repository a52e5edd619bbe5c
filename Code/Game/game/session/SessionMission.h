// SessionMission: the session's running mission: its start and end, the
// result and its acknowledgement, the progress flags in the profile, the
// mission timers, the mission description and the rush's task list. The
// session owns one (GameSession::Mission()).
//
// Rules:
// - One mission at a time: a begin while one runs does nothing, and a
//   finish without one does nothing.
// - A progress flag outside 0..9, or without a current profile, reads 0
//   and writes nothing.
// - Main thread only.
#pragma once

#include <cstdint>

class GameSession;

class SessionMission {
 public:
  static constexpr int32_t kProgressFlags = 10;
  // The screen fade's follow-up that continues the player after a result.
  static constexpr int32_t kFadeActionContinuePlayer = 1;

  explicit SessionMission(GameSession& session) : mSession(session) {}
  SessionMission(const SessionMission&) = delete;
  SessionMission& operator=(const SessionMission&) = delete;

  // Nothing while a mission runs.
  void BeginMission(int32_t missionId, bool stopReplay);
  // instantFade: the fade stands dark at once.
  void ShowMissionResult(bool instantFade);
  // The screen fade's follow-up 2 once dark: the vehicle change's fade goes
  // on with the change; any other result is closed, viewport 0 fades back
  // in and the acknowledged flag is raised.
  void AcknowledgeResult();
  bool IsResultAcknowledged() const { return mResultAcknowledged != 0; }
  // First in every in-game frame: an ended mission finishes once viewport
  // 0's fade is no longer fading out.
  void PreUpdate();
  void FinishMission();
  bool HasMissionEnded() const { return mMissionEnded != 0; }
  bool IsMissionRunning() const { return mMissionRunning != 0; }
  int32_t GetRunningMissionId() const { return mMissionId; }
  // Enter and restart: activity, timers, viewport values and radar back to
  // their start; the running mission is left alone.
  void ResetMissionState();
  // A level's start: no mission, no HUD switches of one.
  void Reset();
  // The current profile's bytes for the setup's level and slot.
  void SetProgressFlagA(int32_t index, uint8_t value);
  void SetProgressFlagB(int32_t index, uint8_t value);
  void SetProgressFlagC(int32_t index);
  uint8_t GetProgressFlagA(int32_t index) const;
  uint8_t GetProgressFlagB(int32_t index) const;
  uint8_t GetProgressFlagC(int32_t index) const;
  // Stores 0.0 for a time not above 0.0 (a non-finite one too).
  void SetMissionTime(float seconds);
  float GetMissionTime() const { return mMissionTime; }
  void SetMissionTimeB(float seconds);
  float GetMissionTimeB() const { return mMissionTimeB; }
  // Stores both and notifies event 10.
  void SetMissionTimerState(bool shown, uint32_t value);
  bool IsMissionTimerShown() const { return mMissionTimerShown != 0; }
  uint32_t GetMissionTimerValue() const { return mMissionTimerValue; }
  void SetBonusHudFlag(bool flag) { mBonusHudFlag = flag ? 1 : 0; }
  void EnableRushScoreOnHud(bool flag);
  // The text of "MISSDESC_<mission name>" for the setup's level and slot;
  // "" when the progression or the text table lacks it.
  const char* GetMissionDescription() const;
  void ShowMissionDescription();
  // The rush's task box: every objective's text, done ones ticked.
  void UpdateObjectiveDisplay();
  // The rush's task list text into out (always terminated); its length.
  int32_t BuildRushTaskText(char* out, int32_t size) const;
  // Hands both to the objective list's loader; false without a list.
  bool LoadDeportationObjectives(const char* fileName, const char* levelName);

 private:
  GameSession& mSession;
  uint32_t mMissionRunning = 0;
  int32_t mMissionId = -1;
  uint32_t mMissionEnded = 0;
  uint32_t mResultAcknowledged = 0;
  uint32_t mReplayWasEnabled = 0;
  uint8_t mMissionTimerShown = 0;
  float mMissionTime = -1.0f;
  float mMissionTimeB = -1.0f;
  uint32_t mMissionTimerValue = 0;
  int32_t mAISpawnCount = 0;
  int32_t mScoreFactorAwards = 0;
  uint32_t mBonusHudFlag = 0;
  uint32_t mRushScoreOnHud = 0;
};
