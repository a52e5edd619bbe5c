// ProfileStatsListener: while profile statistics are on, turns three
// player events of player 0 into records of the current profile's mission
// block (the game setup's level and mission slot): 7 pedestrian hit
// (record 16 counts one more), 16 wheelie (record 3 keeps the best), 19
// spin (record 5 keeps the best integer).
//
// Rules:
// - The records are reached through ProfileStatsRecords, which the profile
//   code installs; the default has no profile and the events do nothing.
// - Register subscribes to player 0's three events, Unregister takes the
//   listener off again; both are safe to repeat.
// - Main thread only.
#pragma once

#include <cstdint>

#include "game/setup/PlayerEventListener.h"

class Player;

// The current mission block's records as the listener reads and writes
// them (record kinds: 0 float, 1 integer, 2 integer set directly).
class ProfileStatsRecords {
 public:
  virtual ~ProfileStatsRecords();
  // False when there is no current profile or mission block (the default).
  virtual bool HasRecords();
  virtual uint32_t GetKind(int32_t record);
  virtual bool IsSet(int32_t record);
  virtual int32_t GetInt(int32_t record);
  virtual float GetFloat(int32_t record);
  // Marks the record set and stores the value of its kind.
  virtual void SetInt(int32_t record, int32_t value);
  virtual void SetFloat(int32_t record, float value);
  // PlayerRecord::AnnounceBroken.
  virtual void AnnounceBroken(int32_t record);
};
void SetProfileStatsRecords(ProfileStatsRecords* records);
ProfileStatsRecords& GetProfileStatsRecords();

class ProfileStatsListener : public PlayerEventListener {
 public:
  static constexpr uint32_t kPedestrianHit = 7;
  static constexpr uint32_t kWheelieScored = 16;
  static constexpr uint32_t kSpinScored = 19;
  static constexpr int32_t kPedestrianRecord = 16;
  static constexpr int32_t kWheelieRecord = 3;
  static constexpr int32_t kSpinRecord = 5;

  ProfileStatsListener() = default;
  ~ProfileStatsListener() override;
  void Register();
  void Unregister();
  bool IsRegistered() const { return mpPlayer != nullptr; }
  void Invoke(uint32_t eventId, uint32_t playerNumber, uint32_t value) override;

 private:
  Player* mpPlayer = nullptr;  // the player registered with
};
