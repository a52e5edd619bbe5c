// CollisionModel: the collision-file reader.
#include "world/CollisionModel.h"

#include <cmath>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/cPlane.h"
#include "Kiln/cSphere.h"
#include "core/files/Files.h"
#include "physics/collision/CollisionHull.h"
#include "physics/collision/CollisionSphereSet.h"

namespace {

constexpr size_t kCountBytes = 4;
constexpr size_t kRecordBytes = 16;  // a plane or a sphere: four floats

// A little-endian reader over the file that refuses to run past its end.
struct FileCursor {
  const uint8_t* mpData;
  size_t mSize;
  size_t mOffset;

  size_t Remaining() const { return mSize - mOffset; }
  bool ReadS32(int32_t& value) {
    if (Remaining() < kCountBytes) return false;
    const uint8_t* p = mpData + mOffset;
    value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                 static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    mOffset += kCountBytes;
    return true;
  }
  // Four finite floats.
  bool ReadRecord(float out[4]) {
    if (Remaining() < kRecordBytes) return false;
    for (int i = 0; i < 4; ++i) {
      int32_t bits = 0;
      ReadS32(bits);  // cannot fail: the whole record was checked above
      std::memcpy(&out[i], &bits, sizeof(float));
      if (!std::isfinite(out[i])) return false;
    }
    return true;
  }
  // count records exist (and are finite) from here; the cursor moves past.
  bool SkipRecords(int32_t count) {
    if (static_cast<size_t>(count) > Remaining() / kRecordBytes) return false;
    float record[4];
    for (int32_t i = 0; i < count; ++i) {
      if (!ReadRecord(record)) return false;
    }
    return true;
  }
};

// Where the parts of a checked file lie.
struct FileLayout {
  size_t mHullOffset = 0;  // first plane of the last non-empty group
  int32_t mHullCount = 0;  // 0: no group has planes
  size_t mSphereOffset = 0;
  int32_t mSphereCount = 0;
};

bool CheckFile(const uint8_t* data, size_t size, FileLayout& layout) {
  FileCursor cursor{data, size, 0};
  int32_t groups;
  if (!cursor.ReadS32(groups)) return false;
  for (int32_t g = 0; g < groups; ++g) {
    int32_t planes;
    if (!cursor.ReadS32(planes)) return false;
    if (planes <= 0) continue;
    const size_t first = cursor.mOffset;
    if (!cursor.SkipRecords(planes)) return false;
    layout.mHullOffset = first;
    layout.mHullCount = planes;
  }
  int32_t spheres;
  if (!cursor.ReadS32(spheres)) return false;
  layout.mSphereOffset = cursor.mOffset;
  layout.mSphereCount = spheres > 0 ? spheres : 0;
  return cursor.SkipRecords(layout.mSphereCount);
}

}  // namespace

bool CollisionModel::LoadFromMemory(const void* data, size_t size, const cVector3& offset) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  FileLayout layout;
  if (bytes == nullptr || !CheckFile(bytes, size, layout)) return false;

  if (mpHull != nullptr && layout.mHullCount > 0) {
    if (!mpHull->Allocate(layout.mHullCount)) {
      DebugPrintf("CollisionModel: no memory for %d planes\n", static_cast<int>(layout.mHullCount));
      return false;
    }
    FileCursor cursor{bytes, size, layout.mHullOffset};
    for (int32_t i = 0; i < layout.mHullCount; ++i) {
      float r[4] = {};
      cursor.ReadRecord(r);  // the records were checked when the layout was read
      const cVector3 normal{-r[0], r[1], r[2]};
      mpHull->mpLocal[i] = cPlane(normal, r[3] - normal.Dot(offset));
    }
  }
  if (mpSpheres != nullptr && layout.mSphereCount > 0) {
    if (!mpSpheres->Allocate(layout.mSphereCount)) {
      DebugPrintf("CollisionModel: no memory for %d spheres\n", static_cast<int>(layout.mSphereCount));
      return false;
    }
    FileCursor cursor{bytes, size, layout.mSphereOffset};
    for (int32_t i = 0; i < layout.mSphereCount; ++i) {
      float r[4] = {};
      cursor.ReadRecord(r);  // the records were checked when the layout was read
      mpSpheres->mpLocal[i] = cSphere(cVector3{-r[0] + offset.x, r[1] + offset.y, r[2] + offset.z}, r[3]);
    }
  }
  return true;
}

bool CollisionModel::Load(const char* fileName, const cVector3& offset) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    DebugPrintf("Failed to open collision file '%s'\n", fileName != nullptr ? fileName : "");
    return false;
  }
  uint32_t size = 0;
  char* data = LoadWholeFile(stream, &size, false, 0, 0);
  if (data == nullptr) {
    DebugPrintf("Failed to read collision file '%s'\n", fileName);
    return false;
  }
  const bool loaded = LoadFromMemory(data, size, offset);
  delete[] data;
  if (!loaded) DebugPrintf("Collision file '%s' is short or corrupt\n", fileName);
  return loaded;
}
