// cEffectsManager: the fixed call orders of the level's world effects, and
// the default services that run the parts built so far.
#include "worldfx/effects/cEffectsManager.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "particles/ParticleManager.h"
#include "particles/ParticleSystemLoader.h"
#include "particles/WorldParticles.h"
#include "worldfx/effects/BlobShadowList.h"
#include "worldfx/effects/DistortionEffect.h"
#include "worldfx/effects/Droplets.h"
#include "worldfx/effects/SkidMarkManager.h"
#include "worldfx/effects/StripRenderer.h"
#include "worldfx/effects/TrailManager.h"
#include "worldfx/effects/Water.h"
#include "worldfx/effects/Weather.h"
#include "worldfx/effects/cLensDroplets.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/view/SceneSteps.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// Runs a level's world effects as a series of EffectsStep values: the cEffectsManager methods
// choose which steps run and in what order, and EffectsServices::Run carries each one out on the
// manager's public pointers. Run offers a step to RunWeatherStep first, then to its own switch,
// then to RunStripStep and RunGroundEffectStep. Arguments travel as fields on the manager, so a
// method stores them before it runs the steps that read them. Parts that the scene draws directly
// are registered through SetSceneStep with a raw pointer as context, so a registration is cleared
// before its part is deleted. Init has to come before LoadSettings, which configures the water and
// droplets made there.
cEffectsManager* gpEffectsManager = nullptr;
void* gpLevelQuery = nullptr;
// Shared by every manager built with null services. The class has no fields of its own, as all
// working state sits on the manager passed to Run.
EffectsServices sDefaultServices;

// Indexed by the numeric value of EffectsStep, so the entries must stay in the enum's order. For
// example, kUpdateBlobShadows has the value 16 and has to be the seventeenth string.
constexpr const char* kStepNames[] = {
    "CreateParticleManager", "CreateParticleLoader", "ReadParticleFile",   "CreateSkidMarks",  "CreateBlobShadows",
    "PublishLevelQuery",     "CreateTrails",         "CreateWater",        "CreateDroplets",   "CreateLensDroplets",
    "CreateFireStrips",      "CreateLightTrails",    "LoadWorldParticles", "CreateWeather",    "LoadWaterSettings",
    "SetUpDroplets",         "UpdateBlobShadows",    "EmitWorldParticles", "RenderSkidMarks",  "RenderFireStrips",
    "RenderLightTrails",     "RenderRopeStrips",     "ResetSkidStrips",    "ClearLightTrails", "ResetDroplets",
    "CreateDistortion",      "DistortionOff",        "CreateRopeStrips",   "DeleteSkidMarks",  "DeleteBlobShadows",
    "DeleteDroplets",        "DeleteWeather",        "DeleteTrails",       "DeleteWater",      "DeleteLensDroplets",
    "DeleteWorldParticles",  "DeleteDistortion",     "DeleteRopeStrips",   "DeleteFireStrips", "DeleteLightTrails",
    "DeleteParticleManager", "DeleteParticleLoader",
};
// kCount comes last in the enum and so equals the number of steps (42). A step added without a
// name stops the build, but two names in swapped places would still compile.
static_assert(sizeof kStepNames / sizeof kStepNames[0] == static_cast<size_t>(EffectsStep::kCount));

// The context is the pointer handed to SetSceneStep along with this function. The cast from void*
// is unchecked, so each callback must be registered with exactly the type it casts to.
void BlobShadowStep(void* context, const SceneStepArgs&) { static_cast<BlobShadowList*>(context)->Render(); }
void TrailStep(void* context, const SceneStepArgs&) { static_cast<TrailManager*>(context)->Render(); }

