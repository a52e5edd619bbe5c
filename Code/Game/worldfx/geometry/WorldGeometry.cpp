// WorldGeometry: the ".row" load (a full check of the file, then the build
// of the tables and the tree), the lookups and Free.
#include "worldfx/geometry/WorldGeometry.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "core/files/Files.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "render/view/View.h"
#include "world/WorldRegistry.h"
#include "worldfx/geometry/RowFormat.h"
#include "worldfx/view/RenderLists.h"

using namespace rowfile;

namespace {

constexpr uint32_t kTextureFormat = 0x8000;
constexpr uint32_t kNoTexture = 0xFFFFFFFFu;
constexpr uint32_t kMirrorColour = 0x80FFFFFFu;
constexpr uint32_t kProjectionColour = 0xFFFFFFFFu;
// Mesh head: texture indices at 4, the four counts at 16.
constexpr size_t kMeshTextures = 4;
constexpr size_t kMeshCounts = 16;

// One resolver shared by every world, read while a load fills the animation table, so it has to be
// set before that load. Without it each animator entry stays null.
WorldGeometry::TexAnimResolver gTexAnimResolver = nullptr;

bool Finite(const uint8_t* p, size_t floats) {
  for (size_t i = 0; i < floats; ++i)
    if (!std::isfinite(F32(p + 4 * i))) return false;
  return true;
}

cTexture* LoadWorldTexture(const char* name) {
  return GetTextureManager() != nullptr ? GetTextureManager()->LoadTexture(name, kTextureFormat, 0, 0, -1) : nullptr;
}

void ReleaseTexture(cTexture*& texture) {
  if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
  texture = nullptr;
}

// The vertices a mesh record puts in its leaf's region: B + C (t + 1)^2 +
// D (2t + 2), in 64 bits.
uint64_t MeshVertices(const uint8_t* mesh, int32_t level) {
  // Example at t = 4: counts of 10, 2 and 3 give 10 + 2 * 25 + 3 * 10 = 90 vertices. The 64-bit
  // products keep a large count from wrapping and slipping under a later limit check.
  const uint8_t* c = mesh + kMeshCounts;
  return uint64_t(U32(c + 4)) + uint64_t(U32(c + 8)) * GridPatchVertexCount(level) +
         uint64_t(U32(c + 12)) * StripPatchVertexCount(level);
}

// The vertices of a leaf's records at `level` and the texture-coordinate
// streams its region needs; records already checked.
uint64_t LeafVertices(const uint8_t* p, uint32_t count, int32_t level, uint32_t* streams) {
  uint64_t vertices = 0;
  *streams = 1;
  // The meshes share one region, so the stream count is the highest that one of them needs: a
  // third texture index means three streams, a second means two.
  for (uint32_t m = 0; m < count; ++m) {
    vertices += MeshVertices(p, level);
    if (U32(p + kMeshTextures + 8) != kNoTexture)
      *streams = 3;
    else if (U32(p + kMeshTextures + 4) != kNoTexture && *streams < 2)
      *streams = 2;
    p += WorldMesh::RecordBytes(p, ~size_t(0));
  }
  return vertices;
}

// Builds a leaf's meshes from its records into the region at `level`: the
// bytes of the records read, or 0 when a mesh is refused (its index out).
size_t BuildLeafMeshes(WorldNode* leaf, const uint8_t* records, VertexRegion* region, int32_t level,
                       const WorldTextureTable& textures, const WorldAnimatorTable& animators, uint32_t* refused) {
  MultiVertexBuffer* buffer = region->mpBuffer;
  // Meshes append one after another from the region's first vertex, so their order in the buffer
  // is the order of the records.
  buffer->SetAppendPosition(region->mFirstVertex);
  const uint8_t* at = records;
  for (uint32_t m = 0; m < leaf->mMeshCount; ++m) {
    // No real byte limit is passed: FileCheck measured these records against the file before the
    // build, and a leaf's kept copy has the same bytes.
    const size_t bytes = WorldMesh::RecordBytes(at, ~size_t(0));
    const uint64_t expected = MeshVertices(at, level);
    const int32_t built = leaf->mpMeshes[m].Build(at, bytes, textures, level, buffer, animators, 3);
    // The region was sized from the expected counts, so a mesh that builds another number of
    // vertices would break the layout and is refused like a failed build.
    if (built < 0 || uint64_t(built) != expected) {
      *refused = m;
      return 0;
    }
    at += bytes;
  }
  return size_t(at - records);
}

// Tells whether a leaf's vertices depend on the tessellation level. LoadMeshes keeps the records
// of such a leaf only, for RetessellateLeaf to build from again.
bool AnyPatches(const uint8_t* p, uint32_t count) {
  for (uint32_t m = 0; m < count; ++m) {
    if (U32(p + kMeshCounts + 8) != 0 || U32(p + kMeshCounts + 12) != 0) return true;
    p += WorldMesh::RecordBytes(p, ~size_t(0));
  }
  return false;
}

// Refusals name the file and why; Load then frees what it built.
#define REFUSE(...)           \
  do {                        \
    DebugPrintf(__VA_ARGS__); \
    return false;             \
  } while (0)

// The file's check before anything is built: sections against the bytes
// left, the tree within its depth, node floats finite, every mesh record
// within the bytes and each leaf's vertex total within 32 bits.
class FileCheck {
 public:
  FileCheck(const uint8_t* data, size_t size, const char* name, int32_t level)
      : mpData(data), mSize(size), mpName(name), mLevel(level) {}

