// The named steps of the viewport's frame and scene passes that belong to
// other parts of world rendering (world geometry, impostors, halos, the
// effects manager and its world effects, rider blood, water, droplets,
// blob shadows, trails, distortion, weather) or to a debug view. Each part fills its slots
// when it starts and empties them when it goes; the viewport runs the
// filled ones at their places in the pass and skips the empty ones.
//
// Rules:
// - A slot holds one function and the context it is called with; filling a
//   slot replaces what it held, and a null function empties it.
// - A step that exists only sometimes (droplets, distortion) is filled only
//   while its object exists.
// - Main thread only.
#pragma once

#include <cstdint>

struct RenderCamera;

enum class SceneStep : int32_t {
  kImpostorTextures = 0,  // ImpostorList::RenderTextures, before the view
  kHaloVisibility,        // HaloManager::UpdateVisibility
  kWorldOpaque,           // WorldGeometry::Render
  kImpostors,             // ImpostorList::Render (camera, viewport, 1)
  kWorldEffects,          // cEffectsManager::Render (frame time)
  kWorldTranslucent,      // WorldGeometry::RenderAlpha (0)
  kImpostorBillboards,    // ImpostorList::RenderBillboards
  kWorldTranslucentLate,  // WorldGeometry::RenderAlpha (1)
  kHaloReflections,       // HaloManager::RenderReflections
  kRiderBlood,            // the rider blood pass of the six player slots
  kWater,                 // WaterManager::Render
  kLensDroplets,          // cLensDroplets::Render
  kDroplets,              // Droplets::Render, while the effects have droplets
  kMeshBatches,           // WorldGeometry::RenderMeshBatches
  kBlobShadows,           // BlobShadowList::Render
  kTrails,                // TrailManager::Render
  kDistortion,            // DistortionEffect::GrabFrame, then Render (0)
  kHaloFlares,            // HaloManager::RenderFlares (7)
  kWeather,               // WeatherManager::Render
  kDebugDraws,            // world-space debug views (the camera boxes), last
  kCount
};

// What every step is handed: the view's camera, the viewport's index and
// the frame time in seconds.
struct SceneStepArgs {
  const RenderCamera* mpCamera;
  int32_t mViewport;
  float mFrameTime;
};

using SceneStepFunction = void (*)(void* context, const SceneStepArgs& args);

void SetSceneStep(SceneStep step, SceneStepFunction function, void* context);
bool HasSceneStep(SceneStep step);
// The step's function, when the slot is filled.
void RunSceneStep(SceneStep step, const SceneStepArgs& args);
// Empties every slot.
void ClearSceneSteps();
