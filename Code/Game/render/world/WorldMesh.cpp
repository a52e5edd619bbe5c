// World meshes: the record's checks and build, the two passes, projection
// batches and their keys.
#include "render/world/WorldMesh.h"

#include <cmath>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Platform/GraphicsDevice.h"
#include "render/camera/Camera.h"
#include "render/device/Device.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"

using Renderer::gRenderer;
using Renderer::gView;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
// Subtractive is not in this set, so such a mesh gets an opaque sort key in Build.
constexpr uint32_t kBlendedFlags = kWorldMeshAlpha | kWorldMeshAdditive | kWorldMeshAdditiveAlpha;
// Pixel-shader slot of each world pixel-shader index.
constexpr uint32_t kWorldPixelShaders[WorldMesh::kPixelShaderTableSize] = {5,  7,  8, 9, 10, 11, 12, 0,
                                                                           20, 19, 4, 6, 27, 25, 26, 32};
constexpr uint32_t kIndexPlain = 7;
constexpr const char* kFrontBuffer = "frontbuffer";
constexpr uint32_t kAppendBatch = 64;
constexpr int32_t kMaxMeshLights = 4;
constexpr uint32_t kLightClass1 = 2;
// Projection batches: constant slots and shader selections.
constexpr uint32_t kSlotProjectionRows = 122;
constexpr uint32_t kSlotProjectionColour = 130;
constexpr uint32_t kSlotProjectionDepth = 131;
constexpr uint32_t kModeProjection = 9;
constexpr uint32_t kSlotProjectionLayers = 27;  // + layer count

char gDefaultSlotName[] = "Default";
// Layer 0 points here when the record names no texture for it, so a built mesh always has a first
// layer. Layers 1 and 2 stay null instead.
TextureSlot gDefaultSlot = [] {
  TextureSlot slot;
  slot.mpName = gDefaultSlotName;
  return slot;
}();

// Copies the bytes out, because a record is a plain byte block whose fields need not be aligned
// for their type.
template <typename T>
T Read(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

// The start of a record. The arrays follow without gaps in this order: triangles, vertices, grid
// patches, strip patches.
struct Header {
  uint32_t flags;
  uint32_t textures[3];
  uint32_t triangles, vertices, gridPatches, stripPatches;
  uint32_t animators[3];
};
static_assert(sizeof(Header) == WorldMesh::kHeaderBytes);

bool Finite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

// Every refusal names the mesh record and why.
#define REFUSE(...)                                  \
  do {                                               \
    DebugPrintf("World mesh refused: " __VA_ARGS__); \
    return -1;                                       \
  } while (0)

bool IsFrontBuffer(const TextureSlot* slot) {
  return slot && slot->mpName && strcomparei(slot->mpName, kFrontBuffer) == 0;
}

// A null slot clears the stage's texture and leaves its address modes alone. The W mode is passed
// back from the cache because a slot only holds U and V.
void BindSlot(uint32_t stage, const TextureSlot* slot) {
  Renderer::SetTexture(stage, slot ? slot->mpTexture : nullptr);
  if (slot)
    Renderer::SetTextureAddress(stage, slot->mAddressU, slot->mAddressV, gRenderer.cache.stages[stage].addressW);
}

// A reflection reverses the winding of every triangle, so a mirrored view has to cull the opposite
// side or meshes would show their insides.
void SetCullFor(uint32_t flags) {
  if (flags & kWorldMeshDoubleSided)
    Renderer::SetCullMode(Platform::kCullNone);
  else if (Renderer::GetMirrorFlag())
    Renderer::SetCullModeCW();
  else
    Renderer::SetCullModeCCW();
}

// Before- and after-draw state functions.
void BeforeSubtractive() {
  Renderer::SetBlendAlphaRef(0);
  Renderer::DisableZWrite();
  Renderer::SetBlendMode(0, 5);
}
// A subtractive mesh is drawn among the opaque ones: it hands the opaque
// state on, or the models drawn next would write no depth.
void AfterSubtractive() {
  Renderer::SetBlendAlphaRef(1);
  Renderer::EnableZWrite();
  RenderState::DisableAlphaBlend();
}
void BeforeAlpha() {
  Renderer::DisableZWrite();
  RenderState::EnableAlphaBlend();
}
void BeforeAdditive() {
  Renderer::DisableZWrite();
  Renderer::SetBlendAdd();
}
void BeforeAdditiveAlpha() {
  Renderer::DisableZWrite();
  Renderer::SetBlendAddAlpha();
}
// Sets both states itself, because the alpha and additive functions have no after-draw partner
// that would undo theirs.
void BeforeOpaque() {
  Renderer::EnableZWrite();
  RenderState::DisableAlphaBlend();
}
void Nothing() {}

// The count is in constants of four floats, not in floats.
void WriteSlots(uint32_t slot, const float* values, uint32_t count) {
  if (gRenderer.pDevice) gRenderer.pDevice->SetVertexShaderConstant(slot, values, count);
}

// Integer part, held inside the int range (a NaN gives 0).
int32_t Truncate(float value) {
  // The negated test catches NaN as well as very low values. Converting either to int directly
  // would be undefined.
  if (!(value > -2.0e9f)) return value != value ? 0 : -2000000000;
  if (value > 2.0e9f) return 2000000000;
  return int32_t(value);
}

}  // namespace

