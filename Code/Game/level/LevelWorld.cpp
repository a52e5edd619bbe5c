// LevelWorld: construction, LevelSetup with the skin and the placement of
// the world objects, the world geometry and sky calls, and the teardown.
#include "level/LevelWorld.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Kiln/Utf8.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "level/LevelHooks.h"
#include "physics/collision/CollisionTriMesh.h"
#include "render/image/Image.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"
#include "render/texstore/Texstore.h"
#include "world/LevelFolder.h"
#include "world/LocatorLights.h"
#include "world/Smasher.h"
#include "world/WorldRegistry.h"
#include "world/WorldText.h"
#include "worldfx/effects/DistortionEffect.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/geometry/WorldGeometry.h"
#include "worldfx/texanim/TexAnims.h"
#include "worldfx/vehiclefx/VehicleLights.h"
#include "worldfx/view/SkyDomeModels.h"

namespace {

// Turns a level folder into a running level and takes it apart again. LevelSetup builds file names
// from mFolder and mLevelName, loads animations, registry, points, geometry and collision skin in
// that order, then places the world object records, makes the lights, runs the level script and
// builds the spatial table over the placed instances. Collision queries reach the skin and that
// table through mLevelCollision, so code that frees either one must also clear its pointer there.
// The statics below outlive a single LevelWorld, which lets a skin pass from one to the next.
LevelWorld* gpLevelWorld = nullptr;
// Neither this flag nor the next is reset by a setup or a teardown, so a value set before a level
// world exists applies to every later setup until it is changed.
bool gbInstanceLoadingDisabled = false;
bool gbLoadAllSmashers = false;

// The skin kept between two loads of one level: the file, the mesh in it
// and the name of the level it belongs to.
struct KeptSkin {
  // Both pointers are owned here and travel as a pair: KeepCollisionSkin fills them, and
  // LoadCollisionSkin either takes them back or has FreeKept delete them.
  uint8_t* mpData = nullptr;
  CollisionTriMesh* mpMesh = nullptr;
  char mLevelName[LevelWorld::kPathBytes] = {};
};
KeptSkin gKept;

const cVector3 kOrigin{0.0f, 0.0f, 0.0f};
const cVector3 kAllSmashersPosition{5.0f, -9.0f, 5.0f};

constexpr const char* kSystemPath = "System";
constexpr const char* kSharedTexturesPath = "Levels\\Shared\\Textures";

// One NaN or infinity in any component makes the whole vector or matrix fail, which is how
// PlaceWorldObjects rejects a broken pose.
bool Finite(float v) { return std::isfinite(v); }
bool Finite(const cVector3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }
bool Finite(const cMatrix33& m) { return Finite(m.row[0]) && Finite(m.row[1]) && Finite(m.row[2]); }

void SetZone(const char* name) {
  if (HeapInterface* heap = HeapInterface::Existing()) heap->SetZoneName(name);
}

cTexture* LoadEnvironmentTexture(const char* name) {
  return GetTextureManager() != nullptr ? GetTextureManager()->LoadTexture(name, kImageFormatAuto, 1, 0, -1) : nullptr;
}

// Takes the pointer by reference and nulls it even when there is no texture manager, so a second
// call does nothing.
void FreeTexture(cTexture*& texture) {
  if (texture != nullptr && GetTextureManager() != nullptr) GetTextureManager()->FreeTexture(texture);
  texture = nullptr;
}

SearchPathList* TexturePaths() {
  return GetTextureManager() != nullptr ? &GetTextureManager()->GetSearchPaths() : nullptr;
}
SearchPathList* ModelPaths() { return GetModelManager() != nullptr ? &GetModelManager()->GetSearchPaths() : nullptr; }

void AddPath(SearchPathList* list, const char* path) {
  if (list != nullptr) list->AddPath(path);
}
void RemovePath(SearchPathList* list, const char* path) {
  if (list != nullptr) list->RemovePath(path);
}

void FreeKept() {
  delete gKept.mpMesh;
  delete[] gKept.mpData;
  gKept = KeptSkin();
}

// Copies the twelve bytes rather than casting the address, so a record need not be aligned for
// floats.
cVector3 ReadVector(const uint8_t* at) {
  float f[3];
  std::memcpy(f, at, sizeof f);
  return {f[0], f[1], f[2]};
}

// A bounded search for a keyword in a text of at most 32 bytes.
const char* FindKeyword(const char* text, const char* keyword) { return std::strstr(text, keyword); }

}  // namespace

// ---------------------------------------------------------------------------
// World object records

