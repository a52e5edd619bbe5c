// PointFileWriter: see PointFileWriter.h.
#include "PointFileWriter.h"

#include <algorithm>

namespace {

constexpr size_t kMagicBytes = 16;
constexpr size_t kNameBytes = 32;

}  // namespace

LevelBytes WritePointFile(const std::vector<PointFilePoint>& points, const char* magic) {
  LevelBytes out;
  out.Name(magic, kMagicBytes);
  out.U32(static_cast<uint32_t>(points.size()));
  for (const PointFilePoint& point : points) {
    // Bytes is used here because Name would keep the last byte for a terminator: a 32-character
    // name stays whole, and a 5-character one gets 27 zeros.
    const size_t length = std::min(point.mName.size(), kNameBytes);
    out.Bytes(point.mName.data(), length);
    out.Zeros(kNameBytes - length);
    out.Floats(point.mPosition, 3);
    // Completes the record: 32 name bytes, 12 of position and 36 of orientation make 80.
    out.Floats(point.mOrientation, 9);
  }
  return out;
}

bool SavePointFile(const char* path, const std::vector<PointFilePoint>& points) {
  return SaveLevelFile(path, WritePointFile(points));
}
