// WorldRegistry: camera boxes, their visibility sets and the ".nin" file.
#include "world/WorldRegistry.h"

#include <cfloat>
#include <cstdio>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Platform/GraphicsDevice.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "render/frame/Frame.h"
#include "render/immediate/Immediate.h"
#include "render/model/Model.h"

namespace {

// Holds a level's camera boxes and answers, for the box the viewer is in, whether a registered
// object can be seen. Boxes come from a file through Serialise or from AddCamBox; SelectCamBox
// then makes one box current, and the visibility queries go through Visible to read that box's bit
// sets. Objects must be registered in the order the file's ids were numbered, since an id is
// simply the next counter value and indexes the bits. Missing data leans towards visible: with no
// current box, or an id outside a set, the answer is yes.
WorldRegistryBase* gpCurrentRegistry = nullptr;

// Object names of the file's boxes: "Box" and a decimal index.
constexpr int32_t kBoxNameBytes = 16;

// The words a new box's set of that many bits holds: bits / 32 + 1.
bool MakeFullSet(WorldBitSet& set, int32_t bits) {
  // The slot may be reused, and WorldBitSet has no destructor, so an old array is released before
  // the pointer is overwritten.
  set.Free();
  // 4000 bits give 4000 / 32 + 1 = 126 words, room for 4032. A multiple of 32 still gets the extra
  // word, and BitsOfWords relies on that.
  const uint32_t words = static_cast<uint32_t>(bits) / 32 + 1;
  set.mpBitfield = new (std::nothrow) int32_t[words];
  if (set.mpBitfield == nullptr) return false;
  // -1 has all 32 bits set, so the spare bits of the last word are set too.
  for (uint32_t i = 0; i < words; ++i) set.mpBitfield[i] = -1;
  set.mWordCount = words;
  set.mBitCount = bits;
  return true;
}

// The bit count a set read from a file holds: (words − 1) × 32, and none
// for an empty set (its words would give −32).
int32_t BitsOfWords(uint32_t words) {
  // 126 words give back 4000 bits, but the 32 words of a 1000-bit set give 31 * 32 = 992. After a
  // save and load, ids 992 to 999 therefore lie beyond the set and count as visible.
  if (words == 0) return 0;
  const int64_t bits = (static_cast<int64_t>(words) - 1) * 32;
  // The product is formed in 64 bits because a word count from a file can exceed what int32_t
  // holds: 67108865 words would already give 2^31 bits.
  return bits > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bits);
}

uint32_t Colour(const float argb[4]) { return PackedColour(argb[0], argb[1], argb[2], argb[3]); }