// ---- Keys and batches ------------------------------------------------------------------

uint32_t PackProjectionKey(const cARGB& colour, float a, float b) {
  // Three bits per colour channel: 1.0 gives 7, while 0.4 and 0.5 both give 3 and so share a key.
  // From the low end the key holds a (8 bits), b (8), alpha (7), red, green and blue. Nothing
  // masks a and b, so they must lie in 0 to 255 to stay in their own bits. Blue needs no mask, as
  // the shift drops its higher bits.
  auto q = [](float x) { return uint32_t(Truncate(x * 7.96875f)); };
  return uint32_t(Truncate(a)) | uint32_t(Truncate(b)) << 8 | (uint32_t(Truncate(255.0f * colour.a)) & 0x7Fu) << 16 |
         (q(colour.r) & 7u) << 23 | (q(colour.g) & 7u) << 26 | q(colour.b) << 29;
}

// Gathers layers that can share one draw of the mesh. Colour and depth row are taken from the
// first layer only, so the key must differ whenever a layer needs its own. A full batch is drawn
// at once, which keeps the next layer's index inside the arrays.
void ProjectionBatch::Add(cTexture* texture, const float rows[8], const cARGB& colour, const float depthRow[4],
                          uint32_t key, bool flush) {
  // Must come before the new layer is stored: the waiting layers still need the old colour and
  // depth row.
  if (mLayerCount && key != mKey) Flush();
  if (mLayerCount == 0) {
    mColour = colour;
    std::memcpy(mDepthRow, depthRow, sizeof mDepthRow);
    mKey = key;
  }
  mpTextures[mLayerCount] = texture;
  std::memcpy(mRows[mLayerCount], rows, sizeof mRows[0]);
  ++mLayerCount;
  if (flush || mLayerCount >= kMaxLayers) Flush();
}

