// The model-file parse and the ink-file reader.
#include "render/model/RomFile.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "core/files/Files.h"

namespace {

// Turns a model file held in memory into checked pointers to its sections and meshes, and reads
// ink files into arrays of their own. Parse works front to back: magic, header, section starts,
// optional fit scale, then one mesh block after another, each moved in place and passed to
// CheckMesh. The pointers lead into the caller's buffer, so it must outlive the RomFile and be
// writable. ReadInkFile stands apart from this and copies its triangles out.
constexpr const char kRomMagic[] = "ROM 1.28";
// Visibility groups index a table of highest group + 2 entries.
constexpr int32_t kMaxVisibilityGroup = 1023;
// Halvings after which any finite bounds fit any positive limit.
constexpr int32_t kMaxFitHalvings = 300;

bool IsFinite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void ReportDodgyMagic(const uint8_t* buffer, size_t size) {
  // The file's leading text, as far as it is printable.
  char lead[sizeof(rom::Header::mMagic) + 1] = {};
  // Stops at 12 characters, leaving the 13th byte of lead as the terminator even when the whole
  // field is printable.
  for (size_t i = 0; i + 1 < sizeof lead && i < size; ++i) {
    const char c = char(buffer[i]);
    if (c < 0x20 || c > 0x7E) break;
    lead[i] = c;
  }
  DebugPrintf("Dodgy magic '%s' in model file'!\n", lead);
}

bool MagicMatches(const uint8_t* buffer, size_t size) {
  // The field must hold a zero byte, so that the text comparison below ends inside its 12 bytes.
  if (size < sizeof(rom::Header::mMagic) || !std::memchr(buffer, 0, sizeof(rom::Header::mMagic))) return false;
  return strcomparei(reinterpret_cast<const char*>(buffer), kRomMagic) == 0;
}

// Moves a position by the origin and the fit scale.
cVector3 Place(cVector3 p, const cVector3& origin, bool moved, float scale) {
  if (moved) p -= origin;
  if (scale != 1.0f) p *= scale;
  return p;
}

}  // namespace

