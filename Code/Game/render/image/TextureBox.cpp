// Texture boxes and the ".bed" box file.
#include "render/image/TextureBox.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "core/files/Files.h"

// Keeps sets of texture coordinates with a name, a size and a pivot, and loads arrays of them from
// a binary file. LoadTextureBoxFile reads the file and hands its bytes to LoadTextureBoxData,
// which parses all boxes, then derives kinds and sizes from the points, then turns links into
// pivots. Parsing goes through Reader, whose ok flag stays false after the first short read. Each
// box owns its points and name, and the caller frees a loaded array with delete[].
TextureBox::~TextureBox() {
  delete[] mpPoints;
  delete[] mpName;
}

bool TextureBox::AllocFrames(int32_t count) {
  delete[] mpPoints;
  mpPoints = nullptr;
  mPointCount = 0;
  // The old points are gone by now in every case. A count of 0 succeeds with no points, a negative
  // one fails.
  if (count <= 0) return count == 0;
  mpPoints = new (std::nothrow) cUV[size_t(count)];
  if (!mpPoints) return false;
  mPointCount = count;
  return true;
}

void TextureBox::SetFrame(int32_t index, const cUV& uv) {
  if (index >= 0 && index < mPointCount) mpPoints[index] = uv;
}

void TextureBox::SetPivot(const cVector2& pivot) {
  mPivotX = pivot.x;
  mPivotY = pivot.y;
}

void TextureBox::SetName(const char* text, int32_t length) {
  // The old name is freed before the copy, so text must not point into it. The length excludes the
  // terminator, which is added here.
  delete[] mpName;
  mpName = nullptr;
  if (!text || length < 0) return;
  mpName = new (std::nothrow) char[size_t(length) + 1];
  if (!mpName) return;
  std::memcpy(mpName, text, size_t(length));
  mpName[length] = 0;
}

bool TextureBox::CopyFrom(const TextureBox& other) {
  mKind = other.mKind;
  mWidth = other.mWidth;
  mHeight = other.mHeight;
  mLink = other.mLink;
  mPivotX = other.mPivotX;
  mPivotY = other.mPivotY;
  if (!AllocFrames(other.mPointCount)) return false;
  // The points are copied into this box's own block. The other box must be a different one, as
  // AllocFrames has already freed what this box held.
  for (int32_t i = 0; i < mPointCount; ++i) mpPoints[i] = other.mpPoints[i];
  if (other.mpName)
    SetName(other.mpName, strbytes(other.mpName));
  else
    SetName(nullptr, 0);
  return true;
}

cUV TextureBox::GetCentre() const {
  if (mPointCount <= 0) return cUV(0.0f, 0.0f);
  // With three or more points, 0 and 2 are taken as opposite corners: (0.2, 0.4) and (0.6, 0.8)
  // give (0.4, 0.6).
  if (mPointCount < 3) return mpPoints[0];
  return cUV((mpPoints[0].u + mpPoints[2].u) * 0.5f, (mpPoints[0].v + mpPoints[2].v) * 0.5f);
}

namespace {

// A cursor over the file's bytes that refuses to read past them.
struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  bool ok = true;

  bool Need(size_t n) {
    // Compares with the bytes left instead of moving the pointer, which could pass the end of the
    // buffer.
    if (ok && size_t(end - p) >= n) return true;
    ok = false;
    return false;
  }
  uint16_t U16() {
    // A failed read gives 0, which is also a valid value, so callers must look at ok.
    if (!Need(2)) return 0;
    const uint16_t v = uint16_t(p[0] | p[1] << 8);
    p += 2;
    return v;
  }
  uint32_t U32() {
    if (!Need(4)) return 0;
    const uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return v;
  }
  // A zero-terminated text; its length, or -1 when it runs off the end.
  const char* Text(int32_t* length) {
    const void* zero = ok ? std::memchr(p, 0, size_t(end - p)) : nullptr;
    if (!zero) {
      ok = false;
      *length = -1;
      return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(p);
    *length = int32_t(static_cast<const uint8_t*>(zero) - p);
    p = static_cast<const uint8_t*>(zero) + 1;
    // Points into the file's bytes and is valid only as long as they are; SetName makes the
    // lasting copy.
    return text;
  }
};

}  // namespace