// The skid marks, blob shadows and ribbon trails: true when the step is
// one of theirs.
bool RunGroundEffectStep(EffectsStep step, cEffectsManager& m) {
  switch (step) {
    case EffectsStep::kCreateSkidMarks:
      // The nothrow form gives null when memory runs out instead of throwing, so a level can run
      // without a part. That is why the later steps test the pointer before using it.
      m.mpSkidMarks = new (std::nothrow) SkidMarkManager();
      // Init runs only if the allocation succeeded, so one branch serves both failures, and
      // deleting a null pointer does nothing. The step still returns true, because the result
      // means "this step is mine" and not "it worked".
      if (m.mpSkidMarks == nullptr ||
          !m.mpSkidMarks->Init(SkidMarkManager::kStrips, SkidMarkManager::kPointsPerStrip)) {
        DebugPrintf("cEffectsManager: no skid marks\n");
        delete m.mpSkidMarks;
        m.mpSkidMarks = nullptr;
        return true;
      }
      m.mpSkidMarks->LoadTexture(SkidMarkManager::kTexture, SkidMarkManager::kKinds);
      m.mpSkidMarks->ResetAll();
      // The hooks are installed last, so they are handed a manager that already has its strips,
      // its texture and a reset behind it.
      InstallSkidMarkHooks(m.mpSkidMarks);
      return true;
    case EffectsStep::kRenderSkidMarks:
      if (m.mpSkidMarks != nullptr) m.mpSkidMarks->Render();
      return true;
    case EffectsStep::kResetSkidStrips:
      if (m.mpSkidMarks != nullptr) m.mpSkidMarks->ResetStrips(cEffectsManager::kResetSkidKind);
      return true;
    case EffectsStep::kDeleteSkidMarks:
      delete m.mpSkidMarks;
      // Nulling the pointer makes a later render, reset or second delete step do nothing.
      m.mpSkidMarks = nullptr;
      return true;
    case EffectsStep::kCreateBlobShadows:
      m.mpBlobShadows = new (std::nothrow) BlobShadowList(BlobShadowList::kCapacity);
      if (m.mpBlobShadows == nullptr) {
        DebugPrintf("cEffectsManager: no memory for the blob shadows\n");
        return true;
      }
      // The list is published twice: here for code that looks the list up, and on the next line as
      // the context of the scene's drawing step.
      SetBlobShadowList(m.mpBlobShadows);
      SetSceneStep(SceneStep::kBlobShadows, &BlobShadowStep, m.mpBlobShadows);
      return true;
    case EffectsStep::kUpdateBlobShadows:
      if (m.mpBlobShadows != nullptr) m.mpBlobShadows->Update();
      return true;
    case EffectsStep::kDeleteBlobShadows:
      // The step was registered only if the list was made, so it is cleared under the same
      // condition. This has to precede the delete, or the scene would keep a dangling context.
      if (m.mpBlobShadows != nullptr) SetSceneStep(SceneStep::kBlobShadows, nullptr, nullptr);
      delete m.mpBlobShadows;
      m.mpBlobShadows = nullptr;
      return true;
    case EffectsStep::kCreateTrails:
      m.mpTrails = new (std::nothrow) TrailManager();
      // As with the skid marks, a failed allocation and a failed Init both end with a null
      // pointer, and neither the global nor the scene step is set.
      if (m.mpTrails == nullptr || !m.mpTrails->Init(TrailManager::kTrails)) {
        DebugPrintf("cEffectsManager: no ribbon trails\n");
        delete m.mpTrails;
        m.mpTrails = nullptr;
        return true;
      }
      m.mpTrails->LoadTexture(TrailManager::kSplashTexture, 0);
      SetTrailManager(m.mpTrails);
      SetSceneStep(SceneStep::kTrails, &TrailStep, m.mpTrails);
      return true;
    case EffectsStep::kDeleteTrails:
      if (m.mpTrails != nullptr) SetSceneStep(SceneStep::kTrails, nullptr, nullptr);
      delete m.mpTrails;
      m.mpTrails = nullptr;
      return true;
    default: return false;
  }
}

