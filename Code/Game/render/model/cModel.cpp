// Models: loading, the single-file and composite builds, companions, reload
// and free.
#include "render/model/cModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"
#include "Platform/GraphicsDevice.h"
#include "core/files/Files.h"
#include "render/device/Device.h"
#include "render/image/Image.h"
#include "render/mesh/Mesh.h"
#include "render/model/cModelMesh.h"
#include "render/shader/Shader.h"
#include "render/texstore/Texstore.h"

// Builds models from one file or from a composite of three, and owns what they hold until they are
// freed. Load reads the files and hands them to LoadFromMemory, which parses them and calls Build;
// the companions (ink, shadow model, skeleton) are read afterwards. Build makes the tables, takes
// a region of a shared vertex buffer, writes the meshes into it and then fetches textures and the
// skin stream. File buffers last no longer than the load, so whatever the model keeps is copied
// out of them. Failed builds, Free and the destructor end in ReleaseAll, which therefore has to
// cope with a half-built model.
int32_t cModel::sLiveModels = 0;

namespace {

// A part count of 3 is also what marks a composite in the build functions: part 0 is the main part
// and part 1 the head.
constexpr int32_t kMaxParts = 3;
// 129 bytes of field and one for the terminator, so a name that fills its field still ends.
constexpr int32_t kTextureNameBytes = sizeof(rom::Texture::mName) + 1;
// Shared by the default slots of the models, so it must not be deleted with the names of the other
// slots.
char gDefaultSlotName[] = "Default";
// Seam vertices closer than this are one point.
constexpr float kSeamDistance = 0.0001f;

// A whole file, freed when it goes out of scope.
struct FileBuffer {
  char* mpData = nullptr;
  uint32_t mSize = 0;
  ~FileBuffer() { delete[] mpData; }
  // For one call per object: a second one would overwrite mpData without freeing the first buffer.
  bool Read(const char* name) {
    cFileSystemManager* files = cFileSystemManager::Instance();
    mpData = files && name ? LoadWholeFile(files->Open(name, kOpenRead, 0), &mSize, false, 0, 0) : nullptr;
    return mpData != nullptr;
  }
  uint8_t* Bytes() const { return reinterpret_cast<uint8_t*>(mpData); }
};

bool FileExists(const char* name) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  return files && files->Exists(name);
}

bool LoadFailed(const char* name) {
  DebugPrintf("Failed to load model '%s'\n", name ? name : "");
  return false;
}

// The name with its last three characters replaced by extension (the
// companion file); false when the name has fewer than three.
bool CompanionName(const char* name, const char* extension, char (&out)[cModel::kNameBytes]) {
  // "tank.rom" has 8 bytes: the first 5, "tank.", are kept and "ink" with its terminator follows,
  // giving "tank.ink". The extension must have three characters, as 4 bytes are copied; the length
  // stays the same, so the size test below also covers the result.
  const int32_t bytes = name ? strbytes(name) : 0;
  if (bytes < 3 || bytes >= cModel::kNameBytes) return false;
  std::memcpy(out, name, size_t(bytes) - 3);
  std::memcpy(out + bytes - 3, extension, 4);
  return true;
}

// A record's zero-terminated text of at most `bytes` bytes.
template <size_t N>
void CopyField(char* out, const char (&field)[N]) {
  // The field may lack a terminator, so the scan stops at N; out needs room for N + 1 bytes.
  size_t n = 0;
  while (n < N && field[n]) ++n;
  std::memcpy(out, field, n);
  out[n] = 0;
}

// Goes by the highest layer in use, not by how many are: textures {3, kNone, 5} give 3 layers.
uint32_t LayersOf(const rom::MeshHeader& h) {
  if (h.mTexture[2] != rom::kNone) return 3;
  if (h.mTexture[1] != rom::kNone) return 2;
  return h.mTexture[0] != rom::kNone ? 1 : 0;
}

// Each channel of a face-me's colour times the scene ambient's (as it stands
// when the model loads: the level load sets it first), as bytes over 255.
uint32_t Ambient(uint32_t colour) {
  const cARGB& ambient = Renderer::GetAmbientColour();
  const uint32_t scene = PackedColour(ambient.a, ambient.r, ambient.g, ambient.b);
  uint32_t out = 0;
  // The four channels are multiplied as whole numbers, rounding down: 128 with an ambient of 128
  // gives 16384 / 255 = 64, and an ambient of 255 leaves the channel as it is.
  for (int32_t shift = 0; shift < 32; shift += 8)
    out |= (((colour >> shift) & 255) * ((scene >> shift) & 255) / 255) << shift;
  return out;
}