WorldObjectRecord WorldObjectRecord::Read(const uint8_t* bytes) {
  // Field offsets in a record: tag 0, model name 32, position 64, size 76, orientation rows 88,
  // 100 and 112, colour 124. Bytes 80 to 87 are not read. The caller must supply all 128 bytes, in
  // the machine's own byte order.
  WorldObjectRecord record;
  std::memcpy(record.mTag, bytes, kTextBytes);
  // A text that fills its whole field has no terminator in the file, so one is written just past
  // the copied bytes.
  record.mTag[kTextBytes] = '\0';
  std::memcpy(record.mModel, bytes + 32, kTextBytes);
  record.mModel[kTextBytes] = '\0';
  // Four characters replace four, so the length and the terminator stay as they were: "rock.clm"
  // becomes "rock.rom".
  if (char* extension = strfindi(record.mModel, ".clm")) std::memcpy(extension, ".rom", 4);
  record.mPosition = ReadVector(bytes + 64);
  std::memcpy(&record.mSize, bytes + 76, 4);
  for (int32_t row = 0; row < 3; ++row) record.mOrientation.row[row] = ReadVector(bytes + 88 + 12 * row);
  std::memcpy(&record.mColour, bytes + 124, 4);
  return record;
}

// A case-sensitive substring test: the keyword counts wherever it stands in the tag, even inside a
// longer word.
bool WorldObjectRecord::HasTag(const char* keyword) const { return FindKeyword(mTag, keyword) != nullptr; }

// For the tag "SMASHER  crate" and the keyword "SMASHER" this gives "crate". The result points
// into this record's own mTag, so it must not be used after the record is gone. A missing keyword
// gives an empty string.
const char* WorldObjectRecord::NameAfter(const char* keyword) const {
  const char* at = FindKeyword(mTag, keyword);
  if (at == nullptr) return "";
  at += std::strlen(keyword);
  while (*at == ' ' || *at == '\t') ++at;
  return at;
}

// ---------------------------------------------------------------------------
// Construction and teardown

LevelWorld* GetLevelWorld() { return gpLevelWorld; }

LevelWorld::LevelWorld() : Entity(kEntityKindLevelWorld) {
  SetId(MakeObjectId(kEntityClassTag));
  // Keeps the level world out of the auto-delete sweep, because its owner deletes it explicitly.
  mbAutoDelete = 0;
  gpLevelWorld = this;
  SetLevelFolder(mFolder);
  Initialise();
}

LevelWorld::~LevelWorld() {
  Shutdown();
  // A newer level world may have taken over the global by now; in that case its pointer and its
  // folder must stay.
  if (gpLevelWorld == this) {
    gpLevelWorld = nullptr;
    SetLevelFolder(nullptr);
  }
}

// Failed allocations do not fail the call: the members stay null and the code that uses them
// checks. The halo array is left unmade until LevelSetup, so CreateHalo refuses before then.
bool LevelWorld::Initialise() {
  SetZone("Level");
  mpWorld = new (std::nothrow) WorldGeometry();
  if (mpWorld == nullptr) DebugPrintf("LevelWorld: no memory for the world geometry; the level has none\n");
  mpSkin = new (std::nothrow) CollisionTriMesh();
  mpSkinData.Reset();
  mpHalos.Reset();
  mNumHalos = 0;
  mpEnvTexture1 = LoadEnvironmentTexture("Env\\Env1");
  mpEnvTexture2 = LoadEnvironmentTexture("Env\\Env2");
  mFolder[0] = '\0';
  mLevelName[0] = '\0';
  SetZone("");
  return true;
}

void LevelWorld::Shutdown() {
  // mLevelCollision is a member of this object, so it must not stay registered once its parts and
  // then the object itself go. Another level's registration is left alone.
  if (GetLevelCollision() == &mLevelCollision) SetLevelCollision(nullptr);
  FreeInstances();
  FreeHalos();
  mpHalos.Reset();
  if (mpRegistry != nullptr) {
    // The visibility questions go to the current registry, so it is unset before the delete rather
    // than left dangling.
    if (GetCurrentWorldRegistry() == mpRegistry) SetCurrentWorldRegistry(nullptr);
    delete mpRegistry;
    mpRegistry = nullptr;
  }
  FreePoints();
  FreeSkin();
  mbWorldLoaded = 0;
  delete mpWorld;
  mpWorld = nullptr;
  delete mpSky;
  mpSky = nullptr;
  FreeScriptTable();
  // The placed models were handed these textures, so they are freed after the instances.
  FreeTexture(mpEnvTexture1);
  FreeTexture(mpEnvTexture2);
  RemoveSearchPaths();
  Entity::Shutdown();
}

void LevelWorld::FreeInstances() {
  // The spatial table is built over the instances: it goes with them.
  delete mpSpatialTable;
  mpSpatialTable = nullptr;
  // mLevelCollision may still be registered, and without this it would point at the deleted table.
  mLevelCollision.mpStatics = nullptr;
  if (mpInstances) {
    DrawListHooks& drawList = GetDrawListHooks();
    // The draw list was given the address of each array element, so every placed instance must
    // leave it before the array is destroyed.
    for (int32_t i = mNumInstances - 1; i >= 0; --i) drawList.Remove(&mpInstances[i]);
  }
  mpInstances.Reset();
  mNumInstances = mInstanceCapacity = 0;
}

