// Crc32 and Crc16 with their tables built at compile time.
#include "Kiln/Checksum.h"

#include <array>

namespace {

// Computes both CRCs a byte at a time, one table lookup standing for eight shift-and-xor steps.
// The compiler fills the tables and checks entry 1 of each, so nothing has to be set up before the
// first call.
constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 8;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x8000) ? (c << 1) ^ 0x1021u : c << 1;
    // Bits shifted past bit 15 pile up in c and are cut here: entry 1 starts as 0x100, reaches
    // 0x8000 after seven shifts, and the eighth gives 0x11021, stored as 0x1021.
    table[i] = static_cast<uint16_t>(c);
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();
constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();
static_assert(kCrc32Table[1] == 0x77073096);
static_assert(kCrc16Table[1] == 0x1021);

}  // namespace

uint32_t Crc32(const void* data, size_t length, uint32_t start) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  uint32_t crc = start;
  for (size_t i = 0; i < length; ++i) crc = kCrc32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

uint32_t Crc16(const void* data, size_t length, uint32_t start) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  uint32_t crc = start;
  // Both masks drop anything above bit 15, which keeps the index below 256.
  for (size_t i = 0; i < length; ++i) crc = ((crc & 0xFF) << 8) ^ kCrc16Table[((crc & 0xFFFF) >> 8) ^ p[i]];
  return crc;
}
