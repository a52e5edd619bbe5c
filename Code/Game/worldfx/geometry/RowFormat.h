// The ".row" world file's record sizes and the little-endian reads of the
// loader (local to the geometry wing).
//
// Rules:
// - Every read is given a pointer the caller has checked against the bytes
//   left; nothing here checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Kiln/cVector.h"

namespace rowfile {

inline constexpr const char kMagic[] = "ROW 2.25";
inline constexpr size_t kHeaderBytes = 56;
inline constexpr size_t kMagicBytes = 12;
inline constexpr size_t kTextureBytes = 140;
inline constexpr size_t kMirrorBytes = 68;
inline constexpr size_t kBoxBytes = 124;
inline constexpr size_t kPointBytes = 44;
inline constexpr size_t kLightBytes = 76;
inline constexpr size_t kInstanceBytes = 128;
inline constexpr size_t kFaceMeBytes = 104;
inline constexpr size_t kProjectionBytes = 96;
inline constexpr size_t kTexAnimNameBytes = 32;
inline constexpr size_t kNodeBytes = 48;
inline constexpr size_t kTextureNameBytes = 128;
inline constexpr size_t kNameBytes = 32;
inline constexpr size_t kBoxNameBytes = 64;
// Section order of the header's counts (at 0x10, four bytes apart).
enum Section : int32_t {
  kTextures = 0,
  kMirrors,
  kBoxes,
  kPoints,
  kLights,
  kInstances,
  kFaceMes,
  kProjections,
  kTexAnimNames,
  kSectionCount
};
inline constexpr size_t kSectionBytes[kSectionCount] = {kTextureBytes, kMirrorBytes,     kBoxBytes,
                                                        kPointBytes,   kLightBytes,      kInstanceBytes,
                                                        kFaceMeBytes,  kProjectionBytes, kTexAnimNameBytes};
inline constexpr char kDroppedInstance[] = "VISWALL";

inline uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline float F32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
inline cVector3 V3(const uint8_t* p) { return {F32(p), F32(p + 4), F32(p + 8)}; }

// Copies the text of a field of `width` bytes, terminated or not, keeping
// at most `keep` characters; out holds keep + 1 bytes.
inline void CopyName(char* out, const uint8_t* field, size_t width, size_t keep) {
  size_t n = 0;
  while (n < width && n < keep && field[n] != 0) {
    out[n] = static_cast<char>(field[n]);
    ++n;
  }
  std::memset(out + n, 0, keep + 1 - n);
}

}  // namespace rowfile