TextureBox* LoadTextureBoxFile(const char* path, int32_t* count) {
  if (count) *count = 0;
  cFileSystemManager* files = cFileSystemManager::Instance();
  uint32_t size = 0;
  char* data = files && path ? LoadWholeFile(files->Open(path, kOpenRead, 0), &size, false, 0, 0) : nullptr;
  if (!data) {
    DebugPrintf("Failed to load texture box file '%s'!\n", path ? path : "");
    return nullptr;
  }
  TextureBox* boxes = LoadTextureBoxData(reinterpret_cast<const uint8_t*>(data), size, path, count);
  // The boxes hold their own copies of points and names, so the file's bytes can go.
  delete[] data;
  return boxes;
}

TextureBox* LoadTextureBoxData(const uint8_t* data, uint32_t size, const char* path, int32_t* count) {
  if (count) *count = 0;
  if (!path) path = "";
  if (!data) {
    DebugPrintf("Failed to load texture box file '%s'!\n", path);
    return nullptr;
  }
  Reader in{data, data + size};
  int32_t length = 0;
  // The leading 16-bit value and text are read only to step over them.
  in.U16();
  in.Text(&length);
  const float width = float(int16_t(in.U16()));
  const float height = float(int16_t(in.U16()));
  // A count of 0 returns null without the failure message, since ok stays true.
  const int32_t boxCount = in.U16();
  TextureBox* boxes = nullptr;
  // Each box takes at least its point count, an empty name and its link:
  // a count the file cannot hold is refused before the boxes are made.
  constexpr size_t kMinBoxBytes = 5;
  if (in.ok && boxCount > 0 && in.Need(size_t(boxCount) * kMinBoxBytes))
    boxes = new (std::nothrow) TextureBox[size_t(boxCount)];
  for (int32_t b = 0; boxes && in.ok && b < boxCount; ++b) {
    TextureBox& box = boxes[b];
    const uint16_t points = in.U16();
    // Eight bytes per point, checked before the allocation so that a damaged count cannot ask for
    // more points than the data holds.
    if (!in.Need(size_t(points) * 8) || !box.AllocFrames(points)) {
      in.ok = false;
      break;
    }
    for (int32_t i = 0; i < points; ++i) {
      // Coordinates are stored in steps of 0.00001, so 50000 becomes 0.5.
      const float u = float(in.U32()) * 0.00001f;
      const float v = float(in.U32()) * 0.00001f;
      box.mpPoints[i] = cUV(u, v);
    }
    const char* name = in.Text(&length);
    if (length > 0) box.SetName(name, length);
    box.mLink = int16_t(in.U16());
  }
  // One bad box discards the whole array.
  if (!in.ok) {
    DebugPrintf("Failed to load texture box file '%s'!\n", path);
    delete[] boxes;
    boxes = nullptr;
  }
  for (int32_t b = 0; boxes && b < boxCount; ++b) {
    TextureBox& box = boxes[b];
    // A box with two points keeps the kind it was constructed with.
    if (box.mPointCount >= 3) box.mKind = TextureBox::kKindArea;
    if (box.mPointCount == 1) box.mKind = TextureBox::kKindPoint;
    if (box.mPointCount == 0) continue;
    float minU = box.mpPoints[0].u, maxU = minU, minV = box.mpPoints[0].v, maxV = minV;
    for (int32_t i = 1; i < box.mPointCount; ++i) {
      const cUV& p = box.mpPoints[i];
      minU = p.u < minU ? p.u : minU;
      maxU = p.u > maxU ? p.u : maxU;
      minV = p.v < minV ? p.v : minV;
      maxV = p.v > maxV ? p.v : maxV;
    }
    // The extent is rounded to whole pixels, then divided by 320 or 240: 0.25 of a width of 256 is
    // 64 pixels, giving 0.2.
    box.mWidth = float(int32_t((maxU - minU) * width + 0.5f)) / 320.0f;
    box.mHeight = float(int32_t((maxV - minV) * height + 0.5f)) / 240.0f;
  }
  // A pass of its own, because a link may name a box later in the file.
  for (int32_t b = 0; boxes && b < boxCount; ++b) {
    TextureBox& box = boxes[b];
    if (box.mLink == -1) continue;
    // A link to no box of this file (or to a box without points) is dropped.
    if (box.mLink < 0 || box.mLink >= boxCount || boxes[box.mLink].mPointCount == 0 || box.mPointCount == 0) {
      box.mLink = -1;
      continue;
    }
    const TextureBox& target = boxes[box.mLink];
    // The offset from this box's first point to the target's, in the units of mWidth but
    // unrounded: 0.125 of a width of 256 gives 0.1.
    box.mPivotX = (target.mpPoints[0].u - box.mpPoints[0].u) * width / 320.0f;
    box.mPivotY = (target.mpPoints[0].v - box.mpPoints[0].v) * height / 240.0f;
  }
  if (boxes && count) *count = boxCount;
  return boxes;
}