// Draws the mesh again over itself with the gathered textures projected onto it, then puts back
// the opaque state, texture mode and default pixel shader for whatever is drawn next. An empty
// batch changes no state, so an extra call is harmless.
void ProjectionBatch::Flush() {
  if (mLayerCount == 0) return;
  // Clamped so that a projected texture does not repeat across the mesh outside its 0 to 1 range.
  for (uint32_t i = 0; i < mLayerCount; ++i) {
    Renderer::SetTexture(i, mpTextures[i]);
    Renderer::SetTextureAddress(i, Platform::kAddressClamp, Platform::kAddressClamp,
                                gRenderer.cache.stages[i].addressW);
  }
  SetWorldMatrixConstants(gView.viewProjection);
  Renderer::SetLightConstants(0, 0, 0, nullptr, nullptr, nullptr);
  RenderState::EnableAlphaBlend();
  Renderer::DisableZWrite();
  Renderer::SetCullMode(Platform::kCullNone);
  // Each layer has two rows of four floats, stored back to back, so layer i lands at 122 + 2i.
  // Four layers fill 122 to 129, right up to the colour at 130.
  WriteSlots(kSlotProjectionRows, mRows[0], 2 * mLayerCount);
  const float colour[4] = {mColour.r, mColour.g, mColour.b, mColour.a};
  WriteSlots(kSlotProjectionColour, colour, 1);
  WriteSlots(kSlotProjectionDepth, mDepthRow, 1);
  VertexShaderManager::SetTextureMode(kModeProjection);
  Renderer::SetViewDirection(Renderer::GetSunDirection());
  VertexShaderManager::SetMeshShader();
  // One layer selects slot 28, two select 29, so the shaders must stay in layer-count order.
  PixelShaderTable::Select(kSlotProjectionLayers + mLayerCount);
  if (mpMesh) {
    if (MultiVertexBuffer* buffer = mpMesh->GetBuffer()) buffer->SetStreamSources(0);
    mpMesh->DrawPlain();
  }
  RenderState::DisableAlphaBlend();
  Renderer::EnableZWrite();
  VertexShaderManager::SetTextureMode(0);
  PixelShaderTable::Select(PixelShaderTable::kSlotDefault);
  mLayerCount = 0;
}

// ---- World meshes ------------------------------------------------------------------------

WorldMesh::WorldMesh() : mProjections(this) {}

WorldMesh::~WorldMesh() = default;

// Counts are multiplied and summed in 64 bits, so huge ones cannot wrap round to a small size that
// would pass. Bytes left over after the record are accepted; 0 means null, too short or counts
// that do not fit.
size_t WorldMesh::RecordBytes(const uint8_t* record, size_t available) {
  if (!record || available < kHeaderBytes) return 0;
  const Header h = Read<Header>(record);
  const uint64_t bytes = uint64_t(kHeaderBytes) + uint64_t(h.triangles) * kTriangleBytes +
                         uint64_t(h.vertices) * kVertexBytes + (uint64_t(h.gridPatches) + h.stripPatches) * kPatchBytes;
  return bytes <= available ? size_t(bytes) : 0;
}

