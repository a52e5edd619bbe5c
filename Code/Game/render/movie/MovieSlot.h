// MovieSlot: one movie decoded into a caller's YUY2 texture, streamed packet
// by packet from its file through two buffers used in turn, or played from a
// copy of the whole file held in memory (cached). The decoder writes each
// frame into the slot's own texture, whose memory then changes places with
// the caller's texture.
//
// Rules:
// - Movie files are outside data: the header's packet sizes, and every
//   packet the decoder asks for, are checked against the packet buffers, the
//   file and the cached copy before a byte is read; a packet that does not
//   fit fails the decoder (frame result 3) with a message.
// - A failed start leaves the slot as it was: free, or cached with its data.
// - The cached copy belongs to the slot from SetCachedData on (deleted with
//   delete[] when the slot stops).
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cOwnedArray.h"

class cStream;
class cTexture;
namespace Platform {
class MovieDecoder;
class Surface;
}  // namespace Platform

struct MovieSlot {
  static constexpr int32_t kNameBytes = 256;
  static constexpr uint32_t kStorageCached = 0;
  static constexpr uint32_t kStorageStreamed = 1;
  // Packet sizes a movie file may name.
  static constexpr uint32_t kMaxPacketBytes = 4u << 20;
  static constexpr uint32_t kFileHeaderBytes = 12;
  // The caller's flag that asks the decoder to loop.
  static constexpr uint32_t kFlagLoop = 0x2;

  MovieSlot() = default;
  ~MovieSlot() { Stop(); }
  MovieSlot(const MovieSlot&) = delete;
  MovieSlot& operator=(const MovieSlot&) = delete;

  // target: a YUY2 texture; spare is not used.
  bool Start(const char* name, cTexture* target, uint32_t flags, int32_t spare);
  bool StartStreamed(const char* name, uint32_t flags);
  bool StartCached(uint32_t flags);
  void Stop();
  // Takes the whole file (bytes of it); false for no data.
  bool SetCachedData(const char* name, uint8_t* data, uint32_t bytes);
  void EnableAudio();
  // One frame request (for a playing slot): a new frame swaps the two
  // textures' memory. A failure is reported once and stops the playing.
  void Update();

  uint8_t* mpPacketBuffers[2] = {};
  cOwnedArray<uint8_t> mpCachedData;
  uint32_t mCachedBytes = 0;
  uint32_t mFrameResult = 0;
  uint32_t mStorage = kStorageStreamed;
  uint32_t mInUse = 0;
  uint32_t mPlaying = 0;
  char mName[kNameBytes] = {};
  uint32_t mThisPacketSize = 0;
  uint32_t mNextPacketSize = 0;
  uint32_t mLargestPacketSize = 0;
  uint32_t mCurrentBuffer = 0;
  cTexture* mpOwnTexture = nullptr;
  cTexture* mpTargetTexture = nullptr;
  Platform::MovieDecoder* mpDecoder = nullptr;
  Platform::Surface* mpOwnSurface = nullptr;
  Platform::Surface* mpTargetSurface = nullptr;
  uint32_t mFrameTime = 0;
  cStream* mpStream = nullptr;
  int64_t mFileBytes = 0;

 private:
  bool CreateDecoder(uint32_t flags, bool cached);
  // Undoes what a start made (the cached copy stays).
  void Unwind();
  void FreeBuffers();
  static bool GetNextPacket(void* context, const uint8_t** packet, uint32_t* size);
  static bool ReleaseStreamed(void* context, int64_t offset, uint32_t size);
  static bool ReleaseCached(void* context, int64_t offset, uint32_t size);
};
