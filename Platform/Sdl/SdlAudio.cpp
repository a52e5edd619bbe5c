// The windowed host's audio output (see SdlAudio.h).
#include "Platform/Sdl/SdlAudio.h"
#include "Platform/Sdl/SdlLibrary.h"

#include <cstdlib>
#include <cstring>

namespace Platform {

namespace {
// The mix's full scale is 2^23; the device takes 32-bit samples.
constexpr int kSampleShift = 8;
}  // namespace

bool SdlAudio::Open() {
  // The ring outlives Close, so a second Open reuses it; resetting the counters below makes its
  // old frames unreachable.
  if (mpRing == nullptr) {
    mpRing = static_cast<int32_t*>(std::calloc(size_t(kRingFrames) * kSpeakerCount, sizeof(int32_t)));
    if (mpRing == nullptr) {
      SdlLocal::Sdl().SetError("no memory for the audio queue");
      return false;
    }
  }
  mWrite.store(0);
  mRead.store(0);
  mPlayed.store(0);
  mUnderruns.store(0);
  mDropped.store(0);
  mbPlaying = false;
  SDL_AudioSpec want;
  std::memset(&want, 0, sizeof want);
  want.freq = int(kMixRate);
  want.format = AUDIO_S32SYS;
  want.channels = uint8_t(kSpeakerCount);
  want.samples = uint16_t(kDeviceFrames);
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  SDL_AudioSpec have;
  // No changes allowed: SDL converts to whatever the device takes (rate,
  // sample format, and six speakers down to the device's).
  mDevice = SdlLocal::Sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (mDevice == 0) return false;
  // SDL opens a device paused, so the callback cannot run before the unpause; mbOpen is set first
  // and Write is accepted from here.
  mbOpen.store(true, std::memory_order_release);
  SdlLocal::Sdl().PauseAudioDevice(mDevice, 0);
  return true;
}

void SdlAudio::Close() {
  // The exchange makes a second Close do nothing and has Write refuse new blocks before the device
  // goes.
  if (!mbOpen.exchange(false)) return;
  SdlLocal::Sdl().CloseAudioDevice(mDevice);  // waits for a callback in progress
  mDevice = 0;
}

void SdlAudio::SetTap(SdlAudioTap tap, void* user) {
  // Without the lock the callback could run between the two stores and call the new tap with the
  // old user pointer.
  if (mDevice != 0) SdlLocal::Sdl().LockAudioDevice(mDevice);
  mpTap = tap;
  mpTapUser = user;
  if (mDevice != 0) SdlLocal::Sdl().UnlockAudioDevice(mDevice);
}

void SdlAudio::Write(const int32_t* frames, uint32_t frameCount) {
  if (!mbOpen.load(std::memory_order_acquire)) return;
  const uint64_t write = mWrite.load(std::memory_order_relaxed);
  // The acquire pairs with the release in Fill: slots counted as free here have been fully read.
  // With 8000 frames queued, a block of 1024 finds room for 192 and 832 are dropped.
  const uint64_t queued = write - mRead.load(std::memory_order_acquire);
  const uint32_t room = queued >= kRingFrames ? 0 : kRingFrames - uint32_t(queued);
  const uint32_t n = frameCount < room ? frameCount : room;
  if (n < frameCount) mDropped.fetch_add(frameCount - n, std::memory_order_relaxed);
  for (uint32_t i = 0; i < n; ++i)
    std::memcpy(mpRing + ((write + i) % kRingFrames) * kSpeakerCount, frames + size_t(i) * kSpeakerCount,
                sizeof(int32_t) * kSpeakerCount);
  // Stored after the copies, so the audio thread never sees a count that covers frames still being
  // written.
  mWrite.store(write + n, std::memory_order_release);
}

void SDLCALL SdlAudio::Callback(void* user, Uint8* stream, int bytes) {
  auto* self = static_cast<SdlAudio*>(user);
  const uint32_t frames = uint32_t(bytes) / (sizeof(int32_t) * kSpeakerCount);
  auto* out = reinterpret_cast<int32_t*>(stream);
  self->Fill(out, frames);
  if (self->mpTap != nullptr) self->mpTap(out, frames, self->mpTapUser);
}

void SdlAudio::Fill(int32_t* out, uint32_t frames) {
  uint64_t read = mRead.load(std::memory_order_relaxed);
  uint64_t queued = mWrite.load(std::memory_order_acquire) - read;
  if (!mbPlaying && queued >= kStartFrames) mbPlaying = true;
  uint32_t n = 0;
  if (mbPlaying) {
    if (queued > kMostQueuedFrames) {
      // With 7000 frames queued, 4952 are skipped and 2048 remain. Skipped frames count as
      // dropped, not played.
      const uint64_t cut = queued - kStartFrames;
      mDropped.fetch_add(cut, std::memory_order_relaxed);
      read += cut;
      queued = kStartFrames;
    }
    n = queued < frames ? uint32_t(queued) : frames;
    for (uint32_t i = 0; i < n; ++i) {
      const int32_t* from = mpRing + ((read + i) % kRingFrames) * kSpeakerCount;
      for (uint32_t s = 0; s < kSpeakerCount; ++s)
        out[size_t(i) * kSpeakerCount + s] = int32_t(uint32_t(from[s]) << kSampleShift);
    }
    mRead.store(read + n, std::memory_order_release);
    mPlayed.fetch_add(n, std::memory_order_relaxed);
    if (n < frames) {
      // Ran dry: wait for a new start.
      mbPlaying = false;
      mUnderruns.fetch_add(1, std::memory_order_relaxed);
    }
  }
  // n is 0 while waiting for a start, so the whole buffer turns silent; after running dry just the
  // tail does. SDL's buffer must be filled either way.
  std::memset(out + size_t(n) * kSpeakerCount, 0, size_t(frames - n) * kSpeakerCount * sizeof(int32_t));
}

}  // namespace Platform