  // Walks the sections in file order and gives back where the tree starts. Needs at least
  // kHeaderBytes of data; from there the offset cannot pass mSize, so the subtraction below does
  // not wrap.
  bool Run(uint32_t counts[kSectionCount], size_t* treeAt) {
    size_t at = kHeaderBytes;
    for (int32_t s = 0; s < kSectionCount; ++s) {
      counts[s] = U32(mpData + 0x10 + 4 * s);
      // Worked in 64 bits: a count near 2^32 times 140 bytes would wrap in 32 bits and could then
      // pass the test.
      const uint64_t bytes = uint64_t(counts[s]) * kSectionBytes[s];
      if (bytes > mSize - at)
        REFUSE("World file '%s': %u records of section %d pass the end of the file\n", mpName, counts[s], s);
      if (!CheckSection(s, mpData + at, counts[s])) return false;
      at += size_t(bytes);
    }
    *treeAt = at;
    return CheckNode(&at, 0);
  }

 private:
  // Tests only the floats; names, colours and other integers go unchecked here. The loader reads
  // no floats from texture and animation-name records, hence the default.
  bool CheckSection(int32_t section, const uint8_t* p, uint32_t count) {
    // Floats of each record: (offset, count).
    struct Span {
      size_t at, floats;
    };
    Span span{0, 0};
    switch (section) {
      case kMirrors: span = {0x14, 12}; break;
      case kBoxes: span = {0x40, 15}; break;
      case kPoints: span = {0x20, 3}; break;
      case kLights: span = {0x24, 10}; break;
      case kInstances: span = {0x40, 15}; break;
      case kFaceMes: span = {0x40, 8}; break;  // position, axis, anchor word skipped below
      case kProjections: span = {0x20, 15}; break;
      default: return true;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* r = p + size_t(i) * kSectionBytes[section];
      bool finite = Finite(r + span.at, span.floats);
      // The anchor word at 0x58 is an integer whose bits may look like a NaN, so the span's result
      // is replaced by two tests, one on either side of it.
      if (section == kFaceMes) finite = Finite(r + 0x40, 6) && Finite(r + 0x5c, 2);
      if (!finite)
        REFUSE("World file '%s': record %u of section %d holds a number that is not finite\n", mpName, i, section);
    }
    return true;
  }

  // Walks the tree depth first, moving the offset past each node, its meshes and its children.
  // LoadNode reads in the same order without bounds tests, so the two must change together.
  bool CheckNode(size_t* at, int32_t depth) {
    // The limit also bounds the recursion of LoadNode, FindFaceMeNode and FreeNode, which have no
    // depth test of their own. The root is at depth 0.
    if (depth >= WorldGeometry::kMaxTreeDepth)
      REFUSE("World file '%s': the node tree is deeper than %d\n", mpName, WorldGeometry::kMaxTreeDepth);
    if (kNodeBytes > mSize - *at) REFUSE("World file '%s': a node record passes the end of the file\n", mpName);
    const uint8_t* node = mpData + *at;
    *at += kNodeBytes;
    if (!Finite(node + 4, 10)) REFUSE("World file '%s': a node's sphere or box is not finite\n", mpName);
    const uint32_t meshes = U32(node);
    // A mesh count of zero marks an inner node: its children's records follow directly, one for
    // each nonzero flag at 0x2c and 0x2d. A leaf's flags are not read.
    if (meshes == 0) {
      for (int32_t child = 0; child < 2; ++child)
        if (node[0x2c + child] != 0 && !CheckNode(at, depth + 1)) return false;
      return true;
    }
    // Stops a huge count early and bounds the arrays LoadMeshes allocates by the size of the file.
    if (uint64_t(meshes) * WorldMesh::kHeaderBytes > mSize - *at)
      REFUSE("World file '%s': a leaf's %u meshes pass the end of the file\n", mpName, meshes);
    uint64_t vertices = 0;
    for (uint32_t m = 0; m < meshes; ++m) {
      const size_t bytes = WorldMesh::RecordBytes(mpData + *at, mSize - *at);
      if (bytes == 0) REFUSE("World file '%s': mesh %u of a leaf passes the end of the file\n", mpName, m);
      vertices += MeshVertices(mpData + *at, mLevel);
      *at += bytes;
    }
    // LoadMeshes casts this sum to 32 bits for the vertex pool. The total holds for mLevel only,
    // so RetessellateLeaf tests again at its own level.
    if (vertices > 0xFFFFFFFFu) REFUSE("World file '%s': a leaf's vertices pass 32 bits\n", mpName);
    return true;
  }

