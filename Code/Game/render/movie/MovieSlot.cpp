// Movie slots: start (streamed or cached), the packet callbacks, the frame
// request and stop.
#include "render/movie/MovieSlot.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsResources.h"
#include "Platform/MovieDecoder.h"
#include "core/files/Files.h"
#include "render/device/Device.h"
#include "render/image/Image.h"

namespace {

// Copying the bytes lets the value sit at an unaligned address; it is read in the machine's own
// byte order.
uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// The terminator counts towards kNameBytes, so the longest name that fits has 255 characters. A
// longer one is refused before out is touched.
bool CopyName(char (&out)[MovieSlot::kNameBytes], const char* name) {
  const size_t length = std::strlen(name);
  if (length >= MovieSlot::kNameBytes) {
    DebugPrintf("Movie name of %u bytes is too long\n", unsigned(length));
    return false;
  }
  std::memcpy(out, name, length + 1);
  return true;
}

}  // namespace

// Name and target are checked before anything is allocated, so those failures simply return, while
// later ones go through Unwind. mStorage picks the path: a slot filled by SetCachedData plays from
// memory, one left at its default streams the file. The file must exist in both cases, as the
// probe runs first.
bool MovieSlot::Start(const char* name, cTexture* target, uint32_t flags, int32_t spare) {
  (void)spare;
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* probe = files && name ? files->Open(name, kOpenRead, 0) : nullptr;
  if (!probe) {
    DebugPrintf("Could not find movie file %s\n", name ? name : "");
    return false;
  }
  probe->Close();
  if (!target || target->GetImageFormat() != kImageFormatYUY2 || !target->GetDeviceTexture()) {
    DebugPrintf("The movie decoder requires a YUY2 format target texture.\n");
    return false;
  }
  mpOwnTexture = new (std::nothrow) cTexture;
  if (!mpOwnTexture ||
      !mpOwnTexture->CreateInVRAM(cTexture::kModeRenderTarget, target->GetWidth(), target->GetHeight(),
                                  target->GetImageFormat(), false) ||
      !mpOwnTexture->GetDeviceTexture()) {
    Unwind();
    return false;
  }
  // The target is borrowed, so it must outlive the playing: Update swaps memory with it and Unwind
  // releases the surface taken from it here.
  mpTargetTexture = target;
  mpOwnSurface = mpOwnTexture->GetDeviceTexture()->GetSurfaceLevel(0);
  mpTargetSurface = target->GetDeviceTexture()->GetSurfaceLevel(0);
  bool started = false;
  if (mStorage == kStorageCached) {
    started = StartCached(flags);
  } else if (mStorage == kStorageStreamed) {
    started = StartStreamed(name, flags);
  } else {
    DebugPrintf("Incorrect storage type\n");
  }
  if (!started) {
    Unwind();
    return false;
  }
  mPlaying = 1;
  return true;
}

// Reads the header to learn the packet sizes, allocates the two buffers from them, then loads the
// first packet and hands it to the decoder. A false return may leave the stream or buffers behind;
// Start cleans them up with Unwind.
bool MovieSlot::StartStreamed(const char* name, uint32_t flags) {
  DebugPrintf("Starting Streamed Movie: %s\n", name);
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (!CopyName(mName, name) || !files) return false;
  mpStream = files->Open(name, kOpenRead, 0);
  uint8_t header[kFileHeaderBytes];
  // The seek to 0 comes first so that GetRemaining yields the length of the whole file, the limit
  // ReleaseStreamed later checks packets against.
  if (!mpStream || mpStream->Seek(0, 0) != 0 || (mFileBytes = mpStream->GetRemaining()) < int64_t(kFileHeaderBytes) ||
      mpStream->Read(header, int32_t(kFileHeaderBytes)) != int32_t(kFileHeaderBytes)) {
    DebugPrintf("Start Movie Stream [%s] failed.\n", name);
    return false;
  }
  mThisPacketSize = Load32(header);
  mNextPacketSize = Load32(header + 4);
  mLargestPacketSize = Load32(header + 8);
  // Every movie has them: a trace, not news.
  DebugTrace("This packet size %d\n", int32_t(mThisPacketSize));
  DebugTrace("Next packet size %d\n", int32_t(mNextPacketSize));
  DebugTrace("Largest packet size %d\n", int32_t(mLargestPacketSize));
  // The buffers are made from the largest size: it must hold the first
  // packet and stay within reason, and the first packet within the file.
  if (mLargestPacketSize < kFileHeaderBytes || mLargestPacketSize > kMaxPacketBytes ||
      mNextPacketSize < kFileHeaderBytes || mNextPacketSize > mLargestPacketSize ||
      int64_t(mNextPacketSize) > mFileBytes) {
    DebugPrintf("Movie %s: packet sizes %u (first) and %u (largest) do not fit its %lld bytes\n", name, mNextPacketSize,
                mLargestPacketSize, static_cast<long long>(mFileBytes));
    return false;
  }
  // Packets alternate between the buffers, so either one may have to hold the largest.
  for (uint8_t*& buffer : mpPacketBuffers) {
    buffer = new (std::nothrow) uint8_t[mLargestPacketSize];
    if (!buffer) return false;
  }
  mCurrentBuffer = 0;
  // The first packet begins at byte 0 and includes the header just read, hence the second seek to
  // the start.
  if (mpStream->Seek(0, 0) != 0 ||
      mpStream->Read(mpPacketBuffers[0], int32_t(mNextPacketSize)) != int32_t(mNextPacketSize)) {
    DebugPrintf("Start Movie Stream [%s] failed.\n", name);
    return false;
  }
  if (!CreateDecoder(flags, false)) return false;
  mPlaying = 1;
  mInUse = 1;
  return true;
}

