// Model meshes: the build from a parsed mesh block, bone palettes, skin
// entries, rounded normals and vertex-colour edits.
#include "render/model/cModelMesh.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "render/device/Device.h"
#include "render/mesh/Mesh.h"
#include "render/model/RomFile.h"
#include "render/model/cModel.h"

namespace {

// Plain vertices go to the buffer in batches of this many.
constexpr uint32_t kAppendBatch = 64;
constexpr const char* kFrontBuffer = "frontbuffer";

// The palette's slot of a bone, or -1.
int32_t SlotOf(const cBaseMesh::BonePalette& palette, int32_t bone) {
  // Only the first mBoneCount entries hold bones, so the search stops there; an empty palette
  // gives -1 for every bone.
  for (int32_t k = 0; k < palette.mBoneCount; ++k)
    if (palette.mBones[k] == bone) return k;
  return -1;
}

// Bones are 16-bit indices in the palettes, widened with sign.
int32_t BoneOf(uint32_t word) { return int32_t(int16_t(word & 0xFFFFu)); }

// The radius is measured from the model's origin, not from the centre of the box. Both results
// only ever grow here, so they gather over every mesh built with the same context targets.
void Grow(const MeshBuildContext& context, const cVector3& p) {
  const float radius = p.Length();
  if (radius > *context.mpRadius) *context.mpRadius = radius;
  context.mpBounds->AddPoint(p);
}

}  // namespace

uint32_t MakeGreyColour(uint32_t colour) {
  const float r = float((colour >> 16) & 255) / 255.0f, g = float((colour >> 8) & 255) / 255.0f,
              b = float(colour & 255) / 255.0f;
  // The conversion truncates: opaque red 0xFFFF0000 gives 255 * 0.299 = 76.2, stored as 76 (0x4C),
  // so the result is 0xFF4C4C4C.
  const uint32_t grey = uint32_t(255.0f * (0.299f * r + 0.587f * g + 0.114f * b));
  return (colour & 0xFF000000u) | grey << 16 | grey << 8 | grey;
}

cModelMesh::~cModelMesh() {
  delete[] mpPatches;
  delete[] mpStripPalette;
}

