// The game modes of the multiplayer and bonus games on the world's GameMode
// interface, the factory that makes them for the game-mode map entity, the
// players' ranking and the screen-rectangle conversion of the HUD and the
// front end.
//
// Rules:
// - The factory answers every mode id of the table (0 to 8); another id
//   gives null and the entity then runs no mode. Id 5 (the ragdoll contest)
//   is named by no mission type.
// - The party games (tag, theft, elimination and the bonus games) reach
//   the session, the vehicles and the HUD only through PartyWorld, which
//   the session installs; tests install a fake.
// - A mode's time limit comes from the game setup's minutes when it starts.
// - Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"
#include "game/controls/Controls.h"
#include "world/mapentity/MapEntities.h"

class Player;
class ModelInstance;

// Seconds a timed mode runs: the setup's minutes x 60 + 1.
float GetGameModeTimeLimit();

// Every player of the list gets mPosition = 1 + the number of the others
// whose score is strictly greater (equal scores share a place). Null
// entries are skipped. missionScore: rank by mMissionScore, else mScore.
void RankPlayers(Player* const* players, int32_t count, bool missionScore);

// A rectangle in pixels of the 640 x 480 screen, y from the top, into
// display space (-1 to 1, y up): left, bottom, width, height.
struct DisplayRect {
  float mLeft;
  float mBottom;
  float mWidth;
  float mHeight;
};
DisplayRect ScreenRectToViewport(float x, float y, float w, float h);

// The crash grab (mode 8): the players' scores over the time limit, crash
// scoring off.
class TimedMode : public GameMode {
 public:
  static constexpr int32_t kModeId = 8;
  void Begin() override { Start(); }
  void Start() override;
  // dt: seconds.
  int32_t Update(float dt) override;
  float GetTimeLeft() const { return mTimeLeft; }

 protected:
  // The session's players, ranked by the mode's score.
  virtual void RankSession();
  float mTimeLeft = 0.0f;
};

// The stunt contest (mode 7): the players' mission scores over the time
// limit, without the crash grab's HUD and feature changes.
class SimpleTimedMode : public TimedMode {
 public:
  static constexpr int32_t kModeId = 7;
  SimpleTimedMode() { mTimeLeft = 180.0f; }
  void Start() override;

 protected:
  void RankSession() override;
};

// ---- The party games ----

