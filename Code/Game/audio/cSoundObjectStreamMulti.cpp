// cSoundObjectStreamMulti: streamed wave-bank entries (see cSoundObjectStreamMulti.h).
#include "audio/cSoundObjectStreamMulti.h"

#include <cstring>

#include "Kiln/DebugOutput.h"
#include "audio/cSoundResourceManager.h"

namespace {

// Streams one wave bank entry through a ring of eight packets. Open checks the bank header with
// ParseStreamBankHeader and the entry with GetStreamBankEntry, and Play creates the device stream
// and file reader, works out the byte range and registers the stream. From then on Process drives
// it under the stream mutex: ReadPacket starts a read, a later step hands the filled packet to the
// device through SubmitRead, and Finished either seeks back to the loop or ends the data. The
// packet flag mbNeedsData and the packet status together tell whether a packet is empty, being
// read, filled or playing.
constexpr uint32_t kHeaderBytes = 40;
constexpr uint32_t kBankDataFields = 36;  // flags, count, ..., alignment at 32

// Builds the value byte by byte, lowest first, so p needs no alignment and the result does not
// depend on the machine's byte order.
uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// RoundUp(5000, 2048) is 3 * 2048 = 6144. The alignment divides, so it must not be 0; the parser
// refuses a bank with 0.
uint64_t RoundUp(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

}  // namespace

// ---- The header -----------------------------------------------------------------------

bool ParseStreamBankHeader(const uint8_t* bytes, size_t available, uint64_t fileSize, StreamBankLayout* out,
                           uint32_t* needed, const char** reason) {
  *needed = 0;
  auto refuse = [&](const char* text) {
    *reason = text;
    return false;
  };
  // The 40 bytes are the magic, the version and four pairs of offset and length, 8 bytes a pair.
  if (bytes == nullptr || available < kHeaderBytes) return refuse("shorter than its header");
  if (Read32(bytes) != cSoundSamplebank::kMagic) return refuse("not a wave bank (magic)");
  if (Read32(bytes + 4) != cSoundSamplebank::kVersion) return refuse("wrong version");
  uint32_t offsets[4], lengths[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = Read32(bytes + 8 + 8 * i);
    lengths[i] = Read32(bytes + 12 + 8 * i);
    // Added in 64 bits, since two 32-bit values can wrap to a small sum and pass. This check
    // covers all four regions, so later code can rely on their ends.
    if (uint64_t(offsets[i]) + lengths[i] > fileSize) return refuse("a region lies outside the file");
  }
  if (lengths[0] < kBankDataFields) return refuse("bank data too short");
  const uint64_t bankDataEnd = uint64_t(offsets[0]) + kBankDataFields;
  // Tested before *needed is set, so a caller is never asked to allocate more than
  // kMaxHeaderBytes.
  if (bankDataEnd > StreamBankLayout::kMaxHeaderBytes) return refuse("bank data too far into the file");
  // True with *needed set means "not yet": *out is still untouched, so the caller must look at
  // *needed before using the layout.
  if (bankDataEnd > available) {
    *needed = uint32_t(bankDataEnd);
    return true;
  }
  const uint8_t* bankData = bytes + offsets[0];
  const uint32_t flags = Read32(bankData), count = Read32(bankData + 4), alignment = Read32(bankData + 32);
  if ((flags & cSoundSamplebank::kFlagStreaming) == 0) return refuse("not a streaming bank");
  if ((flags & cSoundSamplebank::kFlagCompact) != 0) return refuse("compact entries");
  if (count == 0) return refuse("no entries");
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) return refuse("alignment not a power of two");
  // The product needs 64 bits: 178956971 entries of 24 bytes would wrap to 8 and pass.
  if (uint64_t(count) * cSoundSamplebank::kEntryBytes > lengths[1]) return refuse("entries outside the metadata");
  // The header buffer reaches the end of the entry metadata, rounded up to
  // the alignment (but not past the end of the file).
  uint64_t end = RoundUp(uint64_t(offsets[1]) + lengths[1], alignment);
  if (end > fileSize) end = fileSize;
  // The bank data may lie behind the entry metadata, and the buffer must hold both.
  if (end < bankDataEnd) end = bankDataEnd;
  if (end > StreamBankLayout::kMaxHeaderBytes) return refuse("entry metadata too large");
  if (end > available) {
    *needed = uint32_t(end);
    return true;
  }
  out->mAlignment = alignment;
  // Taken from the metadata length, not from count; the check above makes it at least count. An
  // index below it stays inside the metadata region.
  out->mEntryCount = lengths[1] / cSoundSamplebank::kEntryBytes;
  out->mMetadataOffset = offsets[1];
  out->mWaveOffset = offsets[3];
  out->mWaveLength = lengths[3];
  out->mHeaderBytes = uint32_t(end);
  return true;
}

