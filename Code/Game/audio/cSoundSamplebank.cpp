// cSoundSamplebank: the wave-bank reader and sample attachment (see cSoundSamplebank.h).
#include "audio/cSoundSamplebank.h"

#include <cstring>

#include "Kiln/DebugOutput.h"

namespace {

// Assembles the value lowest byte first, so the result does not depend on the host's byte order
// and p needs no alignment. It checks nothing: the caller must know that four bytes are readable
// at p.
uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct Region {
  uint32_t offset, length;
  const uint8_t* At(const uint8_t* image) const { return image + offset; }
};

// The sum is made in 64 bits: offset 0xFFFFFFF0 with length 0x20 gives 0x100000010 and is refused,
// where a 32-bit sum would wrap to 0x10 and pass. A region ending exactly at the end of the file
// passes.
bool InFile(const Region& r, size_t bytes) { return uint64_t(r.offset) + r.length <= bytes; }

}  // namespace

Platform::WaveFormat WaveFormatOfEntry(const WaveBankEntry& entry) {
  if (entry.Kind() == 1) return Platform::MakeAdpcmFormat(entry.Channels(), entry.SampleRate());
  return Platform::MakePcmFormat(entry.Channels(), entry.SampleRate(), entry.BitsPerSample());
}

cSoundSamplebank::~cSoundSamplebank() { Free(); }

// May run on an empty or half-built bank, since delete[] ignores null and each pointer is nulled
// afterwards. LoadFromMemory uses it both to drop the previous contents and to undo a failed load.
void cSoundSamplebank::Free() {
  delete[] mpEntries;
  delete[] mpWaveData;
  delete[] mpNames;
  mpEntries = nullptr;
  mpWaveData = nullptr;
  mpNames = nullptr;
  mEntryCount = mWaveDataSize = mNameStride = 0;
  mbNamesLoaded = false;
}

bool cSoundSamplebank::LoadFromMemory(const uint8_t* image, size_t bytes, const char** reason) {
  Free();
  const char* why = nullptr;
  auto refuse = [&](const char* text) {
    why = text;
    return false;
  };
  auto check = [&]() -> bool {
    if (image == nullptr || bytes < kHeaderBytes) return refuse("shorter than its header");
    if (Read32(image) != kMagic) return refuse("not a wave bank (magic)");
    if (Read32(image + 4) != kVersion) return refuse("wrong version");
    Region regions[4];
    // Each region takes eight bytes starting at byte 8, so the last one is read at 32 and 36 and
    // ends at byte 40, the header size checked above.
    for (int i = 0; i < 4; ++i) regions[i] = {Read32(image + 8 + 8 * i), Read32(image + 12 + 8 * i)};
    const Region &bankData = regions[0], &metadata = regions[1], &names = regions[2], &waves = regions[3];
    for (const Region& r : regions)
      if (!InFile(r, bytes)) return refuse("a region lies outside the file");
    if (bankData.length < 8) return refuse("bank data too short");
    const uint32_t flags = Read32(bankData.At(image));
    const uint32_t count = Read32(bankData.At(image) + 4);
    if (count == 0) return refuse("no entries");
    // The product is 64-bit: 0x20000000 entries of 24 bytes would wrap to 0 in 32 bits and pass.
    // The test also bounds the allocation below by the size of the image.
    if (uint64_t(count) * kEntryBytes > metadata.length) return refuse("entries outside the metadata");
    const bool hasNames = (flags & kFlagNames) != 0;
    uint32_t nameSize = 0;
    if (hasNames) {
      if (bankData.length < 32) return refuse("bank data too short for the name size");
      nameSize = Read32(bankData.At(image) + 28);
      if (nameSize == 0 || uint64_t(nameSize) * count > names.length) return refuse("names outside their region");
    }
    // Entries.
    mpEntries = new WaveBankEntry[count];
    if (mpEntries == nullptr) return refuse("out of memory");
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* p = metadata.At(image) + size_t(i) * kEntryBytes;
      WaveBankEntry& e = mpEntries[i];
      // The values fill the struct in declaration order, so the members of WaveBankEntry must stay
      // in the order of the file's fields.
      e = {Read32(p), Read32(p + 4), Read32(p + 8), Read32(p + 12), Read32(p + 16), Read32(p + 20)};
      if (uint64_t(e.mPlayOffset) + e.mPlayLength > waves.length)
        return refuse("a play region lies outside the wave data");
      // Loop positions count from the start of the play region. With a play length of 1000, a loop
      // at 600 of length 400 passes and one of 401 is refused.
      if (uint64_t(e.mLoopStart) + e.mLoopLength > e.mPlayLength)
        return refuse("a loop region lies outside its play region");
    }
    mEntryCount = count;
    // Names, each cut at its size and terminated.
    if (hasNames) {
      // The extra byte holds the terminator of a name that fills its whole field: 64-byte names
      // are stored 65 bytes apart.
      mNameStride = nameSize + 1;
      mpNames = new char[size_t(mNameStride) * count];
      if (mpNames == nullptr) return refuse("out of memory");
      for (uint32_t i = 0; i < count; ++i) {
        const char* from = reinterpret_cast<const char*>(names.At(image)) + size_t(i) * nameSize;
        char* to = mpNames + size_t(i) * mNameStride;
        size_t n = 0;
        while (n < nameSize && from[n] != 0) ++n;
        std::memcpy(to, from, n);
        to[n] = 0;
      }
      mbNamesLoaded = true;
    }
    // Wave data.
    mpWaveData = new uint8_t[waves.length > 0 ? waves.length : 1];
    if (mpWaveData == nullptr) return refuse("out of memory for the wave data");
    if (waves.length > 0) std::memcpy(mpWaveData, waves.At(image), waves.length);
    mWaveDataSize = waves.length;
    return true;
  };
  if (check()) return true;
  Free();
  if (reason != nullptr) *reason = why;
  return false;
}

const char* cSoundSamplebank::GetName(uint32_t index) const {
  if (!mbNamesLoaded || index >= mEntryCount) return nullptr;
  return mpNames + size_t(index) * mNameStride;
}

uint32_t cSoundSamplebank::AttachSample(Platform::SoundBuffer* buffer, int32_t sample) const {
  // An empty bank has no sample 0 to fall back on, so it must leave before the substitution below.
  if (buffer == nullptr || mEntryCount == 0) return 0;
  if (sample < 0 || uint32_t(sample) >= mEntryCount) {
    DebugPrintf("cSoundSamplebank::AttachSample - SampleID %d too big in bank %d (max: %d), using sample 0 instead\n",
                sample, mId, int32_t(mEntryCount));
    sample = 0;
  }
  const WaveBankEntry& e = mpEntries[sample];
  // The buffer is given the bank's whole wave data; the play region then selects the sample,
  // because its offset counts from the start of that data.
  buffer->SetBufferData(mWaveDataSize > 0 ? mpWaveData : nullptr, mWaveDataSize);
  buffer->SetFormat(WaveFormatOfEntry(e));
  buffer->SetPlayRegion(e.mPlayOffset, e.mPlayLength);
  buffer->SetLoopRegion(e.mLoopStart, e.mLoopLength);
  return e.SampleRate();
}
