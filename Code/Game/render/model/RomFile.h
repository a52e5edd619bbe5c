// Model files (".rom", "ROM 1.28") and collision ink files parsed in memory.
// A model file is a 72-byte header and six sections back to back: textures,
// boxes, points, face-mes, reserved records and mesh blocks; each mesh block
// is a 52-byte header and its triangles, patches, strips, vertices and
// seams. RomFile refers into the caller's buffer (which it edits: the
// layer-1 index of environment-mapped meshes and the positions moved by the
// origin and scale) and owns only its mesh table.
//
// Rules:
// - Every section and mesh block is checked against the buffer's size
//   (sizes computed in 64 bits); texture, triangle, strip and seam indices
//   against their tables; vertex positions and patch control points for
//   being finite. A mesh of more plain vertices than 16-bit indices reach
//   is refused. Any failure leaves Parse false.
// - Records are read with memcpy: the buffer needs no alignment.
// - Ink files: magic 0xCEFDAB (reported and read all the same when wrong),
//   a count and that many triangles of three corners; the count must fit
//   the file and corners must be finite.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"

namespace rom {

constexpr uint32_t kNone = 0xFFFFFFFFu;
// 16-bit indices address at most this many vertices of one mesh.
constexpr uint32_t kMaxMeshVertices = 65536;

struct Header {
  char mMagic[12];
  uint32_t mTextureCount;
  uint32_t mBoxCount;
  uint32_t mPointCount;
  uint32_t mFaceMeCount;
  uint32_t mReservedCount;
  uint32_t mMeshCount;
  uint32_t mLowestLevel;   // kNone keeps the model's value
  uint32_t mHighestLevel;  // kNone keeps the model's value
  float mDetailStep;       // exactly -1 keeps the model's value
  cVector3 mBoundsMin;
  cVector3 mBoundsMax;
};

struct Texture {
  char mName[129];
  uint8_t mPrivate;
  uint8_t mWrapU;
  uint8_t mWrapV;
  uint32_t mLayerBlendMode;
  uint32_t mLayerBlendEnable;
};

struct Box {
  char mName[64];
  cVector3 mA;
  cVector3 mB;
  float mMatrix[9];
};

struct Point {
  char mName[32];
  cVector3 mPosition;
};

struct FaceMe {
  uint8_t mUnread[32];
  char mTextureName[32];
  cVector3 mPosition;
  cVector3 mDirection;
  uint32_t mOffset;
  uint32_t mParameter;
  float mSize;
  uint32_t mColour;
};

struct MeshHeader {
  uint32_t mFlags;
  uint32_t mTexture[3];
  int32_t mGroup;
  uint32_t mTriangleCount;
  uint32_t mPatchCount;
  uint32_t mStripCount;
  uint32_t mVertexCount;
  uint32_t mUnread[3];
  uint32_t mSeamCount;
};

struct Triangle {
  uint32_t mIndex[3];
};

struct Strip {
  uint16_t mVertexCount;
  uint16_t mUnused;
};

struct Vertex {
  cVector3 mPosition;
  cVector3 mNormal;
  cUV mTexCoords[3];
  uint32_t mColour;
  uint32_t mBones[4];
  float mWeights[4];
};

struct Patch {
  uint32_t mGrid[3];
  float mX[16];
  float mY[16];
  float mZ[16];
  uint32_t mUnread;
  cUV mTexCoords[3][16];
  uint32_t mColours[4];
  uint32_t mBones[16];
};

struct InkTriangle {
  cVector3 mCorners[3];
};

static_assert(sizeof(Header) == 72 && sizeof(Texture) == 140 && sizeof(Box) == 124 && sizeof(Point) == 44 &&
              sizeof(FaceMe) == 104 && sizeof(MeshHeader) == 52 && sizeof(Triangle) == 12 && sizeof(Strip) == 4 &&
              sizeof(Vertex) == 84 && sizeof(Patch) == 672 && sizeof(InkTriangle) == 36);

constexpr uint32_t kReservedBytes = 32;
constexpr uint32_t kInkMagic = 0xCEFDAB;

// Mesh flags.
constexpr uint32_t kMeshDoubleSided = 0x2;
constexpr uint32_t kMeshAlpha = 0x4;
constexpr uint32_t kMeshAdditive = 0x8;
constexpr uint32_t kMeshAdditiveAlpha = 0x10;
constexpr uint32_t kMeshEnvironment1 = 0x40;
constexpr uint32_t kMeshTint1 = 0x80;
constexpr uint32_t kMeshTint2 = 0x80000;
constexpr uint32_t kMeshEnvironment2 = 0x200000;
constexpr uint32_t kMeshWorldEnvironment7 = 0x800000;
constexpr uint32_t kMeshWorldEnvironment8 = 0x1000000;
constexpr uint32_t kMeshAlphaFlags = kMeshAlpha | kMeshAdditive | kMeshAdditiveAlpha;
constexpr uint32_t kMeshEnvironmentFlags =
    kMeshEnvironment1 | kMeshEnvironment2 | kMeshWorldEnvironment7 | kMeshWorldEnvironment8;

// One record of type T at p (any alignment).
template <typename T>
T Read(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}
template <typename T>
void Write(uint8_t* p, const T& value) {
  std::memcpy(p, &value, sizeof value);
}

}  // namespace rom