// Face-mes grouped by texture: a missing texture first, then by name.
bool FaceMeBefore(const FaceMe& a, const FaceMe& b) {
  // Two face-mes without textures compare as equal; the sort needs that for a consistent order.
  if (!a.mpTexture || !b.mpTexture) return !a.mpTexture && b.mpTexture;
  return strcomparei(a.mTextureName, b.mTextureName) < 0;
}

// Seams of a composite: a head vertex that meets a main vertex takes its
// normal.
void JoinSeams(RomFile* parts) {
  // Compares each seam vertex of the main part with each of the head. The unit normal is written
  // into the head's file buffer, so this must run before the meshes are built from it. Where
  // several main vertices meet one head vertex, the last one visited wins.
  for (uint32_t m = 0; m < parts[0].GetMeshCount(); ++m) {
    const RomMesh& a = parts[0].GetMesh(m);
    for (uint32_t e = 0; e < a.Header().mSeamCount; ++e) {
      const rom::Vertex va = a.GetVertex(a.GetSeam(e));
      cVector3 normal = va.mNormal;
      normal.Normalise();
      for (uint32_t n = 0; n < parts[1].GetMeshCount(); ++n) {
        const RomMesh& b = parts[1].GetMesh(n);
        for (uint32_t f = 0; f < b.Header().mSeamCount; ++f) {
          uint8_t* record = b.mpVertices + size_t(b.GetSeam(f)) * sizeof(rom::Vertex);
          if ((rom::Read<cVector3>(record) - va.mPosition).Length() < kSeamDistance)
            rom::Write(record + offsetof(rom::Vertex, mNormal), normal);
        }
      }
    }
  }
}

// Each model mesh with the file mesh and part it comes from; stops at the
// first visit that fails.
template <class Visit>
bool ForEachMesh(cModelMesh* meshes, RomFile* parts, int32_t partCount, Visit&& visit) {
  // The index runs on across the parts: with 4 meshes in part 0, the first mesh of part 1 is model
  // mesh 4. The table must have room for the meshes of all the parts.
  int32_t index = 0;
  for (int32_t p = 0; p < partCount; ++p)
    for (uint32_t m = 0; m < parts[p].GetMeshCount(); ++m)
      if (!visit(meshes[index++], parts[p].GetMesh(m), p)) return false;
  return true;
}

}  // namespace

cModel::cModel() {
  mDefaultSlot.mpName = gDefaultSlotName;
  ++sLiveModels;
}

cModel::~cModel() {
  ReleaseAll();
  --sLiveModels;
}

// ---- Loading --------------------------------------------------------------------------

bool cModel::Load(const char* name, uint32_t flags, uint32_t variant, const float* origin) {
  if (mbLoaded) Free();
  if (!name) name = "";
  const bool composite = flags & kModelComposite;
  FileBuffer files[kMaxParts];
  const char* names[kMaxParts] = {name, nullptr, nullptr};
  if (composite) {
    names[1] = spCompanionNameHooks ? spCompanionNameHooks->name(0) : nullptr;
    names[2] = spCompanionNameHooks ? spCompanionNameHooks->name(1) : nullptr;
  }
  const int32_t parts = composite ? 3 : 1;
  bool read = true;
  // Stops at the first part that has no name or can't be read; a composite with a missing part
  // fails as a whole.
  for (int32_t p = 0; p < parts && read; ++p) read = names[p] && files[p].Read(names[p]);
  // Cleared before the failure return, so that a failed composite leaves no names behind for the
  // next one. With the manager's hooks this frees the texts, so names[1] and names[2] must not be
  // used below.
  if (composite && spCompanionNameHooks) spCompanionNameHooks->clear();
  if (!read) return LoadFailed(name);

  uint8_t* buffers[kMaxParts] = {files[0].Bytes(), files[1].Bytes(), files[2].Bytes()};
  const size_t sizes[kMaxParts] = {files[0].mSize, files[1].mSize, files[2].mSize};
  const bool built = LoadFromMemory(name, buffers, sizes, parts, flags, variant, origin);
  // Comes after the build because LoadInk scales by mCoordinateScale, which Build sets.
  ReadCompanions(name, flags, variant, origin);
  // Curved patches are rare in content and tessellated at load: say so.
  if (built && mPatchTotal > 0)
    DebugPrintf("Model '%s': %u curved patch%s at tessellation level %d\n", name, unsigned(mPatchTotal),
                mPatchTotal == 1 ? "" : "es", int(mTessellationLevel));
  return built;
}

