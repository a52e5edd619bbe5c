// cSoundObjectStream: file streams (see cSoundObjectStream.h).
#include "audio/cSoundObjectStream.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "audio/cSoundResourceManager.h"

namespace {

// The 3D bins, the front centre and the reverb send, all at full level.
const Platform::MixBin kStreamBins[] = {{Platform::kMixBin3DFrontLeft, 0},  {Platform::kMixBin3DBackLeft, 0},
                                        {Platform::kMixBin3DFrontRight, 0}, {Platform::kMixBin3DBackRight, 0},
                                        {Platform::kMixBinFrontCentre, 0},  {Platform::kMixBinI3DL2, 0}};

uint32_t PacketSizeOf(uint32_t playFlags) {
  return cSoundObjectStreamBase::IsWma(playFlags) ? cSoundObjectStreamBase::kWmaPacketBytes
                                                  : cSoundObjectStreamBase::kPcmPacketBytes;
}

}  // namespace

cSoundObjectStream::cSoundObjectStream() = default;

// The order matters: the play flags decide both the packet size and the file extension, and
// ResetPackets copies mPacketSize into every packet. Inside a constructor the virtual calls reach
// this class's versions, not those of a derived stream.
cSoundObjectStream::cSoundObjectStream(const char* fileName, uint32_t playFlags) {
  mPlayFlags = playFlags;
  SetState(kSoundStateReady);
  mPacketSize = PacketSizeOf(playFlags);
  ResetPackets();
  SetFileName(fileName);
}

// Unregistering comes first, under the lock, so the stream thread cannot run Process on a stream
// that is being taken apart. The device is stopped before the readers and the packet memory go.
// The base destructor repeats some of these steps and finds null pointers.
cSoundObjectStream::~cSoundObjectStream() {
  Lock lock;
  Unregister();
  StopDeviceStream();
  if (mpSource != nullptr) mpSource->Flush();
  if (mpDecoder != nullptr) mpDecoder->Flush();
  ReleaseReaders();
  ReleaseDeviceStream();
  FreePackets();
  if (mSongFile) Platform::CloseFile(mSongFile);
  mSongFile = Platform::FileHandle{};
}

void cSoundObjectStream::ReleaseReaders() {
  if (mpSource != nullptr) mpSource->Release();
  if (mpDecoder != nullptr) mpDecoder->Release();
  mpSource = nullptr;
  mpDecoder = nullptr;
}

bool cSoundObjectStream::SetFileName(const char* name) {
  const char* extension = IsWma(mPlayFlags) ? ".wma" : ".wav";
  const size_t length = name != nullptr ? std::strlen(name) : 0;
  // The name, four characters of extension and the closing zero must fit: a name of kNameBytes - 5
  // characters just fills the buffer, one more is refused. A refused name leaves mFileName empty,
  // which makes Play return false.
  if (length + 4 >= kNameBytes) {
    DebugPrintf("cSoundObjectStream: a file name of %u characters is refused (at most %u)\n", unsigned(length),
                unsigned(kNameBytes - 5));
    mFileName[0] = 0;
    return false;
  }
  char full[kNameBytes];
  for (size_t i = 0; i < length; ++i) full[i] = name[i] == '/' ? '\\' : name[i];
  // Five bytes: the four of the extension and its closing zero.
  std::memcpy(full + length, extension, 5);
  return cSoundObjectStreamBase::SetFileName(full);
}

bool cSoundObjectStream::Change(const char* fileName, uint32_t playFlags) {
  Lock lock;
  DebugPrintf("cSoundObjectStream::Change(): %i\n", int(GetState()));
  Unregister();
  ReleaseReaders();
  // The size comes from the new flags, as mPlayFlags still holds the old ones here. Memory is
  // given up only when the size differs, so a change between two files of the same kind keeps its
  // packets.
  const uint32_t size = PacketSizeOf(playFlags);
  if (size != mPacketSize) {
    StopDeviceStream();
    FreePackets();
    mPacketSize = size;
  }
  ResetPackets();
  AllocatePackets();
  mOwn.SetVolume(0.0f);
  mOwn.SetPitch(1.0f);
  mPlayFlags = playFlags;
  mLastPacket = -1;
  mbSongWaits = false;
  SetState(kSoundStateReady);
  // Comes last because SetFileName picks the extension from mPlayFlags, which must already be the
  // new flags.
  return SetFileName(fileName);
}

