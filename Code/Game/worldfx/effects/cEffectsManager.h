// cEffectsManager: the level's owner of the world effects (skid marks,
// ribbon trails, water, distortion, blob shadows, fire, rope and light
// strips, weather, droplets, lens droplets and the placed world particles)
// and of the level's particle framework (manager and loader).
//
// Rules:
// - One per level: the session makes it when the level starts loading,
//   calls Init at once, LoadSettings when loading finishes and deletes it at
//   unload. While it lives it is the one GetEffectsManager returns, and it
//   fills the scene's world-effects step.
// - Every step of its fixed call orders goes through its EffectsServices:
//   the default one makes, loads and deletes the parts; tests put a recorder
//   in its place.
// - Each part is an owning pointer, null until made; Update, Render and
//   Reset test only the world particles, droplets and rope strips for null.
// - Main thread only.
#pragma once

#include <cstdint>

class BlobShadowList;
class DistortionEffect;
class Droplets;
class FireStripRenderer;
class ParticleManager;
class ParticleSystemLoader;
class RopeStripRenderer;
class SkidMarkManager;
class TrailManager;
class WaterManager;
class WeatherManager;
class WorldGeometry;
class WorldParticles;
class cEffectsManager;
class cLensDroplets;
class cLightTrail;

// The steps of the manager's call orders.
enum class EffectsStep : int32_t {
  // ---- Construction, and a reload of the particle descriptions ----
  kCreateParticleManager,  // ParticleManager (80)
  kCreateParticleLoader,   // ParticleSystemLoader
  kReadParticleFile,       // the description file (mpParticleFile), when it opens
  // ---- Init ----
  kCreateSkidMarks,     // SkidMarkManager: 40 strips of 16 points, the texture, 4 kinds, ResetAll
  kCreateBlobShadows,   // BlobShadowList (200)
  kPublishLevelQuery,   // the level world's query object to the sprites' and droplets' global
  kCreateTrails,        // TrailManager, 16 trails, texture set 0 "Sprites\Water_Splash"
  kCreateWater,         // an empty WaterManager
  kCreateDroplets,      // the Droplets pass, constructed
  kCreateLensDroplets,  // cLensDroplets and its set-up
  kCreateFireStrips,    // FireStripRenderer and its texture
  kCreateLightTrails,   // cLightTrail and its texture
  // ---- LoadSettings ----
  kLoadWorldParticles,  // WorldParticles, cleared, loaded from mpPlacementFile
  kCreateWeather,       // WeatherManager (viewports, world boxes, 0, three textures)
  kLoadWaterSettings,   // WaterManager::LoadSettings (boxes, "SplashBox", "RippleBox", weather)
  kSetUpDroplets,       // the Droplets pass for the viewports
  // ---- Update ----
  kUpdateBlobShadows,
  kEmitWorldParticles,
  // ---- Render ----
  kRenderSkidMarks,  // only while the in-game sub-state is 4
  kRenderFireStrips,
  kRenderLightTrails,
  kRenderRopeStrips,
  // ---- Reset ----
  kResetSkidStrips,  // the strips of skid kind 3
  kClearLightTrails,
  kResetDroplets,
  // ---- On first use ----
  kCreateDistortion,  // DistortionEffect: mode 1, 256 x 256 frame texture, 8 x 8 grid
  kDistortionOff,
  kCreateRopeStrips,  // RopeStripRenderer and its texture
  // ---- Destruction ----
  kDeleteSkidMarks,
  kDeleteBlobShadows,
  kDeleteDroplets,
  kDeleteWeather,
  kDeleteTrails,  // textures and trail array first
  kDeleteWater,   // boxes first
  kDeleteLensDroplets,
  kDeleteWorldParticles,
  kDeleteDistortion,
  kDeleteRopeStrips,
  kDeleteFireStrips,
  kDeleteLightTrails,
  kDeleteParticleManager,
  kDeleteParticleLoader,
  kCount
};

// The step's name, for traces and tests.
const char* GetEffectsStepName(EffectsStep step);

class EffectsServices {
 public:
  virtual ~EffectsServices();
  // Runs one step on the manager (its fields hold the step's arguments).
  virtual void Run(EffectsStep step, cEffectsManager& manager);
};

class cEffectsManager {
 public:
  static constexpr uint32_t kParticleSystems = 80;
  static constexpr const char* kParticleFile = "Settings\\Particles.xml";
  static constexpr int32_t kResetSkidKind = 3;

  // Makes the particle manager and loader and reads the description file
  // (a file that does not open is passed over quietly). Services null: the
  // program's own.
  explicit cEffectsManager(EffectsServices* services = nullptr);
  virtual ~cEffectsManager();
  cEffectsManager(const cEffectsManager&) = delete;
  cEffectsManager& operator=(const cEffectsManager&) = delete;

  // The level's parts; levelQuery is the level world's query object (may be
  // null).
  void Init(void* levelQuery);
  // After the level has loaded: the placement file's name and the viewport
  // count.
  void LoadSettings(const char* placementFile, int32_t viewportCount);
  // Once per in-game frame while the world runs; the time is not used.
  void Update(float seconds);
  // Once per viewport scene; frame time in seconds, subState the in-game
  // sub-state (skid marks only while it is 4).
  void Render(float frameTime, int32_t subState);
  void Reset();
  // Drops the world particles and reads the descriptions again from
  // fileName (null: the level's own file). Returns 0.
  int32_t ReloadParticleSettings(const char* fileName);
  void CreateDistortion();
  void EnsureRopeStrips();
  // The level's world geometry, whose box list the weather and the water
  // read and onto which the blood is projected; set before LoadSettings.
  void SetWorldGeometry(WorldGeometry* world) { mpWorldGeometry = world; }

  // ---- The parts, in their order ----
  WorldParticles* mpWorldParticles = nullptr;
  cLensDroplets* mpLensDroplets = nullptr;
  BlobShadowList* mpBlobShadows = nullptr;
  WeatherManager* mpWeather = nullptr;
  WaterManager* mpWater = nullptr;
  SkidMarkManager* mpSkidMarks = nullptr;
  TrailManager* mpTrails = nullptr;
  Droplets* mpDroplets = nullptr;
  DistortionEffect* mpDistortion = nullptr;
  FireStripRenderer* mpFireStrips = nullptr;
  cLightTrail* mpLightTrails = nullptr;
  RopeStripRenderer* mpRopeStrips = nullptr;

  // The particle framework the manager made.
  ParticleManager* mpParticles = nullptr;
  ParticleSystemLoader* mpLoader = nullptr;

  // ---- Arguments of the step being run ----
  const char* mpParticleFile = kParticleFile;
  const char* mpPlacementFile = nullptr;
  void* mpLevelQuery = nullptr;
  int32_t mViewportCount = 0;
  float mFrameTime = 0.0f;
  WorldGeometry* mpWorldGeometry = nullptr;

 private:
  void Run(EffectsStep step) { mpServices->Run(step, *this); }
  void MakeParticles();

  EffectsServices* mpServices;
};

// The level's effects manager, or null between levels.
cEffectsManager* GetEffectsManager();
// The level world's query object Init published (null without a level).
void* GetEffectsLevelQuery();
