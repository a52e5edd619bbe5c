// The mission controller, start, notices, timer, score target, stop, level
// exit and game-mode controller.
#include "world/mapentity/MissionEntities.h"

#include "Kiln/DebugOutput.h"

namespace {

// One factor shared by all mission timers. The Reset of any timer puts it back to 1.
float gTimerSpeed = 1.0f;
// Not owned here. The game-mode controller owns the mode and clears this pointer before it deletes
// it.
GameMode* gpCurrentMode = nullptr;

constexpr int32_t kNoticeStart = 0;
constexpr int32_t kNoticeFailed = 2;
constexpr int32_t kNoticeSuccess = 3;

// The mission controller hears these three.
constexpr int32_t kMissionEvents[] = {MapEntityServices::kEventMissionStartNotice, MapEntityServices::kEventMissionEnd,
                                      MapEntityServices::kEventMissionSuccess};

}  // namespace

void SetMissionTimerSpeedMultiplier(float factor) { gTimerSpeed = factor; }
float GetMissionTimerSpeedMultiplier() { return gTimerSpeed; }

GameMode::~GameMode() = default;
GameMode* GameMode::GetCurrent() { return gpCurrentMode; }
void GameMode::SetCurrent(GameMode* mode) { gpCurrentMode = mode; }

// ---- Mission controller ----

cMissionEntity::~cMissionEntity() { Unsubscribe(); }

void cMissionEntity::Unsubscribe() {
  // The flag makes a second call harmless, as Deactivate and the destructor both come here. The
  // services are given a raw pointer to this controller, so it has to be withdrawn before the
  // controller goes away.
  if (!mbSubscribed) return;
  for (int32_t event : kMissionEvents) GetMapEntityServices().UnsubscribeSessionEvent(event, this);
  mbSubscribed = false;
}

void cMissionEntity::Reset() {
  cMapEntity::Reset();
  MapEntityServices& services = GetMapEntityServices();
  services.SetActivityType(3);
  // A restart resets a subscribed controller again: one listener only.
  if (!mbSubscribed) {
    for (int32_t event : kMissionEvents) services.SubscribeSessionEvent(event, this);
    mbSubscribed = true;
  }
  mState = kIdle;
  mbSuccess = 0;
  // Asks for a single Update, which starts the mission if it is not yet running and then switches
  // updating off again.
  SetUpdating(true);
}

void cMissionEntity::Update(float dt) {
  cMapEntity::Update(dt);
  MapEntityServices& services = GetMapEntityServices();
  if (services.GetInGameSubState() != MapEntityServices::kSubStateRunning) services.StartMission();
  SetUpdating(false);
}

void cMissionEntity::HandleMessage(uint32_t message) {
  MapEntityServices& services = GetMapEntityServices();
  // The states go from idle to begun here, to running at the start notice and back to idle at the
  // end event. An activate in any state but idle is ignored, so a mission is not begun twice.
  if (message == kMapEntityActivate && mState == kIdle) {
    mState = kBegun;
    services.BeginMission(mData.mMissionId, mData.mStartArgument);
    services.SetProgressFlag(MapEntityServices::kProgressBegun, mData.mMissionId);
  } else if (message == kMapEntityDeactivate && mState != kIdle) {
    // The second argument is true for a mission begun but not yet running, and false for a running
    // one.
    services.ShowMissionResult(mData.mMissionId, mState != kRunning);
  }
}

void cMissionEntity::OnMapEntityEvent(int32_t event, intptr_t) {
  MapEntityServices& services = GetMapEntityServices();
  // A start notice counts only after an activate message. In any other state it neither triggers
  // the start entity nor clears the success flag.
  if (event == MapEntityServices::kEventMissionStartNotice && mState == kBegun) {
    // A first word of 0 means the mission has no HUD override. The end event makes the same test
    // before clearing one.
    if (mData.mHudOverride[0] != 0) services.SetHudOverride(mData.mHudOverride[0], mData.mHudOverride[1]);
    SendMessageById(mData.mStartEntity, kMapEntityTrigger);
    mbSuccess = 0;
    mState = kRunning;
    DebugPrintf("Map entities: mission %u running\n", mData.mMissionId);
  } else if (event == MapEntityServices::kEventMissionSuccess && mState == kRunning) {
    // Success is only noted here. The pair goes out at the end event: start, success, end sends
    // the success pair, while start, end sends the failure pair.
    mbSuccess = 1;
  } else if (event == MapEntityServices::kEventMissionEnd && mState != kIdle) {
    if (mData.mHudOverride[0] != 0 && services.IsHudOverrideSet()) services.ClearHudOverride();
    const bool wasRunning = mState == kRunning;
    // Back to idle before the messages go out, so whatever they set off finds the controller ready
    // to begin again.
    mState = kIdle;
    // A mission that ends while merely begun never triggered its start entity, so neither the end
    // entity nor a pair is sent for it.
    if (!wasRunning) return;
    SendMessageById(mData.mEndEntity, kMapEntityTrigger);
    SendPair(mbSuccess != 0 ? mData.mSuccess : mData.mFailure);
  }
}

