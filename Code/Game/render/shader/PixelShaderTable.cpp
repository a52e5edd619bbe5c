// The pixel-shader slots, their kinds and the compiled shaders.
#include "render/shader/PixelShaderTable.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "Platform/GraphicsDevice.h"
#include "core/files/Files.h"
#include "render/device/Device.h"
#include "render/shader/ShaderFiles.h"

using Renderer::gRenderer;

namespace {

// Drawing code works with numbered slots, and each filled slot holds a kind object whose Apply
// sets up the device. Fill clears the old state, asks the device whether it has pixel shaders, and
// then fills the slots either with kinds that point into the compiled shaders or with kinds that
// set texture-stage operations. Select makes one kind current, and Free undoes Fill. Two file-wide
// records avoid repeated device work: gTable remembers the current kind, gCompiled the last shader
// handle. The order of this array fixes the indices stored in kSlots.
constexpr const char* kCompiledNames[PixelShaderTable::kCompiledCount] = {"VertCol.txt",
                                                                          "TextureColOnly.txt",
                                                                          "TextureColVertCol.txt",
                                                                          "MessAbout.txt",
                                                                          "Wheels.txt",
                                                                          "Tyres.txt",
                                                                          "L2PassMatt.txt",
                                                                          "L2PassMattReflect.txt",
                                                                          "L2PassReflect.txt",
                                                                          "LMatt.txt",
                                                                          "Font.txt",
                                                                          "FaceMe.txt",
                                                                          "Sprite.txt",
                                                                          "Occluder.txt",
                                                                          "env.txt",
                                                                          "envfrontend.txt",
                                                                          "L1PassMattReflect.txt",
                                                                          "Modulate.txt",
                                                                          "Modulate2x.txt",
                                                                          "gayscreen.txt",
                                                                          "add.txt",
                                                                          "subtract.txt",
                                                                          "Uber.txt",
                                                                          "envmental.txt",
                                                                          "Killplaneclipper.txt",
                                                                          "BlendSprite.txt",
                                                                          "blurblit.txt",
                                                                          "luminance.txt",
                                                                          "liminanceedgedetect.txt",
                                                                          "L3PassMattScrotum.txt",
                                                                          "L2passMattScrotum.txt",
                                                                          "SSh3pass.txt",
                                                                          "SSh2pass.txt",
                                                                          "TrackEnv.txt",
                                                                          "L3PassMattSReflect.txt",
                                                                          "Droplets.txt",
                                                                          "water2pass.txt",
                                                                          "water1pass.txt",
                                                                          "waterdecal.txt",
                                                                          "ProjLayer1.txt",
                                                                          "ProjLayer2.txt",
                                                                          "ProjLayer3.txt",
                                                                          "ProjLayer4.txt",
                                                                          "SubShadow.txt",
                                                                          "ShinyThingWithDirt.txt",
                                                                          "lookup.txt"};

// The name is what GetName returns for a compiled kind; the index points into kCompiledNames and
// gCompiled.handles alike.
struct SlotEntry {
  const char* name;
  int32_t compiled;  // -1: the empty slot
};

// The position in this array is the slot number, so entries cannot be moved without changing what
// callers select. Slot 13, for example, holds index 12, which is "Sprite.txt" in kCompiledNames.
// Names do not identify a slot: 17 to 20 are all "Blur PS" but use four different shaders.
constexpr SlotEntry kSlots[PixelShaderTable::kSlotCount] = {
    {"Default PS", 2},
    {"Env PS", 14},
    {"Env front end PS", 15},
    {nullptr, -1},
    {"Dual Normal Reflect PS", 16},
    {"Dual Normal PS", 6},
    {"Dual Normal Reflect PS", 7},
    {"Dual Modulate PS", 17},
    {"Dual Modulate2x PS", 18},
    {"Dual Screen PS", 19},
    {"Dual Add PS", 20},
    {"Dual Sub PS", 21},
    {"Dual Uber PS", 22},
    {"Sprite PS", 12},
    {"Face Me PS", 11},
    {"Font PS", 10},
    {"Occluder PS", 13},
    {"Blur PS", 26},
    {"Blur PS", 24},
    {"Blur PS", 29},
    {"Blur PS", 30},
    {"SHADOW_PROJECT_ON_SHINY_ENVMAPPED_THING3PASS PS", 31},
    {"SHADOW_PROJECT_ON_SHINY_ENVMAPPED_THING2PASS PS", 32},
    {"Track Env PS", 33},
    {"Droplets", 35},
    {"Water PS", 37},
    {"Water Decal PS", 38},
    {"Dual Water Reflect PS", 36},
    {"Proj Layer 1", 39},
    {"Proj Layer 2", 40},
    {"Proj Layer 3", 41},
    {"Proj Layer 4", 42},
    {"Sub Shadow", 43},
    {"Shiny Thing With Dirt PS", 44},
    {"Lookup PS", 45},
};

// Pixel-shader version 1.0 in the low 16 bits of the capability.
constexpr uint32_t kPixelShaderVersion10 = 0x100;

struct Compiled {
  // Set by Fill only when the device has pixel shaders. While it is null, LoadPixelShader and
  // SetCompiledPixelShader do nothing.
  Platform::GraphicsDevice* device = nullptr;
  // 0 marks an entry without a shader. Setting such an entry passes 0 to the device, the same
  // value ClearPixelShader uses.
  uint32_t handles[PixelShaderTable::kCompiledCount] = {};
  // A handle, not an index: two entries that are both empty compare equal, so changing between
  // them makes no device call.
  uint32_t current = 0;
};
Compiled gCompiled;

struct Table {
  // The table owns these objects. A null entry is the empty slot, a slot before Fill, or one whose
  // allocation failed.
  PixelShaderKind* slots[PixelShaderTable::kSlotCount] = {};
  // Points at one of the slots and owns nothing, so it must be cleared whenever the slots are
  // deleted.
  PixelShaderKind* current = nullptr;
};
Table gTable;

// Keeps the index rather than the handle, so a shader loaded again into the same entry is found by
// the next Apply. The name is not copied and must outlive the kind; the literals in kSlots do.
class CompiledKind : public PixelShaderKind {
 public:
  CompiledKind(const char* name, uint32_t index) : mpName(name), mIndex(index) {}
  void Apply() override { SetCompiledPixelShader(mIndex); }
  const char* GetName() const override { return mpName; }