bool cSoundObjectStream::Play() {
  Lock lock;
  if (mFileName[0] == 0) return false;
  // Only songs are prepared here, because their decoder has to exist before Process can ask
  // whether it is ready. A PCM stream gets its reader and its packet memory in Create, on the
  // first pass.
  if (IsWma(mPlayFlags)) {
    if (!AllocatePackets()) return false;
    if (mpDecoder != nullptr) mpDecoder->Release();
    mpDecoder = nullptr;
    if (Platform::CreateSongDecoder(mFileName, kLookAheadBytes, &mpDecoder) < 0) {
      DebugPrintf("Failed to create WMA stream %s\n", mFileName);
      return false;
    }
    ResetPackets();
  }
  // Marks every parameter as changed, so the first ApplyParams that finds the stream playing sends
  // them all to the device.
  mEffective.mDirty = cSoundParams::kAll;
  mbEnded = 0;
  mbSongWaits = false;
  return Register();
}

// Returns a decoder the caller owns and must release; mpDecoder is left alone. The handle of a
// soundtrack song stays in mSongFile, because the decoder is made on that open file.
Platform::MediaObject* cSoundObjectStream::OpenSongDecoder(int32_t soundtrack, uint32_t song) {
  Platform::MediaObject* decoder = nullptr;
  if (soundtrack == -1) {
    if (Platform::CreateSongDecoder(mFileName, kLookAheadBytes, &decoder) < 0) decoder = nullptr;
  } else {
    uint32_t songId = 0;
    if (!Platform::GetSoundtrackSongInfo(uint32_t(soundtrack), song, &songId, nullptr, nullptr, 0)) {
      DebugPrintf("cSoundObjectStream: song %u of soundtrack %d does not exist\n", unsigned(song), int(soundtrack));
      return nullptr;
    }
    if (mSongFile) Platform::CloseFile(mSongFile);
    mSongFile = Platform::OpenSoundtrackSong(songId, true);
    // When the file does not open, the decoder stays null and the failure is reported below, as
    // for a decoder that cannot be made.
    if (mSongFile && Platform::CreateSongDecoderOnFile(mSongFile, kLookAheadBytes, &decoder) < 0) decoder = nullptr;
  }
  if (decoder == nullptr) DebugPrintf("Failed to create WMA stream %s\n", mFileName);
  return decoder;
}

bool cSoundObjectStream::PlaySong(int32_t soundtrack, uint32_t song) {
  Lock lock;
  if (!AllocatePackets()) return false;
  Platform::MediaObject* decoder = OpenSongDecoder(soundtrack, song);
  // The old decoder goes even when the new one could not be made, so a failed start does not leave
  // the last song in place.
  if (mpDecoder != nullptr) mpDecoder->Release();
  mpDecoder = decoder;
  if (decoder == nullptr) return false;
  mDecoderStatus = 0;
  mbSongWaits = false;
  ResetPackets();
  mEffective.mDirty = cSoundParams::kAll;
  mbEnded = 0;
  Register();
  SetState(kSoundStateReady);
  return true;
}

// Takes no lock itself, so the caller must hold one while the decoder is swapped.
bool cSoundObjectStream::FollowWithSong(int32_t soundtrack, uint32_t song) {
  Platform::MediaObject* decoder = OpenSongDecoder(soundtrack, song);
  if (mpDecoder != nullptr) mpDecoder->Release();
  mpDecoder = decoder;
  Platform::WaveFormat format;
  if (decoder == nullptr || !Platform::GetSongDecoderFormat(decoder, &format)) {
    mbEnded = 1;
    // Changes the state only if it is still playing, so a stop request already made is not
    // overwritten.
    ChangeState(kSoundStatePlaying, kSoundStateDataEnded);
    return false;
  }
  mDecoderStatus = 0;
  // Packets still queued belong to the song before: reading on in the same
  // packet keeps the music whole. Only data the device stream cannot take at
  // the same rate must wait for them to play out and open afresh.
  if (DeviceStreamFits(format) && format.samplesPerSec == mOutputFormat.samplesPerSec) return true;
  mbSongWaits = true;
  ChangeState(kSoundStatePlaying, kSoundStateDataEnded);
  return false;
}