  const uint8_t* mpData;
  size_t mSize;
  const char* mpName;
  int32_t mLevel;
};

}  // namespace

// ---------------------------------------------------------------------------
// The build, once the file passed its check.

class WorldGeometry::Builder {
 public:
  Builder(WorldGeometry& world, const uint8_t* data, const char* name) : mWorld(world), mpData(data), mpName(name) {}

  // Finds the start of each section from the counts, then fills the tables one by one and stops at
  // the first failure, after which LoadFromMemory calls Free. Runs before Tree, whose meshes are
  // built against the texture and animator tables.
  bool Tables(const uint32_t counts[kSectionCount]) {
    const uint8_t* p = mpData + kHeaderBytes;
    const uint8_t* sections[kSectionCount];
    for (int32_t s = 0; s < kSectionCount; ++s) {
      sections[s] = p;
      p += size_t(counts[s]) * kSectionBytes[s];
    }
    return Textures(sections[kTextures], counts[kTextures]) && Mirrors(sections[kMirrors], counts[kMirrors]) &&
           Boxes(sections[kBoxes], counts[kBoxes]) && Points(sections[kPoints], counts[kPoints]) &&
           Lights(sections[kLights], counts[kLights]) && Instances(sections[kInstances], counts[kInstances]) &&
           FaceMes(sections[kFaceMes], counts[kFaceMes]) && Projections(sections[kProjections], counts[kProjections]) &&
           TexAnims(sections[kTexAnimNames], counts[kTexAnimNames]);
  }

  // The root hangs on the world before its contents load, so Free can reach a tree that stops
  // halfway; LoadNode does the same with children.
  bool Tree(size_t at) {
    mWorld.mpRoot = new (std::nothrow) WorldNode();
    if (mWorld.mpRoot == nullptr) REFUSE("Failed to alloc mesh header mem for '%s'!\n", mpName);
    mpAt = mpData + at;
    return LoadNode(mWorld.mpRoot);
  }

  // Hangs a sprite on the leaf whose sphere holds it best. Sizes 6 by 8 give a reach of 5; at
  // distance 12 from a leaf of radius 10 the excess is 12 + 5 - 10 = 7, and the leaf grows to 17
  // to enclose the sprite. That growth counts when the next sprites choose their leaf.
  void AttachFaceMes() {
    for (int32_t i = 0; i < mWorld.mFaceMeCount; ++i) {
      WorldFaceMe& sprite = mWorld.mpFaceMes[i];
      WorldNode* best = nullptr;
      float bestD = 3.4028235e38f;
      const float reach = std::sqrt(0.25f * sprite.mWidth * sprite.mWidth + 0.25f * sprite.mHeight * sprite.mHeight);
      FindFaceMeNode(mWorld.mpRoot, sprite.mPosition, reach, &best, &bestD);
      if (best == nullptr) continue;
      // The list links point into mpFaceMes, so the table must not be reordered or reallocated
      // from here on; FaceMes has sorted it by then.
      sprite.mpNext = best->mpFaceMes;
      best->mpFaceMes = &sprite;
      if (bestD > 0.0f) best->mRadius += bestD;
      DebugTrace("World: face-me %d hangs on the leaf at (%.1f, %.1f, %.1f), radius %.1f\n", int(i),
                 double(best->mCentre.x), double(best->mCentre.y), double(best->mCentre.z), double(best->mRadius));
    }
  }

 private:
  template <typename T>
  T* Table(uint32_t count, const char* what) {
    // Null stands for an empty section as well as a failed allocation, so callers test the count
    // too.
    if (count == 0) return nullptr;
    // The () makes the handles of mpLoadedTextures start null, which Free relies on when a build
    // stops before the textures are loaded.
    T* table = new (std::nothrow) T[count]();
    if (table == nullptr) DebugPrintf("Failed to alloc %s mem for '%s'!\n", what, mpName);
    return table;
  }

