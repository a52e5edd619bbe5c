// What animation asks of the subsystems above it: the replay recorder's
// state word, the trick table's names and loadout words, the blood of a
// surface material, the blood spray emitter, the skid marks that draw blood
// strips, the world's projected textures and the weather tint. The owner of
// each installs it when it starts; until then every call here does nothing
// or answers "none".
//
// Rules:
// - Hooks and words belong to the main thread; installing null removes one.
// - Trick ids run from 1 to kTrickIdCount; GetTrickName answers null for
//   any other id and for names the hook does not have.
// - The skid-mark strip is an opaque handle of the skid-mark manager; null
//   is "no strip".
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cVector.h"

struct RagdollContact;
struct RenderCamera;
class cTexture;

// ---------------------------------------------------------------------------
// Replay recorder

// The recorder's state: kReplayPlayingBack while a replay plays back, 0 or 1
// otherwise. The recorder writes it; animation only reads it.
inline constexpr int32_t kReplayPlayingBack = 2;
int32_t GetReplayState();
void SetReplayState(int32_t state);

// ---------------------------------------------------------------------------
// Trick table

inline constexpr int32_t kTrickIdCount = 142;
inline constexpr int32_t kPoseSlots = 4;
inline constexpr int32_t kAirTrickSlots = 8;
inline constexpr int32_t kFloorSlots = 4;

// The key name of a trick (its element in "Settings/Tricks.xml"), or null.
using TrickNameHook = const char* (*)(int32_t trickId);
void SetTrickNameHook(TrickNameHook hook);
const char* GetTrickName(int32_t trickId);

// The trick table's loadout: the trick id chosen for each slot (-1 unset).
struct TrickLoadout {
  int32_t mPoseSlots[kPoseSlots];
  int32_t mAirTrickSlots[kAirTrickSlots];
  int32_t mFloorSlots[kFloorSlots];
};
// The words stay the trick table's; null while there is no trick table.
void SetTrickLoadout(TrickLoadout* words);
TrickLoadout* GetTrickLoadout();

// ---------------------------------------------------------------------------
// Surface materials

inline constexpr int32_t kBloodTypeNone = -1;

struct BloodSurface {
  int32_t mType;  // kBloodTypeNone, or the blood effect type
  cARGB mColour;  // of the blood marks
};
// Fills the record of a material index; false when there is none.
using BloodSurfaceHook = bool (*)(uint32_t material, BloodSurface* out);
void SetBloodSurfaceHook(BloodSurfaceHook hook);
// The material's blood; type none without a hook.
BloodSurface GetBloodSurface(uint32_t material);

// ---------------------------------------------------------------------------
// Particles

// One blood particle at a ragdoll contact.
class BloodSprayEmitter {
 public:
  virtual ~BloodSprayEmitter() = default;
  virtual void Spray(const RagdollContact& contact) = 0;
};
// A new emitter (the caller's), or null.
using BloodSprayFactory = BloodSprayEmitter* (*)();
void SetBloodSprayFactory(BloodSprayFactory factory);
BloodSprayEmitter* CreateBloodSpray();

// ---------------------------------------------------------------------------
// World effects

using SkidStrip = void*;
struct SkidMarkHooks {
  // The strip to pass with the next point: null starts a new strip; a strip
  // that cannot take the point is ended and the point starts a new one; null
  // when even that fails. Width in world units.
  SkidStrip (*addPoint)(SkidStrip strip, const cVector3& point, const cVector3& normal, int32_t kind,
                        const cARGB& colour, float width);
  // Ends the strip (its marks stay); returns the empty handle.
  SkidStrip (*endStrip)(SkidStrip strip);
};
// The hooks stay the caller's; null while there is no skid-mark manager.
void SetSkidMarkHooks(const SkidMarkHooks* hooks);
SkidStrip AddSkidPoint(SkidStrip strip, const cVector3& point, const cVector3& normal, int32_t kind,
                       const cARGB& colour, float width);
SkidStrip EndSkidStrip(SkidStrip strip);

// Draws the world geometry in the projector's view again with the texture
// projected from it, modulated by the colour; the two distances (world
// units) bound the projection's depth.
using ProjectTextureHook = void (*)(const RenderCamera& projector, cTexture* texture, const cARGB& colour,
                                    float nearDepth, float farDepth, int32_t flags);
void SetProjectTextureHook(ProjectTextureHook hook);
void ProjectWorldTexture(const RenderCamera& projector, cTexture* texture, const cARGB& colour, float nearDepth,
                         float farDepth, int32_t flags);

// Blends the colour in place towards the weather tint at the position; dt in
// seconds. Installed while a weather manager exists.
using WeatherTintHook = void (*)(const cVector3& position, cARGB& colour, float dt);
void SetWeatherTintHook(WeatherTintHook hook);
bool HasWeather();
void ApplyWeatherTint(const cVector3& position, cARGB& colour, float dt);