void cMissionEntity::Deactivate() {
  cMapEntity::Deactivate();
  Unsubscribe();
}

// ---- Mission start ----

void cMissionStartEntity::Reset() {
  cMapEntity::Reset();
  mbDone = 0;
  GetMapEntityServices().SetActivityType(1);
}

void cMissionStartEntity::HandleMessage(uint32_t message) {
  // Starts the mission once per Reset. Later triggers are ignored.
  if (message != kMapEntityTrigger || mbDone != 0) return;
  mbDone = 1;
  GetMapEntityServices().StartMission();
}

// ---- Notices ----

void cMissionNoticeEntity::HandleMessage(uint32_t message) {
  if (message != kMapEntityTrigger) return;
  MapEntityServices& services = GetMapEntityServices();
  static constexpr const char* kNames[] = {"start", "success", "failure"};
  // The notice indexes the name table, so it must lie within 0 to 2 and the table must keep the
  // order of its values.
  DebugPrintf("Map entities: mission notice %s\n", kNames[mNotice]);
  switch (mNotice) {
    case kStart:
      services.StampMissionClock();
      // This event is what moves a begun mission controller to running and makes it trigger its
      // start entity.
      services.NotifySessionEvent(MapEntityServices::kEventMissionStartNotice, 0);
      services.SetProgressFlag(MapEntityServices::kProgressStarted, services.GetRunningMissionId());
      services.ResetNotices();
      services.ShowNotice("MESSAGEBOX_MISSIONSTART", kNoticeStart);
      return;
    case kSuccess: {
      // The id is read once, before the flag and the event, so both name the same mission.
      const uint32_t mission = services.GetRunningMissionId();
      services.SetProgressFlag(MapEntityServices::kProgressCompleted, mission);
      services.NotifySessionEvent(MapEntityServices::kEventMissionSuccess, static_cast<intptr_t>(mission));
      services.ShowNotice("MESSAGEBOX_MISSIONSUCCESS", kNoticeSuccess);
      return;
    }
    case kFailure:
      // The mission controller does not subscribe to this event. It sends its failure pair at the
      // end event because no success was noted.
      services.NotifySessionEvent(MapEntityServices::kEventMissionFailure, 0);
      for (int32_t slot = 0; slot < MapEntityServices::kMaxPlayers; ++slot) {
        if (!services.HasPlayer(slot) || services.GetControllerType(slot) != MapEntityServices::kControllerPad)
          continue;
        // Of the players on a pad, only those who crashed or are off their vehicle get their
        // result shown here.
        if (services.IsVehicleCrashed(slot) || !services.IsRiderOnVehicle(slot)) services.ShowPlayerResult(slot);
      }
      services.ShowNotice("MESSAGEBOX_MISSIONFAILED", kNoticeFailed);
      return;
  }
}

// ---- Mission timer ----

void cMissionTimerEntity::Reset() {
  cMapEntity::Reset();
  mbRunning = 0;
  // Armed from the start, so a trigger works without an activate message before it.
  mbArmed = 1;
  gTimerSpeed = 1.0f;
}

void cMissionTimerEntity::AddSeconds(int32_t seconds) {
  // A negative number takes time away. The shown clock follows at the next Update, and a later
  // trigger replaces the sum with the payload's seconds.
  mRemaining += static_cast<float>(seconds);
  DebugTrace("Map entities: mission timer %08x given %d s (%.1f s left)\n", GetId(), static_cast<int>(seconds),
             static_cast<double>(mRemaining));
}

void cMissionTimerEntity::HandleMessage(uint32_t message) {
  MapEntityServices& services = GetMapEntityServices();
  const bool shown = mData.mShown != 0;
  switch (message) {
    case kMapEntityTrigger:
      // Disarmed by a deactivate message until the next activate or reset. While armed, a trigger
      // restarts the full time even if the countdown is already going.
      if (mbArmed == 0) return;
      SetUpdating(true);
      mRemaining = static_cast<float>(mData.mSeconds);
      mbRunning = 1;
      if (shown) {
        services.SetMissionTimerState(true, GetId());
        services.SetMissionTimeB(mRemaining);
        services.SetMissionTime(mRemaining);
      }
      return;
    case kMapEntityActivate:
      // Resumes a countdown that was paused, with what it had left: deactivated at 12.5 s, it goes
      // on from 12.5 s. One that ran out has cleared this flag and stays stopped.
      if (mbRunning != 0) {
        SetUpdating(true);
        if (shown) services.SetMissionTimerState(true, GetId());
      }
      mbArmed = 1;
      return;
    case kMapEntityDeactivate:
    case kMapEntityReset:
      if (shown) services.SetMissionTimerState(false, GetId());
      SetUpdating(false);
      // Both messages stop the countdown and withdraw the shown timer, but only a reset leaves it
      // open to the next trigger.
      mbArmed = message == kMapEntityReset ? 1 : 0;
      return;
    default: return;
  }
}

