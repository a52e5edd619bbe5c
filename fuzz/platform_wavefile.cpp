// Fuzzes the stand-in's wave-file reader: any input is refused with a reason
// or gives a data region inside the input, of whole frames of a playable PCM
// format; the reader over it then delivers exactly those bytes in pieces of
// any size, seeks only inside them, and never writes past a packet.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Platform/SoundMedia.h"
#include "fuzz/support/QuietLog.h"

namespace {
constexpr uint32_t kGuard = 16;
constexpr uint8_t kGuardByte = 0xA5;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  Platform::WaveFileLayout layout;
  const char* reason = nullptr;
  if (!Platform::ParseWaveFile(data, size, &layout, &reason)) {
    if (reason == nullptr) abort();
    return 0;
  }
  if (!Platform::IsPlayableFormat(layout.format) || layout.dataOffset + layout.dataBytes > size ||
      layout.dataBytes % layout.format.blockAlign != 0)
    abort();
  Platform::MediaObject* reader = nullptr;
  if (Platform::CreateWaveMemoryReader(data, size, nullptr, &reader) != Platform::kSoundOk) abort();
  uint32_t length = 0;
  reader->GetLength(&length);
  if (length != layout.dataBytes) abort();
  // Pieces of a size taken from the input, each followed by guard bytes.
  uint8_t piece[512 + kGuard];
  const uint32_t pieceBytes = 1 + (size > 0 ? data[size - 1] : 0) * 2;
  uint32_t total = 0;
  for (int reads = 0; reads < 4096; ++reads) {
    std::memset(piece, kGuardByte, sizeof piece);
    uint32_t got = 0;
    const Platform::MediaPacket out{piece, pieceBytes, &got, nullptr};
    if (reader->Process(nullptr, &out) != Platform::kSoundOk || got > pieceBytes) abort();
    for (uint32_t i = pieceBytes; i < pieceBytes + kGuard; ++i)
      if (piece[i] != kGuardByte) abort();
    if (std::memcmp(piece, data + layout.dataOffset + total, got) != 0) abort();
    total += got;
    if (got < pieceBytes) break;
  }
  if (total != layout.dataBytes && total < 4096u * pieceBytes) abort();
  uint32_t at = 0;
  if (reader->Seek(0, Platform::kSeekEnd, &at) != Platform::kSoundOk || at != layout.dataBytes) abort();
  if (reader->Seek(1, Platform::kSeekCurrent, nullptr) == Platform::kSoundOk) abort();
  reader->Release();
  return 0;
}