// The sample rate is left out on purpose: Create stores it as the base frequency, from which the
// device pitch is worked out. A 48000 Hz song can thus reuse the device stream of a 44100 Hz one
// if tag, channels and sample size agree, though FollowWithSong still makes it wait for the queue.
bool cSoundObjectStream::DeviceStreamFits(const Platform::WaveFormat& format) const {
  return mpDeviceStream != nullptr && mDeviceFormat.formatTag == format.formatTag &&
         mDeviceFormat.channels == format.channels && mDeviceFormat.bitsPerSample == format.bitsPerSample;
}

// Runs in the ready state. On false the state stays ready and Process tries again on the next
// pass, so each step must cope with what an earlier attempt left behind, such as the reader
// released below.
bool cSoundObjectStream::Create() {
  const bool wma = IsWma(mPlayFlags);
  Platform::WaveFormat format;
  if (wma) {
    if (mpDecoder == nullptr || !Platform::GetSongDecoderFormat(mpDecoder, &format)) {
      ReportFailure("Failed to create WMA stream %s\n", mFileName);
      return false;
    }
  } else {
    if (mpSource != nullptr) mpSource->Release();
    mpSource = nullptr;
    const Platform::WaveFormat* read = nullptr;
    if (Platform::CreateWaveFileReader(mFileName, &read, &mpSource) < 0) {
      mpSource = nullptr;
      ReportFailure("Failed to create PCM stream %s\n", mFileName);
      return false;
    }
    format = *read;
  }
  mOutputFormat = format;
  mOwn.SetBaseFrequency(float(format.samplesPerSec));
  // A device stream made for other data (another channel count or sample
  // size) cannot play this one.
  if (mpDeviceStream != nullptr && !DeviceStreamFits(format)) ReleaseDeviceStream();
  if (mpDeviceStream == nullptr) {
    Platform::SoundDevice* device = cSoundResourceManager::Create()->GetDevice();
    const Platform::MixBins bins{6, kStreamBins};
    if (device == nullptr || device->CreateStream(0, kPacketCount, format, &bins, &mpDeviceStream) < 0) {
      mpDeviceStream = nullptr;
      ReportFailure("cSoundObjectStream::Create(): no device stream for %s\n", mFileName);
      return false;
    }
    // Silent until ApplyParams sends the stream's own volume (and pitch), as
    // voices start.
    mpDeviceStream->SetVolume(Platform::kVolumeMin);
    mEffective.mDirty = cSoundParams::kAll;
    mDeviceFormat = format;
  } else {
    // A device stream kept from earlier data is emptied before new packets go in. The wait is
    // bounded by kMaxWaitPolls, so a device that keeps reporting that it plays delays the opening
    // but cannot hang the pass; a failed status query ends the polling too.
    for (int pass = 0; pass < (wma ? 2 : 1); ++pass) {
      mpDeviceStream->Flush();
      uint32_t status = Platform::kStreamStatusPlaying;
      for (uint32_t poll = 0; poll < kMaxWaitPolls && (status & Platform::kStreamStatusPlaying) != 0; ++poll)
        if (mpDeviceStream->GetStatus(&status) < 0) break;
    }
  }
  if (!wma) {
    if (!AllocatePackets()) {
      ReportFailure("cSoundObjectStream::Create(): no packet memory for %s\n", mFileName);
      return false;
    }
    mpSource->GetLength(&mByteCount);
  }
  return true;
}

// Reads until the packet is full, the data ends or the state is no longer playing. Say a packet
// holds 1000 bytes and the file has 600 left: a looping stream goes back to the start and reads
// 400 more into the same packet, so the loop has no gap, while a stream that ends gets 400 zeros.
void cSoundObjectStream::FillPacket(int32_t index) {
  uint8_t* data = PacketData(index);
  const uint32_t size = mPacketSize;
  uint32_t filled = 0;
  int32_t emptyReads = 0;
  const bool wma = IsWma(mPlayFlags);
  while (filled < size && GetState() == kSoundStatePlaying) {
    // Fetched again on every round, because Finished is virtual and a derived stream may put
    // another song's decoder in place between two reads.
    Platform::MediaObject* from = wma ? mpDecoder : mpSource;
    if (from == nullptr) break;
    uint32_t got = 0;
    const Platform::MediaPacket out{data + filled, size - filled, &got, nullptr};
    from->Process(nullptr, &out);
    filled += got;
    if (filled >= size) break;
    if (wma) from->Flush();
    // Any data sets the count back to 0. One empty read is normal when the file ended exactly at
    // the last read; a second one, after the restart, means there is nothing to loop over.
    emptyReads = got == 0 ? emptyReads + 1 : 0;
    if (emptyReads >= 2) {
      // Nothing at all, even from the start again: the data has ended.
      mbEnded = 1;
      ChangeState(kSoundStatePlaying, kSoundStateDataEnded);
      break;
    }
    if (!Finished()) break;
  }
  if (filled < size) std::memset(data + filled, 0, size - filled);
  // The packet always goes out at full size, zeros included.
  mPackets[index].mSize = size;
}