// Deletes the halos but keeps the pointer array, which a repeated LevelSetup fills again. Each
// halo is taken out of the hooks' list before it is deleted.
void LevelWorld::FreeHalos() {
  HaloHooks& halos = GetHaloHooks();
  for (int32_t i = 0; mpHalos && i < mNumHalos; ++i) {
    halos.RemoveHalo(mpHalos[i]);
    halos.DeleteHalo(mpHalos[i]);
    mpHalos[i] = nullptr;
  }
  mNumHalos = 0;
}

void LevelWorld::FreeSkin() {
  delete mpSkin;
  mpSkin = nullptr;
  mpSkinData.Reset();
  mLevelCollision.mpSkin = nullptr;
}

void LevelWorld::FreeScriptTable() {
  mpScriptTable.Reset();
  mNumScriptTable = 0;
}

// Moves the mesh and its bytes out of this level under the level's name, so that Shutdown finds
// nothing of them to free. It has to run before the level world is deleted, and the level has no
// skin collision from then on.
void LevelWorld::KeepCollisionSkin() {
  if (mpSkin == nullptr) return;
  // A skin kept earlier and never taken would otherwise be lost.
  FreeKept();
  gKept.mpData = mpSkinData.Take();
  gKept.mpMesh = mpSkin;
  strncopyz(gKept.mLevelName, mLevelName, kPathBytes - 1);
  mpSkin = nullptr;
  mLevelCollision.mpSkin = nullptr;
}

void LevelWorld::FreeKeptCollisionSkin() { FreeKept(); }
bool LevelWorld::HasKeptCollisionSkin() { return gKept.mpMesh != nullptr; }

void LevelWorld::SetInstanceLoadingDisabled(bool on) { gbInstanceLoadingDisabled = on; }
bool LevelWorld::IsInstanceLoadingDisabled() { return gbInstanceLoadingDisabled; }
void LevelWorld::SetLoadAllSmashers(bool on) { gbLoadAllSmashers = on; }
bool LevelWorld::GetLoadAllSmashers() { return gbLoadAllSmashers; }

// Any index outside the placed instances gives null. The pointer holds until the instances are
// freed, which also happens when the level is set up again.
const ModelInstance* LevelWorld::GetInstance(int32_t i) const {
  return i >= 0 && i < mNumInstances ? &mpInstances[i] : nullptr;
}

// ---------------------------------------------------------------------------
// The scene render's calls

void LevelWorld::Update() {}

int32_t LevelWorld::Render() { return mpWorld != nullptr ? mpWorld->Render(false) : 0; }

const cVector3& LevelWorld::GetPosition() const { return kOrigin; }
const cMatrix33& LevelWorld::GetOrientation() const { return kMatrix33Identity; }

int32_t LevelWorld::RenderAlphaLayer2() { return mpWorld != nullptr ? mpWorld->RenderAlpha(true) : 0; }

// The flag given to RenderAlpha picks the layer: false here, true for layer 2, which the scene
// pass draws in its late translucent step.
int32_t LevelWorld::RenderAlphaLayer1() { return mpWorld != nullptr ? mpWorld->RenderAlpha(false) : 0; }

int32_t LevelWorld::UpdateWorldPatches(const RenderCamera&) {
  if (mpWorld != nullptr) mpWorld->UpdatePatches(0.0f);
  return 0;
}

void LevelWorld::RenderWorldFaceMes() {
  if (mpWorld != nullptr) mpWorld->RenderFaceMes();
}

void LevelWorld::UpdateSky(float dt) {
  if (mpSky != nullptr) mpSky->Update(dt);
}

// The result says that a sky object exists, not that it drew something: LoadSkyDome keeps the
// object even when its model did not load, and this still returns 1.
int32_t LevelWorld::RenderSky(const RenderCamera& camera) {
  if (mpSky == nullptr) return 0;
  mpSky->Render(camera);
  return 1;
}

// The old sky goes first, so a failed load leaves the level without it. The result is true in
// every case; failures show up only in the debug output.
bool LevelWorld::LoadSkyDome(const char* name) {
  delete mpSky;
  mpSky = nullptr;
  SearchPathList* textures = TexturePaths();
  // The folder is on the texture search list just for this load and comes off again below,
  // whatever the outcome.
  AddPath(textures, "SkyDomes");
  mpSky = new (std::nothrow) SkyDomeModels();
  if (mpSky == nullptr) {
    DebugPrintf("LoadSkyDome: no memory for the sky models; the level has no sky\n");
  } else if (mpSky->SetModel(name != nullptr ? name : "")) {
    DebugPrintf("LoadSkyDome: sky dome %s made\n", name);
  } else {
    DebugPrintf("LoadSkyDome: the sky dome model '%s' did not load; the sky draws nothing\n",
                name != nullptr ? name : "");
  }
  RemovePath(textures, "SkyDomes");
  return true;
}

bool LevelWorld::LoadSkyDomeClouds(const char* name, float a, float b) {
  SearchPathList* textures = TexturePaths();
  AddPath(textures, "SkyDomes");
  // Clouds are added to an existing sky object, so LoadSkyDome has to come first. Without one
  // nothing is added, yet the call still returns true.
  if (mpSky != nullptr && mpSky->AddCloudLayer(name != nullptr ? name : "", a, b))
    DebugPrintf("LoadSkyDomeClouds: cloud layer %s added\n", name != nullptr ? name : "");
  RemovePath(textures, "SkyDomes");
  return true;
}