// The fire strips, light trails and rope strips: true when the step is one
// of theirs.
bool RunStripStep(EffectsStep step, cEffectsManager& m) {
  switch (step) {
    case EffectsStep::kCreateFireStrips:
      m.mpFireStrips = new (std::nothrow) FireStripRenderer();
      // Running out of memory gives no message for the three strip renderers; the pointer stays
      // null and their render steps draw nothing.
      if (m.mpFireStrips != nullptr) m.mpFireStrips->LoadTexture();
      return true;
    case EffectsStep::kCreateLightTrails:
      m.mpLightTrails = new (std::nothrow) cLightTrail();
      if (m.mpLightTrails != nullptr) m.mpLightTrails->LoadTexture();
      return true;
    case EffectsStep::kCreateRopeStrips:
      m.mpRopeStrips = new (std::nothrow) RopeStripRenderer();
      if (m.mpRopeStrips != nullptr) m.mpRopeStrips->LoadTexture();
      return true;
    case EffectsStep::kRenderFireStrips:
      if (m.mpFireStrips != nullptr) {
        // The time comes from mFrameTime, which cEffectsManager::Render stores before it runs any
        // step. Build comes first so that Render follows with this frame's strips.
        m.mpFireStrips->Build(m.mFrameTime);
        m.mpFireStrips->Render();
      }
      return true;
    case EffectsStep::kRenderLightTrails:
      if (m.mpLightTrails != nullptr) {
        m.mpLightTrails->Build(m.mFrameTime);
        m.mpLightTrails->Render();
      }
      return true;
    case EffectsStep::kRenderRopeStrips:
      if (m.mpRopeStrips != nullptr) {
        m.mpRopeStrips->Build(m.mFrameTime);
        m.mpRopeStrips->Render();
      }
      return true;
    case EffectsStep::kClearLightTrails:
      if (m.mpLightTrails != nullptr) m.mpLightTrails->ClearHistories();
      return true;
    case EffectsStep::kDeleteRopeStrips:
      delete m.mpRopeStrips;
      m.mpRopeStrips = nullptr;
      return true;
    case EffectsStep::kDeleteFireStrips:
      delete m.mpFireStrips;
      m.mpFireStrips = nullptr;
      return true;
    case EffectsStep::kDeleteLightTrails:
      delete m.mpLightTrails;
      m.mpLightTrails = nullptr;
      return true;
    default: return false;
  }
}

// Connects the scene's world-effects step to the manager registered in the constructor. The
// sub-state is read from the host at each draw, so a change takes effect at the next scene.
void RenderStep(void* context, const SceneStepArgs& args) {
  static_cast<cEffectsManager*>(context)->Render(args.mFrameTime, GetWorldRenderHost().GetInGameSubState());
}

// ---- Water, weather, droplets and distortion ----

void WaterStep(void* context, const SceneStepArgs&) { static_cast<WaterManager*>(context)->Render(); }
void LensDropletsStep(void* context, const SceneStepArgs&) { static_cast<cLensDroplets*>(context)->Render(); }
void DropletsStep(void* context, const SceneStepArgs& args) {
  // Render takes the camera by reference, so a scene step without one must be skipped before the
  // pointer is dereferenced. WeatherStep does the same.
  if (args.mpCamera != nullptr)
    static_cast<Droplets*>(context)->Render(args.mViewport, *args.mpCamera, args.mFrameTime);
}
void DistortionStep(void* context, const SceneStepArgs&) {
  DistortionEffect* distortion = static_cast<DistortionEffect*>(context);
  // The grab comes first, so the frame is taken before this effect has drawn over it.
  distortion->GrabFrame();
  distortion->Render();
}
void WeatherStep(void* context, const SceneStepArgs& args) {
  if (args.mpCamera != nullptr)
    static_cast<WeatherManager*>(context)->Render(args.mViewport, *args.mpCamera, args.mFrameTime);
}

const char* const kSpriteSheet = "Sprites/Particles2";
const char* const kMistTexture = "Sprites/Mist";
const char* const kDropletTexture = "Sprites/DropletBumpMap";