// Turns a record into a drawable mesh and returns its vertex total, or -1. A refusal by the checks
// leaves the mesh as it was, but a failing SetCounts comes after flags, layers and sort key have
// been replaced, so a mesh whose build failed should not be drawn.
int32_t WorldMesh::Build(const uint8_t* record, size_t bytes, const WorldTextureTable& textures, int32_t level,
                         MultiVertexBuffer* buffer, const WorldAnimatorTable& animators, uint32_t layerCount) {
  if (RecordBytes(record, bytes) == 0) REFUSE("its counts pass its %u bytes\n", uint32_t(bytes));
  if (!buffer) REFUSE("no vertex buffer\n");
  const Header h = Read<Header>(record);
  const uint8_t* triangles = record + kHeaderBytes;
  const uint8_t* vertices = triangles + size_t(h.triangles) * kTriangleBytes;
  const uint8_t* gridPatches = vertices + size_t(h.vertices) * kVertexBytes;
  const uint8_t* stripPatches = gridPatches + size_t(h.gridPatches) * kPatchBytes;

  // Everything is checked before the buffer is touched.
  for (uint32_t layer = 0; layer < 3; ++layer)
    if (h.textures[layer] != kNone && h.textures[layer] >= textures.mCount)
      REFUSE("texture index %u past the world's %u\n", h.textures[layer], textures.mCount);
  for (uint32_t set = 0; set < 3; ++set)
    if (h.animators[set] != kNone && h.animators[set] >= animators.mCount)
      REFUSE("animator index %u past the world's %u\n", h.animators[set], animators.mCount);
  for (uint32_t t = 0; t < h.triangles; ++t)
    for (uint32_t k = 0; k < 3; ++k) {
      // Only the low 16 bits count as the index, matching the cast made when the indices are
      // written below.
      const uint32_t index = Read<uint32_t>(triangles + size_t(t) * kTriangleBytes + 4 * k) & 0xFFFFu;
      if (index >= h.vertices) REFUSE("triangle index %u past its %u vertices\n", index, h.vertices);
    }
  for (uint32_t v = 0; v < h.vertices; ++v) {
    const uint8_t* r = vertices + size_t(v) * kVertexBytes;
    if (!Finite(Read<float>(r), Read<float>(r + 4), Read<float>(r + 8))) REFUSE("vertex %u is not a number\n", v);
  }
  // Strip patches follow the grid patches directly, so one run from gridPatches covers both. The
  // 12 bytes skipped are the three texture-coordinate flags; the 48 floats are the control points.
  for (uint32_t p = 0; p < h.gridPatches + h.stripPatches; ++p) {
    const uint8_t* r = gridPatches + size_t(p) * kPatchBytes + 12;
    for (uint32_t i = 0; i < 48; ++i)
      if (!std::isfinite(Read<float>(r + 4 * i))) REFUSE("patch %u is not a number\n", p);
  }
  if ((h.gridPatches || h.stripPatches) && !IsPatchLevel(level))
    REFUSE("tessellation level %u is not a patch level\n", uint32_t(level));
  // Patches count with their tessellated vertices, not their 16 control points. The sum is 64-bit
  // so that it cannot wrap below the buffer's room.
  const uint64_t total = uint64_t(h.vertices) + uint64_t(h.stripPatches) * StripPatchVertexCount(level) +
                         uint64_t(h.gridPatches) * GridPatchVertexCount(level);
  if (total > buffer->GetCapacity() - buffer->GetAppendPosition())
    REFUSE("%u vertices do not fit the buffer's room\n", uint32_t(total > 0xFFFFFFFFu ? 0xFFFFFFFFu : total));

  // Layers; the front buffer's coordinates are given in pixels.
  mFlags = h.flags;
  mLayerCount = layerCount;
  cUV scale[3];
  for (uint32_t layer = 0; layer < 3; ++layer) {
    TextureSlot* slot =
        h.textures[layer] != kNone ? &textures.mpSlots[h.textures[layer]] : (layer == 0 ? &gDefaultSlot : nullptr);
    if (IsFrontBuffer(slot) && slot != &gDefaultSlot) {
      // This changes the world's shared slot, so every mesh that uses it clamps from now on.
      slot->mAddressU = Platform::kAddressClamp;
      slot->mAddressV = Platform::kAddressClamp;
    }
    mpLayers[layer] = slot;
    // On a 640-wide screen a u of 0.5 becomes 320. Other textures keep their coordinates, with a
    // scale of 1.
    scale[layer] = IsFrontBuffer(slot) ? cUV(Renderer::GetScreenWidth(), Renderer::GetScreenHeight()) : cUV(1, 1);
  }
  // Orders by layer 0, then layer 1. A missing texture is 0xFFFFFFFF, and adding 1 wraps it to 0.
  // Texture 2 with no second layer gives 256 * 3 = 768, or 66304 when blended. Blended keys stay
  // above all opaque ones while both indices are below 255.
  mSortKey = float((h.textures[1] + 1) + 256u * (h.textures[0] + 1)) + ((h.flags & kBlendedFlags) ? 65536.0f : 0.0f);

  SetVertexSource(buffer);
  if (!SetCounts(h.triangles, h.vertices, h.gridPatches, h.stripPatches, level)) return -1;
  if (uint16_t* out = LockTriangleIndices()) {
    if (h.triangles) {
      // A record without triangles gets the indices 0, 1, 2 and so on, which uses its vertices in
      // the order they are stored.
      for (uint32_t i = 0; i < 3 * h.triangles; ++i) out[i] = uint16_t(Read<uint32_t>(triangles + 4 * size_t(i)));
    } else {
      for (uint32_t v = 0; v < h.vertices; ++v) out[v] = uint16_t(v);
    }
  }

  VertexAppendRecord batch[kAppendBatch];
  // The inner loop advances v, so 150 vertices go out as 64, 64 and 22.
  for (uint32_t v = 0; v < h.vertices;) {
    const uint32_t n = h.vertices - v < kAppendBatch ? h.vertices - v : kAppendBatch;
    for (uint32_t i = 0; i < n; ++i, ++v) {
      const uint8_t* r = vertices + size_t(v) * kVertexBytes;
      VertexAppendRecord& out = batch[i];
      out.mPosition = Read<cVector3>(r);
      out.mNormal = Read<cVector3>(r + 12);
      for (uint32_t set = 0; set < 3; ++set) {
        const cUV uv = Read<cUV>(r + 24 + 8 * set);
        out.mTexCoords[set] = cUV(uv.u * scale[set].u, uv.v * scale[set].v);
      }
      out.mColour = Read<uint32_t>(r + 48);
    }
    buffer->AppendVertices(batch, n);
  }

  // Strip patches first, then grid patches, as the mesh lays them out.
  auto appendPatch = [&](const uint8_t* r, bool strip) {
    // Patch layout by byte offset: three flags at 0, x, y and z of the 16 control points at 12, 76
    // and 140, three sets of 16 coordinate pairs at 204, and four corner colours at 588.
    cPatch patch;
    float x[16], y[16], z[16];
    std::memcpy(x, r + 12, sizeof x);
    std::memcpy(y, r + 76, sizeof y);
    std::memcpy(z, r + 140, sizeof z);
    patch.SetControlPoints(x, y, z);
    for (uint32_t set = 0; set < 3; ++set) {
      cUV pairs[16];
      for (uint32_t i = 0; i < 16; ++i) {
        const cUV uv = Read<cUV>(r + 204 + 128 * set + 8 * i);
        pairs[i] = cUV(uv.u * scale[set].u, uv.v * scale[set].v);
      }
      // A zero flag hands over only the first four pairs; otherwise the other twelve go along.
      patch.SetTexCoords(int32_t(set), pairs[0], pairs[1], pairs[2], pairs[3],
                         Read<uint32_t>(r + 4 * set) ? &pairs[4] : nullptr);
    }
    uint32_t colours[4];
    std::memcpy(colours, r + 588, sizeof colours);
    patch.SetCornerColours(colours);
    if (strip)
      buffer->AppendStripPatch(patch, level);
    else
      buffer->AppendGridPatch(patch, level);
  };
  for (uint32_t p = 0; p < h.stripPatches; ++p) appendPatch(stripPatches + size_t(p) * kPatchBytes, true);
  for (uint32_t p = 0; p < h.gridPatches; ++p) appendPatch(gridPatches + size_t(p) * kPatchBytes, false);
  if (h.gridPatches + h.stripPatches > 0)
    DebugTrace("World mesh: %u grid and %u strip patches at tessellation level %d\n", unsigned(h.gridPatches),
               unsigned(h.stripPatches), int(level));

  UvAnimator* animated[3] = {};
  bool anyAnimated = false;
  for (uint32_t set = 0; set < 3; ++set) {
    if (h.animators[set] == kNone || !animators.mpAnimators) continue;
    animated[set] = animators.mpAnimators[h.animators[set]];
    anyAnimated |= animated[set] != nullptr;
  }
  if (anyAnimated) SetupUvAnimation(animated);

  BoundingSphereBuilder sphere;
  sphere.Begin();
  VertexStreams streams;
  // The vertices are read back from the buffer, so the sphere encloses the tessellated patch
  // points too. The builder needs two full walks over the same points, the first one closed before
  // the second begins.
  const bool read = mVertexTotal && buffer->Lock(mFirstVertex, mVertexTotal, &streams);
  for (uint32_t v = 0; read && v < mVertexTotal; ++v) sphere.AddFirstPass(streams.mpPositions[v]);
  sphere.EndFirstPass();
  for (uint32_t v = 0; read && v < mVertexTotal; ++v) sphere.AddSecondPass(streams.mpPositions[v]);
  sphere.Finish();
  mSphereCentre = sphere.GetCentre();
  mSphereRadius = sphere.GetRadius();

  const TextureSlot* layer1 = mpLayers[1];
  const TextureSlot* layer2 = mpLayers[2];
  // Picks an index into kWorldPixelShaders, not a slot. Later tests override earlier ones, so
  // subtractive beats everything before it. A second layer with blend mode 2 gives index 8, which
  // is slot 20.
  uint32_t index = kIndexPlain;
  if (layer2 && layer2->mBlendMode == 2)
    index = 9;
  else if (layer1)
    index = layer1->mBlendMode == 2 ? 8 : layer1->mBlendMode;
  // Indices 10 and 11 lead to slots 4 and 6, which Render compares by number; change the table and
  // Render together.
  if (h.flags & kWorldMeshAlphaOnly) index = layer1 ? 11 : 10;
  if (h.flags & kWorldMeshSpecial1) index = layer1 ? 12 : 13;
  if ((h.flags & kWorldMeshSpecial2) && layer1) index = 14;
  if (h.flags & kWorldMeshSubtractive) index = 15;
  if (index >= kPixelShaderTableSize) {
    // A blend mode the table does not know is drawn as one plain layer.
    DebugPrintf("World mesh: layer blend mode %u is not a pixel-shader index, drawn plain\n", index);
    index = kIndexPlain;
  }
  mPixelShaderSlot = kWorldPixelShaders[index];

  // When several blend flags are set the first match wins, in the order subtractive, alpha,
  // additive, additive alpha.
  mpAfterDraw = Nothing;
  if (h.flags & kWorldMeshSubtractive) {
    mpBeforeDraw = BeforeSubtractive;
    mpAfterDraw = AfterSubtractive;
  } else if (h.flags & kWorldMeshAlpha) {
    mpBeforeDraw = BeforeAlpha;
  } else if (h.flags & kWorldMeshAdditive) {
    mpBeforeDraw = BeforeAdditive;
  } else if (h.flags & kWorldMeshAdditiveAlpha) {
    mpBeforeDraw = BeforeAdditiveAlpha;
  } else {
    mpBeforeDraw = BeforeOpaque;
  }
  return int32_t(mVertexTotal);
}