bool cModelMesh::Build(const RomMesh& mesh, const MeshBuildContext& context) {
  const rom::MeshHeader h = mesh.Header();
  const uint32_t flags = context.mLoadFlags;
  if (!context.mbRebuild) {
    // Meshes of a skinned model are marked double-sided, which makes the renderer draw them
    // without culling.
    mFlags = h.mFlags | ((flags & kModelSkinned) ? rom::kMeshDoubleSided : 0);
    mLayerCount = context.mLayerCount;
    mGroup = h.mGroup;
    for (uint32_t layer = 0; layer < 3; ++layer) {
      const uint32_t index = h.mTexture[layer];
      TextureSlot* slot = nullptr;
      // Layer 0 falls back to the default slot when the file names no texture. Layers 1 and 2 stay
      // null in that case, and also when they lie at or beyond the layer count, whatever index the
      // file holds.
      if (index != rom::kNone && (layer == 0 || layer < mLayerCount))
        slot = &context.mpTextures[context.mpTextureRemap ? context.mpTextureRemap[index] : index];
      else if (layer == 0)
        slot = context.mpDefaultSlot;
      if (slot && slot->mpName && strcomparei(slot->mpName, kFrontBuffer) == 0) {
        slot->mAddressU = 3;
        slot->mAddressV = 3;
      }
      mpLayers[layer] = slot;
    }
  }
  // The front buffer's coordinates are given in pixels.
  cUV scale[3];
  // Worked out on a rebuild too, from the slots kept by the first build, so front buffer
  // coordinates follow the screen size current at that time.
  for (uint32_t layer = 0; layer < 3; ++layer) {
    const TextureSlot* slot = mpLayers[layer];
    const bool front = slot && slot->mpName && strcomparei(slot->mpName, kFrontBuffer) == 0;
    scale[layer] = front ? cUV(Renderer::GetScreenWidth(), Renderer::GetScreenHeight()) : cUV(1.0f, 1.0f);
  }

  MultiVertexBuffer* buffer = context.mpBuffer;
  if (!context.mbRebuild) {
    SetVertexSource(buffer);
    if (!SetCounts(h.mTriangleCount, h.mVertexCount, h.mPatchCount, 0, context.mLevel)) return false;
    if (uint16_t* out = LockTriangleIndices()) {
      if (h.mTriangleCount) {
        for (uint32_t t = 0; t < h.mTriangleCount; ++t) {
          const rom::Triangle triangle = mesh.GetTriangle(t);
          for (uint32_t index : triangle.mIndex) *out++ = uint16_t(index);
        }
      } else {
        // Without a triangle list the indices simply count up, so index n names vertex n.
        // BuildPalettes and WriteSkinEntries rely on this when they treat a strip's index range as
        // a range of vertices.
        for (uint32_t v = 0; v < h.mVertexCount; ++v) *out++ = uint16_t(v);
      }
    }
    if (h.mStripCount) {
      StripRange* strips = new (std::nothrow) StripRange[h.mStripCount];
      if (!strips) return false;
      uint32_t first = 0;
      for (uint32_t s = 0; s < h.mStripCount; ++s) {
        // Strips lie back to back: counts of 5, 4 and 7 give first indices 0, 5 and 9.
        strips[s] = {first, mesh.GetStripCount(s)};
        first += strips[s].mIndexCount;
      }
      SetStrips(strips, int32_t(h.mStripCount));
    }
    if (h.mPatchCount) {
      mpPatches = new (std::nothrow) cPatch[h.mPatchCount];
      if (!mpPatches) return false;
      // Set only once the array exists, so the loops over mPatchCount never meet a null mpPatches.
      mPatchCount = h.mPatchCount;
    }
  }

  const bool grey = flags & kModelGrey;
  VertexAppendRecord records[kAppendBatch];
  // The inner loop advances v, so this one has no step of its own. 150 vertices go out as batches
  // of 64, 64 and 22, and a mesh of none appends nothing.
  for (uint32_t v = 0; v < h.mVertexCount;) {
    const uint32_t batch = h.mVertexCount - v < kAppendBatch ? h.mVertexCount - v : kAppendBatch;
    for (uint32_t i = 0; i < batch; ++i, ++v) {
      const rom::Vertex vertex = mesh.GetVertex(v);
      VertexAppendRecord& r = records[i];
      r.mPosition = vertex.mPosition;
      r.mNormal = vertex.mNormal;
      r.mColour = grey ? MakeGreyColour(vertex.mColour) : vertex.mColour;
      for (uint32_t layer = 0; layer < 3; ++layer)
        r.mTexCoords[layer] =
            cUV(vertex.mTexCoords[layer].u * scale[layer].u, vertex.mTexCoords[layer].v * scale[layer].v);
      Grow(context, vertex.mPosition);
    }
    buffer->AppendVertices(records, batch);
  }

  // The array keeps its size from the first build, so a rebuild is bounded by that count as well
  // as by the header's.
  for (uint32_t p = 0; p < mPatchCount && p < h.mPatchCount; ++p) {
    const rom::Patch source = mesh.GetPatch(p);
    cPatch& patch = mpPatches[p];
    patch.Release();
    patch.SetControlPoints(source.mX, source.mY, source.mZ);
    for (uint32_t layer = 0; layer < 3; ++layer) {
      cUV pairs[16];
      for (int32_t i = 0; i < 16; ++i)
        pairs[i] = cUV(source.mTexCoords[layer][i].u * scale[layer].u, source.mTexCoords[layer][i].v * scale[layer].v);
      // The first four pairs are always handed over; the other twelve go along only when the file
      // marks this layer as having a full grid.
      patch.SetTexCoords(int32_t(layer), pairs[0], pairs[1], pairs[2], pairs[3],
                         source.mGrid[layer] ? &pairs[4] : nullptr);
    }
    uint32_t colours[4];
    for (int32_t i = 0; i < 4; ++i) colours[i] = grey ? MakeGreyColour(source.mColours[i]) : source.mColours[i];
    patch.SetCornerColours(colours);
    // Patches are appended after all the plain vertices, which keeps the plain ones at the front
    // of the mesh's range, where RoundNormals and the skin entries expect them.
    buffer->AppendGridPatch(patch, context.mLevel);
    // The bounds take in the 16 control points, not the tessellated vertices.
    for (int32_t i = 0; i < 16; ++i) Grow(context, {source.mX[i], source.mY[i], source.mZ[i]});
  }
  return true;
}