// True tells FillPacket to read on from the start, false that the data is over. A looping stream
// whose restart fails ends like one that does not loop.
bool cSoundObjectStream::Finished() {
  if ((mPlayFlags & kSoundPlayLooping) != 0) {
    const bool restarted = IsWma(mPlayFlags)
                               ? mpDecoder != nullptr && mpDecoder->Flush() >= 0
                               : mpSource != nullptr && mpSource->Seek(0, Platform::kSeekBegin, nullptr) >= 0;
    if (restarted) return true;
  }
  mbEnded = 1;
  ChangeState(kSoundStatePlaying, kSoundStateDataEnded);
  return false;
}

// Does one step of the state machine per pass. A stop usually runs 6, 12, 9, 5 and data that runs
// out 7, 5. Transitions go through ChangeState with the state they expect, so one that no longer
// applies does nothing.
bool cSoundObjectStream::Process() {
  Lock lock;
  const bool wma = IsWma(mPlayFlags);
  if (wma && mpDecoder != nullptr) mpDecoder->DoWork();
  const uint32_t state = GetState();
  switch (state) {
    case kSoundStateReady: {
      if (wma) {
        if (mpDecoder == nullptr || mpDecoder->GetStatus(&mDecoderStatus) < 0) return false;
        // The decoder is not ready to deliver yet; the state stays as it is and the next pass asks
        // again.
        if ((mDecoderStatus & Platform::kMediaOutputReady) == 0) return true;
      }
      if (Create()) ChangeState(kSoundStateReady, kSoundStatePlaying);
      return true;
    }
    case kSoundStatePlaying: {
      const int32_t index = FindFreePacket();
      if (index < 0 || mpPacketMemory == nullptr) return true;
      FillPacket(index);
      // The packet is submitted even if filling it has just ended the data, since it holds the
      // last part of the file.
      if (SubmitPacket(index)) mPackets[index].mbNeedsData = 1;
      return true;
    }
    case kSoundStateStopRequested: {
      uint32_t status = 0;
      // With no device stream, or an idle one, there is nothing to flush and the stopping state is
      // skipped.
      if (mpDeviceStream == nullptr || mpDeviceStream->GetStatus(&status) < 0 ||
          (status & Platform::kStreamStatusActive) == 0) {
        ChangeState(state, kSoundStateStopped);
      } else {
        mpDeviceStream->FlushEx(0, 1);
        ChangeState(state, kSoundStateStopping);
      }
      return true;
    }
    case kSoundStateStopping: {
      // Starts as ready so that a missing device stream counts as stopped.
      uint32_t status = Platform::kStreamStatusReady;
      if (mpDeviceStream != nullptr) mpDeviceStream->GetStatus(&status);
      if ((status & Platform::kStreamStatusReady) == 0) return true;
      Platform::MediaObject* from = wma ? mpDecoder : mpSource;
      if (from != nullptr && from->Flush() < 0) {
        // The reader could not be flushed: going back to the stop request repeats the stop on the
        // next pass.
        ChangeState(state, kSoundStateStopRequested);
        return false;
      }
      ChangeState(state, kSoundStateStopped);
      return true;
    }
    case kSoundStateDataEnded:
      // Packets already queued must play out first; flushing now would cut off the end of the
      // sound.
      if (AnyPending()) return true;
      if (mbSongWaits) {
        // The song of another format opens now that the last one has played.
        mbSongWaits = false;
        ResetPackets();
        ChangeState(state, kSoundStateReady);
        return true;
      }
      if (mpDeviceStream != nullptr) mpDeviceStream->FlushEx(0, 1);
      ChangeState(state, kSoundStateEnded);
      return true;
    case kSoundStateEnded:
    // A stopped stream becomes ended one pass later; for one that has ended already this changes
    // nothing.
    case kSoundStateStopped: ChangeState(state, kSoundStateEnded); return true;
    default: return true;  // paused: free packets wait for Resume
  }
}
