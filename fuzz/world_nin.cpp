// Fuzzes the world registry's ".nin" loader: the input is a whole file for
// the binary serialiser. The registry must hold at most 256 boxes, every
// set's bit count must agree with its words, and selection and the
// visibility tests must answer for any position and id.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/files/Files.h"
#include "fuzz/support/QuietLog.h"
#include "render/model/Model.h"
#include "world/WorldRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  std::vector<char> bytes(data, data + size);
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), static_cast<int32_t>(size), kOpenRead);
  WorldRegistry registry;
  registry.LoadFromStream(&stream);
  const int32_t boxes = registry.GetNumCameraBoxes();
  if (boxes < 0 || boxes > WorldRegistry::kMaxCameraBoxes) abort();
  for (int32_t i = 0; i < boxes; ++i) {
    const CameraBox& box = registry.GetCamBox(i);
    for (const WorldBitSet* set : {&box.mMeshBits, &box.mInstanceBits, &box.mHaloBits, &box.mCamBoxBits}) {
      const int64_t words = set->mWordCount;
      if (set->mBitCount < 0 || set->mBitCount > (words == 0 ? 0 : (words - 1) * 32)) abort();
      if (words > 0 && set->mpBitfield == nullptr) abort();
    }
  }
  ModelInstance instance;
  for (const cVector3& at : {cVector3(0, 0, 0), cVector3(1, 2, 3), cVector3(-100, 5, 1e6f)}) {
    const int32_t holding = registry.SelectCamBox(at);
    if (holding < 0 || holding > boxes) abort();
    if ((holding == 0) != (registry.GetCurrentCamBox() == -1)) abort();
    if (holding > 0 && registry.FindCamBox(at) < 0) abort();
    for (int32_t id : {-1, 0, 1, 31, 32, 999, 3999, 4000, 1 << 30}) {
      instance.mRegistryId = id;
      (void)registry.IsMeshVisible(id);
      (void)registry.IsHaloVisible(id);
      (void)registry.IsCamBoxVisible(id);
      (void)registry.IsInstanceVisible(&instance);
    }
  }
  return 0;
}