bool cModel::LoadFromMemory(const char* name, uint8_t* const* buffers, const size_t* sizes, int32_t partCount,
                            uint32_t flags, uint32_t variant, const float* origin) {
  // Repeated here for callers that come with their own buffers and not through Load.
  if (mbLoaded) Free();
  if (!name) name = "";
  if (partCount != 1 && partCount != kMaxParts) return LoadFailed(name);
  mLoadFlags = flags;
  mVariant = variant;
  // Kept in the model because Reload and the rounding of normals need the same origin again.
  mOrigin = origin && !(flags & kModelZeroOrigin) ? cVector3(origin[0], origin[1], origin[2]) : cVector3(0, 0, 0);
  // An origin that is not finite would spoil the vertex positions; refused here, before this load
  // has allocated anything.
  if (!std::isfinite(mOrigin.x) || !std::isfinite(mOrigin.y) || !std::isfinite(mOrigin.z)) return LoadFailed(name);
  mpName.Reset(CopyText(name));

  RomFile files[kMaxParts];
  for (int32_t p = 0; p < partCount; ++p) {
    // The origin's three floats are passed by the address of the first. With kNoLimit no fit is
    // made, so the parsed scale stays 1.
    if (!files[p].Parse(buffers[p], sizes[p], &mOrigin.x, RomFile::kNoLimit)) {
      ReleaseAll();
      return LoadFailed(name);
    }
  }
  if (!Build(files, partCount, name)) {
    ReleaseAll();
    return LoadFailed(name);
  }
  return true;
}

void cModel::ReadCompanions(const char* name, uint32_t flags, uint32_t variant, const float* origin) {
  char companion[kNameBytes];
  // The old companions go even when the flags ask for no new ones.
  ReleaseCompanions();
  if ((flags & kModelLoadInk) && CompanionName(name, "ink", companion) && FileExists(companion)) LoadInk(companion);

  if ((flags & kModelLoadShadow) && CompanionName(name, "shm", companion) && FileExists(companion)) {
    cModel* shadow = new (std::nothrow) cModel;
    // The shadow is loaded by this same class, so its own shadow flag is dropped to end the
    // recursion. Without the skinned flag it reads no skeleton.
    const uint32_t shadowFlags = (flags & ~(kModelLoadShadow | kModelSkinned)) | kModelShadowLoad;
    // A shadow that fails to load is deleted and the model carries on without one.
    if (shadow && shadow->Load(companion, shadowFlags, variant, origin))
      mpShadowModel = shadow;
    else
      delete shadow;
  }

  if ((flags & kModelSkinned) && CompanionName(name, "bas", companion) && FileExists(companion)) {
    mpSkeleton = new (std::nothrow) BasSkeleton;
    if (mpSkeleton) mpSkeleton->LoadBasSkeleton(companion);
  }
}

bool cModel::LoadInk(const char* name) {
  // Freed before the new file is opened, so after a failure the model has no ink rather than the
  // old one.
  FreeInk();
  FileBuffer file;
  if (!file.Read(name)) {
    DebugPrintf("Failed to load '%s'!\n", name ? name : "");
    return false;
  }
  // ReadInkFile sets the count to 0 whenever it returns null, which keeps the array and its count
  // in step.
  mpInkTriangles.Reset(ReadInkFile(file.Bytes(), file.mSize, name, mCoordinateScale, &mInkTriangleCount));
  return static_cast<bool>(mpInkTriangles);
}

void cModel::FreeInk() {
  mpInkTriangles.Reset();
  mInkTriangleCount = 0;
}

// ---- Building ---------------------------------------------------------------------------