// ---------------------------------------------------------------------------
// Environment values and halos

void LevelWorld::SetFogColour(float a, float r, float g, float b) {
  // Alpha is the first argument but the last member, and it is stored unscaled, while the three
  // colour parts are multiplied by kFogColourScale.
  mFogColour = {r * kFogColourScale, g * kFogColourScale, b * kFogColourScale, a};
}

void LevelWorld::SetSunBrightness(float scalar) {
  // Clamps to 0 to 1: 1.5 becomes 1 and -0.2 becomes 0. A NaN fails both comparisons and so
  // becomes 0 too.
  mSunBrightness = scalar > 1.0f ? 1.0f : scalar > 0.0f ? scalar : 0.0f;
  // The vehicles' lights take their alpha from it when they are made.
  SetVehicleLightBrightness(mSunBrightness);
}

// The effects manager of the level's session makes the distortion; the
// start distance is its strength.
void LevelWorld::ApplyHeatHaze() {
  cEffectsManager* effects = GetEffectsManager();
  if (effects == nullptr) return;
  effects->CreateDistortion();
  DistortionEffect* distortion = effects->mpDistortion;
  if (distortion == nullptr) return;
  distortion->SetStrength(mHeatHazeStartDistance);
  // The colour is copied into the effect, so a later change to the level's haze values needs
  // another call to show. The effect is switched on or off last, once its values are in place.
  distortion->mSettings[0] = mHeatHazeColour.r;
  distortion->mSettings[1] = mHeatHazeColour.g;
  distortion->mSettings[2] = mHeatHazeColour.b;
  distortion->mSettings[3] = mHeatHazeColour.a;
  distortion->SetEnabled(mbHeatHazeEnabled);
  DebugTrace("Heat haze: strength %.2f, %s\n", static_cast<double>(mHeatHazeStartDistance),
             mbHeatHazeEnabled ? "on" : "off");
}

cHalo* LevelWorld::CreateHalo(HaloClass kind) {
  if (mpHalos == nullptr) {
    DebugPrintf("Halo: no level is loaded; no halo made\n");
    return nullptr;
  }
  // Tested before the halo is made, because a halo without a slot in the array would have nobody
  // to delete it.
  if (mNumHalos >= kMaxHalos) {
    DebugPrintf("Halo: the level holds %d halos already; no halo made\n", kMaxHalos);
    return nullptr;
  }
  HaloDesc desc;
  desc.mClass = kind;
  HaloHooks& halos = GetHaloHooks();
  cHalo* halo = halos.CreateHalo(desc);
  // The level's array takes the halo first, so FreeHalos will find it; only then does it go to the
  // hooks' own list.
  if (halo == nullptr || !LevelEnvironment::AddHalo(halo)) return nullptr;
  halos.AddHalo(halo);
  return halo;
}

bool LevelEnvironment::AddHalo(cHalo* halo) {
  if (halo == nullptr) return false;
  // Mended: the array is checked before the write.
  if (mpHalos == nullptr || mNumHalos >= kMaxHalos) {
    DebugPrintf("Halo: the level's halo array is full or not made; the halo is not kept\n");
    return false;
  }
  mpHalos[mNumHalos++] = halo;
  return true;
}

bool LevelWorld::FlickerSetRanges(cHalo* halo, float a, float b, float c, float d, float e, float f) {
  // The halo is looked up by address among this level's halos before it is passed on; a null or
  // unknown one gives false.
  for (int32_t i = 0; halo != nullptr && i < mNumHalos; ++i) {
    if (mpHalos[i] != halo) continue;
    GetHaloHooks().FlickerSetRanges(halo, a, b, c, d, e, f);
    return true;
  }
  DebugPrintf("Halo.FlickerSetRanges: not a halo of this level\n");
  return false;
}

// ---------------------------------------------------------------------------
// LevelSetup

void LevelWorld::FreePoints() {
  if (mpPoints != nullptr) GetPointFileHooks().Free(mpPoints);
  mpPoints = nullptr;
}

const cVector3* LevelWorld::FindPoint(const char* name) const {
  return mpPoints != nullptr && name != nullptr ? mpPoints->FindPoint(name) : nullptr;
}

bool LevelWorld::FormatPath(char* out, const char* format, const char* second) const {
  // The first %s of the format receives mFolder and the next one the second argument. On false the
  // caller skips that file, since the buffer holds no usable name.
  if (FormatWorldName(out, kPathBytes, format, mFolder, second)) return true;
  DebugPrintf("LevelSetup: a file name of '%s' is longer than %d bytes\n", mFolder, kPathBytes - 1);
  return false;
}