// The arrays of one mesh block inside the buffer.
struct RomMesh {
  uint8_t* mpHeader = nullptr;
  uint8_t* mpTriangles = nullptr;
  uint8_t* mpPatches = nullptr;
  uint8_t* mpStrips = nullptr;
  uint8_t* mpVertices = nullptr;
  uint8_t* mpSeams = nullptr;

  rom::MeshHeader Header() const { return rom::Read<rom::MeshHeader>(mpHeader); }
  rom::Vertex GetVertex(uint32_t i) const {
    return rom::Read<rom::Vertex>(mpVertices + size_t(i) * sizeof(rom::Vertex));
  }
  rom::Patch GetPatch(uint32_t i) const { return rom::Read<rom::Patch>(mpPatches + size_t(i) * sizeof(rom::Patch)); }
  rom::Triangle GetTriangle(uint32_t i) const {
    return rom::Read<rom::Triangle>(mpTriangles + size_t(i) * sizeof(rom::Triangle));
  }
  uint16_t GetStripCount(uint32_t i) const { return rom::Read<rom::Strip>(mpStrips + size_t(i) * 4).mVertexCount; }
  uint32_t GetSeam(uint32_t i) const { return rom::Read<uint32_t>(mpSeams + size_t(i) * 4); }
};

class RomFile {
 public:
  // The limit that means no scale fit; every loader passes it.
  static constexpr float kNoLimit = 9e30f;

  RomFile() = default;
  ~RomFile() { mpMeshes.Reset(); }
  RomFile(const RomFile&) = delete;
  RomFile& operator=(const RomFile&) = delete;

  // Parses size bytes at buffer: the origin (three floats, or null for none)
  // is subtracted from every position, which is then multiplied by the fit
  // scale. False for a wrong magic (reported) or data the file does not
  // hold.
  bool Parse(uint8_t* buffer, size_t size, const float* origin, float limit);

  rom::Header GetHeader() const { return rom::Read<rom::Header>(mpHeader); }
  rom::Texture GetTexture(uint32_t i) const {
    return rom::Read<rom::Texture>(mpTextures + size_t(i) * sizeof(rom::Texture));
  }
  rom::Box GetBox(uint32_t i) const { return rom::Read<rom::Box>(mpBoxes + size_t(i) * sizeof(rom::Box)); }
  rom::Point GetPoint(uint32_t i) const { return rom::Read<rom::Point>(mpPoints + size_t(i) * sizeof(rom::Point)); }
  rom::FaceMe GetFaceMe(uint32_t i) const {
    return rom::Read<rom::FaceMe>(mpFaceMes + size_t(i) * sizeof(rom::FaceMe));
  }
  uint32_t GetMeshCount() const { return mMeshCount; }
  const RomMesh& GetMesh(uint32_t i) const { return mpMeshes[i]; }
  float GetScale() const { return mScale; }

 private:
  bool CheckMesh(const RomMesh& mesh, uint32_t textureCount) const;

  uint8_t* mpHeader = nullptr;
  uint8_t* mpTextures = nullptr;
  uint8_t* mpBoxes = nullptr;
  uint8_t* mpPoints = nullptr;
  uint8_t* mpFaceMes = nullptr;
  uint8_t* mpReserved = nullptr;
  cOwnedArray<RomMesh> mpMeshes;
  uint32_t mMeshCount = 0;
  float mScale = 1.0f;
};

// Reads an ink file held in memory: a new array of count triangles (the
// caller deletes it with delete[]) with every corner multiplied by scale,
// or null (count 0) for an empty or unreadable file. name is for messages.
rom::InkTriangle* ReadInkFile(const uint8_t* data, size_t size, const char* name, float scale, int32_t* count);
