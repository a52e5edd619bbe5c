// Fuzzes the point-file reader from memory: the input is a whole ".pts"
// file. A file is kept whole or refused whole; every kept point has a
// terminated name within its field and finite numbers, and lookups by any
// name stay within the points.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/support/QuietLog.h"
#include "worldfx/points/Points.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  PointFile file;
  const int32_t count = file.Read(data, size, "fuzz.pts");
  if (count != file.GetCount() || count < 0) abort();
  if (count > 0 && PointFile::kHeaderBytes + static_cast<size_t>(count) * PointFile::kRecordBytes > size) abort();
  for (int32_t i = 0; i < count; ++i) {
    const PointRecord& point = file.GetPoints()[i];
    if (std::memchr(point.mName, 0, sizeof point.mName) == nullptr) abort();
    if (!std::isfinite(point.mPosition.x) || !std::isfinite(point.mOrientation.row[2].z)) abort();
    const PointRecord* found = file.FindPoint(point.mName);
    if (found == nullptr || found > &point || found < file.GetPoints()) abort();
  }
  if (const PointRecord* found = file.FindPoint("part1point1"))
    if (found < file.GetPoints() || found >= file.GetPoints() + count) abort();
  // Reading again into the full container frees what it held.
  if (file.Read(data, size) != count) abort();
  return 0;
}