// The steps of the water, weather, droplets and distortion; false for any
// other step.
bool RunWeatherStep(EffectsStep step, cEffectsManager& m) {
  // Evaluated for every step, even those this function then declines, because Run calls it first.
  // The world geometry must therefore be null or still alive whenever a step runs, including the
  // delete steps of the destructor. Without geometry the box list is null and its count 0, so the
  // two always agree.
  const ModelLocator* boxes = m.mpWorldGeometry != nullptr ? m.mpWorldGeometry->GetBoxes() : nullptr;
  const int32_t boxCount = m.mpWorldGeometry != nullptr ? m.mpWorldGeometry->GetBoxCount() : 0;
  switch (step) {
    case EffectsStep::kCreateWater:
      m.mpWater = new (std::nothrow) WaterManager();
      if (m.mpWater == nullptr) DebugPrintf("cEffectsManager: no memory for the water\n");
      // A failed allocation registers null for both function and context, which leaves the scene's
      // water step empty. The droplets, lens droplets and distortion use the same pattern.
      SetSceneStep(SceneStep::kWater, m.mpWater != nullptr ? &WaterStep : nullptr, m.mpWater);
      return true;
    case EffectsStep::kCreateDroplets:
      m.mpDroplets = new (std::nothrow) Droplets();
      if (m.mpDroplets == nullptr) DebugPrintf("cEffectsManager: no memory for the droplets\n");
      SetSceneStep(SceneStep::kDroplets, m.mpDroplets != nullptr ? &DropletsStep : nullptr, m.mpDroplets);
      return true;
    case EffectsStep::kCreateLensDroplets:
      m.mpLensDroplets = new (std::nothrow) cLensDroplets();
      if (m.mpLensDroplets != nullptr) m.mpLensDroplets->Reset();
      if (m.mpLensDroplets == nullptr) DebugPrintf("cEffectsManager: no memory for the lens droplets\n");
      SetSceneStep(SceneStep::kLensDroplets, m.mpLensDroplets != nullptr ? &LensDropletsStep : nullptr,
                   m.mpLensDroplets);
      return true;
    case EffectsStep::kCreateWeather: {
      // Loading may finish twice; the second weather replaces the first.
      SetSceneStep(SceneStep::kWeather, nullptr, nullptr);
      // The scene step was cleared just before, since it holds this same pointer as its context.
      delete m.mpWeather;
      m.mpWeather = new (std::nothrow)
          WeatherManager(m.mViewportCount, boxes, boxCount, nullptr, kSpriteSheet, kMistTexture, kDropletTexture);
      // Called even when the allocation failed, so that the global does not go on pointing at the
      // weather just deleted.
      SetWeatherManager(m.mpWeather);
      if (m.mpWeather == nullptr) {
        DebugPrintf("cEffectsManager: no memory for the weather\n");
        return true;
      }
      SetSceneStep(SceneStep::kWeather, &WeatherStep, m.mpWeather);
      const WeatherRegion& global = m.mpWeather->GetGlobal();
      DebugTrace("Weather: %d regions; global rain %.2f snow %.2f mist %.2f; rain %s, snow %s, mist %s\n",
                 static_cast<int>(m.mpWeather->GetRegionCount()), static_cast<double>(global.mRain),
                 static_cast<double>(global.mSnow), static_cast<double>(global.mMist),
                 m.mpWeather->HasRain() ? "on" : "off", m.mpWeather->HasSnow() ? "on" : "off",
                 m.mpWeather->HasMist() ? "on" : "off");
      return true;
    }
    case EffectsStep::kLoadWaterSettings:
      if (m.mpWater == nullptr) return true;
      // Depends on kCreateWeather having run first, because the water is handed the current
      // weather. That pointer is null if the weather could not be made.
      m.mpWater->LoadSettings(boxes, boxCount, "SplashBox", "RippleBox", m.mpWeather);
      DebugTrace("Water: %d water boxes; ripples %s\n", static_cast<int>(m.mpWater->GetBoxCount()),
                 m.mpWater->HasRippleSystem() ? "bound to \"RippleBox\"" : "off");
      return true;
    case EffectsStep::kSetUpDroplets:
      if (m.mpDroplets != nullptr) m.mpDroplets->Init(m.mViewportCount, m.mpWorldGeometry);
      return true;
    case EffectsStep::kResetDroplets:
      if (m.mpDroplets != nullptr) m.mpDroplets->Reset();
      return true;
    case EffectsStep::kCreateDistortion:
      m.mpDistortion = new (std::nothrow) DistortionEffect();
      // If Create fails, the object is deleted and the pointer nulled, so the tests below need
      // only look at the pointer, and a later CreateDistortion call will try again.
      if (m.mpDistortion != nullptr && !m.mpDistortion->Create(1, 256, 256, 8, 8)) {
        delete m.mpDistortion;
        m.mpDistortion = nullptr;
      }
      if (m.mpDistortion != nullptr) DebugTrace("cEffectsManager: heat-haze distortion made (256 x 256, 8 x 8 grid)\n");
      SetSceneStep(SceneStep::kDistortion, m.mpDistortion != nullptr ? &DistortionStep : nullptr, m.mpDistortion);
      return true;
    case EffectsStep::kDistortionOff:
      if (m.mpDistortion != nullptr) m.mpDistortion->SetEnabled(false);
      return true;
    case EffectsStep::kDeleteDroplets:
      SetSceneStep(SceneStep::kDroplets, nullptr, nullptr);
      delete m.mpDroplets;
      m.mpDroplets = nullptr;
      return true;
    case EffectsStep::kDeleteWeather:
      SetSceneStep(SceneStep::kWeather, nullptr, nullptr);
      // The global is cleared only if it still names this manager's weather; one published by
      // someone else in the meantime is left in place.
      if (GetWeatherManager() == m.mpWeather) SetWeatherManager(nullptr);
      delete m.mpWeather;
      m.mpWeather = nullptr;
      return true;
    case EffectsStep::kDeleteWater:
      SetSceneStep(SceneStep::kWater, nullptr, nullptr);
      delete m.mpWater;
      m.mpWater = nullptr;
      return true;
    case EffectsStep::kDeleteLensDroplets:
      SetSceneStep(SceneStep::kLensDroplets, nullptr, nullptr);
      delete m.mpLensDroplets;
      m.mpLensDroplets = nullptr;
      return true;
    case EffectsStep::kDeleteDistortion:
      SetSceneStep(SceneStep::kDistortion, nullptr, nullptr);
      delete m.mpDistortion;
      m.mpDistortion = nullptr;
      return true;
    default: return false;
  }
}

}  // namespace