// Copies no packet data: the buffer pointers aim straight into the cached copy, which must
// therefore stay alive as long as the decoder.
bool MovieSlot::StartCached(uint32_t flags) {
  DebugPrintf("Starting Cached Movie: %s\n", mName);
  if (!mpCachedData) {
    DebugPrintf("Data was not present for cached movie playback of file %s\n", mName);
    return false;
  }
  if (mCachedBytes < kFileHeaderBytes) {
    DebugPrintf("Movie %s: its %u cached bytes hold no header\n", mName, mCachedBytes);
    return false;
  }
  mThisPacketSize = Load32(mpCachedData.Get());
  mNextPacketSize = Load32(mpCachedData.Get() + 4);
  if (mNextPacketSize > mCachedBytes) {
    DebugPrintf("Movie %s: the first packet of %u bytes passes its %u cached bytes\n", mName, mNextPacketSize,
                mCachedBytes);
    return false;
  }
  mCurrentBuffer = 0;
  mpPacketBuffers[0] = mpCachedData.Get();
  mpPacketBuffers[1] = nullptr;
  if (!CreateDecoder(flags, true)) return false;
  mPlaying = 1;
  return true;
}

// The decoder keeps this slot as the context of its callbacks, so the slot must not move while the
// decoder lives. Of the caller's flags only the loop bit is passed on, translated to the decoder's
// own value.
bool MovieSlot::CreateDecoder(uint32_t flags, bool cached) {
  const uint32_t decoderFlags = (flags & kFlagLoop) ? Platform::kMovieDecoderLoop : 0;
  const int32_t code =
      Platform::CreateMovieDecoderForPackets(decoderFlags, mpPacketBuffers[0], mNextPacketSize, this, GetNextPacket,
                                             cached ? ReleaseCached : ReleaseStreamed, &mpDecoder);
  if (code != Platform::kMovieCreated) {
    DebugPrintf("Could not create movie decoder in cMPEGManager::StartMovie\n");
    DebugPrintf("Error code: %d\n", code);
    mpDecoder = nullptr;
    return false;
  }
  return true;
}

// Hands out the current buffer, then flips the index so that the release callback prepares the
// other one. From a start, buffer 0 goes out and the index becomes 1; the next packet is put in
// buffer 1 and goes out on the following call, which turns the index back to 0.
bool MovieSlot::GetNextPacket(void* context, const uint8_t** packet, uint32_t* size) {
  MovieSlot* slot = static_cast<MovieSlot*>(context);
  *packet = slot->mpPacketBuffers[slot->mCurrentBuffer];
  *size = slot->mNextPacketSize;
  slot->mCurrentBuffer ^= 1;
  return true;
}

// Loads the packet the decoder names into the buffer it was not just given. A size of 0 reads
// nothing and is only recorded, so GetNextPacket then reports 0 bytes.
bool MovieSlot::ReleaseStreamed(void* context, int64_t offset, uint32_t size) {
  MovieSlot* slot = static_cast<MovieSlot*>(context);
  if (size) {
    // Only the offset's low 32 bits count, sign-extended, as the game reads
    // them.
    const int64_t at = int64_t(int32_t(uint32_t(uint64_t(offset))));
    // A low half of 0x80000000 or more turns negative and is refused. The sum is taken in 64 bits,
    // so it cannot wrap.
    if (size > slot->mLargestPacketSize || at < 0 || at + int64_t(size) > slot->mFileBytes) {
      DebugPrintf("Movie %s: a packet of %u bytes at %lld does not fit its buffers and its file\n", slot->mName, size,
                  static_cast<long long>(at));
      return false;
    }
    uint8_t* buffer = slot->mpPacketBuffers[slot->mCurrentBuffer];
    if (slot->mpStream->Seek(at, 0) != at || slot->mpStream->Read(buffer, int32_t(size)) != int32_t(size)) {
      DebugPrintf("Movie %s: the packet at %lld could not be read\n", slot->mName, static_cast<long long>(at));
      return false;
    }
  }
  slot->mNextPacketSize = size;
  return true;
}