bool GetStreamBankEntry(const uint8_t* header, const StreamBankLayout& layout, uint32_t index, WaveBankEntry* out,
                        const char** reason) {
  if (index >= layout.mEntryCount) {
    *reason = "entry out of range";
    return false;
  }
  // In bounds for a buffer of mHeaderBytes, because the parser made that reach the end of the
  // entry metadata.
  const uint8_t* p = header + layout.mMetadataOffset + size_t(index) * cSoundSamplebank::kEntryBytes;
  const WaveBankEntry e{Read32(p), Read32(p + 4), Read32(p + 8), Read32(p + 12), Read32(p + 16), Read32(p + 20)};
  if (e.mPlayLength == 0) {
    *reason = "the entry holds no data";
  } else if (uint64_t(e.mPlayOffset) + e.mPlayLength > layout.mWaveLength) {
    *reason = "the entry's play region lies outside the wave data";
  } else if (uint64_t(e.mLoopStart) + e.mLoopLength > e.mPlayLength) {
    *reason = "the entry's loop region lies outside its play region";
  } else if (!Platform::IsPlayableFormat(WaveFormatOfEntry(e))) {
    *reason = "the entry's format cannot be played";
  } else {
    *out = e;
    return true;
  }
  return false;
}

// ---- Life ---------------------------------------------------------------------------------

cSoundObjectStreamMulti::cSoundObjectStreamMulti() = default;

cSoundObjectStreamMulti::cSoundObjectStreamMulti(const char* bankName, uint32_t playFlags, int32_t entry) {
  Open(bankName, playFlags, entry);
}

cSoundObjectStreamMulti::~cSoundObjectStreamMulti() { Free(); }

// The reader goes before the file handle it was created on. Clearing mBankName and the header
// makes the next Open read the bank anew. The device stream is not touched here; Open releases it
// separately.
void cSoundObjectStreamMulti::CloseBank() {
  if (mpFile != nullptr) {
    mpFile->Flush();
    mpFile->Release();
  }
  mpFile = nullptr;
  if (mBankFile) Platform::CloseFile(mBankFile);
  mBankFile = Platform::FileHandle{};
  mpHeader.Reset();
  mpBankData = nullptr;
  mpEntryTable = nullptr;
  mLayout = StreamBankLayout{};
  mCurrentEntry = -1;
  mBankName[0] = 0;
}

// FreePackets comes last because both the device stream and the file reader work on packet memory:
// StopDeviceStream and CloseBank flush them first. Unregistering at the start ends the Process
// calls.
void cSoundObjectStreamMulti::Free() {
  Lock lock;
  DebugTrace("cSoundObjectStreamMulti::Free(): %i\n", int(GetState()));
  Unregister();
  SetState(kSoundStateNone);
  StopDeviceStream();
  CloseBank();
  FreePackets();
}

// ---- Open and Play ---------------------------------------------------------------------