  bool Textures(const uint8_t* p, uint32_t count) {
    mWorld.mpTextures.Reset(Table<TextureSlot>(count, "texture"));
    mWorld.mpLoadedTextures.Reset(Table<cTexture*>(count, "texture"));
    if (count != 0 && (mWorld.mpTextures == nullptr || mWorld.mpLoadedTextures == nullptr)) return false;
    for (uint32_t i = 0; i < count; ++i, p += kTextureBytes) {
      TextureSlot& slot = mWorld.mpTextures[i];
      slot.mpName = new (std::nothrow) char[kTextureNameBytes];
      if (slot.mpName == nullptr) REFUSE("Failed to alloc texture mem for '%s'!\n", mpName);
      // Counted one at a time, after the name exists, so Free after a failure visits only slots
      // that have a name to delete.
      ++mWorld.mTextureCount;
      CopyName(slot.mpName, p, kTextureNameBytes, kTextureNameBytes - 1);
      slot.mKind = p[0x81] != 0 ? TextureSlot::kKindPrivate : TextureSlot::kKindShared;
      slot.mAddressU = p[0x82] != 0 ? 1 : 3;
      slot.mAddressV = p[0x83] != 0 ? 1 : 3;
      slot.mBlendMode = U32(p + 0x88);
      slot.mBlendEnable = U32(p + 0x84);
    }
    return true;
  }