const char* GetEffectsStepName(EffectsStep step) {
  const int index = static_cast<int>(step);
  // Valid indices run from 0 to kCount - 1. A negative value, or kCount itself, gives an empty
  // string instead of reading outside the table.
  return index >= 0 && index < static_cast<int>(EffectsStep::kCount) ? kStepNames[index] : "";
}

EffectsServices::~EffectsServices() = default;

// Each helper returns false for steps that are not its own, which passes them on.
// kRenderSkidMarks, for instance, is declined by RunWeatherStep, reaches the default case, is
// declined by RunStripStep and is drawn by RunGroundEffectStep. A value that nobody knows, such as
// kCount, does nothing.
void EffectsServices::Run(EffectsStep step, cEffectsManager& m) {
  if (RunWeatherStep(step, m)) return;
  switch (step) {
    case EffectsStep::kCreateParticleManager:
      m.mpParticles = new (std::nothrow) ParticleManager(cEffectsManager::kParticleSystems);
      if (m.mpParticles == nullptr) DebugPrintf("cEffectsManager: no memory for the particle manager\n");
      return;
    case EffectsStep::kCreateParticleLoader:
      m.mpLoader = new (std::nothrow) ParticleSystemLoader();
      if (m.mpLoader == nullptr) DebugPrintf("cEffectsManager: no memory for the particle loader\n");
      return;
    case EffectsStep::kReadParticleFile: {
      // A file that does not open is passed over without a message.
      cFileSystemManager* files = cFileSystemManager::Instance();
      // The tests run left to right, so Exists is reached only with a file system and a name. If
      // one fails, the manager and loader stay in place without any descriptions from this file.
      if (m.mpLoader != nullptr && files != nullptr && m.mpParticleFile != nullptr && files->Exists(m.mpParticleFile)) {
        m.mpLoader->LoadFile(m.mpParticleFile);
      }
      return;
    }
    // Publishes the raw pointer that Init stored just before. The manager does not own it; its
    // destructor only clears the global.
    case EffectsStep::kPublishLevelQuery: gpLevelQuery = m.mpLevelQuery; return;
    case EffectsStep::kLoadWorldParticles: {
      // Loading may finish twice; the second reading replaces the first.
      delete m.mpWorldParticles;
      m.mpWorldParticles = new (std::nothrow) WorldParticles();
      if (m.mpWorldParticles == nullptr) {
        DebugPrintf("cEffectsManager: no memory for the world particles\n");
        return;
      }
      m.mpWorldParticles->Clear();
      // mpPlacementFile holds the name only while LoadSettings is running, so this step has to be
      // run from there.
      const int32_t kept = m.mpWorldParticles->Load(m.mpPlacementFile);
      DebugTrace("cEffectsManager: %d of %d world particle placements loaded\n", static_cast<int>(kept),
                 static_cast<int>(m.mpWorldParticles->GetFileCount()));
      return;
    }
    case EffectsStep::kEmitWorldParticles:
      if (m.mpWorldParticles != nullptr) m.mpWorldParticles->Emit();
      return;
    case EffectsStep::kDeleteWorldParticles:
      delete m.mpWorldParticles;
      m.mpWorldParticles = nullptr;
      return;
    case EffectsStep::kDeleteParticleManager:
      delete m.mpParticles;
      m.mpParticles = nullptr;
      return;
    case EffectsStep::kDeleteParticleLoader:
      delete m.mpLoader;
      m.mpLoader = nullptr;
      return;
    default:
      if (RunStripStep(step, m)) return;
      // Last in the chain, so its result is not needed: a step still unclaimed here is ignored.
      RunGroundEffectStep(step, m);
      return;
  }
}

