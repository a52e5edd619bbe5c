// ParticleReplay: what an effect emitter does for the replay recorder above
// the particle systems, and the recorder's two calls an emitter makes (its
// update and its destruction), as hooks the recorder installs.
//
// Rules: main thread only. Without hooks nothing is recorded. The emitter
// keeps its channel (-1: none).
#pragma once

#include <cstdint>

class ReplayEmitter {
 public:
  virtual ~ReplayEmitter();
  // The operations in slot order.
  virtual void SetReplayChannel(int32_t channel) { mReplayChannel = channel; }
  virtual void ReplayBeginRecording(int32_t frame) = 0;
  virtual void ReplayRecordFrame(float fraction, int32_t frame) = 0;
  virtual void ReplayPlayFrame(float fraction) = 0;
  virtual bool ReplaySeek(int32_t frame) = 0;
  virtual void ReplayBeginPlayback(int32_t segment) = 0;
  virtual float GetReplayRate() = 0;
  // A new record chain at a new segment.
  virtual void RecordTrim() = 0;

  int32_t GetReplayChannel() const { return mReplayChannel; }

 protected:
  int32_t mReplayChannel = -1;
};

struct ParticleReplayHooks {
  static constexpr int32_t kSegments = 10;
  // Replay modes an emitter reads.
  static constexpr int32_t kRecording = 1;
  static constexpr int32_t kPlaying = 2;

  void (*update)(ReplayEmitter* emitter) = nullptr;
  void (*forget)(ReplayEmitter* emitter) = nullptr;
  // Room for n bytes in the current segment, then n bytes of it (null when
  // refused).
  void (*reserve)(int32_t bytes) = nullptr;
  void* (*alloc)(int32_t bytes) = nullptr;
  // The kSegments chain heads of the emitter's record (null: not
  // registered), and the segment being written.
  void** (*chainHeads)(ReplayEmitter* emitter) = nullptr;
  int32_t (*segment)() = nullptr;
  // The oldest segment still kept (the spray records trim to it).
  int32_t (*oldestSegment)() = nullptr;
  // 1 recording, 2 playing back, else 0.
  int32_t (*mode)() = nullptr;
};
// Copies the hooks (null: none).
void SetParticleReplayHooks(const ParticleReplayHooks* hooks);
const ParticleReplayHooks& GetParticleReplayHooks();
