// cSoundObjectStreamMulti: a stream of one entry of a streaming wave bank
// (".xwb" with the streaming flag), the speech streams' kind. The bank file
// stays open; the entry's bytes are read into the packets with aligned,
// asynchronous reads and handed to the device in order, the short last
// packet after all the others, then a discontinuity.
//
// The header is checked before it is used: "WBND" version 3, the streaming
// flag without the compact one, every region inside the file, the alignment
// a power of two, the entry count within the entry metadata, and the entry
// opened with its play region (not empty) inside the wave data and its loop
// region inside its play region. A bad bank or entry makes Open fail.
//
// Rules:
// - Open runs under the stream mutex and releases it on every path.
// - A second entry of the same bank keeps the device stream when its format,
//   sample rate and sample size are those the device stream was made for
//   (the channel count is not compared); the kept stream is flushed first.
// - A looping entry whose loop is not longer than one packet is refused.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Platform/Files.h"
#include "Platform/SoundMedia.h"
#include "audio/cSoundObjectStreamBase.h"
#include "audio/cSoundSamplebank.h"

#include "Kiln/cOwnedArray.h"

// What Open needs of a streaming bank's header.
struct StreamBankLayout {
  static constexpr uint32_t kFirstRead = 2048;           // the bytes read first
  static constexpr uint32_t kMaxHeaderBytes = 4u << 20;  // a larger entry table is refused

  uint32_t mAlignment = 0;
  uint32_t mEntryCount = 0;  // metadata length / 24
  uint32_t mMetadataOffset = 0;
  uint32_t mWaveOffset = 0;
  uint32_t mWaveLength = 0;
  uint32_t mHeaderBytes = 0;  // the bytes the header buffer must hold
};

// Checks a streaming bank's header: `bytes` holds the file's first
// `available` bytes of `fileSize`. False with *reason when it is refused;
// true with *needed set when the header runs past `available` (read that
// many and ask again); true with the layout otherwise.
bool ParseStreamBankHeader(const uint8_t* bytes, size_t available, uint64_t fileSize, StreamBankLayout* out,
                           uint32_t* needed, const char** reason);
// The entry's record, when its play region is not empty and lies inside the
// wave data and its loop inside the play region; false with *reason else.
bool GetStreamBankEntry(const uint8_t* header, const StreamBankLayout& layout, uint32_t index, WaveBankEntry* out,
                        const char** reason);

class cSoundObjectStreamMulti : public cSoundObjectStreamBase {
 public:
  static constexpr uint32_t kFilePackets = 8;
  static constexpr uint32_t kDevicePackets = 17;

  // Nothing open (state 0).
  cSoundObjectStreamMulti();
  // Opens the entry of the bank (a path without ".xwb").
  cSoundObjectStreamMulti(const char* bankName, uint32_t playFlags, int32_t entry);
  ~cSoundObjectStreamMulti() override;

  // Makes the entry current (state 2); false for -1, a bank that is missing
  // or refused, or an entry that is out of range or refused.
  bool Open(const char* bankName, uint32_t playFlags, int32_t entry);
  // From state 2 only: the device stream, the file reader, the read region;
  // then registered.
  bool Play() override;
  bool Process() override;
  // The entry's data ran out: back to the loop start (flag 8) or the end of
  // the data (state 7).
  bool Finished() override;
  // Unregistered, state 0, the file closed and every buffer freed.
  void Free();

  int32_t GetCurrentEntry() const { return mCurrentEntry; }

 private:
  // Starts the read of a packet; false when the read fails at once.
  bool ReadPacket(int32_t index);
  // Submits a packet whose read has completed (a failed read plays silence).
  bool SubmitRead(int32_t index);
  // State 7: the read packets in order, the last one last, then the end.
  void SubmitRemaining();
  void CloseBank();

  Platform::MediaObject* mpFile = nullptr;
  uint32_t mBytesLeft = 0;
  Platform::FileHandle mBankFile;
  cOwnedArray<uint8_t> mpHeader;
  StreamBankLayout mLayout;
  const uint8_t* mpBankData = nullptr;
  const uint8_t* mpEntryTable = nullptr;
  int32_t mCurrentEntry = -1;
  WaveBankEntry mEntry = {};
  uint8_t mbEndOfData = 0;
  char mBankName[kNameBytes] = {};
  uint32_t mDeviceEntryFormat = 0;  // the packed format the device stream was made for
  bool mbReadFailureReported = false;
};