bool cSoundObjectStreamMulti::Open(const char* bankName, uint32_t playFlags, int32_t entry) {
  if (entry == -1) return false;
  Lock lock;
  mPlayFlags = playFlags;
  mLastPacket = -1;
  Unregister();
  // "<bank>.xwb" with backslashes; a name that does not fit is refused.
  const size_t length = bankName != nullptr ? std::strlen(bankName) : 0;
  // The 5 is ".xwb" with its terminator, so a name of up to 251 characters fits the 256 bytes.
  if (bankName == nullptr || length + 5 > kNameBytes) {
    DebugPrintf("Sound bank %s not found for streaming!\n", bankName != nullptr ? "(name too long)" : "(null)");
    return false;
  }
  char name[kNameBytes];
  // One kind of separator lets the comparison with mBankName recognise the same bank however its
  // path was written.
  for (size_t i = 0; i < length; ++i) name[i] = bankName[i] == '/' ? '\\' : bankName[i];
  std::memcpy(name + length, ".xwb", 5);
  if (std::strcmp(name, mBankName) != 0 || mpHeader == nullptr) {
    CloseBank();
    ReleaseDeviceStream();
    uint64_t fileSize = 0;
    mBankFile = Platform::OpenFile(name, Platform::kAccessRead, Platform::kOpenExisting);
    if (!mBankFile || !Platform::FileSize(mBankFile, &fileSize)) {
      DebugPrintf("Sound bank %s not found for streaming!\n", name);
      CloseBank();
      return false;
    }
    uint32_t want = fileSize < StreamBankLayout::kFirstRead ? uint32_t(fileSize) : StreamBankLayout::kFirstRead;
    const char* reason = nullptr;
    bool ok = false;
    // Three reads are enough for a header that comes in whole: with bank data at 3000 the first
    // read (2048) asks for 3036, the second asks for the metadata end, say 8192, and the third has
    // everything.
    for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
      mpHeader.Reset();
      // An empty file still gets one byte, and the parser then refuses it as shorter than its
      // header.
      mpHeader.Reset(new uint8_t[want > 0 ? want : 1]);
      uint32_t got = 0;
      if (mpHeader == nullptr || !Platform::ReadFileAt(mBankFile, 0, mpHeader.Get(), want, &got)) {
        reason = "cannot be read";
        break;
      }
      uint32_t needed = 0;
      if (!ParseStreamBankHeader(mpHeader.Get(), got, fileSize, &mLayout, &needed, &reason)) break;
      if (needed == 0) {
        ok = true;
      } else if (needed <= got) {
        reason = "the header cannot be read whole";
        break;
      } else {
        want = needed;
      }
    }
    if (!ok) {
      DebugPrintf("Sound bank %s refused for streaming: %s\n", name, reason != nullptr ? reason : "header too large");
      CloseBank();
      return false;
    }
    // This pointer and mpEntryTable point into mpHeader and are valid only until CloseBank resets
    // it.
    mpBankData = mpHeader.Get() + Read32(mpHeader.Get() + 8);
    mpEntryTable = mpHeader.Get() + mLayout.mMetadataOffset;
    // Stored only once the header has passed, so a refused bank is never taken for an open one.
    std::memcpy(mBankName, name, length + 5);
  } else if (mpFile != nullptr) {
    // Same bank: header and file stay, but the reader goes with its outstanding reads, and Play
    // creates a new one.
    mpFile->Flush();
    mpFile->Release();
    mpFile = nullptr;
  }
  mOwn.SetVolume(0.0f);
  mOwn.SetPitch(1.0f);
  WaveBankEntry e;
  const char* reason = nullptr;
  if (entry < 0 || uint32_t(entry) >= mLayout.mEntryCount) {
    DebugPrintf("Stream bank entry out of range: %s, %i\n", name, int(entry));
    return false;
  }
  if (!GetStreamBankEntry(mpHeader.Get(), mLayout, uint32_t(entry), &e, &reason)) {
    DebugPrintf("Stream bank entry refused: %s, %i: %s\n", name, int(entry), reason);
    return false;
  }
  // The device stream stays for an entry of the same format, sample rate and
  // sample size; it must hold no packet of the old entry.
  constexpr uint32_t kCompared = 3u | 0x3FFFFFFu << 5 | 1u << 31;
  if (mpDeviceStream != nullptr) {
    // The mask covers bits 0, 1 and 5 to 31; entries that differ only in bits 2 to 4 share the
    // device stream.
    if ((e.mFormat & kCompared) != (mDeviceEntryFormat & kCompared)) {
      ReleaseDeviceStream();
    } else {
      StopDeviceStream();
    }
  }
  mEntry = e;
  mCurrentEntry = entry;
  mbFailureReported = false;
  SetState(kSoundStateReady);
  return true;
}

