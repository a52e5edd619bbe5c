// The skid marks as anim's skid-mark hooks. Kept apart from the manager:
// anim names its untyped strip handle SkidStrip, as the manager names its
// strip class.
#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cVector.h"
#include "anim/AnimHooks.h"

void* AddHookedSkidPoint(void* strip, const cVector3& point, const cVector3& normal, int32_t kind, uint32_t colour,
                         float width);
void* EndHookedSkidStrip(void* strip);
void InstallSkidMarkHookTable(bool on);

namespace {

SkidStrip HookAdd(SkidStrip strip, const cVector3& point, const cVector3& normal, int32_t kind, const cARGB& colour,
                  float width) {
  return AddHookedSkidPoint(strip, point, normal, kind, PackedColour(colour.a, colour.r, colour.g, colour.b), width);
}

SkidStrip HookEnd(SkidStrip strip) { return EndHookedSkidStrip(strip); }

const SkidMarkHooks kHooks{&HookAdd, &HookEnd};

}  // namespace

void InstallSkidMarkHookTable(bool on) { SetSkidMarkHooks(on ? &kHooks : nullptr); }