// The cached twin of ReleaseStreamed: it moves a pointer instead of reading, and uses the full
// 64-bit offset.
bool MovieSlot::ReleaseCached(void* context, int64_t offset, uint32_t size) {
  MovieSlot* slot = static_cast<MovieSlot*>(context);
  if (size) {
    // The sign is tested first because the sum is unsigned: an offset of -1 with a size of 1 would
    // wrap to 0 and pass the limit.
    if (offset < 0 || uint64_t(offset) + size > slot->mCachedBytes) {
      DebugPrintf("Movie %s: a packet of %u bytes at %lld passes its %u cached bytes\n", slot->mName, size,
                  static_cast<long long>(offset), slot->mCachedBytes);
      return false;
    }
    slot->mpPacketBuffers[slot->mCurrentBuffer] = slot->mpCachedData.Get() + offset;
  }
  slot->mNextPacketSize = size;
  return true;
}

// The result stays in mFrameResult, where PlayFullScreen reads it. After a failure the decoder and
// textures are still held until Stop.
void MovieSlot::Update() {
  if (!mPlaying || !mpDecoder) return;
  mpDecoder->GetNextFrame(mpOwnSurface, &mFrameResult, &mFrameTime);
  if (mFrameResult == Platform::kMovieFrameNew) {
    // The frame is in the own texture's memory: the caller's texture shows
    // it, and the next frame goes into the memory the caller showed.
    mpOwnTexture->GetDeviceTexture()->SwapData(mpTargetTexture->GetDeviceTexture());
  } else if (mFrameResult == Platform::kMovieFrameFailed) {
    DebugPrintf("Could not get next frame of movie.\n");
    mPlaying = 0;
  }
}

// Ownership passes only on success; when this returns false the array has not been taken and is
// still the caller's to free.
bool MovieSlot::SetCachedData(const char* name, uint8_t* data, uint32_t bytes) {
  if (!data || !name || !CopyName(mName, name)) return false;
  mpCachedData.Reset(data);
  mCachedBytes = bytes;
  mStorage = kStorageCached;
  mInUse = 1;
  return true;
}

// Needs the decoder, so it has an effect only after a successful start. Stream 0 is enabled only
// if the movie reports at least one.
void MovieSlot::EnableAudio() {
  if (!mpDecoder) return;
  Platform::MovieVideoDesc desc;
  mpDecoder->GetVideoDescriptor(&desc);
  if (desc.audioStreamCount >= 1) mpDecoder->EnableAudioStream(0, 0, nullptr);
}

void MovieSlot::FreeBuffers() {
  // Cached buffers point into mpCachedData and were not allocated one by one, so only streamed
  // ones are deleted. mStorage must still hold the value used at the start.
  if (mStorage == kStorageStreamed) {
    delete[] mpPacketBuffers[0];
    delete[] mpPacketBuffers[1];
  }
  mpPacketBuffers[0] = mpPacketBuffers[1] = nullptr;
}

// The decoder closes first because its callbacks use the buffers and the stream. The own texture
// goes after its surface is released. Each pointer is cleared, so running this on a half-made
// start or a second time does no harm.
void MovieSlot::Unwind() {
  if (mpDecoder) mpDecoder->Close();
  mpDecoder = nullptr;
  FreeBuffers();
  if (mpOwnSurface) mpOwnSurface->Release();
  if (mpTargetSurface) mpTargetSurface->Release();
  mpOwnSurface = mpTargetSurface = nullptr;
  delete mpOwnTexture;
  mpOwnTexture = nullptr;
  mpTargetTexture = nullptr;
  if (mpStream) mpStream->Close();
  mpStream = nullptr;
  mPlaying = 0;
  // A cached slot stays in use with its name, so the movie can be started again from the same
  // copy.
  if (mStorage == kStorageStreamed) {
    mInUse = 0;
    mName[0] = 0;
  }
}

// The cached copy is dropped only after Unwind has closed the decoder reading from it, and
// mStorage is reset last because FreeBuffers depends on it.
void MovieSlot::Stop() {
  if (!mInUse) return;
  Unwind();
  mpCachedData.Reset();
  mCachedBytes = 0;
  mInUse = 0;
  mPlaying = 0;
  mName[0] = 0;
  mStorage = kStorageStreamed;
  mFrameResult = 0;
}