bool cSoundObjectStreamMulti::Play() {
  Lock lock;
  if (GetState() != kSoundStateReady || mpHeader == nullptr || mCurrentEntry < 0) return false;
  const bool looping = (mPlayFlags & kSoundPlayLooping) != 0;
  // A loop of 18432 bytes is refused, one of 18433 accepted.
  if (looping && mEntry.mLoopLength <= kPcmPacketBytes) {
    DebugPrintf("Loop region must be more than 1 full packet\n");
    return false;
  }
  if (mpDeviceStream == nullptr) {
    const Platform::WaveFormat format = WaveFormatOfEntry(mEntry);
    mOwn.SetBaseFrequency(float(format.samplesPerSec));
    Platform::SoundDevice* device = cSoundResourceManager::Create()->GetDevice();
    const uint32_t flags = (mPlayFlags & kSoundPlay3D) != 0 ? Platform::kBufferCtrl3D : 0;
    if (device == nullptr || device->CreateStream(flags, kDevicePackets, format, nullptr, &mpDeviceStream) < 0) {
      mpDeviceStream = nullptr;
      DebugPrintf("cSoundObjectStreamMulti::Play - no device stream for %s, entry %d\n", mBankName, int(mCurrentEntry));
      return false;
    }
    // Set only when a stream is created, so Open compares with what the device stream was made for
    // and not with the last entry played.
    mDeviceEntryFormat = mEntry.mFormat;
  }
  if (mpFile == nullptr && Platform::CreateAsyncFileReader(mBankFile, kFilePackets, &mpFile) < 0) {
    mpFile = nullptr;
    DebugPrintf("cSoundObjectStreamMulti::Play - no file reader for %s\n", mBankName);
    return false;
  }
  const uint64_t start = uint64_t(mLayout.mWaveOffset) + mEntry.mPlayOffset;
  // A looping entry first plays from its beginning to the loop end: loop start 5000 and length
  // 40000 give 45000, rounded up to 45056 with an alignment of 2048.
  uint64_t length = looping ? uint64_t(mEntry.mLoopStart) + mEntry.mLoopLength : mEntry.mPlayLength;
  length = RoundUp(length, mLayout.mAlignment);
  // Rounding up can pass 32 bits, as 0xFFFFFFFF becomes 0x100000000, hence the clamp.
  mBytesLeft = length > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(length);
  mByteCount = mBytesLeft;
  // Must be set before the next two calls, which both size the packets by it.
  mPacketSize = kPcmPacketBytes;
  ResetPackets();
  if (!AllocatePackets()) return false;
  mpFile->Seek(int64_t(start), Platform::kSeekBegin, nullptr);
  mLastPacket = -1;
  mbEndOfData = 0;
  mbEnded = 0;
  mbReadFailureReported = false;
  // Makes the next ApplyParams send every parameter, as the device stream may be new or still hold
  // another entry's settings.
  mEffective.mDirty = cSoundParams::kAll;
  // Last, because Process may run as soon as the stream is registered. The state stays 2 until
  // Process finds the reader ready.
  return Register();
}

// ---- The stream thread ---------------------------------------------------------------

bool cSoundObjectStreamMulti::ReadPacket(int32_t index) {
  Packet& packet = mPackets[index];
  uint32_t size = mPacketSize;
  uint32_t read = mPacketSize;
  // With 4040 bytes left and an alignment of 2048 the packet reads 4096 but counts 4040 as its
  // size, so only those are played.
  if (mBytesLeft < mPacketSize) {
    mLastPacket = index;
    size = mBytesLeft;
    const uint64_t rounded = RoundUp(size, mLayout.mAlignment);
    read = rounded < mPacketSize ? uint32_t(rounded) : mPacketSize;
  }
  // Written before the read starts, since the reader may then set the status at any time.
  packet.mSize = size;
  packet.mbNeedsData = 0;
  const Platform::MediaPacket out{PacketData(index), read, nullptr, &packet.mStatus};
  const Platform::SoundResult result = mpFile->Process(nullptr, &out);
  // A pending result means the read has started. On a real failure the packet becomes empty again
  // and mBytesLeft keeps its value.
  if (result < 0 && result != Platform::kSoundPending) {
    packet.mbNeedsData = 1;
    __atomic_store_n(&packet.mStatus, 0, __ATOMIC_RELEASE);
    return false;
  }
  mBytesLeft -= size;
  // Called after the read was issued, so a seek to the loop start affects only the next read.
  if (mBytesLeft == 0) Finished();
  return true;
}

bool cSoundObjectStreamMulti::SubmitRead(int32_t index) {
  Packet& packet = mPackets[index];
  if (PacketStatus(index) < 0) {
    // The read failed: the packet plays silence rather than what it held.
    std::memset(PacketData(index), 0, mPacketSize);
    if (!mbReadFailureReported) DebugPrintf("cSoundObjectStreamMulti: a read of %s failed\n", mBankName);
    mbReadFailureReported = true;
  }
  // A refused packet keeps mbNeedsData at 0, so its data is not read over and a later pass submits
  // it again.
  if (packet.mSize > 0 && !SubmitPacket(index)) return false;
  // Refilling still waits for the device: while the packet plays its status is pending and
  // FindFreePacket passes over it.
  packet.mbNeedsData = 1;
  return true;
}