  bool Mirrors(const uint8_t* p, uint32_t count) {
    mWorld.mpMirrors.Reset(Table<MirrorRecord>(count, "mirror"));
    if (count != 0 && mWorld.mpMirrors == nullptr) return false;
    mWorld.mMirrorCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i, p += kMirrorBytes) {
      MirrorRecord& mirror = mWorld.mpMirrors[i];
      for (int32_t k = 0; k < 4; ++k) {
        mirror.mCorners[k] = V3(p + 0x14 + 12 * size_t(k));
        mirror.mColours[k] = kMirrorColour;
      }
      Renderer::ComputeMirrorPlane(&mirror);
      DebugTrace("World: mirror %u faces (%.2f, %.2f, %.2f), radius %.2f\n", i, double(mirror.mNormal.x),
                 double(mirror.mNormal.y), double(mirror.mNormal.z), double(mirror.mRadius));
    }
    return true;
  }

  bool Boxes(const uint8_t* p, uint32_t count) {
    mWorld.mpBoxes.Reset(Table<WorldBox>(count, "box"));
    if (count != 0 && mWorld.mpBoxes == nullptr) return false;
    mWorld.mBoxCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i, p += kBoxBytes) {
      WorldBox& box = mWorld.mpBoxes[i];
      CopyName(box.mName, p, kBoxNameBytes, kBoxNameBytes - 1);
      box.mPosition = V3(p + 0x40);
      box.mSize = V3(p + 0x4c);
      for (int32_t r = 0; r < 3; ++r) box.mAxes.row[r] = V3(p + 0x58 + 12 * size_t(r));
    }
    return true;
  }

  bool Points(const uint8_t* p, uint32_t count) {
    mWorld.mpPoints.Reset(Table<WorldPoint>(count, "box"));
    if (count != 0 && mWorld.mpPoints == nullptr) return false;
    mWorld.mPointCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i, p += kPointBytes) {
      CopyName(mWorld.mpPoints[i].mName, p, kNameBytes, kNameBytes - 1);
      mWorld.mpPoints[i].mPosition = V3(p + 0x20);
    }
    return true;
  }

  bool Lights(const uint8_t* p, uint32_t count) {
    mWorld.mpLightRecords.Reset(Table<WorldLightRecord>(count, "light"));
    if (count != 0 && mWorld.mpLightRecords == nullptr) return false;
    mWorld.mLightRecordCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i, p += kLightBytes) {
      WorldLightRecord& light = mWorld.mpLightRecords[i];
      CopyName(light.mName, p, kNameBytes, kNameBytes - 1);
      light.mType = U32(p + 0x20);
      light.mRange = F32(p + 0x24);
      light.mPosition = V3(p + 0x28);
      light.mDirection = V3(p + 0x34);
      light.mColour = V3(p + 0x40);
    }
    return true;
  }

  // Keeps the records as raw bytes in the file's layout, packed without gaps: with five records
  // and the second dropped, the fifth goes to slot 3 and the count is 4. The table still has room
  // for five.
  bool Instances(const uint8_t* p, uint32_t count) {
    mWorld.mpInstances.Reset(Table<uint8_t>(count * uint32_t(kInstanceBytes), "instance"));
    if (count != 0 && mWorld.mpInstances == nullptr) return false;
    int32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i, p += kInstanceBytes) {
      char name[kNameBytes];
      CopyName(name, p, kNameBytes, kNameBytes - 1);
      if (std::strcmp(name, kDroppedInstance) == 0) continue;
      uint8_t* out = mWorld.mpInstances.Get() + size_t(kept) * kInstanceBytes;
      std::memcpy(out, p, kInstanceBytes);
      // Both names end within their fields.
      CopyName(reinterpret_cast<char*>(out), p, kNameBytes, kNameBytes - 1);
      CopyName(reinterpret_cast<char*>(out + 0x20), p + 0x20, kNameBytes, kNameBytes - 1);
      ++kept;
    }
    mWorld.mInstanceCount = kept;
    return true;
  }

  bool FaceMes(const uint8_t* p, uint32_t count) {
    mWorld.mpFaceMes.Reset(Table<WorldFaceMe>(count, "face me"));
    if (count != 0 && mWorld.mpFaceMes == nullptr) return false;
    mWorld.mFaceMeCount = int32_t(count);
    // The texture names order the sprites (the handles would order them
    // differently from run to run).
    using Name = char[kNameBytes];
    Name* names = count != 0 ? new (std::nothrow) Name[count] : nullptr;
    if (count != 0 && names == nullptr) REFUSE("Failed to alloc face me mem for '%s'!\n", mpName);
    static constexpr float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
    for (uint32_t i = 0; i < count; ++i, p += kFaceMeBytes) {
      WorldFaceMe& sprite = mWorld.mpFaceMes[i];
      CopyName(names[i], p + 0x20, kNameBytes, kNameBytes - 1);
      // Loaded once per sprite, even when names repeat, and FreeFaceMes matches this by releasing
      // once per sprite.
      sprite.mpTexture = LoadWorldTexture(names[i]);
      sprite.mPosition = V3(p + 0x40);
      sprite.mAxis = V3(p + 0x4c);
      sprite.mAnchor = U32(p + 0x58);
      sprite.mWidth = F32(p + 0x5c);
      sprite.mHeight = F32(p + 0x60);
      sprite.mColour = U32(p + 0x64);
      // An anchored sprite is given by its foot, while AttachFaceMes measures from its middle:
      // with height 4 and axis (0, 1, 0) the position moves up by 2.
      if (sprite.mAnchor != 0) sprite.mPosition += sprite.mAxis * (0.5f * sprite.mHeight);
      std::memcpy(sprite.mCorners, kCorners, sizeof kCorners);
      sprite.mpNext = nullptr;
    }
    // Sprites sharing a texture lie together.
    WorldFaceMe* sprites = mWorld.mpFaceMes.Get();
    // Exchange sort that swaps names and sprites together. The strict comparison keeps equal names
    // in file order, and testing pass + 1 < count instead of count - 1 avoids wrapping when the
    // section is empty.
    for (uint32_t pass = 0; pass + 1 < count; ++pass)
      for (uint32_t i = 0; i + 1 < count - pass; ++i)
        if (std::strcmp(names[i + 1], names[i]) < 0) {
          const WorldFaceMe swap = sprites[i];
          sprites[i] = sprites[i + 1];
          sprites[i + 1] = swap;
          Name held;
          std::memcpy(held, names[i], sizeof held);
          std::memcpy(names[i], names[i + 1], sizeof held);
          std::memcpy(names[i + 1], held, sizeof held);
        }
    delete[] names;
    return true;
  }

  bool Projections(const uint8_t* p, uint32_t count) {
    mWorld.mpProjections.Reset(Table<WorldProjection>(count, "projection"));
    if (count != 0 && mWorld.mpProjections == nullptr) return false;
    mWorld.mProjectionCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i, p += kProjectionBytes) {
      WorldProjection& projection = mWorld.mpProjections[i];
      CopyName(projection.mName, p, kNameBytes, kNameBytes - 1);
      projection.mPosition = V3(p + 0x20);
      projection.mValues = V3(p + 0x2c);
      for (int32_t r = 0; r < 3; ++r) projection.mOrientation.row[r] = V3(p + 0x38 + 12 * size_t(r));
      projection.mColour = kProjectionColour;
    }
    return true;
  }

  // An unknown name leaves a null entry instead of failing the load, so the animations after it
  // keep their index.
  bool TexAnims(const uint8_t* p, uint32_t count) {
    mWorld.mpTexAnims.Reset(Table<UvAnimator*>(count, "texture animation"));
    if (count != 0 && mWorld.mpTexAnims == nullptr) return false;
    mWorld.mTexAnimCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i, p += kTexAnimNameBytes) {
      char name[kNameBytes];
      CopyName(name, p, kNameBytes, kNameBytes - 1);
      mWorld.mpTexAnims[i] = gTexAnimResolver != nullptr ? gTexAnimResolver(name) : nullptr;
      // Otherwise invisible until the texture moves on screen.
      DebugTrace("World: texture animation '%s' %s\n", name,
                 mWorld.mpTexAnims[i] != nullptr ? "bound" : "not in the level's list");
    }
    return true;
  }

  bool LoadNode(WorldNode* node) {
    const uint8_t* r = mpAt;
    // The whole recursion shares this one cursor: moved past the node here, it points at the
    // leaf's meshes or at the first child.
    mpAt += kNodeBytes;
    node->mMeshCount = U32(r);
    node->mRadius = F32(r + 4);
    node->mCentre = V3(r + 8);
    for (int32_t i = 0; i < 6; ++i) node->mBounds[i] = F32(r + 0x14 + 4 * size_t(i));
    if (node->mMeshCount != 0) return LoadMeshes(node);
    for (int32_t child = 0; child < 2; ++child) {
      if (r[0x2c + child] == 0) continue;
      node->mpChildren[child] = new (std::nothrow) WorldNode();
      if (node->mpChildren[child] == nullptr) REFUSE("Can't alloc node mem for world load!\n");
      if (!LoadNode(node->mpChildren[child])) return false;
    }
    return true;
  }

  // Measures the records first, allocates one region for the leaf, then builds the meshes into it,
  // so the leaf's vertices lie in one run. On failure, what was made stays on the leaf for
  // FreeNode to release.
  bool LoadMeshes(WorldNode* leaf) {
    const int32_t level = mWorld.mTessellationLevel;
    const uint32_t count = leaf->mMeshCount;
    // Sizes first: the region's vertices and stream count.
    uint32_t streams = 1;
    const uint64_t vertices = LeafVertices(mpAt, count, level, &streams);
    leaf->mpMeshes = new (std::nothrow) WorldMesh[count];
    leaf->mpMeshIds = new (std::nothrow) int32_t[count];
    if (leaf->mpMeshes == nullptr || leaf->mpMeshIds == nullptr) REFUSE("Can't alloc mesh mem for world load!\n");
    WorldRegistryBase* registry = GetCurrentWorldRegistry();
    for (uint32_t m = 0; m < count; ++m) {
      leaf->mpMeshIds[m] = -1;
      if (registry != nullptr) registry->RegisterMesh(&leaf->mpMeshIds[m]);
    }
    ++mWorld.mLeafCount;
    mWorld.mMeshCount += int32_t(count);
    VertexBufferPool* pool = VertexBufferPool::Instance();
    // A leaf with no vertices still asks for one, because a null region counts as a failure below.
    leaf->mpRegion =
        pool != nullptr ? pool->Allocate(vertices != 0 ? uint32_t(vertices) : 1u, 0, streams, false) : nullptr;
    if (leaf->mpRegion == nullptr || leaf->mpRegion->mpBuffer == nullptr)
      REFUSE("World file '%s': no vertex buffer for a leaf of %u vertices\n", mpName, uint32_t(vertices));
    uint32_t refused = 0;
    const size_t bytes =
        BuildLeafMeshes(leaf, mpAt, leaf->mpRegion, level, mWorld.Textures(), mWorld.Animators(), &refused);
    if (bytes == 0) REFUSE("World file '%s': mesh %u of a leaf is refused\n", mpName, refused);
    // The records are copied because the file's bytes are released after the load. A leaf without
    // patches has the same vertices at every level and needs no copy.
    if (AnyPatches(mpAt, count)) {
      leaf->mpRecords = new (std::nothrow) uint8_t[bytes];
      if (leaf->mpRecords == nullptr) REFUSE("Can't alloc mesh mem for world load!\n");
      std::memcpy(leaf->mpRecords, mpAt, bytes);
    }
    mpAt += bytes;
    return true;
  }

  // Visits every leaf below the node and keeps the one with the smallest distance + reach -
  // radius; zero or less means the sprite's sphere fits inside the leaf's. On a tie the first leaf
  // found stays.
  void FindFaceMeNode(WorldNode* node, const cVector3& at, float reach, WorldNode** best, float* bestD) {
    if (node == nullptr) return;
    if (node->mMeshCount != 0) {
      const float d = (at - node->mCentre).Length() + reach - node->mRadius;
      if (d < *bestD) {
        *bestD = d;
        *best = node;
      }
      return;
    }
    FindFaceMeNode(node->mpChildren[0], at, reach, best, bestD);
    FindFaceMeNode(node->mpChildren[1], at, reach, best, bestD);
  }

  WorldGeometry& mWorld;
  const uint8_t* mpData;
  const char* mpName;
  const uint8_t* mpAt = nullptr;
};

