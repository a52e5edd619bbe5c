// Drivers: a player's control source. Every driver fills the same 33
// control values, one per action, and the stunt direction; per action it
// keeps a record of the value and its edges (pressed, held, released). The
// vehicle has the driver refresh them once a step (Reset) and reads them.
// The pad driver maps each action through the control bindings onto the
// pad manager's query codes; the AI driver lets its brain write them.
//
// Rules:
// - The control values are stored in the vehicle control block's word
//   order: actions 0 to 3, then 13, then 4 to 12, then 14 to 32; GetControl
//   and SetControl take action numbers.
// - Pressed and released last exactly one snapshot.
// - The pad driver copies its bindings once (SetControlBindings); the scheme
//   word is read from the first profile record at every update, whatever
//   the current profile. A binding on a port without a pad, or on a port
//   outside 0 to 3, gives 0.
// - Main thread only.
#pragma once

#include <cstdint>

#include "game/profiles/Profiles.h"

class AIDriverBrain;
class Player;

class Driver {
 public:
  static constexpr int32_t kActionCount = 33;
  static constexpr int32_t kNoStuntDirection = -1;

  struct Edge {
    float mValue = 0.0f;
    uint32_t mbPressed = 0;
    uint32_t mbHeld = 0;
    uint32_t mbReleased = 0;
  };

  virtual ~Driver();
  // ---- Virtual operations, in slot order ----
  virtual void SetControlBindings(const ControlBindingBlock& block);
  virtual void SetPort(int32_t port);
  // dt: seconds.
  virtual void Update(float dt) = 0;
  virtual AIDriverBrain* GetBrain();

  // Zeroes every control but action 13 and the stunt direction, runs
  // Update and snapshots the edges.
  void Reset(float dt);
  void SnapshotPrevious();

  // Where the control value of the action is stored (-1 for no action).
  static int32_t StorageIndex(int32_t action);
  // 0.0 for an action outside 0 to 32.
  float GetControl(int32_t action) const;
  void SetControl(int32_t action, float value);
  // The 33 values in the vehicle control block's order.
  const float* GetControlWords() const { return mControl; }
  float* GetControlWords() { return mControl; }
  int32_t GetStuntDirection() const { return mStuntDirection; }
  // The action's edge record; action 0's for an action outside 0 to 32.
  const Edge& GetEdge(int32_t action) const;

 protected:
  float mControl[kActionCount] = {};
  int32_t mStuntDirection = kNoStuntDirection;
  Edge mEdge[kActionCount];
};

class PadDriver : public Driver {
 public:
  // Pad values below this count as nothing; above it they are rescaled.
  static constexpr float kDeadZone = 0.2f;
  static constexpr float kDeadZoneRescale = 1.25f;
  // The stunt direction comes from these actions.
  static constexpr int32_t kActionLeft = 2;
  static constexpr int32_t kActionRight = 3;
  static constexpr int32_t kActionUp = 4;
  static constexpr int32_t kActionDown = 5;
  static constexpr int32_t kActionStuntA = 11;
  static constexpr int32_t kActionStuntB = 12;

  explicit PadDriver(Player* player);

  void SetControlBindings(const ControlBindingBlock& block) override;
  void SetPort(int32_t port) override;
  void Update(float dt) override;

  // The value of the action through the bindings of the scheme (0 or 1).
  float ActionValue(int32_t action, uint32_t scheme) const;
  Player* GetPlayer() const { return mPlayer; }
  const ControlBindingBlock& GetBindings() const { return mBindings; }

 private:
  int32_t StuntDirection();

  ControlBindingBlock mBindings = {};
  Player* mPlayer;
  uint32_t mDirectionHeld = 0;
  int32_t mLastDirection = kNoStuntDirection;
};

// The AI racer's driver. Its brain comes with the AI racers; until then it
// has none and its controls stay 0.
class AIDriver : public Driver {
 public:
  explicit AIDriver(Player* player);
  ~AIDriver() override;
  AIDriver(const AIDriver&) = delete;
  AIDriver& operator=(const AIDriver&) = delete;

  void Update(float dt) override;
  AIDriverBrain* GetBrain() override { return mBrain; }
  Player* GetPlayer() const { return mPlayer; }

 private:
  Player* mPlayer;
  AIDriverBrain* mBrain = nullptr;
};

// The control scheme of the first profile record: 0 or 1 (any other stored
// word, or no profile manager, gives 0).
uint32_t GetBindingScheme();