bool cModelMesh::BuildPalettes(const RomMesh& mesh) {
  const rom::MeshHeader h = mesh.Header();
  const uint32_t strips = h.mStripCount;
  if (strips == 0) return true;
  struct StripBones {
    int32_t mBones[kPaletteBones];
    int32_t mCount;
  };
  // Every array is sized by the strip count, since in the worst case each strip needs a palette of
  // its own. They are checked together, and fail can free them all because delete[] accepts null.
  StripBones* bones = new (std::nothrow) StripBones[strips];
  int32_t* stripPalette = new (std::nothrow) int32_t[strips];
  int32_t* order = new (std::nothrow) int32_t[strips];
  BonePalette* palettes = new (std::nothrow) BonePalette[strips];
  int32_t* lists = new (std::nothrow) int32_t[strips];
  auto fail = [&] {
    delete[] bones;
    delete[] stripPalette;
    delete[] order;
    delete[] palettes;
    delete[] lists;
    return false;
  };
  if (!bones || !stripPalette || !order || !palettes || !lists) return fail();

  // The distinct bones of each strip, in the order first met.
  uint32_t vertex = 0;
  for (uint32_t s = 0; s < strips; ++s) {
    StripBones& b = bones[s];
    b.mCount = 0;
    // A strip whose vertices name no bone keeps this -1: the assignment below starts at one bone
    // and passes it over.
    stripPalette[s] = -1;
    const uint32_t end = vertex + mesh.GetStripCount(s);
    for (; vertex < end; ++vertex) {
      const rom::Vertex v = mesh.GetVertex(vertex);
      for (uint32_t word : v.mBones) {
        if (word == rom::kNone) continue;
        const int32_t bone = BoneOf(word);
        bool known = false;
        for (int32_t k = 0; k < b.mCount && !known; ++k) known = b.mBones[k] == bone;
        if (known) continue;
        if (b.mCount == kPaletteBones) {
          DebugPrintf("Strip %u refers to more than %d bones!\n", unsigned(s), kPaletteBones);
          return fail();
        }
        b.mBones[b.mCount++] = bone;
      }
    }
  }

  // The fullest strips first; each joins the first palette holding all its
  // bones, else the one that needs the fewest more (the earliest of
  // equals) while it stays within a palette, else a new palette.
  int32_t paletteCount = 0, assigned = 0;
  for (int32_t n = kPaletteBones; n >= 1; --n) {
    for (uint32_t s = 0; s < strips; ++s) {
      const StripBones& b = bones[s];
      if (b.mCount != n) continue;
      // bestMissing starts above any possible count, so the first palette with room always becomes
      // the best so far.
      int32_t taker = -1, best = -1, bestMissing = kPaletteBones + 1;
      for (int32_t p = 0; p < paletteCount && taker < 0; ++p) {
        int32_t missing = 0;
        for (int32_t k = 0; k < n; ++k) missing += SlotOf(palettes[p], b.mBones[k]) < 0;
        if (missing == 0)
          taker = p;
        else if (palettes[p].mBoneCount + missing <= kPaletteBones && missing < bestMissing) {
          best = p;
          bestMissing = missing;
        }
      }
      if (taker < 0) {
        taker = best >= 0 ? best : paletteCount++;
        BonePalette& palette = palettes[taker];
        for (int32_t k = 0; k < n; ++k)
          if (SlotOf(palette, b.mBones[k]) < 0) palette.mBones[palette.mBoneCount++] = b.mBones[k];
      }
      // Counted for every strip taken, including one that added no bones; the count must match the
      // run of strips written to lists below.
      ++palettes[taker].mStripCount;
      stripPalette[s] = taker;
      order[assigned++] = int32_t(s);
    }
  }

  // Each palette's strips in the order they joined it, then the strips of
  // no palette.
  int32_t at = 0;
  for (int32_t p = 0; p < paletteCount; ++p) {
    // Each palette points into the one shared lists array, so lists must live as long as the
    // palettes do.
    palettes[p].mpStrips = lists + at;
    for (int32_t i = 0; i < assigned; ++i)
      if (stripPalette[order[i]] == p) lists[at++] = order[i];
  }
  const int32_t listed = at;
  for (uint32_t s = 0; s < strips; ++s)
    if (stripPalette[s] < 0) lists[at++] = int32_t(s);
  // From here palettes and lists are in use by the base mesh, so only the two scratch arrays are
  // freed below and fail must no longer be called.
  SetPalettes(palettes, paletteCount, lists, listed, at - listed);
  delete[] mpStripPalette;
  mpStripPalette = stripPalette;
  delete[] bones;
  delete[] order;
  return true;
}