// What the party games ask of the session, the players' vehicles and the
// HUD. The base answers as a session without players; the session installs
// the real one.
class PartyWorld {
 public:
  static constexpr int32_t kSlots = 6;
  virtual ~PartyWorld();
  // The player of session slot 0..kSlots-1, or null.
  virtual Player* GetPlayer(int32_t slot);
  // The player's pad port, -1 for a player no pad drives.
  virtual int32_t GetPadPort(Player& player);
  // locked: the pad's controls are cut.
  virtual void SetInputLocked(Player& player, bool locked);
  virtual bool IsCrashed(Player& player);
  virtual void ClearCrashed(Player& player);
  virtual bool IsRagdollActive(Player& player);
  virtual float GetSpeed(Player& player);
  // The vehicle body's pose; false without a vehicle.
  virtual bool GetBodyPose(Player& player, cVector3* position, cMatrix33* orientation);
  virtual bool IsBodyGrounded(Player& player);
  // The rider's position (its ragdoll while one runs).
  virtual bool GetRiderPosition(Player& player, cVector3* position);
  // The largest side of the vehicle's bounding box.
  virtual float GetVehicleSize(Player& player);
  virtual float GetHeading(Player& player);
  virtual void ScaleTuning(Player& player, float scale);
  virtual void RestoreTuning(Player& player);
  // Radar markers: -1 when none could be had.
  virtual int32_t AddMarker(const cVector3& position);
  virtual void SetMarkerKind(int32_t id, bool marked);
  virtual void MoveMarker(int32_t id, const cVector3& position);
  // Viewport 0 follows the player (followCamera: the follow camera chosen).
  virtual void FollowWithViewport(Player& player, bool followCamera);
  virtual void SendSessionEvent(int32_t event);
  // ResetCounters and ClearAreaCounters, before the next turn.
  virtual void ResetTurnCounters(Player& player);
  // The frame timer's count, the seed of the tag draw.
  virtual uint32_t GetClockCount();
  // The HUD message of viewport 0; null hides it.
  virtual void ShowMessage(const char* text);
  // The bonus games' HUD score table.
  virtual void SetScoreTablePlayers(int32_t count);
  virtual void SetScoreTableScore(int32_t participant, float score);
  // The entity as the vehicle's respot point; false when the entity is
  // missing or disabled.
  virtual bool SetRespotEntity(Player& player, uint32_t entityId, bool oneShot);
  virtual void RequestRespot(Player& player);
  virtual void RespotNow(Player& player);
  // The player's whole respot (vehicle and rider) at once, past the fade.
  virtual void RespotPlayerNow(Player& player);
  // The vehicle's respotted flag.
  virtual bool IsRespotted(Player& player);
  virtual void ClearRespotted(Player& player);
  // Bails: the crash vector from the body's velocity and the crash started.
  virtual bool CrashesEnabled(Player& player);
  // The handling model's crash vector (world units per second).
  virtual void SetCrashVector(Player& player, const cVector3& vector);
  virtual void StartBail(Player& player);
  virtual float GetRagdollMeanSpeed(Player& player);
  // The ragdoll's contact speeds (up to 10); the number of records.
  virtual int32_t GetRagdollContactSpeeds(Player& player, float* speeds, int32_t capacity);
  // The tag icon: loaded by name, then placed each frame (grey: blinking).
  virtual void LoadIcon(const char* modelName);
  virtual void PlaceIcon(const cVector3& position, float yaw, bool grey);
  virtual void FreeIcon();
};
void SetPartyWorld(PartyWorld* world);
PartyWorld& GetPartyWorld();

// The values the tag scripts tune; a new tag game resets them.
struct TagSettings {
  float mImmuneTime = 3.0f;  // seconds without a tag after a tag
  float mHandicap = 0.2f;    // tuning scale of the chasers / of the holder
  float mRadius = 3.0f;      // kept for the scripts; the game does not read it
};
TagSettings& GetTagSettings();

// The letter game (mode 2): players take turns to beat a combo score; a
// failure costs a letter of the word, and the first to spell it ends it.
class EliminationMode : public GameMode {
 public:
  static constexpr int32_t kModeId = 2;
  static constexpr int32_t kMaxParticipants = 8;
  static constexpr int32_t kWordBytes = 8;  // 7 characters and the zero
  struct Participant {
    int32_t mSlot = -1;
    int32_t mLetters = 0;
    int32_t mBestCombo = 0;
    uint32_t mbInPlay = 0;
  };

  EliminationMode();
  ~EliminationMode() override;
  void SetupParticipants() override;
  void Begin() override;
  int32_t Update(float dt) override;
  int32_t GetScoreToPass() override { return mScoreToPass; }
  void* GetCurrentPlayer() override { return mpHolder; }
  void SetState(int32_t state) override;

  // The word's first letters the holder has, then a dot per letter left.
  void FormatHolderLine(char* out, size_t bytes) const;
  const char* GetWord() const { return mWord; }
  int32_t GetParticipantCount() const { return mCount; }
  const Participant& GetParticipant(int32_t i) const { return mParticipants[i]; }
  float GetTurnTime() const { return mTurnTime; }  // the stunt fight's clock, seconds
  Player* GetHolder() const { return mpHolder; }
  // The word cut to 7 bytes at a character boundary.
  static void CutWord(const char* text, char* out);
  // The session's current letter game, or null.
  static EliminationMode* GetCurrentGame();

 private:
  void Shuffle();
  void EndAttempt();
  void Judge();
  void LockEveryone();
  void LogRanking(int32_t loserSlot) const;

  int32_t mScoreToPass = 0;
  float mTurnTime = 0.0f;
  float mPauseTime = 0.0f;
  float mTurnLimit = 10.0f;
  char mWord[kWordBytes] = {};
  Player* mpHolder = nullptr;
  Participant mParticipants[kMaxParticipants];
  int32_t mCount = 0;
  int32_t mHolderIndex = -1;
  cRandom mRandom;  // never reseeded: every run shuffles alike
};