// Texture slots: names in part order, a composite's shared names merged
// into one slot; remapOut gets each file texture's slot.
bool cModel::BuildTextureTable(RomFile* parts, int32_t partCount, uint64_t textures, uint32_t** remapOut,
                               const char* fileName) {
  const bool composite = partCount == kMaxParts;
  // Texture names in part order; a composite's head part lends its last
  // "head" texture name to the "head" textures of the other parts.
  char(*names)[kTextureNameBytes] = textures ? new (std::nothrow) char[textures][kTextureNameBytes] : nullptr;
  // Handed to the caller before the checks, so the caller frees it on failure as well; names is
  // freed in this function on each way out.
  uint32_t* remap = textures ? new (std::nothrow) uint32_t[textures] : nullptr;
  *remapOut = remap;
  if (textures && (!names || !remap)) {
    delete[] names;
    DebugPrintf("Failed to alloc texture mem for '%s'!\n", fileName);
    return false;
  }
  uint32_t at = 0;
  for (int32_t p = 0; p < partCount; ++p)
    for (uint32_t t = 0; t < parts[p].GetHeader().mTextureCount; ++t)
      CopyField(names[at++], parts[p].GetTexture(t).mName);
  if (composite) {
    const uint32_t mainCount = parts[0].GetHeader().mTextureCount, headCount = parts[1].GetHeader().mTextureCount;
    const char* lent = nullptr;
    // There is no break, so the last match in the head part is the one lent.
    for (uint32_t t = mainCount; t < mainCount + headCount; ++t)
      if (std::strncmp(names[t], "head", 4) == 0) lent = names[t];
    for (uint32_t t = 0; lent && t < textures; ++t) {
      const bool headPart = t >= mainCount && t < mainCount + headCount;
      // If the main part has "head_a" and the head part lends "head_b", the main part's name
      // becomes "head_b" and the two then share a slot below.
      if (!headPart && std::strncmp(names[t], "head", 4) == 0) std::memcpy(names[t], lent, kTextureNameBytes);
    }
  }
  // Slots: a composite merges equal names into the first of them.
  uint32_t slots = 0;
  // Composite names a, b, a, c give the slots 0, 1, 0, 2, three in all. In a single file equal
  // names keep separate slots, so the table maps each texture to itself.
  for (uint32_t t = 0; t < textures; ++t) {
    remap[t] = slots;
    for (uint32_t earlier = 0; composite && earlier < t; ++earlier) {
      if (std::strcmp(names[earlier], names[t]) == 0) {
        remap[t] = remap[earlier];
        break;
      }
    }
    // A merged texture has a number below slots, so equality means that no earlier name matched
    // and a new slot is needed.
    if (remap[t] == slots) ++slots;
  }
  if (slots) {
    mpTextures.Reset(new (std::nothrow) TextureSlot[slots]);
    if (!mpTextures) {
      delete[] names;
      DebugPrintf("Failed to alloc texture mem for '%s'!\n", fileName);
      return false;
    }
    // Set once the array exists, because ReleaseAll walks the slots by this count.
    mTextureCount = int32_t(slots);
  }
  at = 0;
  for (int32_t p = 0; p < partCount; ++p) {
    for (uint32_t t = 0; t < parts[p].GetHeader().mTextureCount; ++t, ++at) {
      TextureSlot& slot = mpTextures[remap[at]];
      // A slot that already has a name was filled by an earlier texture of the same name, whose
      // settings stand.
      if (slot.mpName) continue;
      const rom::Texture record = parts[p].GetTexture(t);
      // The slot owns this copy; ReleaseAll deletes it.
      slot.mpName = CopyText(names[at]);
      slot.mKind = record.mPrivate ? TextureSlot::kKindPrivate : TextureSlot::kKindShared;
      slot.mAddressU = record.mWrapU ? 1 : 3;
      slot.mAddressV = record.mWrapV ? 1 : 3;
      slot.mBlendMode = record.mLayerBlendMode;
      slot.mBlendEnable = record.mLayerBlendEnable;
    }
  }
  delete[] names;
  return true;
}

bool cModel::BuildTables(RomFile* parts, int32_t partCount, uint32_t** remapOut, const char* fileName) {
  // Summed in 64 bits because the counts of three files could wrap 32.
  uint64_t textures = 0, boxes = 0, points = 0, faceMes = 0;
  for (int32_t p = 0; p < partCount; ++p) {
    const rom::Header h = parts[p].GetHeader();
    textures += h.mTextureCount;
    boxes += h.mBoxCount;
    points += h.mPointCount;
    faceMes += h.mFaceMeCount;
  }

  if (!BuildTextureTable(parts, partCount, textures, remapOut, fileName)) return false;

  if (boxes) {
    mpBoxes.Reset(new (std::nothrow) rom::Box[boxes]);
    if (!mpBoxes) {
      DebugPrintf("Failed to alloc box mem for '%s'!\n", fileName);
      return false;
    }
    mBoxCount = int32_t(boxes);
  }
  if (points) {
    mpPoints.Reset(new (std::nothrow) rom::Point[points]);
    if (!mpPoints) {
      DebugPrintf("Failed to alloc point mem for '%s'!\n", fileName);
      return false;
    }
    mPointCount = int32_t(points);
  }
  if (faceMes) {
    mpFaceMes.Reset(new (std::nothrow) FaceMe[faceMes]);
    if (!mpFaceMes) {
      DebugPrintf("Failed to alloc face-me mem for '%s'!\n", fileName);
      return false;
    }
    mFaceMeCount = int32_t(faceMes);
  }
  // Running indices that don't restart for each part, so the entries of later parts follow those
  // of earlier ones.
  uint32_t box = 0, point = 0, faceMe = 0;
  for (int32_t p = 0; p < partCount; ++p) {
    const rom::Header h = parts[p].GetHeader();
    for (uint32_t i = 0; i < h.mBoxCount; ++i) mpBoxes[box++] = parts[p].GetBox(i);
    for (uint32_t i = 0; i < h.mPointCount; ++i) mpPoints[point++] = parts[p].GetPoint(i);
    for (uint32_t i = 0; i < h.mFaceMeCount; ++i) {
      const rom::FaceMe record = parts[p].GetFaceMe(i);
      FaceMe& f = mpFaceMes[faceMe++];
      f.mPosition = record.mPosition;
      // Moves the face-me half its size along its direction: a size of 2 and a direction of (0, 1,
      // 0) raise it by 1.
      if (record.mOffset) f.mPosition += record.mDirection * (record.mSize * 0.5f);
      f.mDirection = record.mDirection;
      f.mOffset = record.mOffset;
      f.mParameter = record.mParameter;
      f.mSize = record.mSize;
      // The ambient is multiplied in once, at load; a later change of the scene's ambient doesn't
      // reach this colour.
      f.mColour = Ambient(record.mColour);
      CopyField(f.mTextureName, record.mTextureName);
      if (GetTextureManager())
        f.mpTexture = GetTextureManager()->LoadTexture(f.mTextureName, kImageFormatAuto, 0, 0, -1);
    }
  }
  // Grouped by texture so that one draw takes a run of them; ordered by
  // name, not address, so that every run draws them alike.
  if (mpFaceMes) std::stable_sort(mpFaceMes.Get(), mpFaceMes.Get() + mFaceMeCount, FaceMeBefore);
  return true;
}