// For the path "City\Docks" the folder becomes "Levels\City\Docks", the level name "Docks" and the
// skin file "\Levels\City\Docks\World\Docks.kdt". False is returned only when the names would not
// fit. Missing files and script errors leave their part out, and the result is still true.
bool LevelWorld::LevelSetup(const char* path) {
  if (path == nullptr) path = "";
  if (!FormatWorldName(mFolder, kPathBytes, "Levels\\%s", path)) {
    DebugPrintf("LevelSetup: the level path '%.64s...' is longer than %d bytes; no level loaded\n", path,
                kPathBytes - 8);
    return false;
  }
  // Every name below must fit as well: the longest is the script's.
  char probe[kPathBytes];
  // Uses the folder twice although the real name ends in the shorter level name, so the test errs
  // on the strict side. A folder of 17 characters needs 2 * 17 + 14 = 48. Once this passes, the
  // path formatting below can go unchecked.
  if (!FormatWorldName(probe, kPathBytes, "\\%s\\Scripts\\%s.luc", mFolder, mFolder)) {
    DebugPrintf("LevelSetup: the level path '%.64s...' is too long for its file names; no level loaded\n", path);
    mFolder[0] = '\0';
    return false;
  }
  SetZone("LevelSetup");
  const char* slash = nullptr;
  for (const char* c = path; *c != '\0'; ++c)
    if (*c == '\\' || *c == '/') slash = c;
  // The level name is whatever follows the last separator of either kind, or the whole path when
  // there is none.
  strncopyz(mLevelName, slash != nullptr ? slash + 1 : path, kPathBytes - 1);

  // The distortion belongs to the effects manager and may still be on from before; it stays off
  // until ApplyHeatHaze sets it again.
  if (cEffectsManager* effects = GetEffectsManager(); effects != nullptr && effects->mpDistortion != nullptr) {
    effects->mpDistortion->SetEnabled(false);
  }
  // The texture animations before the world file, whose animation table
  // names them.
  TexAnimManager* animations = TexAnimManager::Instance();
  // mFilePath is one scratch buffer, rewritten for each file below.
  if (animations != nullptr && FormatPath(mFilePath, "\\%s\\World\\anims.txt", "")) animations->Load(mFilePath);

  // The loading bracket, taken out again at the end ("System" stays).
  RemoveSearchPaths();
  // These strings are members because RemoveSearchPaths must later name the same paths. The old
  // paths therefore have to be removed before the buffers are overwritten.
  FormatWorldName(mTexturesPath, kPathBytes, "/%s/Textures", mFolder);
  FormatWorldName(mModelsPath, kPathBytes, "/%s/Models", mFolder);
  FormatWorldName(mInkPath, kPathBytes, "/%s/Models/Ink", mFolder);
  AddPath(TexturePaths(), kSharedTexturesPath);
  AddPath(TexturePaths(), mTexturesPath);
  AddPath(ModelPaths(), mModelsPath);
  AddPath(TexturePaths(), mModelsPath);
  AddPath(TexturePaths(), kSystemPath);
  AddPath(ModelPaths(), mInkPath);
  mbPathsAdded = true;

  if (mpRegistry != nullptr) {
    if (GetCurrentWorldRegistry() == mpRegistry) SetCurrentWorldRegistry(nullptr);
    delete mpRegistry;
  }
  mpRegistry = new (std::nothrow) WorldRegistry();
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (mpRegistry != nullptr && FormatPath(mFilePath, "\\%s\\World\\%s.nin", mLevelName) && files != nullptr &&
      files->Exists(mFilePath)) {
    mpRegistry->Load(mFilePath);
  }
  // After a failed allocation this sets null, which the scene's visibility check answers with
  // everything visible. A level with no .nin file gets an empty registry.
  SetCurrentWorldRegistry(mpRegistry);
  FreePoints();
  if (FormatPath(mFilePath, "\\%s\\World\\%s.pts", mLevelName) && files != nullptr && files->Exists(mFilePath))
    mpPoints = GetPointFileHooks().Load(mFilePath);

  if (mpWorld != nullptr && FormatPath(mFilePath, "/%s/World/%s.row", mLevelName)) mpWorld->Load(mFilePath);
  LoadCollisionSkin();
  if (mpWorld != nullptr) mpWorld->LoadAmbient();
  mbWorldLoaded = 1;
  // Reads the renderer's colour and writes it back multiplied, so running this twice on one colour
  // would scale it twice. It comes before the level script, so colours the script sets are not
  // scaled here.
  const cARGB ambient = Renderer::GetAmbientColour();
  Renderer::SetAmbientColour(
      {ambient.r * kAmbientScale, ambient.g * kAmbientScale, ambient.b * kAmbientScale, ambient.a * kAmbientScale});
  const cARGB sun = Renderer::GetSunColour();
  Renderer::SetSunColour(sun.r * kAmbientScale, sun.g * kAmbientScale, sun.b * kAmbientScale, sun.a * kAmbientScale);

  // The records belong to the world geometry, and PlaceWorldObjects ends by freeing them, so the
  // pointer must not be used after that call.
  const int32_t objectCount = mpWorld != nullptr ? mpWorld->GetInstanceCount() : 0;
  const uint8_t* objects = mpWorld != nullptr ? mpWorld->GetInstanceRecords() : nullptr;
  PlaceWorldObjects(objects, objects != nullptr ? objectCount : 0);

  // A level set up again lets the halos of the last setup go.
  FreeHalos();
  // The trailing parentheses start every slot as null. An array from an earlier setup is used
  // again.
  if (mpHalos == nullptr) mpHalos.Reset(new (std::nothrow) cHalo*[kMaxHalos]());
  if (mpHalos == nullptr) DebugPrintf("LevelSetup: no memory for the halo array; the level has no halos\n");
  // Needs the halo array and the placed instances. Halos the script makes share what is left of
  // kMaxHalos.
  MakeLevelLights();

  if (FormatPath(mFilePath, "\\%s\\Scripts\\%s.luc", mLevelName)) {
    if (const char* error = DoScript(mFilePath, 0))
      DebugPrintf("LevelSetup: the level script %s failed (%s); loading carries on\n", mFilePath, error);
  }
  if (gbLoadAllSmashers) PlaceAllSmashersBox();

  // The level's paths stay on until here so that loads made by the script can find its folders.
  RemoveSearchPaths();
  BuildSpatialTable();
  SetZone("");
  DebugPrintf(
      "LevelSetup: %s loaded: %d world objects, %d instances placed, %d halos, collision skin of %d triangles, %d "
      "camera boxes\n",
      mFolder, static_cast<int>(objectCount), static_cast<int>(mNumInstances), static_cast<int>(mNumHalos),
      static_cast<int>(mpSkin != nullptr ? mpSkin->mTriangleCount : 0),
      static_cast<int>(mpRegistry != nullptr ? mpRegistry->GetNumCameraBoxes() : 0));
  return true;
}