// Sets no state of its own: Render and ProjectionBatch::Flush each prepare shaders, textures and
// blending before calling it.
void WorldMesh::DrawPlain() const { cBaseMesh::Draw(nullptr, 0); }

// Alpha-only meshes can be drawn in two passes: kPassAlphaOnly writes just the target's alpha
// channel and skips all other meshes, while any other pass draws colour. Lights are chosen by the
// bounding sphere from Build, four at most.
void WorldMesh::Render(int32_t pass) {
  if (pass == kPassAlphaOnly && !(mFlags & kWorldMeshAlphaOnly)) return;
  const PointLight* const* lights = nullptr;
  const int32_t count = Renderer::SelectLights(mSphereCentre, mSphereRadius, kLightClass1, kMaxMeshLights, &lights);
  Renderer::SetLightConstants(1, 1, count, lights, nullptr, nullptr);
  SetCullFor(mFlags);
  Renderer::SetAlphaTestEnable(!(mFlags & kWorldMeshAlphaOnly));
  for (uint32_t stage = 0; stage < 3; ++stage) BindSlot(stage, mpLayers[stage]);
  if (mpBeforeDraw) mpBeforeDraw();
  uint32_t slot = mPixelShaderSlot;
  // Must follow mpBeforeDraw, which may have switched blending on; the alpha pass needs it off to
  // store the values unmixed.
  if (pass == kPassAlphaOnly) {
    Renderer::SetColorWriteEnable(Platform::kColorWriteAlpha);
    RenderState::DisableAlphaBlend();
  } else if (mFlags & kWorldMeshAlphaOnly) {
    // In the colour pass an alpha-only mesh trades its special shaders for others: 4 becomes 0 and
    // 6 becomes 5. The local copy keeps mPixelShaderSlot intact for the alpha pass.
    if (slot == 4) slot = 0;
    if (slot == 6) slot = 5;
  }
  PixelShaderTable::Select(slot);
  DrawPlain();
  // Without this, everything drawn afterwards would reach only the alpha channel.
  if (pass == kPassAlphaOnly) Renderer::SetColorWriteEnable(Platform::kColorWriteAll);
  if (mpAfterDraw) mpAfterDraw();
  // Alpha-only meshes switched the test off above, and later draws expect it on.
  Renderer::SetAlphaTestEnable(true);
}