// The split-screen chase (modes 0 and 1): in tag the one tagged wants to
// pass it on; in theft the others want the holder's item.
class TagMode : public GameMode {
 public:
  static constexpr int32_t kTagModeId = 0;
  static constexpr int32_t kTheftModeId = 1;
  static constexpr int32_t kRecords = 8;  // one per pad port
  struct Record {
    float mTime = 0.0f;      // seconds held
    float mLastHeld = 0.0f;  // the game's clock when last held
    int32_t mPortPlusOne = -1;
  };

  explicit TagMode(bool tag);
  ~TagMode() override;
  void SetupParticipants() override;
  void Begin() override;
  int32_t Update(float dt) override;
  void* GetCurrentPlayer() override { return mpIt; }

  bool IsTag() const { return mbTag != 0; }
  Player* GetIt() const { return mpIt; }
  bool IsIconGrey() const { return mbIconGrey != 0; }
  float GetTimeLeft() const { return mTimeLimit - mElapsed; }  // seconds
  // The ranked records after the end (ordered by port before).
  const Record& GetRecord(int32_t i) const { return mScores[i]; }
  // Ranks the records: tag puts the last "it" last and the others by least
  // time; theft by most time. Ties by the last-held time.
  void Rank();
  // The mode the session runs, or null.
  static TagMode* GetCurrentGame();

 private:
  int32_t PlayerCount(Player** players) const;
  void HandOver(Player* to);
  void PlaceIcon();
  void TouchTest();

  Player* mpIt = nullptr;
  float mElapsed = 0.0f;
  uint32_t mbRunning = 0;
  float mTimeLimit = 0.0f;
  float mSinceTag = 0.0f;
  Record mScores[kRecords];
  uint32_t mbTag = 1;
  uint32_t mbIconGrey = 0;
  cRandom mRandom;
};

// The turn machinery the bonus games share: the session's players take
// turns in set-up order, one attempt each per round over three rounds; each
// turn puts the player on the start point, the only viewport follows them,
// a countdown shows "PLAYER %d" and "    GO!!!   ", and every input stays
// locked between turns and once the game is over.
class TurnBasedMode : public GameMode {
 public:
  static constexpr int32_t kMaxParticipants = 6;
  static constexpr int32_t kRounds = 3;
  static constexpr int32_t kStateTurnOver = 6;
  // mBestDistance is the jump and bail games' best; the others keep
  // whole points in mBest.
  struct Participant {
    int32_t mSlot = -1;
    int32_t mBest = 0;
    int32_t mAttempts = 0;
    float mBestDistance = 0.0f;
  };

  void SetParams(uint32_t startEntityId, uint32_t targetEntityId) override;
  void* GetCurrentPlayer() override { return mpCurrentPlayer; }

  int32_t GetParticipantCount() const { return mCount; }
  const Participant& GetParticipant(int32_t i) const { return mParticipants[i]; }

 protected:
  // The records made anew, one per session player; round 0.
  void MakeParticipants();
  void LockEveryone();
  // The next turn: timers 0, the countdown state, every input locked, the
  // next participant chosen and put on the start point. False when there
  // is no turn to play (after the last round the state is finished).
  bool BeginTurn(int32_t countdownState, bool followCamera);
  // The locked-input start of Update: true (every input locked) while the
  // game has not started, is over or has no player to follow.
  bool HoldWhileIdle();
  // The countdown; the running state once it says go. dt: seconds.
  void Countdown(float dt);
  // After the judging: back on the respot point, then the next turn unless
  // the game is over.
  void NextTurn();
  // How the mode puts a player on the start point: at once, or behind the
  // screen fade.
  virtual void RespotToPoint(Player& player) = 0;
  // The respot after the judging.
  virtual void RespotAfterTurn(Player& player) { RespotToPoint(player); }