// ---------------------------------------------------------------------------

WorldGeometry::WorldGeometry() = default;

WorldGeometry::~WorldGeometry() { Free(); }

void WorldGeometry::SetTexAnimResolver(TexAnimResolver resolver) { gTexAnimResolver = resolver; }

// Whatever was loaded before is freed first, so a failed load leaves the world empty rather than
// with the old geometry.
bool WorldGeometry::Load(const char* fileName) {
  Free();
  cFileSystemManager* files = cFileSystemManager::Instance();
  uint32_t size = 0;
  char* data = files != nullptr ? LoadWholeFile(files->Open(fileName, kOpenRead, 1), &size, false, 1, 4) : nullptr;
  if (data == nullptr) {
    DebugPrintf("World file '%s' could not be read\n", fileName);
    return false;
  }
  const bool loaded = LoadFromMemory(reinterpret_cast<const uint8_t*>(data), size, fileName);
  delete[] data;
  return loaded;
}

// The order matters: check the file, fill the tables, build the tree, attach the sprites, which
// needs the leaves, and load the textures last. The caller keeps ownership of data.
bool WorldGeometry::LoadFromMemory(const uint8_t* data, size_t size, const char* fileName) {
  Free();
  if (fileName == nullptr) fileName = "";
  // FileCheck reads the counts and subtracts the header from the size without a test of its own,
  // so this one has to come first.
  if (data == nullptr || size < kHeaderBytes) {
    DebugPrintf("World file '%s' is shorter than its header\n", fileName);
    return false;
  }
  char magic[kMagicBytes];
  CopyName(magic, data, kMagicBytes, kMagicBytes - 1);
  if (strcomparei(magic, kMagic) != 0) {
    DebugPrintf("Dodgy magic '%s' in world file '%s'!\n", magic, fileName);
    return false;
  }
  uint32_t counts[kSectionCount];
  size_t treeAt = 0;
  if (!FileCheck(data, size, fileName, mTessellationLevel).Run(counts, &treeAt)) return false;

  mHeaderWord = U32(data + 0x0c);
  Builder builder(*this, data, fileName);
  if (!builder.Tables(counts) || !builder.Tree(treeAt)) {
    Free();
    DebugPrintf("World file '%s' is refused; the level has no world geometry\n", fileName);
    return false;
  }
  builder.AttachFaceMes();
  // Comes after the last possible refusal, so a refused file loads none of these textures. Both
  // tables get the same handle: the slot's may be replaced later, the one in mpLoadedTextures is
  // kept for the release.
  for (int32_t i = 0; i < mTextureCount; ++i)
    mpTextures[i].mpTexture = mpLoadedTextures[i] = LoadWorldTexture(mpTextures[i].mpName);
  mbLoaded = true;
  DebugPrintf("World file '%s' loaded: %d leaves of %d meshes, %d textures, %d light records, %d boxes, %d objects\n",
              fileName, mLeafCount, mMeshCount, mTextureCount, mLightRecordCount, mBoxCount, mInstanceCount);
  return true;
}