// Totals and counts back to zero, the mesh table, the tessellation level.
bool cModel::StartMeshTable(RomFile* parts, int32_t partCount) {
  mBoundingRadius = 0.0f;
  mBounds.Reset();
  mVertexTotal = mTriangleTotal = mPatchTotal = 0;
  mEnvironmentMeshCount = mOpaqueMeshCount = mAlphaMeshCount = 0;
  // -1 is the lowest group a file may use, so a model without meshes still gets one visibility
  // entry from highest + 2.
  mHighestGroup = -1;
  uint32_t meshCount = 0;
  for (int32_t p = 0; p < partCount; ++p) meshCount += parts[p].GetMeshCount();
  if (meshCount) {
    mpMeshes.Reset(new (std::nothrow) cModelMesh[meshCount]);
    if (!mpMeshes) {
      DebugPrintf("Failed to alloc mesh header mem!\n");
      return false;
    }
  }
  mMeshCount = int32_t(meshCount);

  // Level 5 unless a flag says otherwise. The tests run in rising order, so the highest level wins
  // when several flags are set.
  mTessellationLevel = 5;
  if (mLoadFlags & kModelLevel4) mTessellationLevel = 4;
  if (mLoadFlags & kModelLevel6) mTessellationLevel = 6;
  if (mLoadFlags & kModelLevel7) mTessellationLevel = 7;
  return true;
}

// Needs mpRegion to be set. The context holds addresses of the model's own members, so it must not
// outlive the model.
MeshBuildContext cModel::MakeBuildContext() {
  MeshBuildContext context;
  context.mpTextures = mpTextures.Get();
  context.mTextureCount = uint32_t(mTextureCount);
  context.mpDefaultSlot = &mDefaultSlot;
  context.mpRadius = &mBoundingRadius;
  context.mpBounds = &mBounds;
  context.mLevel = mTessellationLevel;
  context.mpBuffer = mpRegion->mpBuffer;
  context.mLoadFlags = mLoadFlags;
  context.mLayerCount = mLayerCount;
  return context;
}

// Every mesh built into the model's region in file order, with the totals
// and mesh counts.
bool cModel::BuildMeshes(RomFile* parts, int32_t partCount, const uint32_t* const* partRemap) {
  MeshBuildContext context = MakeBuildContext();
  // Writing starts at the region's first vertex; other parts of the shared buffer may belong to
  // other models.
  context.mpBuffer->SetAppendPosition(mpRegion->mFirstVertex);
  return ForEachMesh(mpMeshes.Get(), parts, partCount, [&](cModelMesh& mesh, const RomMesh& rom, int32_t part) {
    const rom::MeshHeader h = rom.Header();
    mVertexTotal += h.mVertexCount;
    mTriangleTotal += h.mTriangleCount;
    mPatchTotal += h.mPatchCount;
    // Counts flags rather than meshes: a mesh with two of these flags adds 2.
    for (uint32_t flag :
         {rom::kMeshEnvironment1, rom::kMeshEnvironment2, rom::kMeshWorldEnvironment7, rom::kMeshWorldEnvironment8})
      mEnvironmentMeshCount += (h.mFlags & flag) ? 1 : 0;
    if (h.mFlags & rom::kMeshAlphaFlags)
      ++mAlphaMeshCount;
    else
      ++mOpaqueMeshCount;
    mHighestGroup = std::max(mHighestGroup, h.mGroup);
    // Texture indices start at 0 in each file, so each part needs its own stretch of the table.
    context.mpTextureRemap = partRemap[part];
    if (!mesh.Build(rom, context)) return false;
    if (mLoadFlags & kModelRoundNormals) mesh.RoundNormals(1.0f, mOrigin);
    return true;
  });
}