void cSoundObjectStreamMulti::SubmitRemaining() {
  for (;;) {
    int32_t next = -1;
    for (int32_t i = 0; i < kPacketCount && next < 0; ++i)
      if (i != mLastPacket && mPackets[i].mbNeedsData == 0 && !IsPending(i)) next = i;
    // The last packet is held back while any other still has data to submit, even one whose read
    // is pending; otherwise the end would play too early.
    if (next < 0 && mLastPacket >= 0 && mPackets[mLastPacket].mbNeedsData == 0 && !IsPending(mLastPacket)) {
      bool othersWaiting = false;
      for (int32_t i = 0; i < kPacketCount; ++i)
        if (i != mLastPacket && mPackets[i].mbNeedsData == 0) othersWaiting = true;
      if (!othersWaiting) next = mLastPacket;
    }
    if (next < 0 || !SubmitRead(next)) break;
  }
  // The discontinuity is sent once, and only when no packet holds unsubmitted data.
  if (mbEndOfData != 0) {
    for (const Packet& packet : mPackets)
      if (packet.mbNeedsData == 0) return;
    if (mpDeviceStream != nullptr) mpDeviceStream->Discontinuity();
    mbEndOfData = 0;
  }
  // Packets still play; state 7 stays and the next pass looks again.
  if (AnyPending()) return;
  if (mpDeviceStream != nullptr) mpDeviceStream->FlushEx(0, 1);
  ChangeState(kSoundStateDataEnded, kSoundStateEnded);
}

bool cSoundObjectStreamMulti::Finished() {
  if ((mPlayFlags & kSoundPlayLooping) == 0) {
    mbEnded = 1;
    mbEndOfData = 1;
    // Packets are also filled while paused, so the data can run out in state 4 or 8.
    if (!ChangeState(kSoundStatePlaying, kSoundStateDataEnded)) ChangeState(kSoundStatePaused, kSoundStateDataEnded);
    return false;
  }
  const uint32_t alignment = mLayout.mAlignment;
  // Reads start on an aligned offset, so the bytes between it and the loop start are added: start
  // 5000, length 40000 and alignment 2048 give 40000 + 904 = 40904.
  mBytesLeft = mEntry.mLoopLength + mEntry.mLoopStart % alignment;
  const uint64_t loop = uint64_t(mLayout.mWaveOffset) + mEntry.mPlayOffset + mEntry.mLoopStart;
  mpFile->Seek(int64_t(loop / alignment * alignment), Platform::kSeekBegin, nullptr);
  return true;
}

bool cSoundObjectStreamMulti::Process() {
  Lock lock;
  // Runs before any status is looked at, so reads it completes count in this pass.
  if (mpFile != nullptr) mpFile->DoWork();
  const uint32_t state = GetState();
  switch (state) {
    case kSoundStateReady: {
      uint32_t status = 0;
      if (mpFile != nullptr && mpFile->GetStatus(&status) >= 0 && (status & Platform::kMediaOutputReady) != 0)
        ChangeState(state, kSoundStatePlaying);
      return true;
    }
    case kSoundStatePlaying:
    case kSoundStatePaused:
      for (;;) {
        // Read again each round because ReadPacket can reach Finished, which moves the state to 7;
        // no further read may start then.
        const uint32_t now = GetState();
        if ((now != kSoundStatePlaying && now != kSoundStatePaused) || mpFile == nullptr) break;
        const int32_t index = FindFreePacket();
        if (index < 0) break;
        // One packet comes by twice: first empty, to be read, and once that read is done, to be
        // submitted. The loop ends when no packet is free or the device refuses one.
        if (mPackets[index].mbNeedsData != 0) {
          if (!ReadPacket(index)) return false;
        } else if (!SubmitRead(index)) {
          break;
        }
      }
      return true;
    case kSoundStateStopRequested: {
      uint32_t status = 0;
      if (mpDeviceStream != nullptr && mpDeviceStream->GetStatus(&status) >= 0 &&
          (status & Platform::kStreamStatusActive) != 0)
        StopDeviceStream();
      if (mpFile != nullptr) mpFile->Flush();
      // State 9 lasts until the next pass, which turns it into 5.
      ChangeState(state, kSoundStateStopped);
      return true;
    }
    case kSoundStateDataEnded: SubmitRemaining(); return true;
    case kSoundStateEnded:
    case kSoundStateStopped: ChangeState(state, kSoundStateEnded); return true;
    default: return true;
  }
}
