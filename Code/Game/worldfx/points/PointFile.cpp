// PointFile: reading ".pts" files from the file layer or from memory.
#include "worldfx/points/PointFile.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "core/files/Files.h"

namespace {

// Records are never read past the bytes present; a count that would need
// more than an int is refused before anything is multiplied.
constexpr uint32_t kMaxPoints = 0x7FFFFFFF / PointFile::kRecordBytes;
// Three position floats and nine orientation floats; after the 32-byte name they fill the record,
// 32 + 12 * 4 = 80 bytes.
constexpr size_t kFloatsPerRecord = 12;

// Builds the value from single bytes, so neither the alignment of the data nor the byte order of
// the machine matters: 01 02 00 00 gives 0x0201, or 513.
uint32_t ReadU32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

float ReadF32(const uint8_t* at) {
  const uint32_t bits = ReadU32(at);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

const char* ShownName(const char* fileName) { return fileName != nullptr ? fileName : "'unknown'"; }

}  // namespace

int32_t PointFile::Load(const char* fileName) {
  // Freed before any early return, so a load that fails leaves the container empty instead of
  // holding the previous file's points.
  Free();
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (files == nullptr || fileName == nullptr) return 0;
  uint32_t size = 0;
  char* data = LoadWholeFile(files->Open(fileName, kOpenRead, 0), &size, false, 0, 0);
  if (data == nullptr) return 0;
  // As the game does it: the load names no file, so the magic report says
  // 'unknown'; a refusal is named here.
  if (!Parse(reinterpret_cast<const uint8_t*>(data), size, nullptr))
    DebugPrintf("PointFile: '%s' is refused\n", fileName);
  // Parse has copied the names and floats into its own array, so the buffer can go whether the
  // file was kept or refused.
  delete[] data;
  return mCount;
}

int32_t PointFile::Read(const void* data, size_t size, const char* fileName) {
  Free();
  if (data != nullptr) Parse(static_cast<const uint8_t*>(data), size, fileName);
  return mCount;
}

bool PointFile::Parse(const uint8_t* bytes, size_t size, const char* fileName) {
  // No bytes at all counts as an empty file, not a refused one: no message, and the count stays 0.
  if (size == 0) return true;
  if (size < kHeaderBytes) {
    DebugPrintf("Point file %s: %u bytes are too few for its header\n", ShownName(fileName),
                static_cast<unsigned>(size));
    return false;
  }
  // The magic is read within its field whether or not it is terminated.
  char magic[kMagicBytes + 1] = {};
  std::memcpy(magic, bytes, kMagicBytes);
  // The comparison runs to the first zero byte of the field, so other characters directly after
  // the text also count as a different magic.
  if (std::strcmp(magic, kMagic) != 0) DebugPrintf("Dodgy Magic %s in Point File %s\n", magic, ShownName(fileName));

  const uint32_t count = ReadU32(bytes + kMagicBytes);
  if (count == 0) return true;
  // The size was checked against the header above, so the subtraction cannot wrap. Two points need
  // 160 bytes: a file of 180 bytes passes and one of 179 is refused. Bytes left over after the
  // last record are ignored.
  if (count > kMaxPoints || static_cast<uint64_t>(count) * kRecordBytes > size - kHeaderBytes) {
    DebugPrintf("Point file %s: %u points of %u bytes do not fit in the %u bytes after its header\n",
                ShownName(fileName), static_cast<unsigned>(count), static_cast<unsigned>(kRecordBytes),
                static_cast<unsigned>(size - kHeaderBytes));
    return false;
  }
  const uint8_t* records = bytes + kHeaderBytes;
  // A first pass over every float, before anything is allocated, lets the copying loop below run
  // without a failure path.
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* floats = records + i * kRecordBytes + PointRecord::kNameBytes;
    for (size_t f = 0; f < kFloatsPerRecord; ++f) {
      if (!std::isfinite(ReadF32(floats + 4 * f))) {
        DebugPrintf("Point file %s: point %u holds a number that is not finite\n", ShownName(fileName),
                    static_cast<unsigned>(i));
        return false;
      }
    }
  }

  PointRecord* points = new (std::nothrow) PointRecord[count];
  if (points == nullptr) {
    DebugPrintf("Point file %s: no memory for %u points\n", ShownName(fileName), static_cast<unsigned>(count));
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* record = records + i * kRecordBytes;
    PointRecord& point = points[i];
    std::memcpy(point.mName, record, PointRecord::kNameBytes);
    point.mName[PointRecord::kNameBytes] = '\0';
    const uint8_t* floats = record + PointRecord::kNameBytes;
    point.mPosition = cVector3(ReadF32(floats), ReadF32(floats + 4), ReadF32(floats + 8));
    for (int32_t row = 0; row < 3; ++row) {
      // The rows follow the 12 position bytes, 12 bytes each: row 2 starts at floats + 36 and ends
      // at 48, the end of the record.
      const uint8_t* at = floats + 12 + 12 * row;
      point.mOrientation.row[row] = cVector3(ReadF32(at), ReadF32(at + 4), ReadF32(at + 8));
    }
  }
  // The array is handed over only when it is full, and the count is set with it, because FindPoint
  // indexes the array by mCount alone.
  mpPoints.Reset(points);
  mCount = static_cast<int32_t>(count);
  return true;
}

const PointRecord* PointFile::FindPoint(const char* name) const {
  if (name == nullptr) return nullptr;
  // A linear search in file order, so the first of several equal names wins. The pointer returned
  // goes into the owned array and is good only until the next Free, Load or Read.
  for (int32_t i = 0; i < mCount; ++i)
    if (strcomparei(mpPoints[i].mName, name) == 0) return &mpPoints[i];
  return nullptr;
}

void PointFile::Free() {
  mpPoints.Reset();
  mCount = 0;
}
