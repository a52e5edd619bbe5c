// Objective: one task of a mission, made from a "DeportationObjective"
// element of an objective file by the name in its "Type" attribute. It
// listens to one player event of the first player or one session event, or
// checks itself once a frame; when its condition is met it raises its done
// flag, and the objective list books, stores and announces it.
//
// Rules:
// - 28 kinds; 27 single conditions and the container, which groups others.
// - Create makes nothing for a missing or unknown "Type", a target key that
//   is not an integer, a MissionId outside 0 to 7 (its record would lie
//   outside the block's 36), each with a message; a container refuses
//   children past 18 with a message.
// - An objective registers its listener in Load and removes it in
//   RemoveListeners; the owner calls RemoveListeners before deleting it.
// - What the objectives ask of the game (the first player, the clocks, the
//   vehicle kind, the mission, the map entities) goes through
//   ObjectiveServices; tests install their own.
// - Main thread only.
#pragma once

#include <cstdint>

#include "game/controls/Controls.h"
#include "game/setup/Setup.h"

class Player;
class cSerialiser;
struct MissionInfo;

// What the objectives, the objective list and the unlock manager ask of the
// game. The base class answers from the session, the HUD and the sound
// system; tests install their own.
class ObjectiveServices {
 public:
  virtual ~ObjectiveServices();
  // The first player (slot 0), whose events objectives listen to; null when
  // there is none.
  virtual Player* GetFirstPlayer();
  virtual int32_t CountHumanPlayers();
  // The session's current vehicle kind (1 the player's own ... 11 ATV).
  virtual uint32_t GetCurrentVehicleKind();
  virtual bool IsMissionRunning();
  // The in-game level and run clocks, seconds.
  virtual float GetLevelClock();
  virtual void SetLevelClock(float seconds);
  virtual float GetRunClock();
  // The session's activity type (2 a race, 3 a challenge).
  virtual int32_t GetActivityType();
  // The level table's mission of a level and slot, or null.
  virtual const MissionInfo* GetMissionInfo(int32_t level, int32_t slot);
  // Message `message` to the map entity of that name.
  virtual void SendEntityMessage(const char* entityName, int32_t message);
  // Whether an entry of the player's banked combo scored at least `target`
  // with an air trick (ground false) or a ground trick (ground true).
  virtual bool HasBankedTrickScore(Player& player, int32_t target, bool ground);
  // Map entities' persistent states: restored from and saved into a block.
  virtual void RestoreEntityStates(const struct MissionBlock& block);
  virtual void SaveEntityStates(struct MissionBlock& block);
  // ---- Unlock notices ----
  virtual bool IsInGame();
  // Viewport 0's HUD can show a notice (none showing, no mission, no replay).
  virtual bool CanHudShowNotice();
  virtual void PlayUnlockedSound();
  virtual void ShowNotice(const char* title, const char* text);
  virtual void ResetReplay();
};
// Null restores the program's.
void SetObjectiveServices(ObjectiveServices* services);
ObjectiveServices& GetObjectiveServices();

class Objective : public SessionListener {
 public:
  static constexpr int32_t kMiniVehicleCount = 12;
  static constexpr int32_t kMissionIdLimit = 8;  // records 28 to 35
  // The id of "DEBUG__STRING_LOOKUP_FAILED", what a text naming no string
  // shows. Found by name: our string table's order is its own.
  static int32_t StringLookupFailed();

  // The kinds, in the order Create tests their names.
  enum Kind : int32_t {
    kMission,
    kAirTime,
    kPlayerDeportationGift,
    kTotalScore,
    kPedsRunOver,
    kVandalismCombo,
    kCarJump,
    kBloodLoss,
    kTotalBodyBags,
    kTotalBrokenBones,
    kBrokenBone,
    kTransfer,
    kObjectCollect,
    kSmasher,
    kBailTarget,
    kLongWheelie,
    kLongStoppie,
    kLongJump,
    kLongBloodMark,
    kAerialRotation,
    kPedToss,
    kBailPoseIntoPed,
    kComboScore,
    kTrickScore,
    kHighJump,
    kHighBail,
    kLongBail,
    kContainer,
  };
  static constexpr int32_t kKindCount = 28;
  static const char* GetKindName(int32_t kind);