// BuildPalettes has to run first, as the offsets are relative to the palette of the strip being
// walked. Without palettes every offset is 0, while the weights are still written.
void cModelMesh::WriteSkinEntries(const RomMesh& mesh, SkinEntry* out) const {
  const rom::MeshHeader h = mesh.Header();
  int32_t palette = -1;
  int32_t strip = 0;
  for (uint32_t v = 0; v < h.mVertexCount; ++v) {
    // A loop rather than a single test, because an empty strip shares its first index with the
    // next one. A strip without a palette leaves the previous one current, which does no harm as
    // its vertices name no bones.
    while (strip < mStripCount && mpStrips[strip].mFirstIndex == v) {
      if (mpStripPalette && mpStripPalette[strip] >= 0) palette = mpStripPalette[strip];
      ++strip;
    }
    const rom::Vertex vertex = mesh.GetVertex(v);
    SkinEntry& entry = out[v];
    for (int32_t k = 0; k < 4; ++k) {
      const uint32_t word = vertex.mBones[k];
      const int32_t slot = word == rom::kNone || palette < 0 ? -1 : SlotOf(mpPalettes[palette], BoneOf(word));
      // Each bone takes three registers, so slot 5 becomes offset 15. An unused influence gets
      // offset 0.
      entry.mOffsets[k] = uint16_t(slot < 0 ? 0 : 3 * slot);
      const float w = vertex.mWeights[k];
      // A weight out of range becomes 0 instead of being clamped: 1.2 gives 0, not 1. A NaN fails
      // both comparisons and gives 0 too.
      entry.mWeights[k] = w >= 0.0f && w <= 1.0f ? w : 0.0f;
    }
  }
}

void cModelMesh::RoundNormals(float strength, const cVector3& origin) {
  VertexStreams streams;
  const uint32_t count = GetPlainVertexCount();
  if (!mpBuffer || !mpBuffer->Lock(mFirstVertex, count, &streams)) return;
  for (uint32_t v = 0; v < count; ++v) {
    // The origin is added, not subtracted, so bending away from a point c takes -c as the
    // argument.
    cVector3 away = streams.mpPositions[v] + origin;
    const float length = away.Length();
    // A vertex at the origin has no direction to bend towards.
    away = length > 0.0f ? away * (1.0f / length) : cVector3(0.0f, 0.0f, 0.0f);
    cVector3 n = streams.mpNormals[v] + away * strength;
    const float size = n.Length();
    // When the bend all but cancels the normal, the tiny sum is stored unscaled, which avoids
    // dividing by zero.
    if (size >= 1e-6f) n *= 1.0f / size;
    streams.mpNormals[v] = n;
  }
}

// Changes layer 0 of the stored patches only; vertices already appended to the buffer are not
// rewritten here.
void cModelMesh::SetPatchCornerTexCoords(bool keepGrid) {
  for (uint32_t p = 0; p < mPatchCount; ++p) mpPatches[p].SetCornerTexCoords(0, keepGrid);
}

void cModelMesh::SetVertexDiffuse(uint32_t colour, uint32_t mask) {
  VertexStreams streams;
  if (!mpBuffer || !mpBuffer->Lock(mFirstVertex, mVertexTotal, &streams)) return;
  for (uint32_t v = 0; v < mVertexTotal; ++v) {
    uint32_t& c = streams.mpColours[v];
    // The mask bits are independent: 3 replaces the whole word and 0 leaves it as it was.
    if (mask & 1) c = (c & 0xFF000000u) | (colour & 0x00FFFFFFu);
    if (mask & 2) c = (c & 0x00FFFFFFu) | (colour & 0xFF000000u);
  }
}

void cModelMesh::ReplaceVertexDiffuse(uint32_t newColour, uint32_t oldColour, uint32_t mask) {
  VertexStreams streams;
  if (!mpBuffer || !mpBuffer->Lock(mFirstVertex, mVertexTotal, &streams)) return;
  for (uint32_t v = 0; v < mVertexTotal; ++v) {
    uint32_t& c = streams.mpColours[v];
    // Alpha takes no part in the match. With old 0x00FF0000 and new 0x400000FF, a vertex of
    // 0x80FF0000 becomes 0x800000FF under mask 1 and 0x400000FF under mask 3.
    if ((c & 0x00FFFFFFu) != (oldColour & 0x00FFFFFFu)) continue;
    if (mask & 1) c = (c & 0xFF000000u) | (newColour & 0x00FFFFFFu);
    if (mask & 2) c = (c & 0x00FFFFFFu) | (newColour & 0xFF000000u);
  }
}