// The default member initialisers have run by the time the body starts, so the first steps see
// null parts and the default particle file. The global is set only after those steps, so
// GetEffectsManager does not return this manager while they run. The services object is not owned
// and must outlive the manager, because the destructor also runs its steps through it.
cEffectsManager::cEffectsManager(EffectsServices* services)
    : mpServices(services != nullptr ? services : &sDefaultServices) {
  MakeParticles();
  gpEffectsManager = this;
  // From here the scene may call Render even before Init. With the default services that is
  // harmless, since the render steps test their parts for null.
  SetSceneStep(SceneStep::kWorldEffects, &RenderStep, this);
  DebugTrace("cEffectsManager: made; %u particle systems read\n",
             mpParticles != nullptr ? static_cast<unsigned>(mpParticles->GetCount()) : 0u);
}

// The order matters: the file step reads into the loader and skips the file if there is none. Used
// by both the constructor and ReloadParticleSettings.
void cEffectsManager::MakeParticles() {
  Run(EffectsStep::kCreateParticleManager);
  Run(EffectsStep::kCreateParticleLoader);
  Run(EffectsStep::kReadParticleFile);
}

// The effects go first and the particle manager and loader last, so the framework outlives every
// part. The globals and the world-effects step are cleared only after that, so GetEffectsManager
// can still return this manager while its parts are being deleted.
cEffectsManager::~cEffectsManager() {
  Run(EffectsStep::kDeleteSkidMarks);
  Run(EffectsStep::kDeleteBlobShadows);
  Run(EffectsStep::kDeleteDroplets);
  Run(EffectsStep::kDeleteWeather);
  Run(EffectsStep::kDeleteTrails);
  Run(EffectsStep::kDeleteWater);
  Run(EffectsStep::kDeleteLensDroplets);
  Run(EffectsStep::kDeleteWorldParticles);
  Run(EffectsStep::kDeleteDistortion);
  Run(EffectsStep::kDeleteRopeStrips);
  Run(EffectsStep::kDeleteFireStrips);
  Run(EffectsStep::kDeleteLightTrails);
  Run(EffectsStep::kDeleteParticleManager);
  Run(EffectsStep::kDeleteParticleLoader);
  // A manager made later takes over the global and the scene step. The test keeps the older one
  // from wiping the newer one's registration when it is destroyed.
  if (gpEffectsManager == this) {
    gpEffectsManager = nullptr;
    gpLevelQuery = nullptr;
    SetSceneStep(SceneStep::kWorldEffects, nullptr, nullptr);
  }
  DebugTrace("cEffectsManager: freed\n");
}