 private:
  const char* mpName;
  uint32_t mIndex;
};

// Texture-stage operations for a device without pixel shaders.
class FallbackKind : public PixelShaderKind {
 public:
  FallbackKind(const char* name, uint32_t alpha0, uint32_t colour1, uint32_t alpha1)
      : mpName(name), mAlpha0(alpha0), mColour1(colour1), mAlpha1(alpha1) {}
  // Sets both stages in full, so nothing of the previous fallback kind's operations stays behind
  // in them. The stage 0 colour operation is the same for every fallback kind; the other three
  // come from the constructor.
  void Apply() override {
    Renderer::SetColorOp(0, Platform::kTopModulate2x);
    Renderer::SetAlphaOp(0, mAlpha0);
    Renderer::SetColorOp(1, mColour1);
    Renderer::SetAlphaOp(1, mAlpha1);
  }
  const char* GetName() const override { return mpName; }

 private:
  const char* mpName;
  uint32_t mAlpha0, mColour1, mAlpha1;
};

// Relies on gCompiled.device still being the device that made the handles, so callers must clear
// that pointer afterwards, not before.
void DeleteCompiled() {
  for (uint32_t& handle : gCompiled.handles) {
    if (handle && gCompiled.device) gCompiled.device->DeletePixelShader(handle);
    handle = 0;
  }
  gCompiled.current = 0;
}

}  // namespace

namespace PixelShaderTable {

void Fill() {
  // Makes a repeated Fill possible: the old kinds and shaders go first, and the shaders are
  // deleted through the device remembered from the previous Fill, not through the renderer's
  // present one.
  Free();
  Platform::GraphicsDevice* device = gRenderer.pDevice;
  Platform::DeviceCaps caps;
  // The tests run in this order so that caps is read only after the device has filled it. The mask
  // drops the high half of the version word: 0xFFFF0101 becomes 0x101 and passes, while 0xFFFF0000
  // becomes 0 and leads to the fallback kinds.
  const bool shaders = device && Platform::Succeeded(device->GetDeviceCaps(&caps)) &&
                       (caps.pixelShaderVersion & 0xFFFF) >= kPixelShaderVersion10;
  if (shaders) {
    // Must come before the loading loop, because LoadPixelShader returns at once without a device.
    gCompiled.device = device;
    // A file that cannot be loaded does not stop the loop. Its handle stays 0, and the slot that
    // uses it still gets a kind.
    for (uint32_t i = 0; i < kCompiledCount; ++i) LoadPixelShader(kCompiledNames[i], i);
    gCompiled.current = gCompiled.handles[0];
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
      if (kSlots[slot].compiled >= 0)
        gTable.slots[slot] = new (std::nothrow) CompiledKind(kSlots[slot].name, uint32_t(kSlots[slot].compiled));
    return;
  }
  // This path does not read kSlots, so GetName answers "Default" here, or "TrackEnv" for slot 23,
  // instead of the slot's own name.
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    if (slot == kEmptySlot) continue;
    // Sprite, face-me and font slots multiply the two alpha arguments of stage 0; the other slots
    // take the first argument alone.
    if (slot == 13 || slot == 14 || slot == 15) {
      gTable.slots[slot] = new (std::nothrow)
          FallbackKind("Default", Platform::kTopModulate, Platform::kTopDisable, Platform::kTopDisable);
    } else if (slot == 23) {
      // The one fallback that keeps stage 1 working; the others disable it.
      gTable.slots[slot] = new (std::nothrow) FallbackKind(
          "TrackEnv", Platform::kTopSelectArg1, Platform::kTopModulateAlphaAddColor, Platform::kTopSelectArg2);
    } else {
      gTable.slots[slot] = new (std::nothrow)
          FallbackKind("Default", Platform::kTopSelectArg1, Platform::kTopDisable, Platform::kTopDisable);
    }
  }
}