void DrawFilledBox(const cOBBox& box, uint32_t colour) {
  const uint32_t colours[6] = {colour, colour, colour, colour, colour, colour};
  Renderer::DrawBox(box.centre, box.orientation, box.halfExtents, colours, 0, nullptr, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------
// Bit sets

bool WorldBitSet::IsSetOrBeyond(int32_t id) const {
  // Rejecting negative ids first keeps the unsigned cast and the shift by id % 32 in range below.
  if (id < 0 || id >= mBitCount || mpBitfield == nullptr) return true;
  const uint32_t word = static_cast<uint32_t>(id) / 32;
  if (word >= mWordCount) return true;
  // Id 70 reads bit 6 of word 2. The unsigned cast keeps the sign bit from being smeared by the
  // shift.
  return (static_cast<uint32_t>(mpBitfield[word]) >> (id % 32) & 1u) != 0;
}

void WorldBitSet::Set(int32_t id, bool on) {
  // Ids outside the set are dropped silently; the set never grows, so such an id stays visible
  // whatever is asked here.
  if (id < 0 || id >= mBitCount || mpBitfield == nullptr) return;
  const uint32_t word = static_cast<uint32_t>(id) / 32;
  if (word >= mWordCount) return;
  uint32_t bits = static_cast<uint32_t>(mpBitfield[word]);
  const uint32_t mask = 1u << (id % 32);
  bits = on ? bits | mask : bits & ~mask;
  mpBitfield[word] = static_cast<int32_t>(bits);
}

// Copying a set copies only the pointer, so just one copy may be freed. Freeing an empty set does
// nothing, which lets callers free without checking.
void WorldBitSet::Free() {
  delete[] mpBitfield;
  mpBitfield = nullptr;
  mWordCount = 0;
  mBitCount = 0;
}

// ---------------------------------------------------------------------------
// The base: a registry without boxes

WorldRegistryBase::~WorldRegistryBase() {
  // A registry that is destroyed while published withdraws itself, so GetCurrentWorldRegistry does
  // not return a dangling pointer. Another published registry is left alone.
  if (gpCurrentRegistry == this) gpCurrentRegistry = nullptr;
}
bool WorldRegistryBase::Load(const char*) { return false; }
bool WorldRegistryBase::Save(const char*) { return false; }
void WorldRegistryBase::Reset() {}
int32_t WorldRegistryBase::SelectCamBox(const cVector3& position) {
  mPosition = position;
  return 0;
}
int32_t WorldRegistryBase::FindCamBox(const cVector3&) const { return -1; }
void WorldRegistryBase::RegisterMesh(int32_t*) {}
void WorldRegistryBase::Reserved6() {}
void WorldRegistryBase::RegisterHalo(int32_t*) {}
void WorldRegistryBase::RegisterInstance(ModelInstance*) {}
void WorldRegistryBase::RegisterCamBox(int32_t*) {}
bool WorldRegistryBase::IsMeshVisible(int32_t) const { return true; }
bool WorldRegistryBase::IsNodeVisible(const WorldNode*) const { return true; }
bool WorldRegistryBase::IsHaloVisible(int32_t) const { return true; }
bool WorldRegistryBase::IsInstanceVisible(const ModelInstance*) const { return true; }
bool WorldRegistryBase::IsCamBoxVisible(int32_t) const { return true; }
bool WorldRegistryBase::Reserved15() const { return true; }
void WorldRegistryBase::DebugDraw() {}

// Only the pointer is kept; the caller still owns the registry.
void SetCurrentWorldRegistry(WorldRegistryBase* registry) { gpCurrentRegistry = registry; }
WorldRegistryBase* GetCurrentWorldRegistry() { return gpCurrentRegistry; }

// ---------------------------------------------------------------------------
// The registry

WorldRegistry::WorldRegistry() = default;

WorldRegistry::~WorldRegistry() { FreeBoxes(); }

// Walks all slots, not just those in use, as freeing an empty set is harmless. The current box is
// cleared because its bits are gone. The id counters are left as they are; Reset handles those.
void WorldRegistry::FreeBoxes() {
  for (CameraBox& box : mCameraBoxes) {
    box.mMeshBits.Free();
    box.mInstanceBits.Free();
    box.mHaloBits.Free();
    box.mCamBoxBits.Free();
  }
  mNumCameraBoxes = 0;
  mpCurrentBox = nullptr;
}

// Restarts numbering at 1, so objects that keep an id from before must register again to match.
// mbEnabled and the stored position are unchanged.
void WorldRegistry::Reset() {
  FreeBoxes();
  mNextMeshId = mNextInstanceId = mNextHaloId = mNextCamBoxId = 1;
  mNumRegisteredWorldMeshIDs = mNumRegisteredWorldInstanceIDs = 1;
  mNumRegisteredWorldHaloIDs = mNumRegisteredWorldCamBoxIDs = 1;
}

// The pointer returned points into mCameraBoxes and its contents hold until the boxes are freed.
// The new box takes no camera box id here and becomes current only through a later SelectCamBox.
CameraBox* WorldRegistry::AddCamBox(const cOBBox& bounds, float cost) {
  if (mNumCameraBoxes >= kMaxCameraBoxes) {
    DebugPrintf("WorldRegistry: no room for camera box %u (%d at most)\n", mNumCameraBoxes, kMaxCameraBoxes);
    return nullptr;
  }
  CameraBox& box = mCameraBoxes[mNumCameraBoxes];
  if (!MakeFullSet(box.mMeshBits, kMeshBits) || !MakeFullSet(box.mInstanceBits, kInstanceBits) ||
      !MakeFullSet(box.mHaloBits, kHaloBits) || !MakeFullSet(box.mCamBoxBits, kCamBoxBits)) {
    DebugPrintf("WorldRegistry: no memory for the bits of camera box %u\n", mNumCameraBoxes);
    // A later set may have failed after earlier ones succeeded, so all four are freed and the slot
    // stays unused.
    box.mMeshBits.Free();
    box.mInstanceBits.Free();
    box.mHaloBits.Free();
    box.mCamBoxBits.Free();
    return nullptr;
  }
  box.BBox = bounds;
  box.mCost = cost;
  ++mNumCameraBoxes;
  return &box;
}

// ---- Selection and visibility ----

int32_t WorldRegistry::SelectCamBox(const cVector3& position) {
  mPosition = position;
  mpCurrentBox = nullptr;
  int32_t holding = 0;
  for (uint32_t i = 0; i < mNumCameraBoxes; ++i) {
    CameraBox& box = mCameraBoxes[i];
    if (!box.BBox.ContainsPoint(position)) continue;
    ++holding;
    // A later box wins a tie.
    if (mpCurrentBox == nullptr || box.mCost <= mpCurrentBox->mCost) mpCurrentBox = &box;
  }
  return holding;
}

// Goes by index alone, ignoring cost, so the result can differ from the box SelectCamBox picks.
// The current box does not change.
int32_t WorldRegistry::FindCamBox(const cVector3& position) const {
  for (uint32_t i = 0; i < mNumCameraBoxes; ++i)
    if (mCameraBoxes[i].BBox.ContainsPoint(position)) return static_cast<int32_t>(i);
  return -1;
}

// The member pointer chooses which of the box's sets to read, so the kinds of object share one
// rule.
bool WorldRegistry::Visible(int32_t id, WorldBitSet CameraBox::*set) const {
  if (id < 0 || mbEnabled == 0 || mpCurrentBox == nullptr) return true;
  return (mpCurrentBox->*set).IsSetOrBeyond(id);
}

bool WorldRegistry::IsMeshVisible(int32_t meshId) const { return Visible(meshId, &CameraBox::mMeshBits); }
bool WorldRegistry::IsHaloVisible(int32_t haloId) const { return Visible(haloId, &CameraBox::mHaloBits); }
bool WorldRegistry::IsInstanceVisible(const ModelInstance* instance) const {
  return instance == nullptr || Visible(instance->mRegistryId, &CameraBox::mInstanceBits);
}
bool WorldRegistry::IsCamBoxVisible(int32_t camBoxId) const { return Visible(camBoxId, &CameraBox::mCamBoxBits); }

// ---- Registration ----

void WorldRegistry::RegisterMesh(int32_t* meshId) {
  // The id is used up even when there is nowhere to store it, which keeps later objects in step
  // with the file's numbering.
  const int32_t id = mNextMeshId++;
  if (meshId != nullptr) *meshId = id;
}

void WorldRegistry::RegisterHalo(int32_t* haloId) {
  const int32_t id = mNextHaloId++;
  if (haloId != nullptr) *haloId = id;
}

void WorldRegistry::RegisterInstance(ModelInstance* instance) {
  const int32_t id = mNextInstanceId++;
  if (instance != nullptr) instance->mRegistryId = id;
}

void WorldRegistry::RegisterCamBox(int32_t* camBoxId) {
  const int32_t id = mNextCamBoxId++;
  if (camBoxId != nullptr) *camBoxId = id;
}

// ---- The file ----

bool WorldRegistry::Serialise(cSerialiser& s) {
  const bool loading = s.IsLoading();
  // A local copy, so that a count read from the file never reaches mNumCameraBoxes before it has
  // been limited.
  uint32_t count = mNumCameraBoxes;
  bool ok = s.Serialise("mNumCameraBoxes", &count, 0u, UINT32_MAX);
  // The call stands left of && so that it still runs after an earlier failure; swapped, the
  // remaining fields would be skipped.
  ok = s.Serialise("mNumRegisteredWorldMeshIDs", &mNumRegisteredWorldMeshIDs, INT32_MIN, INT32_MAX) && ok;
  ok = s.Serialise("mNumRegisteredWorldInstanceIDs", &mNumRegisteredWorldInstanceIDs, INT32_MIN, INT32_MAX) && ok;
  ok = s.Serialise("mNumRegisteredWorldHaloIDs", &mNumRegisteredWorldHaloIDs, INT32_MIN, INT32_MAX) && ok;
  ok = s.Serialise("mNumRegisteredWorldCamBoxIDs", &mNumRegisteredWorldCamBoxIDs, INT32_MIN, INT32_MAX) && ok;
  if (loading && count > static_cast<uint32_t>(kMaxCameraBoxes)) {
    DebugPrintf("WorldRegistry: '%s' holds %u camera boxes; those beyond %d are skipped\n", s.GetFileName(), count,
                kMaxCameraBoxes);
    count = kMaxCameraBoxes;
  }
  for (uint32_t i = 0; i < count; ++i) {
    char name[kBoxNameBytes];
    std::snprintf(name, sizeof name, "Box%u", i);
    // Stops at the first box that cannot be opened; when loading, the boxes before it stay in the
    // registry.
    if (!s.BeginObject(name, cSerialiser::kObjectPlain)) {
      ok = false;
      break;
    }
    CameraBox& box = mCameraBoxes[i];
    if (loading) {
      // Overwrites the slot without freeing its arrays, which relies on LoadFromStream having
      // called FreeBoxes first.
      box = CameraBox();
      // Raised box by box, so after a failure it counts only the boxes begun, including one whose
      // fields were partly read.
      mNumCameraBoxes = i + 1;
      // Loaded boxes take camera box ids as if registered: starting from 1, three boxes leave the
      // next id at 4.
      ++mNextCamBoxId;
    }
    ok = s.Serialise("BBox", &box.BBox) && ok;
    ok = s.Serialise("mCost", &box.mCost, -FLT_MAX, FLT_MAX) && ok;
    // The four sets share one field name, so their order here is part of the file format.
    for (WorldBitSet* set : {&box.mMeshBits, &box.mInstanceBits, &box.mHaloBits, &box.mCamBoxBits}) {
      ok = s.Serialise("mpBitfield", &set->mpBitfield, &set->mWordCount) && ok;
      if (loading) {
        // Without an array the word count must not stand, or the set would claim bits it does not
        // have.
        if (set->mpBitfield == nullptr) set->mWordCount = 0;
        set->mBitCount = BitsOfWords(set->mWordCount);
      }
    }
    s.EndObject(name);
  }
  return ok;
}

bool WorldRegistry::LoadFromStream(cStream* stream) {
  // Runs before the stream is checked, so a failed open leaves no boxes from the previous level.
  FreeBoxes();
  if (stream == nullptr) return false;
  cBinSerialiser serialiser(stream, 0, kFileVersion);
  if (!serialiser.Open()) return false;
  const bool ok = Serialise(serialiser);
  // Close comes first so that it runs even when reading failed.
  return serialiser.Close() && ok;
}

bool WorldRegistry::SaveToStream(cStream* stream) {
  if (stream == nullptr) return false;
  cBinSerialiser serialiser(stream, 0, kFileVersion);
  if (!serialiser.Open()) return false;
  const bool ok = Serialise(serialiser);
  return serialiser.Close() && ok;
}

bool WorldRegistry::Load(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    FreeBoxes();
    DebugPrintf("WorldRegistry: cannot open '%s'\n", fileName != nullptr ? fileName : "");
    return false;
  }
  const bool ok = LoadFromStream(stream);
  // Boxes read before the failure are kept and usable, though the result is false.
  if (!ok) {
    DebugPrintf("WorldRegistry: warning: '%s' is empty, cut short or damaged; %u camera boxes read from it\n", fileName,
                mNumCameraBoxes);
  }
  return ok;
}

bool WorldRegistry::Save(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenWrite, 0) : nullptr;
  if (stream == nullptr) {
    DebugPrintf("WorldRegistry: cannot write '%s'\n", fileName != nullptr ? fileName : "");
    return false;
  }
  return SaveToStream(stream);
}

// ---- Debug view ----

void WorldRegistry::DebugDraw() {
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  if (device == nullptr) return;
  const uint32_t white = PackedColour(1.0f, 1.0f, 1.0f, 1.0f);
  for (uint32_t i = 0; i < mNumCameraBoxes; ++i) {
    const CameraBox& box = mCameraBoxes[i];
    // Filled first, then outlined in white by drawing the same box again in wireframe.
    DrawFilledBox(box.BBox, Colour(&box == mpCurrentBox ? kCurrentBoxColour : kOtherBoxColour));
    // The fill mode is no cached state: it is put back right after.
    device->SetRenderState(Platform::RenderState::FillMode, Platform::kFillWireframe);
    DrawFilledBox(box.BBox, white);
    device->SetRenderState(Platform::RenderState::FillMode, Platform::kFillSolid);
  }
}