// The skin stream: one entry per vertex of the shared buffer up to the
// model's last.
void cModel::BuildSkinStream(RomFile* parts, int32_t partCount, uint64_t vertices) {
  // A region that starts at vertex 1000 and holds 500 vertices needs 1500 entries. An entry thus
  // has the same index as its vertex, at the cost of 1000 unused ones in front.
  const uint64_t entries = uint64_t(mpRegion->mFirstVertex) + vertices;
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  Platform::VertexBuffer* stream = nullptr;
  // The size in bytes must fit the 32 bits CreateVertexBuffer takes. A failure is reported but
  // doesn't fail the load; the model then has no skin stream.
  if (!device || entries * sizeof(SkinEntry) > 0xFFFFFFFFu || entries == 0 ||
      Platform::Failed(device->CreateVertexBuffer(uint32_t(entries * sizeof(SkinEntry)), &stream))) {
    ReportDXError(Platform::kResultOutOfMemory, "Failed to create vertex buffer.");
  } else {
    mpSkinStream = stream;
    mSkinEntryCount = uint32_t(entries);
    void* data = nullptr;
    stream->Lock(0, 0, &data);
    SkinEntry* skin = static_cast<SkinEntry*>(data);
    // Entries in front of the model's region are not written below and stay zero.
    std::memset(skin, 0, size_t(entries) * sizeof(SkinEntry));
    // Each mesh's entries start at its own first vertex.
    ForEachMesh(mpMeshes.Get(), parts, partCount, [&](cModelMesh& mesh, const RomMesh& rom, int32_t) {
      mesh.WriteSkinEntries(rom, skin + mesh.GetFirstVertex());
      return true;
    });
  }
}

// The order of the steps matters: each uses what the ones before have set. On false the caller
// clears up through ReleaseAll.
bool cModel::Build(RomFile* parts, int32_t partCount, const char* fileName) {
  const bool composite = partCount == kMaxParts;
  const bool skinned = (mLoadFlags & kModelSkinned) || composite;
  const rom::Header main = parts[0].GetHeader();
  mCoordinateScale = composite ? 1.0f / parts[0].GetScale() : 1.0f;
  // kNone in the header leaves the level that was set on the model before the load.
  if (main.mLowestLevel != rom::kNone) mLowestLevel = int32_t(main.mLowestLevel);
  if (main.mHighestLevel != rom::kNone) mHighestLevel = int32_t(main.mHighestLevel);
  if (main.mDetailStep != -1.0f) {
    // The factor divides depths: a step of 0 or beyond the floats is no step.
    if (!std::isfinite(main.mDetailStep) || main.mDetailStep == 0.0f) return false;
    // Stored as a reciprocal: a step of 4 gives a factor of 0.25. A header value of -1 skips this
    // and keeps the present factor.
    mDetailStepFactor = 1.0f / main.mDetailStep;
  }

  uint32_t* remap = nullptr;
  const bool tables = BuildTables(parts, partCount, &remap, fileName);
  // Frees the remap table on each return from here on, including the one just below, since
  // BuildTables may fail after allocating it.
  struct RemapHolder {
    uint32_t* p;
    ~RemapHolder() { delete[] p; }
  } holder{remap};
  if (!tables) return false;
  const uint32_t* partRemap[kMaxParts] = {};
  // With 3, 2 and 4 textures in the parts, their stretches start at 0, 3 and 5.
  for (int32_t p = 0, offset = 0; p < partCount; offset += int32_t(parts[p].GetHeader().mTextureCount), ++p)
    partRemap[p] = remap ? remap + offset : nullptr;

  if (composite) JoinSeams(parts);

  if (!StartMeshTable(parts, partCount)) return false;
  const uint64_t perPatch = GridPatchVertexCount(mTessellationLevel);

  auto forEachMesh = [&](auto&& visit) { return ForEachMesh(mpMeshes.Get(), parts, partCount, visit); };

  mLayerCount = 0;
  uint64_t vertices = 0;
  forEachMesh([&](cModelMesh&, const RomMesh& rom, int32_t) {
    const rom::MeshHeader h = rom.Header();
    // The region is shared by the model's meshes, so it is sized for the mesh with the most
    // layers.
    mLayerCount = std::max(mLayerCount, LayersOf(h));
    // Each patch becomes a grid of perPatch vertices, to which the plain vertices are added.
    // perPatch depends on the tessellation level, so StartMeshTable has to run first.
    vertices += h.mPatchCount * perPatch + h.mVertexCount;
    return true;
  });
  // The pool takes a 32-bit count; a larger total would be cut short by the cast.
  if (vertices > 0xFFFFFFFFu) return false;

  if (skinned && !forEachMesh([](cModelMesh& mesh, const RomMesh& rom, int32_t) { return mesh.BuildPalettes(rom); }))
    return false;

  forEachMesh([](cModelMesh& mesh, const RomMesh& rom, int32_t) {
    const rom::MeshHeader h = rom.Header();
    cVector3 centre(0.0f, 0.0f, 0.0f);
    // The centre is the plain average of the vertex positions, so it leans towards densely
    // modelled areas: x values of 0, 0 and 6 give 2, not 3. Patches count only when there are no
    // plain vertices.
    for (uint32_t v = 0; v < h.mVertexCount; ++v) centre += rom.GetVertex(v).mPosition;
    if (h.mVertexCount) {
      centre *= 1.0f / float(h.mVertexCount);
    } else if (h.mPatchCount) {
      // A mesh of patches only: its first control point.
      const rom::Patch patch = rom.GetPatch(0);
      centre = {patch.mX[0], patch.mY[0], patch.mZ[0]};
    }
    mesh.SetCentre(centre);
    return true;
  });

  VertexBufferPool* pool = VertexBufferPool::Instance();
  mpRegion = pool->Allocate(uint32_t(vertices), (mLoadFlags & kModelShareClass0) ? 0 : 1, mLayerCount, false);
  if (!mpRegion) return false;

  if (!BuildMeshes(parts, partCount, partRemap)) return false;

  // One entry for each group from -1 to the highest, and one more than that range needs only if
  // nothing is in it: a highest group of 3 gives 5 entries. BuildMeshes finds the highest group,
  // so it must come first.
  mpVisibility.Reset(new (std::nothrow) VisibilityFlags[size_t(mHighestGroup + 2)]);
  if (!mpVisibility) return false;
  mbLoaded = true;
  LoadTextures(mLoadFlags, mVariant);

  // Comes after BuildMeshes because it places the entries by each mesh's first vertex.
  if (skinned) BuildSkinStream(parts, partCount, vertices);
  return true;
}

