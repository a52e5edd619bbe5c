// The audio output of the windowed host: a sound sink that queues the
// mixer's blocks and an SDL audio callback that plays them on the default
// audio device at the mixer's rate (see SdlHost.h).
//
// Rules:
// - One writer (the thread that mixes, under the sound device's lock) and one
//   reader (SDL's audio thread) share a ring of fixed size without a lock.
// - The callback starts playing once kStartFrames are queued, and again
//   after it ran dry (silence meanwhile); a queue longer than
//   kMostQueuedFrames (the game's clock and the device's drift apart, or the
//   game stalled) is cut back to kStartFrames, oldest frames first, so the
//   delay stays bounded. A full ring refuses the newest frames.
// - The ring comes from the C heap, once, and stays for the process.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "Platform/Sdl/SdlHost.h"
#include "Platform/Sound.h"

namespace Platform {

class SdlAudio final : public SoundOutputSink {
 public:
  static constexpr uint32_t kRingFrames = 8192;
  static constexpr uint32_t kDeviceFrames = 1024;  // frames per callback
  static constexpr uint32_t kStartFrames = 2048;
  static constexpr uint32_t kMostQueuedFrames = 6144;

  // The SDL audio subsystem is up. False, with the reason in SDL's error,
  // when no device opens.
  bool Open();
  void Close();
  bool IsOpen() const { return mbOpen.load(std::memory_order_acquire); }

  void Write(const int32_t* frames, uint32_t frameCount) override;
  void SetTap(SdlAudioTap tap, void* user);

  uint64_t FramesPlayed() const { return mPlayed.load(std::memory_order_relaxed); }
  uint64_t Underruns() const { return mUnderruns.load(std::memory_order_relaxed); }
  uint64_t FramesDropped() const { return mDropped.load(std::memory_order_relaxed); }

 private:
  static void SDLCALL Callback(void* user, Uint8* stream, int bytes);
  void Fill(int32_t* out, uint32_t frames);

  std::atomic<bool> mbOpen{false};
  SDL_AudioDeviceID mDevice = 0;
  int32_t* mpRing = nullptr;                  // kRingFrames x kSpeakerCount
  std::atomic<uint64_t> mWrite{0}, mRead{0};  // frames ever queued, ever taken or skipped
  bool mbPlaying = false;                     // audio thread's
  SdlAudioTap mpTap = nullptr;                // changed with the device locked
  void* mpTapUser = nullptr;
  std::atomic<uint64_t> mPlayed{0}, mUnderruns{0}, mDropped{0};
};

}  // namespace Platform
