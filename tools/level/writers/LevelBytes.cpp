// LevelBytes: see LevelBytes.h.
#include "LevelBytes.h"

#include <cstring>

#include "core/files/Files.h"

void LevelBytes::U32(uint32_t value) {
  // Shifting sends the low byte first whatever the host's byte order: 0x11223344 is stored as 44
  // 33 22 11.
  for (int shift = 0; shift < 32; shift += 8) U8(static_cast<uint8_t>(value >> shift));
}

void LevelBytes::F32(float value) {
  uint32_t bits = 0;
  // Copies the bit pattern without converting the value: 1.0f becomes 0x3F800000.
  std::memcpy(&bits, &value, 4);
  U32(bits);
}

void LevelBytes::Floats(const float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) F32(values[i]);
}

void LevelBytes::Name(const char* text, size_t width) {
  // Without this return, width - 1 below would wrap around to a huge limit.
  if (width == 0) return;
  const size_t length = text == nullptr ? 0 : strnlen(text, width - 1);
  // A null text has length 0, for which Bytes returns before using the pointer, so the field
  // becomes all zeros.
  Bytes(text, length);
  Zeros(width - length);
}

void LevelBytes::Bytes(const void* data, size_t count) {
  if (count == 0) return;
  const auto* p = static_cast<const uint8_t*>(data);
  mBytes.insert(mBytes.end(), p, p + count);
}

void LevelBytes::PatchU32(size_t at, uint32_t value) {
  if (at + 4 > mBytes.size()) return;
  for (int i = 0; i < 4; ++i) mBytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool SaveLevelFile(const char* path, const LevelBytes& bytes) {
  cStream* stream = cFileSystemManager::Instance()->Open(path, kOpenWrite, 0);
  if (stream == nullptr) return false;
  const auto size = static_cast<int32_t>(bytes.Size());
  const bool written = stream->Write(bytes.Data(), size) == size;
  // Close comes first in the expression so that it runs even after a short write.
  return stream->Close() == 0 && written;
}