void cMissionTimerEntity::Update(float dt) {
  cMapEntity::Update(dt);
  MapEntityServices& services = GetMapEntityServices();
  // The countdown stands still while a replay plays, so watching one costs no mission time.
  if (services.IsReplayPlaying()) return;
  // The speed factor is not applied: the countdown has always run on plain
  // substep time, and missions are timed for that.
  mRemaining -= dt;
  if (mData.mShown != 0) services.SetMissionTime(mRemaining);
  if (mRemaining > 0.0f) return;
  // Cleared so that an activate does not resume a finished countdown, which would send the pair
  // again. The timer stays armed, and a new trigger can start it over.
  mbRunning = 0;
  SetUpdating(false);
  SendPair(mData.mOut);
}

// ---- Score target ----

int32_t cScoreTargetEntity::CurrentScore() const {
  MapEntityServices& services = GetMapEntityServices();
  // With any number of human players but one the score reads as 0, so a target with positive
  // points is not reached from a start score of 0.
  return services.GetHumanPlayerCount() == 1 ? services.GetMissionScore() : 0;
}

void cScoreTargetEntity::Reset() {
  cMapEntity::Reset();
  GetMapEntityServices().SetMapEntityBarFlag(true);
  // Counts from a score of 0 here, while the reset message below counts from the score at that
  // moment.
  mStartScore = 0;
  mbBarShown = 0;
  mbDone = 0;
  SetUpdating(true);
}

void cScoreTargetEntity::HandleMessage(uint32_t message) {
  MapEntityServices& services = GetMapEntityServices();
  const bool hidden = mData.mHideBar != 0;
  switch (message) {
    case kMapEntityReset:
      // Only points made from now on count. With a target of 5000 and a score of 2000 now, a score
      // of 3500 leaves 3500 on the bar, and the target is reached at 7000.
      mStartScore = CurrentScore();
      mbDone = 0;
      SetUpdating(true);
      if (!hidden) {
        // The bar takes the points still missing and then the whole target, so it starts full and
        // runs down to 0.
        services.SetScoreWatcherBar(mData.mPoints, mData.mPoints);
        services.ShowHudElement(MapEntityServices::kHudElementScoreBar);
        mbBarShown = 1;
      }
      return;
    case kMapEntityActivate:
      // A target already reached stays quiet until it is reset. The start score is kept through a
      // pause, so points made while deactivated count as well.
      if (mbDone == 0) SetUpdating(true);
      return;
    case kMapEntityDeactivate:
      SetUpdating(false);
      if (!hidden) {
        services.SetScoreWatcherBar(0, mData.mPoints);
        // Hides the element only if this entity showed it.
        if (mbBarShown != 0) services.HideHudElement(MapEntityServices::kHudElementScoreBar);
      }
      mbBarShown = 0;
      return;
    default: return;
  }
}

void cScoreTargetEntity::Update(float dt) {
  cMapEntity::Update(dt);
  if (mbDone != 0) return;
  MapEntityServices& services = GetMapEntityServices();
  const bool hidden = mData.mHideBar != 0;
  const int32_t gained = CurrentScore() - mStartScore;
  if (gained >= mData.mPoints) {
    // Set before the pair is sent, so the target reports once. Only a reset opens it again.
    mbDone = 1;
    SetUpdating(false);
    char name[12];
    DebugPrintf("Map entities: score target %s reached (%d points)\n", GetEntityName(GetId(), name), gained);
    if (!hidden) services.SetScoreWatcherBar(0, mData.mPoints);
    SendPair(mData.mReached);
    return;
  }
  if (!hidden) services.SetScoreWatcherBar(mData.mPoints - gained, mData.mPoints);
}

// ---- Mission stop and level exit ----

void cMissionStopEntity::Reset() {
  cMapEntity::Reset();
  mbDone = 0;
}

void cMissionStopEntity::HandleMessage(uint32_t message) {
  if (message != kMapEntityTrigger || mbDone != 0) return;
  // The trigger only asks for updates. The work is done in Update, which can wait for the right
  // sub-state.
  SetUpdating(true);
  mbDone = 1;
}