bool cModel::Reload(const char* name) {
  FileBuffer file;
  if (!file.Read(name)) return LoadFailed(name);
  RomFile rom;
  // Parsed with the origin of the first load, so the new positions land in the same space as the
  // old.
  if (!rom.Parse(file.Bytes(), file.mSize, &mOrigin.x, RomFile::kNoLimit)) return LoadFailed(name);
  // A file without meshes counts as success and changes nothing.
  if (rom.GetMeshCount() == 0) return true;
  // The meshes are rewritten in place: the file must have the same meshes
  // with the same counts, or it would write past the model's region.
  bool same = mbLoaded && mpRegion && rom.GetMeshCount() == uint32_t(mMeshCount);
  for (int32_t m = 0; same && m < mMeshCount; ++m) {
    const rom::MeshHeader h = rom.GetMesh(uint32_t(m)).Header();
    const cModelMesh& mesh = mpMeshes[m];
    same = h.mTriangleCount == mesh.GetTriangleCount() && h.mVertexCount == mesh.GetPlainVertexCount() &&
           h.mPatchCount == mesh.GetGridPatchCount() && int32_t(h.mStripCount) == mesh.GetStripCount();
  }
  if (!same) return LoadFailed(name);

  // Only the meshes are rebuilt. The boxes, points, face-mes, texture slots and totals stay as the
  // first load left them, and the context carries no texture remap.
  MeshBuildContext context = MakeBuildContext();
  context.mbRebuild = true;
  context.mpBuffer->SetAppendPosition(mpRegion->mFirstVertex);
  for (int32_t m = 0; m < mMeshCount; ++m) {
    mpMeshes[m].Build(rom.GetMesh(uint32_t(m)), context);
    if (mLoadFlags & kModelRoundNormals) mpMeshes[m].RoundNormals(1.0f, mOrigin);
  }
  return true;
}

// ---- Textures -------------------------------------------------------------------------------

void cModel::LoadTextures(uint32_t flags, uint32_t variant) {
  // Each slot's pointer is overwritten without its old texture being given back, so call
  // FreeTextures first when the slots are filled.
  if (!GetTextureManager()) return;
  for (int32_t i = 0; i < mTextureCount; ++i) {
    TextureSlot& slot = mpTextures[i];
    if (flags & kModelWhiteTextures) {
      // Kept as the game does it: the slot's index goes in as the mip
      // level count; the first slot's request makes the shared entry.
      slot.mpTexture = GetTextureManager()->LoadTexture("white", kImageFormatAuto, i, 0, -1);
      continue;
    }
    uint32_t textureFlags = slot.mKind == TextureSlot::kKindPrivate ? uint32_t(kLoadPrivate) : 0u;
    if (flags & kModelTextureFlag200) textureFlags |= 0x200;
    int32_t key = int32_t(variant);
    // Shared textures override a slot's private mark, and the key of -1 replaces the variant.
    if (flags & kModelSharedTextures) {
      textureFlags &= ~kLoadPrivate;
      key = -1;
    }
    if (flags & kModelGrey) textureFlags |= kLoadGreyPalette;
    slot.mpTexture = GetTextureManager()->LoadTexture(slot.mpName, kImageFormatAuto,
                                                      (flags & kModelFullMipChain) ? 0 : 1, textureFlags, key);
  }
}

