// Fuzzes the world particle placement reader (".wpd", and the particle
// editor's placements in the same form): the input is a whole file for the
// binary serialiser. The entry count must stay within the room and the
// bytes, every name must end inside its field, and every number kept must
// be finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files/Files.h"
#include "fuzz/support/QuietLog.h"
#include "particles/WorldParticles.h"

namespace {

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  std::vector<char> bytes(data, data + size);
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), static_cast<int32_t>(size), kOpenRead);
  static WorldParticles::FileEntry entries[WorldParticles::kMaxPlacements];
  const int32_t count = WorldParticles::ReadEntries(&stream, entries, WorldParticles::kMaxPlacements);
  if (count < -1 || count > WorldParticles::kMaxPlacements) abort();
  if (count > 0 && static_cast<int64_t>(count) * WorldParticles::kEntryBytes > static_cast<int64_t>(size)) abort();
  for (int32_t i = 0; i < count; ++i) {
    const WorldParticles::FileEntry& e = entries[i];
    if (std::memchr(e.mName, 0, sizeof e.mName) == nullptr) abort();
    if (!Finite(e.mPosition) || !Finite(e.mFrame.row[0]) || !Finite(e.mFrame.row[1]) || !Finite(e.mFrame.row[2]) ||
        !std::isfinite(e.mSpeed))
      abort();
  }
  return 0;
}