  // Reads "Type" at the serialiser's current element and makes and loads an
  // objective of that kind; null (with a message where the data is wrong)
  // when none can be made.
  static Objective* Create(cSerialiser& s);

  explicit Objective(Kind kind);
  ~Objective() override;
  Objective(const Objective&) = delete;
  Objective& operator=(const Objective&) = delete;

  virtual int32_t GetChildCount() const;
  virtual int32_t GetState() const;
  virtual void SetState(int32_t state);
  virtual bool IsChildDone(int32_t child) const;
  virtual void SetChildDone(int32_t child);
  // A mission objective answers for its mission: the briefing panel finds
  // the running mission's row and its restart by it.
  virtual int32_t GetMissionId() const { return mKind == kMission ? mTarget : -1; }
  // The common keys and the kind's own; false when the objective must not
  // be made.
  virtual bool Load(cSerialiser& s);
  virtual void RemoveListeners();
  virtual void PerFrameCheck();

  // The mini-vehicle index is 0 or the session's vehicle kind.
  bool IsActive() const;
  Kind GetKind() const { return mKind; }
  bool IsDone() const { return mbDone != 0; }
  void SetDone() { mbDone = 1; }

  void OnSessionEvent(int32_t eventId, intptr_t value) override;
  void OnPlayerEvent(uint32_t eventId, uint32_t playerNumber, uint32_t value);

  int32_t mShortDescription = StringLookupFailed();
  int32_t mLongDescription = StringLookupFailed();
  int32_t mLongDescription2 = StringLookupFailed();
  int32_t mMediumDescription = StringLookupFailed();
  uint32_t mbSecret = 0;
  uint32_t mbRequired = 0;
  float mCompletion = -1.0f;
  int32_t mMiniVehicle = 0;
  uint32_t mbDone = 0;
  int32_t mImageId = 0;
  int32_t mNumImages = 0;
  uint32_t mJumpToTarget = 0;
  uint32_t mbHasJumpToTarget = 0;
  uint32_t mUnlockTag = 0;
  uint32_t mbHasUnlockTag = 0;
  // The kind's own words.
  int32_t mTarget = 0;  // a target value, or a name hash
  int32_t mCount = 0;
  int32_t mMode = 0;  // PedsRunOver: 1 by distance; ComboScore: 0 any, 1 successful, 2 crash; TrickScore: 1 ground

 protected:
  // Reads an integer key; false (with a message) when it is present but not
  // an integer. A missing key leaves *value.
  bool ReadInteger(cSerialiser& s, const char* key, int32_t* value);
  bool ReadHash(cSerialiser& s, const char* key, int32_t* value);
  void Listen(int32_t playerEvent);
  void Subscribe(int32_t sessionEvent);
  // A counting kind's child count and state are its target and count.
  bool IsCounting() const;

  Kind mKind;
  PlayerEventDelegate<Objective> mListener;
  Player* mpListenedPlayer = nullptr;
  int32_t mPlayerEvent = -1;
  int32_t mSessionEvent = -1;
};

// The group of other objectives.
class ContainerObjective : public Objective {
 public:
  static constexpr int32_t kChildCapacity = 18;

  ContainerObjective();
  ~ContainerObjective() override;

  int32_t GetChildCount() const override { return mRequired; }
  int32_t GetState() const override { return mCounted; }
  void SetState(int32_t) override {}
  bool IsChildDone(int32_t child) const override;
  void SetChildDone(int32_t child) override;
  bool Load(cSerialiser& s) override;
  void RemoveListeners() override;
  void PerFrameCheck() override;

  int32_t GetChildren() const { return mChildCount; }
  Objective* GetChild(int32_t child) const;

 private:
  Objective* mpChildren[kChildCapacity] = {};
  uint8_t mCountedFlags[kChildCapacity] = {};
  int32_t mChildCount = 0;
  int32_t mRequired = 0;
  int32_t mCounted = 0;
};
