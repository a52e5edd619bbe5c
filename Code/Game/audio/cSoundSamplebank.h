// cSoundSamplebank: one wave bank (".xwb") loaded whole into memory under a
// numeric id. Voices play its samples straight out of its wave data, so a
// bank may only be freed once no buffer points into it (the resource manager
// stops such voices first).
//
// The file, little-endian: "WBND", version 3, then four regions (offset,
// length): bank data, entry metadata, entry names, wave data. The bank data
// holds the flags (1 streaming, 0x10000 names present, 0x20000 compact
// entries), the entry count, at 28 the size of one name and at 32 the wave
// data alignment. An entry is 24 bytes: flags and duration, packed format,
// play offset and length (bytes into the wave data), loop start and length
// (bytes into the play region).
//
// Rules: everything is checked before it is used: each region inside the
// file (64-bit sums), the fields read inside the bank data, the entries
// inside the metadata, the names inside the names region, at least one
// entry, each entry's play region inside the wave data and its loop region
// inside its play region. A bad file is refused whole with its reason.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "Platform/Sound.h"

struct WaveBankEntry {
  uint32_t mFlagsAndDuration;
  uint32_t mFormat;  // packed: bits 0-1 kind, 2-4 channels, 5-30 rate, 31 sixteen bits
  uint32_t mPlayOffset;
  uint32_t mPlayLength;
  uint32_t mLoopStart;
  uint32_t mLoopLength;

  uint32_t Kind() const { return mFormat & 3; }  // 0 PCM, 1 ADPCM
  uint32_t Channels() const { return (mFormat >> 2) & 7; }
  uint32_t SampleRate() const { return (mFormat >> 5) & 0x3FFFFFF; }
  uint32_t BitsPerSample() const { return (mFormat >> 31) != 0 ? 16 : 8; }
};

// The device wave format of a packed format.
Platform::WaveFormat WaveFormatOfEntry(const WaveBankEntry& entry);

class cSoundSamplebank : public cIntrusiveNode {
 public:
  static constexpr uint32_t kMagic = 0x444E4257;  // "WBND"
  static constexpr uint32_t kVersion = 3;
  static constexpr uint32_t kHeaderBytes = 40;
  static constexpr uint32_t kEntryBytes = 24;
  static constexpr uint32_t kFlagStreaming = 1;
  static constexpr uint32_t kFlagNames = 0x10000;
  static constexpr uint32_t kFlagCompact = 0x20000;

  explicit cSoundSamplebank(int32_t id) : mId(id) {}
  virtual ~cSoundSamplebank();
  cSoundSamplebank(const cSoundSamplebank&) = delete;
  cSoundSamplebank& operator=(const cSoundSamplebank&) = delete;

  // Reads a whole bank file image; the bank keeps copies of what it needs.
  // False with *reason set (a static text) when the image is refused or
  // memory runs out; the bank is then empty.
  bool LoadFromMemory(const uint8_t* image, size_t bytes, const char** reason);

  // Points the buffer at the sample (an index past the last plays sample 0)
  // and returns its rate in Hz; 0 without a buffer.
  uint32_t AttachSample(Platform::SoundBuffer* buffer, int32_t sample) const;

  int32_t GetId() const { return mId; }
  uint32_t GetEntryCount() const { return mEntryCount; }
  const WaveBankEntry& GetEntry(uint32_t index) const { return mpEntries[index]; }
  const uint8_t* GetWaveData() const { return mpWaveData; }
  uint32_t GetWaveDataSize() const { return mWaveDataSize; }
  bool HasNames() const { return mbNamesLoaded; }
  // The entry's name, or null without names.
  const char* GetName(uint32_t index) const;

 private:
  void Free();

  int32_t mId;
  uint32_t mEntryCount = 0;
  WaveBankEntry* mpEntries = nullptr;
  uint8_t* mpWaveData = nullptr;
  uint32_t mWaveDataSize = 0;
  char* mpNames = nullptr;  // mEntryCount names of mNameStride bytes, each terminated
  uint32_t mNameStride = 0;
  bool mbNamesLoaded = false;
};