// Also clears up after a build that stopped halfway, and can be called again at once, since each
// count returns to zero with its table. mTessellationLevel is left as it is and applies to the
// next load.
void WorldGeometry::Free() {
  for (int32_t i = 0; i < mTextureCount; ++i) {
    // Released from mpLoadedTextures and not from the slots, whose texture SetTextureSlot may have
    // replaced.
    ReleaseTexture(mpLoadedTextures[i]);
    delete[] mpTextures[i].mpName;
  }
  mpTextures.Reset();
  mpLoadedTextures.Reset();
  mTextureCount = 0;
  // RemoveLight is given the light's address, so the lights leave the list before their array
  // goes.
  for (int32_t i = 0; i < mBuiltLightCount; ++i)
    if (GetLightList() != nullptr) GetLightList()->RemoveLight(&mpBuiltLights[i]);
  mpBuiltLights.Reset();
  mBuiltLightCount = 0;
  FreeNode(mpRoot);
  mpRoot = nullptr;
  mpMirrors.Reset();
  mMirrorCount = 0;
  mpBoxes.Reset();
  mBoxCount = 0;
  mpPoints.Reset();
  mPointCount = 0;
  mpLightRecords.Reset();
  mLightRecordCount = 0;
  FreeInstances();
  FreeFaceMes();
  mpProjections.Reset();
  mProjectionCount = 0;
  mpTexAnims.Reset();
  mTexAnimCount = 0;
  mLeafCount = mMeshCount = 0;
  mVisibleLeafCount = mMeshListCount = mTranslucentCount = mPatchRecordCount = 0;
  mpFirstTranslucent = nullptr;
  mbLoaded = false;
}

