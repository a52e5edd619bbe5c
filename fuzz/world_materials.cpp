// Fuzzes the surface material loader and, through the same input, the
// physical and smasher definitions: the input is a whole settings file. The
// table must stay within its capacity and every lookup, in range or not,
// must read a record of it.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/files/Files.h"
#include "fuzz/support/QuietLog.h"
#include "world/PhysicalDefs.h"
#include "world/SmasherDefs.h"
#include "world/SurfaceMaterials.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  std::vector<char> bytes(data, data + size);
  const auto length = static_cast<int32_t>(size);
  {
    cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), length, kOpenRead);
    SurfaceMaterials table;
    table.LoadFromStream(&stream);
    if (table.GetCount() < 0 || table.GetCount() > SurfaceMaterials::kMaxMaterials) abort();
    for (uint32_t id : {0u, 1u, 2u, 255u, 256u, 0xFFFFFFFFu}) {
      const SurfaceEffects& fx = table.GetEffects(id);
      if (fx.mWheelOverlayType < -1 || fx.mWheelOverlayType > 5) abort();
      if (&GetSurfaceMaterial(id) != &table.GetPhysical(id)) abort();
      (void)table.GetBump(id).mAmplitude;
    }
  }
  if (&GetSurfaceMaterial(0) != &kDefaultSurfaceMaterial) abort();
  {
    cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), length, kOpenRead);
    PhysicalDefs defs;
    defs.LoadFromStream(&stream);
    if (defs.FindIndexByName("Barrel") >= defs.GetCount()) abort();
  }
  {
    cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), length, kOpenRead);
    SmasherDefs defs;
    defs.LoadFromStream(&stream);
    SmasherDef out;
    defs.Find("box01", out);
  }
  return 0;
}