  Participant mParticipants[kMaxParticipants];
  int32_t mCount = 0;
  int32_t mRound = 0;
  int32_t mCurrentIndex = -1;
  Player* mpCurrentPlayer = nullptr;
  uint32_t mStartEntity = 0;
  uint32_t mTargetEntity = 0;
  float mCountdown = 0.0f;
  float mTurnTime = 0.0f;
  char mText[64] = {};

 private:
  // The target becomes the respot point only once the respot to the start
  // has run: a respot behind the fade would otherwise land on the target.
  void SelectTarget();
  uint32_t mbTargetPending = 0;
};

// The turn-based bonus games (modes 3, 4, 6): best combo, longest jump or
// longest bail over three rounds.
class TopScoreMode : public TurnBasedMode {
 public:
  static constexpr int32_t kStatePause = 4;
  static constexpr int32_t kStateCountdown = 5;
  enum Variant : int32_t { kScore = 0, kJump = 1, kBail = 2 };

  explicit TopScoreMode(int32_t variant);
  ~TopScoreMode() override;
  void SetupParticipants() override;
  void Begin() override;
  void Activate() override;
  void Deactivate() override;
  int32_t Update(float dt) override;

  // The results page: participant i's slot and best (float) score.
  int32_t GetParticipantId(int32_t i) const;
  float GetParticipantScore(int32_t i) const;
  int32_t GetLeader() const { return mLeader; }
  int32_t GetTopScore() const { return mTopScore; }
  int32_t GetVariant() const { return mVariant; }
  float GetLiveDistance() const { return mLiveDistance; }  // metres, while measuring
  const char* GetText() const { return mText; }
  static TopScoreMode* GetCurrentGame();
  // The scores box: a line per participant, best first (equal bests in
  // turn order), "<noun> <port + 1>" and the best; cut to bytes.
  void FormatScores(char* out, size_t bytes) const;

 private:
  void RespotToPoint(Player& player) override;
  void RespotAfterTurn(Player& player) override;
  void Running(float dt);
  void EndTurn();
  void Judge();

  int32_t mVariant = kScore;
  int32_t mTopScore = 0;
  float mTopDistance = 0.0f;
  int32_t mLeader = 1;
  uint32_t mbMeasuring = 0;
  uint32_t mbWasGrounded = 0;
  uint32_t mbStarted = 0;
  float mDistance = 0.0f;
  float mGroundTime = 0.0f;
  uint32_t mbBailed = 0;
  float mRestTime = 0.0f;
  cVector3 mStartPosition{0.0f, 0.0f, 0.0f};
  float mLiveDistance = 0.0f;
  uint32_t mbHudReady = 0;  // the HUD's score table has its player count
  uint32_t mbRespottedInTurn = 0;
};

// The ragdoll contest (mode 5): points for the rider's hard contacts with
// the world. No mission type names it.
class RagdollContestMode : public TurnBasedMode {
 public:
  static constexpr int32_t kModeId = 5;
  static constexpr int32_t kParts = 10;

  RagdollContestMode();
  ~RagdollContestMode() override;
  void SetupParticipants() override;
  void Begin() override;
  void Activate() override { mbActive = 1; }
  void Deactivate() override { mbActive = 0; }
  int32_t Update(float dt) override;

  int32_t GetPartScore(int32_t k) const { return mPartScores[k]; }
  int32_t GetBonus() const { return mBonus; }
  int32_t GetBestScore() const { return mBestScore; }

 private:
  void RespotToPoint(Player& player) override;
  void Running(float dt);
  void Judge();
  void OnRunEnded(uint32_t eventId, uint32_t playerNumber, uint32_t value);
  void Unsubscribe();

  Player* mpListened[kMaxParticipants] = {};
  int32_t mPartScores[kParts] = {};
  int32_t mBonus = 0;
  cVector3 mLastRiderPosition{0.0f, 0.0f, 0.0f};
  int32_t mBestScore = 0;
  int32_t mLeaderIndex = -1;
  uint32_t mbActive = 0;
  PlayerEventDelegate<RagdollContestMode> mRunEnded{this, &RagdollContestMode::OnRunEnded};
};

// The factory behind the map-entity services: a new mode for the mode id,
// or null outside the table.
GameMode* CreateGameModeById(int32_t modeId);