// Children go before their parent. The leaf's sprites are not deleted here, as they lie in the
// mpFaceMes table.
void WorldGeometry::FreeNode(WorldNode* node) {
  if (node == nullptr) return;
  FreeNode(node->mpChildren[0]);
  FreeNode(node->mpChildren[1]);
  delete[] node->mpMeshes;
  delete[] node->mpMeshIds;
  delete[] node->mpRecords;
  if (node->mpRegion != nullptr)
    if (VertexBufferPool* pool = VertexBufferPool::Instance()) pool->Free(node->mpRegion);
  delete node;
}

void WorldGeometry::FreeFaceMes() {
  for (int32_t i = 0; i < mFaceMeCount; ++i) ReleaseTexture(mpFaceMes[i].mpTexture);
  mpFaceMes.Reset();
  mFaceMeCount = 0;
}

void WorldGeometry::FreeInstances() {
  mpInstances.Reset();
  mInstanceCount = 0;
}

// Gives the first match, or null for a null name or no match. The pointer leads into the box
// table, so it is valid only until the next Free or load.
const WorldBox* WorldGeometry::FindBox(const char* name) const {
  for (int32_t i = 0; name != nullptr && i < mBoxCount; ++i)
    if (strcomparei(mpBoxes[i].mName, name) == 0) return &mpBoxes[i];
  return nullptr;
}

const WorldLightRecord* WorldGeometry::FindLightRecord(const char* name) const {
  for (int32_t i = 0; name != nullptr && i < mLightRecordCount; ++i)
    if (strcomparei(mpLightRecords[i].mName, name) == 0) return &mpLightRecords[i];
  return nullptr;
}

// Only stores the level: the next load uses it, while leaves already loaded change when
// RetessellateLeaf is called on them. A refused level leaves the old one in place.
bool WorldGeometry::SetTessellationLevel(int32_t level) {
  if (!IsPatchLevel(level)) {
    DebugPrintf("World geometry: tessellation level %d is not one of %d to %d\n", level, kMinPatchLevel,
                kMaxPatchLevel);
    return false;
  }
  mTessellationLevel = level;
  return true;
}

// The leaf's meshes again at the world's level: into the leaf's own region
// when they fit it, else into a new one. A leaf that cannot be rebuilt keeps
// the meshes of its last level.
bool WorldGeometry::RetessellateLeaf(WorldNode* leaf) {
  if (leaf->mpRecords == nullptr || leaf->mpRegion == nullptr || leaf->mMeshCount == 0) return false;
  const int32_t level = mTessellationLevel;
  // The leaf's meshes are built together, so the first one's level stands for the whole leaf.
  const int32_t built = leaf->mpMeshes[0].GetLevel();
  if (built == level) return true;
  uint32_t streams = 1;
  const uint64_t vertices = LeafVertices(leaf->mpRecords, leaf->mMeshCount, level, &streams);
  VertexBufferPool* pool = VertexBufferPool::Instance();
  VertexRegion* fresh = nullptr;
  // A region is kept when it is large enough, so going to a lower level does not shrink it: 400
  // vertices stay in a region of 900.
  if (vertices > leaf->mpRegion->mVertexCount) {
    if (vertices <= 0xFFFFFFFFu && pool != nullptr) fresh = pool->Allocate(uint32_t(vertices), 0, streams, false);
    if (fresh == nullptr || fresh->mpBuffer == nullptr) {
      if (fresh != nullptr) pool->Free(fresh);
      DebugPrintf("World geometry: no vertex buffer to tessellate a leaf at level %d\n", level);
      return false;
    }
  }
  uint32_t refused = 0;
  VertexRegion* region = fresh != nullptr ? fresh : leaf->mpRegion;
  if (BuildLeafMeshes(leaf, leaf->mpRecords, region, level, Textures(), Animators(), &refused) != 0) {
    // The old region goes back to the pool only once the new meshes stand, because a failed build
    // still needs it below.
    if (fresh != nullptr) {
      pool->Free(leaf->mpRegion);
      leaf->mpRegion = fresh;
    }
    return true;
  }
  DebugPrintf("World geometry: mesh %u of a leaf cannot be tessellated at level %d\n", refused, level);
  if (fresh != nullptr) pool->Free(fresh);
  // The failed build may have changed the mesh objects and, without a fresh region, the vertices
  // too, so the previous level is built again. The leaf's own region held that level before and
  // has room for it.
  BuildLeafMeshes(leaf, leaf->mpRecords, leaf->mpRegion, built, Textures(), Animators(), &refused);
  return false;
}

// Replaces the texture in the slot only. mpLoadedTextures keeps the loaded one, and Free releases
// that, not the texture given here. Null is accepted.
bool WorldGeometry::SetTextureSlot(cTexture* texture, int32_t index) {
  if (index < 0 || index >= mTextureCount) return false;
  mpTextures[index].mpTexture = texture;
  return true;
}