void LevelWorld::RemoveSearchPaths() {
  // The flag lets each set of added paths be removed once, so the extra calls at setup and
  // shutdown do nothing.
  if (!mbPathsAdded) return;
  mbPathsAdded = false;
  RemovePath(TexturePaths(), kSharedTexturesPath);
  RemovePath(TexturePaths(), mTexturesPath);
  RemovePath(ModelPaths(), mModelsPath);
  RemovePath(TexturePaths(), mModelsPath);
  RemovePath(ModelPaths(), mInkPath);
}

void LevelWorld::LoadCollisionSkin() {
  if (gKept.mpMesh != nullptr) {
    if (std::strcmp(gKept.mLevelName, mLevelName) == 0) {
      // Drops the mesh Initialise made before the kept one takes its place. gKept is then emptied
      // by assignment, because FreeKept would delete the skin just taken. Its bump bytes were
      // already set when it was first loaded.
      FreeSkin();
      mpSkinData.Reset(gKept.mpData);
      mpSkin = gKept.mpMesh;
      gKept = KeptSkin();
      mLevelCollision.mpSkin = mpSkin;
      SetLevelCollision(&mLevelCollision);
      DebugPrintf("LevelSetup: the kept collision skin of %s is used again\n", mLevelName);
      return;
    }
    // Another level's skin never stands in for this one's.
    FreeKept();
  }
  if (mpSkin == nullptr) mpSkin = new (std::nothrow) CollisionTriMesh();
  mpSkinData.Reset();
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (mpSkin == nullptr || files == nullptr || !FormatPath(mFilePath, "\\%s\\World\\%s.kdt", mLevelName)) return;
  uint32_t size = 0;
  char* data = LoadWholeFile(files->Open(mFilePath, kOpenRead, 1), &size, false, 1, 4);
  if (data == nullptr) {
    DebugPrintf("LevelSetup: no collision skin '%s'; the level has none\n", mFilePath);
    return;
  }
  if (!mpSkin->SetSkinData(data, size)) {
    DebugPrintf("LevelSetup: the collision skin '%s' is refused; the level has none\n", mFilePath);
    // The buffer changes owner only when the mesh accepts it, so a refused one is deleted here.
    delete[] data;
    return;
  }
  mpSkinData.Reset(reinterpret_cast<uint8_t*>(data));
  if (mpSkin->CheckNormals() == 0) DebugPrintf("DODGY PLANE NORMAL IN COLLISION SKIN\n");
  // Each triangle's bump byte starts as its material.
  constexpr size_t kTriangleBytes = CollisionTriMesh::kSkinTriangleBytes;
  for (int32_t i = 0; i < mpSkin->mTriangleCount; ++i) {
    // Four bytes stand before the first triangle, so triangle 2 starts at 4 + 2 * kTriangleBytes.
    uint8_t* triangle = mpSkinData.Get() + 4 + kTriangleBytes * static_cast<size_t>(i);
    triangle[89] = triangle[88];
  }
  mLevelCollision.mpSkin = mpSkin;
  SetLevelCollision(&mLevelCollision);
}

// ---------------------------------------------------------------------------
// Placing the world objects

void LevelWorld::RegisterNothing() {
  // Each record that passes the early skips in PlaceWorldObjects leads to one RegisterInstance
  // call there, with null when there is no instance to give. A failed model thus does not shift
  // the calls for the records after it.
  if (mpRegistry != nullptr) mpRegistry->RegisterInstance(nullptr);
}