void cMissionStopEntity::Update(float dt) {
  cMapEntity::Update(dt);
  MapEntityServices& services = GetMapEntityServices();
  const int32_t subState = services.GetInGameSubState();
  if (!mbLevelExit) {
    // Returns with updating still on, so a stop triggered too early is tried again at each Update
    // until the mission runs.
    if (subState != MapEntityServices::kSubStateRunning) return;
    services.StopForEnding();
    // For a mission stop the word is the id of the entity to trigger. For a level exit it only
    // chooses between changing level and ending the mission.
    SendMessageById(mData.mWord, kMapEntityTrigger);
    SetUpdating(false);
    return;
  }
  if (mData.mWord != 0) {
    // The payload counts from one; level 0 stores -1 as it always has, and
    // the level loader refuses that number. The lowest word wraps to the
    // highest (refused as well) instead of overflowing.
    auto fromOne = [](int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) - 1u); };
    // A payload of level 5 and slot 1 goes to level 4, slot 0.
    services.GoToLevel(fromOne(mData.mLevelPlusOne), fromOne(mData.mSlotPlusOne));
  } else if (subState == MapEntityServices::kSubStateRunning || subState == MapEntityServices::kSubStateResults) {
    services.EndMission();
  }
  // The level exit acts on one Update and does not wait: in other sub-states with a word of 0,
  // nothing is ended.
  SetUpdating(false);
}

// ---- Game-mode controller ----

int32_t cGameModeEntity::ModeIndexOf(int32_t missionType) {
  // The indices have a gap: type 13 gives 4 and type 14 gives 6, and no type gives 5. EndGame
  // chooses by these same numbers.
  switch (missionType) {
    case 7: return 0;
    case 8: return 1;
    case 9: return 2;
    case 11: return 3;
    case 13: return 4;
    case 14: return 6;
    case 16: return 7;
    case 17: return 8;
    default: return -1;
  }
}

cGameModeEntity::~cGameModeEntity() { FreeMode(); }

void cGameModeEntity::FreeMode() {
  if (mpMode == nullptr) return;
  // Cleared before the delete, so GetCurrent does not hand out a deleted mode. A mode set by
  // someone else is left in place.
  if (GameMode::GetCurrent() == mpMode) GameMode::SetCurrent(nullptr);
  delete mpMode;
  mpMode = nullptr;
}

void cGameModeEntity::Reset() {
  cMapEntity::Reset();
  MapEntityServices& services = GetMapEntityServices();
  // A restart resets the controller again, so the mode of the last round is deleted before a new
  // one is made.
  FreeMode();
  mModeIndex = ModeIndexOf(services.GetMissionType());
  // Other mission types have no game mode: the calls on it are skipped and
  // nothing ends the game, but the trigger still starts the mission.
  if (mModeIndex >= 0) mpMode = services.CreateGameMode(mModeIndex);
  GameMode::SetCurrent(mpMode);
  mbGameStarted = 0;
  mbFinished = 0;
  services.SetActivityType(1);
  SetUpdating(true);
}

void cGameModeEntity::HandleMessage(uint32_t message) {
  switch (message) {
    case kMapEntityTrigger:
      // One start per Reset. The mode gets its parameters first, then its participants, and begins
      // last.
      if (mbGameStarted != 0) return;
      GetMapEntityServices().StartMission();
      mbGameStarted = 1;
      if (mpMode != nullptr) {
        mpMode->SetParams(mData.mParams[0], mData.mParams[1]);
        mpMode->SetupParticipants();
        mpMode->Begin();
      }
      return;
    case kMapEntityActivate:
      if (mpMode != nullptr) mpMode->Activate();
      return;
    case kMapEntityDeactivate:
      if (mpMode != nullptr) mpMode->Deactivate();
      return;
    default: return;
  }
}

void cGameModeEntity::Update(float dt) {
  cMapEntity::Update(dt);
  // Does not ask whether the game was started: the mode is updated from Reset on, also before the
  // trigger. Once finished, it is left alone.
  if (mbFinished != 0 || mpMode == nullptr) return;
  if (mpMode->Update(dt) == GameMode::kStateFinished) EndGame();
}

void cGameModeEntity::EndGame() {
  // Set first, so Update does not end the game a second time.
  mbFinished = 1;
  SendPair(mData.mEnd);
  MapEntityServices& services = GetMapEntityServices();
  // Index 2 ends the mission and offers a retry. Indices 3, 4 and 6 show their scores and offer a
  // retry without ending the mission here. The rest, 0, 1, 7 and 8, just end it.
  switch (mModeIndex) {
    case 2:
      services.EndMission();
      services.ShowRetryBox();
      return;
    case 3:
    case 4:
    case 6:
      services.ShowBonusGameScores(mModeIndex);
      services.ShowRetryBox();
      return;
    default: services.EndMission(); return;
  }
}

void cGameModeEntity::Deactivate() {
  cMapEntity::Deactivate();
  // Unlike the deactivate message, which only passes the call to the mode, this deletes it. A new
  // mode comes with the next Reset.
  FreeMode();
}