// Clears the results of an earlier parse first. After false the mesh table may be partly filled,
// so the accessors are for use after true.
bool RomFile::Parse(uint8_t* buffer, size_t size, const float* origin, float limit) {
  mpMeshes.Reset();
  mMeshCount = 0;
  mScale = 1.0f;
  mpHeader = nullptr;
  if (!buffer || !MagicMatches(buffer, size)) {
    if (buffer) ReportDodgyMagic(buffer, size);
    return false;
  }
  if (size < sizeof(rom::Header)) return false;
  const rom::Header header = rom::Read<rom::Header>(buffer);

  // Section starts, in 64 bits so that no count can wrap them.
  uint64_t at = sizeof(rom::Header);
  // Each section starts where the one before ends: with 2 textures and 1 box, the boxes start at
  // 72 + 2 * 140 = 352 and the points at 352 + 124 = 476.
  const uint64_t textures = at;
  at += uint64_t(header.mTextureCount) * sizeof(rom::Texture);
  const uint64_t boxes = at;
  at += uint64_t(header.mBoxCount) * sizeof(rom::Box);
  const uint64_t points = at;
  at += uint64_t(header.mPointCount) * sizeof(rom::Point);
  const uint64_t faceMes = at;
  at += uint64_t(header.mFaceMeCount) * sizeof(rom::FaceMe);
  const uint64_t reserved = at;
  at += uint64_t(header.mReservedCount) * rom::kReservedBytes;
  // Testing at against size first keeps size - at from wrapping. The mesh count is held to what
  // the rest of the buffer could contain at 52 bytes a header, which also bounds the table
  // allocated below.
  if (at > size || header.mMeshCount > (size - at) / sizeof(rom::MeshHeader)) return false;

  if (limit != kNoLimit) {
    // Written as a negation so that a NaN limit is refused too. Bounds that are not finite might
    // never fit, however often they are halved.
    if (!(limit > 0.0f) || !IsFinite(header.mBoundsMin) || !IsFinite(header.mBoundsMax)) return false;
    auto fits = [&](float s) {
      const cVector3 lo = header.mBoundsMin * s, hi = header.mBoundsMax * s;
      return lo.x > -limit && lo.y > -limit && lo.z > -limit && hi.x < limit && hi.y < limit && hi.z < limit;
    };
    // Halves the scale until both corners lie strictly inside the limit: bounds from -300 to 500
    // with a limit of 200 give 0.5 (500 becomes 250), then 0.25 (125), which fits.
    for (int32_t i = 0; i < kMaxFitHalvings && !fits(mScale); ++i) mScale *= 0.5f;
  }

  mpHeader = buffer;
  mpTextures = buffer + textures;
  mpBoxes = buffer + boxes;
  mpPoints = buffer + points;
  mpFaceMes = buffer + faceMes;
  mpReserved = buffer + reserved;
  // A file without meshes is valid; its other sections can still be read.
  if (header.mMeshCount == 0) return true;

  {
    cPlacedAt top(AllocFromTop);
    mpMeshes.Reset(new (std::nothrow) RomMesh[header.mMeshCount]);
  }
  if (!mpMeshes) return false;
  mMeshCount = header.mMeshCount;

  const cVector3 originVector = origin ? cVector3(origin[0], origin[1], origin[2]) : cVector3(0.0f, 0.0f, 0.0f);
  const bool moved = !(originVector == cVector3(0.0f, 0.0f, 0.0f));
  for (uint32_t m = 0; m < mMeshCount; ++m) {
    // The earlier test allowed for mesh headers alone, so each one is checked again now that the
    // blocks before it have taken their share.
    if (size - at < sizeof(rom::MeshHeader)) return false;
    RomMesh& mesh = mpMeshes[m];
    mesh.mpHeader = buffer + at;
    rom::MeshHeader h = mesh.Header();
    at += sizeof(rom::MeshHeader);
    // For example, 2 triangles, 1 strip and 4 vertices take 2 * 12 + 4 + 4 * 84 = 364 bytes.
    const uint64_t block = uint64_t(h.mTriangleCount) * sizeof(rom::Triangle) +
                           uint64_t(h.mPatchCount) * sizeof(rom::Patch) + uint64_t(h.mStripCount) * 4 +
                           uint64_t(h.mVertexCount) * sizeof(rom::Vertex) + uint64_t(h.mSeamCount) * 4;
    if (block > size - at) return false;
    mesh.mpTriangles = buffer + at;
    mesh.mpPatches = mesh.mpTriangles + size_t(h.mTriangleCount) * sizeof(rom::Triangle);
    mesh.mpStrips = mesh.mpPatches + size_t(h.mPatchCount) * sizeof(rom::Patch);
    mesh.mpVertices = mesh.mpStrips + size_t(h.mStripCount) * 4;
    mesh.mpSeams = mesh.mpVertices + size_t(h.mVertexCount) * sizeof(rom::Vertex);
    at += block;

    // Stage 0 of an environment-mapped mesh carries the environment.
    if (h.mFlags & rom::kMeshEnvironmentFlags) {
      // Written back to the buffer so that later calls of Header see it. As this comes before
      // CheckMesh, an index out of range in this layer of such a mesh does not fail the parse.
      h.mTexture[1] = rom::kNone;
      rom::Write(mesh.mpHeader, h);
    }
    // With no origin and a scale of 1 the positions are left untouched.
    if (moved || mScale != 1.0f) {
      for (uint32_t p = 0; p < h.mPatchCount; ++p) {
        uint8_t* record = mesh.mpPatches + size_t(p) * sizeof(rom::Patch);
        rom::Patch patch = rom::Read<rom::Patch>(record);
        for (int32_t i = 0; i < 16; ++i) {
          const cVector3 q = Place({patch.mX[i], patch.mY[i], patch.mZ[i]}, originVector, moved, mScale);
          patch.mX[i] = q.x;
          patch.mY[i] = q.y;
          patch.mZ[i] = q.z;
        }
        rom::Write(record, patch);
      }
      for (uint32_t v = 0; v < h.mVertexCount; ++v) {
        uint8_t* record = mesh.mpVertices + size_t(v) * sizeof(rom::Vertex);
        // The position is the first member of a vertex, so reading and writing one cVector3 at the
        // record's start leaves the rest alone.
        rom::Write(record, Place(rom::Read<cVector3>(record), originVector, moved, mScale));
      }
    }
    // Checked after the move, so a position that overflows when the origin is subtracted is caught
    // as not finite.
    if (!CheckMesh(mesh, header.mTextureCount)) return false;
  }
  return true;
}

