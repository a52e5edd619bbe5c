// VehicleEffectsReplay: the motorbike's chain of spray records. Playback
// cannot rebuild the bike's spray (it rests on random values and wheel
// contacts), so while recording the bike appends what it sprayed every
// 0.1 s of replay time, and during playback the chain drives the spray
// trails instead of the bike.
//
// Rules:
// - Records live in the recorder's segment memory, taken with Reserve then
//   Alloc of the record's own size; a refused Alloc is never linked; the
//   chain never frees them.
// - The recorder knows one bike at a time (SetFollowTarget clears its
//   chain); it rewinds the chain for each playback and trims it when a
//   segment is dropped. Main thread only.
#pragma once

#include <cstdint>

#include "world/WorldHooks.h"
#include "worldfx/vehiclefx/VehicleEffects.h"

// What the chain asks of the replay recorder (tests install a fake).
class SprayRecorder {
 public:
  virtual ~SprayRecorder();
  virtual bool IsRecording() const;
  virtual float GetClock() const;
  virtual int32_t GetOldestSegment() const;
  virtual int32_t GetCurrentSegment() const;
  virtual void Reserve(int32_t bytes);
  // Null when the segment cannot take the bytes.
  virtual void* Alloc(int32_t bytes);
};
// The recorder's own (through the particle replay seam), or the installed
// one (null: the recorder's own again).
SprayRecorder& GetSprayRecorder();
void SetSprayRecorder(SprayRecorder* recorder);

class VehicleEffectsReplay : public ReplayTrailEffects {
 public:
  static constexpr float kInterval = 0.1f;  // seconds of replay time
  static constexpr int32_t kWheels = 2;

  struct SprayRecord {
    float mTime;
    int32_t mSegment;
    SprayEntry mEntries[kWheels];
    SprayRecord* mpNext;
  };

  // The bike whose trails the chain plays back (not owned).
  explicit VehicleEffectsReplay(cBikeEffects* bike) : mpBike(bike) {}
  // Stops being the recorder's one bike, when it is.
  ~VehicleEffectsReplay() override;

  // Becomes the bike the recorder records and plays (SetFollowTarget: the
  // chain starts empty).
  void Follow();

  void RecordSpray(const SprayEntry* entries, int32_t count);
  void Clear();
  void Rewind();
  void Trim();
  void Play(float time);

  // The recorder's seam.
  void ReplayReset() override { Clear(); }
  void ReplayTrim() override { Trim(); }
  void ReplayRestart() override { Rewind(); }
  void ReplayPlayTo(float clock) override { Play(clock); }

  const SprayRecord* GetFirst() const { return mpFirst; }
  const SprayRecord* GetCurrent() const { return mpCurrent; }
  int32_t GetLength() const;

 private:
  cBikeEffects* mpBike;
  SprayRecord* mpFirst = nullptr;
  SprayRecord* mpCurrent = nullptr;
  float mLastTime = 0.0f;
  uint32_t mbPlayback = 0;
};