// The query is stored before the steps run because kPublishLevelQuery takes it from the field. The
// weather and world particles are not made here; they wait for LoadSettings.
void cEffectsManager::Init(void* levelQuery) {
  mpLevelQuery = levelQuery;
  Run(EffectsStep::kCreateSkidMarks);
  Run(EffectsStep::kCreateBlobShadows);
  Run(EffectsStep::kPublishLevelQuery);
  Run(EffectsStep::kCreateTrails);
  Run(EffectsStep::kCreateWater);
  Run(EffectsStep::kCreateDroplets);
  Run(EffectsStep::kCreateLensDroplets);
  Run(EffectsStep::kCreateFireStrips);
  Run(EffectsStep::kCreateLightTrails);
}

// Both arguments go into fields first, since the steps read them there: the viewport count sizes
// the weather and the droplets. The weather must be made before the water settings are loaded, as
// the water receives it.
void cEffectsManager::LoadSettings(const char* placementFile, int32_t viewportCount) {
  mpPlacementFile = placementFile;
  mViewportCount = viewportCount;
  Run(EffectsStep::kLoadWorldParticles);
  Run(EffectsStep::kCreateWeather);
  Run(EffectsStep::kLoadWaterSettings);
  Run(EffectsStep::kSetUpDroplets);
  // The name is borrowed for the length of this call only, so the pointer is dropped in case the
  // caller's string does not last.
  mpPlacementFile = nullptr;
}

void cEffectsManager::Update(float) {
  Run(EffectsStep::kUpdateBlobShadows);
  // The test is made here as well as inside the default step. Without world particles the step is
  // not issued at all, so substitute services will not see it either.
  if (mpWorldParticles != nullptr) Run(EffectsStep::kEmitWorldParticles);
}

void cEffectsManager::Render(float frameTime, int32_t subState) {
  mFrameTime = frameTime;
  // Any sub-state other than 4 leaves out the skid marks alone; the fire strips, light trails and
  // rope strips are still drawn.
  if (subState == 4) Run(EffectsStep::kRenderSkidMarks);
  Run(EffectsStep::kRenderFireStrips);
  Run(EffectsStep::kRenderLightTrails);
  if (mpRopeStrips != nullptr) Run(EffectsStep::kRenderRopeStrips);
}

void cEffectsManager::Reset() {
  Run(EffectsStep::kResetSkidStrips);
  Run(EffectsStep::kClearLightTrails);
  if (mpDroplets != nullptr) Run(EffectsStep::kResetDroplets);
  // The lens droplets have no reset step, so they are reset directly and substitute services see
  // nothing of it.
  if (mpLensDroplets != nullptr) mpLensDroplets->Reset();
}

// The world particles are dropped and not loaded again here, so Update emits none until
// LoadSettings runs once more. If the file does not open, a new manager and loader still replace
// the old ones.
int32_t cEffectsManager::ReloadParticleSettings(const char* fileName) {
  Run(EffectsStep::kDeleteWorldParticles);
  Run(EffectsStep::kDeleteParticleManager);
  Run(EffectsStep::kDeleteParticleLoader);
  mpParticleFile = fileName != nullptr ? fileName : kParticleFile;
  MakeParticles();
  // Back to the level's own file, so that the caller's string is not kept beyond this call.
  mpParticleFile = kParticleFile;
  return 0;
}

// The effect is made on the first call and kept, but every call switches it off. It therefore ends
// up disabled, and whoever wants it shown must enable it afterwards.
void cEffectsManager::CreateDistortion() {
  if (mpDistortion == nullptr) Run(EffectsStep::kCreateDistortion);
  Run(EffectsStep::kDistortionOff);
}

// May be called repeatedly: once the strips exist it does nothing, and after a failed allocation
// the next call tries again. From then on Render also issues the rope step.
void cEffectsManager::EnsureRopeStrips() {
  if (mpRopeStrips == nullptr) Run(EffectsStep::kCreateRopeStrips);
}

cEffectsManager* GetEffectsManager() { return gpEffectsManager; }
void* GetEffectsLevelQuery() { return gpLevelQuery; }