void Select(uint32_t slot) {
  if (slot >= kSlotCount || slot == kEmptySlot) return;
  PixelShaderKind* kind = gTable.slots[slot];
  // A slot without a kind leaves the present one in force. After Fill the current kind is null, so
  // the first valid selection is applied.
  if (!kind || kind == gTable.current) return;
  // The old kind leaves before the new one applies, so anything a Leave override resets cannot
  // undo the new setup.
  if (gTable.current) gTable.current->Leave();
  gTable.current = kind;
  kind->Apply();
}

// Pointers obtained from GetKind or GetCurrent are dead after this call. The current kind is
// dropped without its Leave being called.
void Free() {
  for (PixelShaderKind*& kind : gTable.slots) {
    delete kind;
    kind = nullptr;
  }
  gTable.current = nullptr;
  DeleteCompiled();
  gCompiled.device = nullptr;
}

PixelShaderKind* GetKind(uint32_t slot) { return slot < kSlotCount ? gTable.slots[slot] : nullptr; }
PixelShaderKind* GetCurrent() { return gTable.current; }

}  // namespace PixelShaderTable

const char* GetCompiledPixelShaderName(uint32_t index) {
  return index < PixelShaderTable::kCompiledCount ? kCompiledNames[index] : nullptr;
}

// The result is 1 on every path, so it says nothing about success; the entry's handle does.
int32_t LoadPixelShader(const char* fileName, uint32_t index) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (!fileName || index >= PixelShaderTable::kCompiledCount || !files || !gCompiled.device) return 1;
  // The folder prefix takes 22 characters and the longest name in kCompiledNames 23, so the
  // table's paths need 45 and the terminator.
  char path[96];
  strnformat(path, sizeof path, "PixelShader\\Assembled\\%s", fileName);
  uint32_t size = 0;
  char* bytes = LoadWholeFile(files->Open(path, kOpenRead, 0), &size, false, 0, 0);
  if (!bytes) return 1;
  Platform::PixelCombiner combiner;
  // Parsed into a local combiner first: a text that is refused leaves the shader already in the
  // entry untouched.
  if (ReadPixelShaderFile(bytes, size, &combiner)) {
    uint32_t& handle = gCompiled.handles[index];
    if (handle) gCompiled.device->DeletePixelShader(handle);
    // Cleared before creation, so that a call that writes no handle leaves the entry empty instead
    // of holding the deleted one.
    handle = 0;
    gCompiled.device->CreatePixelShader(combiner, &handle);
  } else {
    DebugPrintf("Pixel shader '%s' is not a combiner text\n", path);
  }
  // Reached by both the accepted and the refused text; the buffer belongs to this function once
  // loaded.
  delete[] bytes;
  return 1;
}

void SetCompiledPixelShader(uint32_t index) {
  if (index >= PixelShaderTable::kCompiledCount || !gCompiled.device) return;
  const uint32_t handle = gCompiled.handles[index];
  // Compares with the last handle set through this file, which is why a direct change on the
  // device goes unseen here.
  if (handle == gCompiled.current) return;
  gCompiled.current = handle;
  gCompiled.device->SetPixelShader(handle);
}

void ClearPixelShader() {
  if (!gRenderer.pDevice) return;
  // Goes through the renderer's device, so it also works when Fill chose the fallback kinds and
  // gCompiled.device is null.
  gRenderer.pDevice->SetPixelShader(0);
  gCompiled.current = 0;
}

int32_t SetPixelShaderConstants(uint32_t, const float*, uint32_t) { return 0; }

// Gives the address of the table entry, not a copy. It stays valid for the whole run, while the
// value behind it changes with Fill, Free and LoadPixelShader.
uint32_t* GetCompiledPixelShader(uint32_t index) {
  return index < PixelShaderTable::kCompiledCount ? &gCompiled.handles[index] : nullptr;
}