void LevelWorld::PlaceWorldObjects(const uint8_t* records, int32_t count) {
  // Missing records count as none, but the old instances and script table are still cleared.
  if (records == nullptr || count < 0) count = 0;
  FreeInstances();

  static const char* const kKeywords[] = {"SCENERY", "PHYSICAL", "SCRIPT", "SMASHER", "ENVONLY"};
  // The first pass counts the records without a keyword so that the array is allocated once. It
  // must not grow later, because the draw list and the registry are given the addresses of its
  // elements.
  int32_t plain = 0;
  for (int32_t i = 0; i < count; ++i) {
    const WorldObjectRecord record = WorldObjectRecord::Read(records + i * kWorldObjectRecordBytes);
    bool tagged = false;
    for (const char* keyword : kKeywords) tagged = tagged || record.HasTag(keyword);
    if (!tagged) ++plain;
  }
  if (plain > 0) {
    // The count is an upper limit: with 5 plain records and one model that fails, the capacity is
    // 5 and mNumInstances ends at 4. If the allocation fails the capacity is 0, and each plain
    // record registers nothing.
    mpInstances.Reset(new (std::nothrow) ModelInstance[static_cast<size_t>(plain)]);
    if (!mpInstances) DebugPrintf("LevelSetup: no memory for %d placed instances\n", static_cast<int>(plain));
    mInstanceCapacity = mpInstances ? plain : 0;
  }

  const bool disabled = gbInstanceLoadingDisabled;
  ScriptObjectHooks& scripts = GetScriptObjectHooks();
  for (int32_t i = 0; i < count; ++i) {
    const WorldObjectRecord record = WorldObjectRecord::Read(records + i * kWorldObjectRecordBytes);
    if (record.HasTag("SCENERY")) continue;
    // With several keywords the first match in this order wins: SCENERY, PHYSICAL, SCRIPT,
    // SMASHER, ENVONLY. The tag "SCRIPT SMASHER x" makes a script object named "SMASHER x".
    const bool physical = record.HasTag("PHYSICAL");
    const bool script = !physical && record.HasTag("SCRIPT");
    const bool smasher = !physical && !script && record.HasTag("SMASHER");
    if (!physical && !script && !smasher && record.HasTag("ENVONLY")) continue;
    // Disabling leaves out the physical, script and smasher objects, without registering them;
    // plain instances are still placed.
    if ((physical || script || smasher) && disabled) continue;
    if (!Finite(record.mPosition) || !Finite(record.mOrientation)) {
      DebugPrintf("LevelSetup: world object %d ('%s') has a pose that is not finite; left out\n", static_cast<int>(i),
                  record.mTag);
      RegisterNothing();
      continue;
    }
    if (physical) {
      RegisterNothing();
      scripts.CreatePhysical(record.NameAfter("PHYSICAL"), record.mPosition, record.mOrientation, true);
    } else if (script) {
      RegisterNothing();
      scripts.Create(record.NameAfter("SCRIPT"), record.mPosition, record.mOrientation);
    } else if (smasher) {
      Smasher* made = Smasher::CreateByName(record.NameAfter("SMASHER"), record.mPosition, record.mOrientation);
      if (mpRegistry != nullptr) mpRegistry->RegisterInstance(made != nullptr ? &made->mModel : nullptr);
    } else {
      PlacePlainInstance(record);
    }
  }

  if (mpInstances && mNumInstances == 0) {
    mpInstances.Reset();
    mInstanceCapacity = 0;
  }
  FreeScriptTable();
  const int32_t resources = scripts.GetResourceCount();
  if (resources > 0) {
    // One slot for each script resource, all null at first.
    mpScriptTable.Reset(new (std::nothrow) Entity*[static_cast<size_t>(resources)]());
    mNumScriptTable = mpScriptTable ? resources : 0;
  }
  if (mpWorld != nullptr) mpWorld->FreeInstances();
}

