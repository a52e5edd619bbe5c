// Fuzzes the header checks of a streamed wave bank: the input is a whole bank
// file, read as Open reads it (the first 2048 bytes, then as many more as the
// header asks for). An accepted header must lie inside the file with the
// entry metadata inside the bytes read, and every entry it gives must play
// from inside the wave data, which lies inside the file.
#include <cstdint>
#include <cstdlib>

#include "audio/cSoundObjectStreamMulti.h"

namespace {
constexpr uint32_t kEntriesChecked = 256;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StreamBankLayout layout;
  size_t available = size < StreamBankLayout::kFirstRead ? size : StreamBankLayout::kFirstRead;
  const char* reason = nullptr;
  bool accepted = false;
  for (int attempt = 0; attempt < 3 && !accepted; ++attempt) {
    uint32_t needed = 0;
    if (!ParseStreamBankHeader(data, available, size, &layout, &needed, &reason)) {
      if (reason == nullptr) abort();
      return 0;
    }
    if (needed == 0) {
      accepted = true;
    } else {
      if (needed <= available || needed > StreamBankLayout::kMaxHeaderBytes) abort();
      if (needed > size) return 0;  // a read past the end falls short: Open refuses it
      available = needed;
    }
  }
  if (!accepted) return 0;
  if (layout.mHeaderBytes > available || layout.mAlignment == 0 || (layout.mAlignment & (layout.mAlignment - 1)) != 0)
    abort();
  if (uint64_t(layout.mMetadataOffset) + uint64_t(layout.mEntryCount) * 24 > layout.mHeaderBytes) abort();
  if (uint64_t(layout.mWaveOffset) + layout.mWaveLength > size) abort();
  for (uint32_t i = 0; i < layout.mEntryCount && i < kEntriesChecked; ++i) {
    WaveBankEntry entry;
    if (!GetStreamBankEntry(data, layout, i, &entry, &reason)) continue;
    if (entry.mPlayLength == 0 || uint64_t(entry.mPlayOffset) + entry.mPlayLength > layout.mWaveLength) abort();
    if (uint64_t(entry.mLoopStart) + entry.mLoopLength > entry.mPlayLength) abort();
  }
  WaveBankEntry none;
  if (GetStreamBankEntry(data, layout, layout.mEntryCount, &none, &reason)) abort();
  return 0;
}
