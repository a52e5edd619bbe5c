// PointFile: the named reference points exported beside a model (".pts",
// magic "POINT 1.00"): attachment points, pivots, light positions, part
// centres, each with a position and an orientation.
//
// Rules:
// - The file is little-endian: a 16-byte magic field, a u32 count, then
//   count records of 80 bytes (a 32-byte name, three position floats, nine
//   orientation floats by rows).
// - A magic other than "POINT 1.00" is reported and the file read all the
//   same (files of other versions keep the layout).
// - Everything else is checked before anything is kept: the count against
//   the bytes present, every float finite. A file that fails is refused
//   whole with a message and leaves the container empty.
// - A name fills its 32-byte field and has no terminator when it is 32 bytes
//   long; it is read within the field, never past it.
// - Loading into a container that holds points frees them first.
// - Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"

struct PointRecord {
  static constexpr int32_t kNameBytes = 32;

  // The name as stored, with a terminator added after a full field.
  char mName[kNameBytes + 1] = {};
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation{};
};

class PointFile {
 public:
  static constexpr const char* kMagic = "POINT 1.00";
  static constexpr size_t kMagicBytes = 16;
  static constexpr size_t kHeaderBytes = 0x14;
  static constexpr size_t kRecordBytes = 80;

  PointFile() = default;
  ~PointFile() { Free(); }
  PointFile(const PointFile&) = delete;
  PointFile& operator=(const PointFile&) = delete;

  // Reads the whole file through the file layer and parses it; the count
  // (0 when the file is missing, empty or refused).
  int32_t Load(const char* fileName);
  // Parses `size` bytes already in memory; `fileName` (or none) names the
  // file in messages. The count (0 when empty or refused).
  int32_t Read(const void* data, size_t size, const char* fileName = nullptr);
  // The first point whose name equals `name` without regard to case, or null.
  const PointRecord* FindPoint(const char* name) const;
  // Frees the points; the count becomes 0.
  void Free();

  int32_t GetCount() const { return mCount; }
  const PointRecord* GetPoints() const { return mpPoints.Get(); }

 private:
  // Keeps the points of the bytes; false (reported) when they are refused.
  bool Parse(const uint8_t* bytes, size_t size, const char* fileName);

  cOwnedArray<PointRecord> mpPoints;
  int32_t mCount = 0;
};