bool RomFile::CheckMesh(const RomMesh& mesh, uint32_t textureCount) const {
  const rom::MeshHeader h = mesh.Header();
  // kNone marks an unused layer and passes; other values must index the file's texture table.
  for (uint32_t texture : h.mTexture)
    if (texture != rom::kNone && texture >= textureCount) return false;
  if (h.mGroup < -1 || h.mGroup > kMaxVisibilityGroup) return false;
  if (h.mVertexCount > rom::kMaxMeshVertices) return false;
  for (uint32_t t = 0; t < h.mTriangleCount; ++t) {
    // Only the low 16 bits of an index are tested: 0x10005 is checked as vertex 5. The mask here
    // has to agree with how the index is used when meshes are built.
    const rom::Triangle triangle = mesh.GetTriangle(t);
    for (uint32_t index : triangle.mIndex)
      if ((index & 0xFFFF) >= h.mVertexCount) return false;
  }
  // The strips together may not claim more than the mesh's plain vertices; the sum is 64-bit so
  // that many strips can't wrap it.
  uint64_t stripVertices = 0;
  for (uint32_t s = 0; s < h.mStripCount; ++s) stripVertices += mesh.GetStripCount(s);
  if (stripVertices > h.mVertexCount) return false;
  for (uint32_t e = 0; e < h.mSeamCount; ++e)
    if (mesh.GetSeam(e) >= h.mVertexCount) return false;
  for (uint32_t v = 0; v < h.mVertexCount; ++v)
    if (!IsFinite(rom::Read<cVector3>(mesh.mpVertices + size_t(v) * sizeof(rom::Vertex)))) return false;
  for (uint32_t p = 0; p < h.mPatchCount; ++p) {
    const rom::Patch patch = mesh.GetPatch(p);
    for (int32_t i = 0; i < 16; ++i)
      if (!std::isfinite(patch.mX[i]) || !std::isfinite(patch.mY[i]) || !std::isfinite(patch.mZ[i])) return false;
  }
  return true;
}

rom::InkTriangle* ReadInkFile(const uint8_t* data, size_t size, const char* name, float scale, int32_t* count) {
  *count = 0;
  if (!name) name = "";
  if (!data || size < 8) {
    DebugPrintf("Failed to load '%s'!\n", name);
    return nullptr;
  }
  const uint32_t magic = rom::Read<uint32_t>(data);
  if (magic != rom::kInkMagic) DebugPrintf("Dodgy magic '%x' in ink file '%s'!\n", magic, name);
  const uint32_t triangles = rom::Read<uint32_t>(data + 4);
  // An empty file is no failure: null and a count of 0, without a message.
  if (triangles == 0) return nullptr;
  // The division avoids an overflowing product: a file of 80 bytes holds (80 - 8) / 36 = 2
  // triangles. The second test keeps the number within the signed count.
  if (triangles > (size - 8) / sizeof(rom::InkTriangle) || triangles > 0x7FFFFFFFu) {
    DebugPrintf("Failed to load '%s'!\n", name);
    return nullptr;
  }
  rom::InkTriangle* out = new (std::nothrow) rom::InkTriangle[triangles];
  if (!out) return nullptr;
  for (uint32_t t = 0; t < triangles; ++t) {
    rom::InkTriangle triangle = rom::Read<rom::InkTriangle>(data + 8 + size_t(t) * sizeof(rom::InkTriangle));
    for (cVector3& corner : triangle.mCorners) {
      corner *= scale;
      // Tested after scaling, so a corner that overflows also discards the whole array.
      if (!IsFinite(corner)) {
        DebugPrintf("Failed to load '%s'!\n", name);
        delete[] out;
        return nullptr;
      }
    }
    out[t] = triangle;
  }
  *count = int32_t(triangles);
  return out;
}