void LevelWorld::PlacePlainInstance(const WorldObjectRecord& record) {
  if (mNumInstances >= mInstanceCapacity) {
    RegisterNothing();
    return;
  }
  // The slot is filled in place and counted only at the very end, so a record that fails leaves it
  // free for the next one.
  ModelInstance& instance = mpInstances[mNumInstances];
  if (instance.LoadModel(record.mModel, kInstanceLoadFlags, 0, nullptr, 0) == 0) {
    DebugPrintf("Failed to load model '%s'\n", record.mModel);
    RegisterNothing();
    return;
  }
  // The model's size is its bounding radius: the record's size over it
  // scales the model to the size it was placed at.
  const float modelSize = instance.mpModel->GetBoundingRadius();
  // Written as a negated comparison so that a NaN radius is refused along with zero and negative
  // ones. This protects the division below.
  if (!(modelSize > 0.0f) || !Finite(modelSize) || !Finite(record.mSize)) {
    DebugPrintf("LevelSetup: model '%s' of size %g placed at size %g is left out\n", record.mModel,
                static_cast<double>(modelSize), static_cast<double>(record.mSize));
    instance.Release();
    RegisterNothing();
    return;
  }
  instance.mRenderFlags = (instance.mRenderFlags & ~kInstanceFlagsCleared) | kInstanceFlagsSet;
  // A record of size 6 with a model of radius 2 gives a scale of 3. The scale goes into the matrix
  // after the orientation, and the position stays unscaled.
  instance.mScale = record.mSize / modelSize;
  instance.mPosition = record.mPosition;
  instance.mMatrix = record.mOrientation;
  instance.mMatrix.Scale(instance.mScale);
  GetDrawListHooks().Add(&instance);
  instance.SetupAnimation(0, 0);
  constexpr float kByte = 1.0f / 255.0f;
  const uint32_t c = record.mColour;
  // The colour is packed with alpha in the top byte, then red, green and blue: 0x80FF4000 gives
  // red 1, green about 0.25, blue 0 and alpha about 0.5.
  instance.mTint1 = {static_cast<float>((c >> 16) & 0xFF) * kByte, static_cast<float>((c >> 8) & 0xFF) * kByte,
                     static_cast<float>(c & 0xFF) * kByte, static_cast<float>(c >> 24) * kByte};
  instance.mpModel->SetEnvironmentTexture(0, mpEnvTexture1);
  instance.mpModel->SetEnvironmentTexture(1, mpEnvTexture2);
  // Vehicles collide with placed scenery through the spatial table.
  instance.BuildCollisionMesh(0, 0);
  if (mpRegistry != nullptr) mpRegistry->RegisterInstance(&instance);
  ++mNumInstances;
}

void LevelWorld::MakeLevelLights() {
  if (mpHalos == nullptr) return;
  // Carries the address of mNumHalos, so lights added through it raise the count the loops test.
  // The world's boxes go first; when the array fills up, it is the instances' lights that are left
  // out.
  const LocatorLightArray lights{mpHalos.Get(), &mNumHalos, kMaxHalos};
  if (mpWorld != nullptr) {
    // The named boxes: a box record is a locator in world space.
    const int32_t count = mpWorld->GetBoxCount();
    const ModelLocator* locators = mpWorld->GetBoxes();
    for (int32_t i = 0; locators != nullptr && i < count && mNumHalos < kMaxHalos; ++i)
      CreateLocatorLight(locators[i], lights);
  }
  for (int32_t i = 0; i < mNumInstances && mNumHalos < kMaxHalos; ++i) {
    const ModelInstance& instance = mpInstances[i];
    const cModel& model = *instance.mpModel;
    const rom::Box* boxes = model.GetBoxes();
    for (int32_t k = 0; boxes != nullptr && k < model.GetBoxCount() && mNumHalos < kMaxHalos; ++k)
      CreateLocatorLight(MakeWorldLocator(boxes[k], model.GetCoordinateScale(), instance.mMatrix, instance.mPosition),
                         lights);
  }
}

void LevelWorld::PlaceAllSmashersBox() {
  Smasher* smasher = Smasher::CreateByName(kAllSmashersName, kAllSmashersPosition, kMatrix33Identity);
  if (smasher == nullptr) return;
  const CollisionVolume* volume = smasher->GetCollisionVolume();
  // Shifts the smasher so that the bottom of its bounds rests at height -9: with a lowest point of
  // -10.5 it moves up by 1.5.
  if (volume != nullptr) smasher->MoveBy(0.0f, -9.0f - volume->mBounds.min.y, 0.0f);
  const cVector3& at = smasher->GetPosition();
  DebugPrintf("LevelSetup: smasher %s placed at (%g, %g, %g)\n", kAllSmashersName, static_cast<double>(at.x),
              static_cast<double>(at.y), static_cast<double>(at.z));
}

void LevelWorld::BuildSpatialTable() {
  delete mpSpatialTable;
  mpSpatialTable = nullptr;
  // Cleared before the early returns below, so that no path leaves the collision pointing at the
  // deleted table.
  mLevelCollision.mpStatics = nullptr;
  if (mNumInstances == 0) return;
  const CollisionTriMesh** meshes = new (std::nothrow) const CollisionTriMesh*[static_cast<size_t>(mNumInstances)];
  mpSpatialTable = new (std::nothrow) LevelSpatialTable();
  if (meshes == nullptr || mpSpatialTable == nullptr) {
    DebugPrintf("LevelSetup: no memory for the spatial table\n");
    delete[] meshes;
    delete mpSpatialTable;
    mpSpatialTable = nullptr;
    return;
  }
  // Entry i belongs to instance i. The array holds borrowed pointers and is deleted right after
  // the build; the meshes stay with their instances.
  for (int32_t i = 0; i < mNumInstances; ++i) meshes[i] = mpInstances[i].mpCollisionMesh;
  mpSpatialTable->Build(meshes, mNumInstances);
  delete[] meshes;
  mLevelCollision.mpStatics = mpSpatialTable;
  // Registered here as well as with the skin, so a level without a skin still has its placed
  // instances to collide with.
  SetLevelCollision(&mLevelCollision);
}