// The slots keep their names and settings, so LoadTextures can fill them again.
void cModel::FreeTextures() {
  for (int32_t i = 0; i < mTextureCount; ++i) {
    if (GetTextureManager() && mpTextures[i].mpTexture) GetTextureManager()->FreeTexture(mpTextures[i].mpTexture);
    mpTextures[i].mpTexture = nullptr;
  }
}

// The slot's former texture is not given back here. The new one is passed to FreeTexture when the
// model frees its textures, so the caller must hand over a reference.
bool cModel::SetTextureSlot(cTexture* texture, int32_t index) {
  if (index < 0 || index >= mTextureCount) return false;
  mpTextures[index].mpTexture = texture;
  return true;
}

// ---- Freeing ----------------------------------------------------------------------------------

bool cModel::Free() {
  // mbLoaded is set late in Build, so false means there was no complete model to free.
  if (!mbLoaded) return false;
  ReleaseAll();
  return true;
}

void cModel::ReleaseCompanions() {
  FreeInk();
  delete mpSkeleton;
  mpSkeleton = nullptr;
  // The shadow model's destructor releases its own tables and region.
  delete mpShadowModel;
  mpShadowModel = nullptr;
}

// Resets pointers and counts together, so it can run on a half-built model or twice in a row.
// Members that were not reached are null or 0 and are skipped.
void cModel::ReleaseAll() {
  mpName.Reset();
  // Must come before the slots and their count are reset, as it walks both.
  FreeTextures();
  // The slots don't delete their names, so this has to happen while the array still exists.
  for (int32_t i = 0; i < mTextureCount; ++i) delete[] mpTextures[i].mpName;
  mpTextures.Reset();
  mTextureCount = 0;
  mpBoxes.Reset();
  mBoxCount = 0;
  mpPoints.Reset();
  mPointCount = 0;
  // Face-mes hold texture references of their own, apart from those of the slots.
  for (int32_t i = 0; i < mFaceMeCount; ++i)
    if (GetTextureManager() && mpFaceMes[i].mpTexture) GetTextureManager()->FreeTexture(mpFaceMes[i].mpTexture);
  mpFaceMes.Reset();
  mFaceMeCount = 0;
  mpMeshes.Reset();
  mMeshCount = 0;
  mpVisibility.Reset();
  ReleaseCompanions();
  if (mpRegion) VertexBufferPool::Instance()->Free(mpRegion);
  mpRegion = nullptr;
  if (mpSkinStream) mpSkinStream->Release();
  mpSkinStream = nullptr;
  mSkinEntryCount = 0;
  mbLoaded = false;
}

// ---- Tables and vertex colours -------------------------------------------------------------

const rom::InkTriangle* cModel::GetInkTriangle(int32_t index) const {
  return index >= 0 && index < mInkTriangleCount ? &mpInkTriangles[index] : nullptr;
}

cModelMesh* cModel::GetMesh(int32_t index) const {
  return index >= 0 && index < mMeshCount ? &mpMeshes[index] : nullptr;
}

// Adds up what the built meshes report; mVertexTotal holds the sum of the files' plain vertices
// instead.
uint32_t cModel::VertexTotal() const {
  uint32_t total = 0;
  for (int32_t m = 0; m < mMeshCount; ++m) total += mpMeshes[m].GetVertexTotal();
  return total;
}

void cModel::SetDoubleSided(bool on) {
  for (int32_t m = 0; m < mMeshCount; ++m) {
    const uint32_t flags = mpMeshes[m].GetFlags();
    // Only the double-sided bit changes; the mesh's other flags are kept.
    mpMeshes[m].SetFlags(on ? flags | rom::kMeshDoubleSided : flags & ~rom::kMeshDoubleSided);
  }
}

void cModel::SetVertexDiffuse(uint32_t colour) {
  for (int32_t m = 0; m < mMeshCount; ++m) mpMeshes[m].SetVertexDiffuse(colour, 1);
}

// Moves alpha into the top byte: 128 becomes 0x80000000. Bits above the low 8 are lost, so 256
// acts as 0.
void cModel::SetVertexAlpha(uint32_t alpha) {
  for (int32_t m = 0; m < mMeshCount; ++m) mpMeshes[m].SetVertexDiffuse(alpha << 24, 2);
}

// The new colour comes first in the argument list, the one it replaces second.
void cModel::ReplaceVertexDiffuse(uint32_t newColour, uint32_t oldColour) {
  for (int32_t m = 0; m < mMeshCount; ++m) mpMeshes[m].ReplaceVertexDiffuse(newColour, oldColour, 1);
}
