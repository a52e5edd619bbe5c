// LevelWorld: the entity that stands for the loaded level itself. It owns
// the world geometry, the
// collision skin, the models placed as plain instances with their spatial
// table, the level's halos, the world registry, the sky models and the
// environment values that the level script sets (fog, sun, heat haze).
// LevelSetup loads a level from its folder and runs its script.
//
// Rules:
// - One level world at a time: the newest is the current one (GetLevelWorld)
//   until it is deleted. Its owner (the game session) deletes it; it is not
//   auto-delete and not on the Render list: the scene render calls it.
// - Outside data is checked before use: formatted names that would not fit
//   their 256 bytes are refused, record texts are read within their 32
//   bytes, a record with a pose or size that is not finite and a model of
//   size 0 (bounding radius) are left out with a message (their ids are
//   still used up).
// - Missing files are not failures: without a ".nin" the registry is empty
//   (everything visible), without a ".row" there is no world geometry,
//   without a ".kdt" no collision skin; loading carries on.
// - The kept collision skin (KeepCollisionSkin) is reused only by the next
//   level of the same name; any other level frees it and reads its own.
// - The level's halo array holds at most kMaxHalos; further halos are not
//   made.
// - Main thread only (LevelSetup runs while the loading screen draws on its
//   own thread).
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "physics/collision/LevelCollision.h"
#include "world/Entity.h"
#include "world/WorldHooks.h"

class CollisionTriMesh;
class LevelSpatialTable;
class SkyDomeModels;
class WorldGeometry;
class ModelInstance;
class WorldRegistry;
class cHalo;
class cTexture;
struct RenderCamera;

// The world file's object records as the level places them: 128 bytes each.
inline constexpr int32_t kWorldObjectRecordBytes = 128;

// One world object record as placement reads it.
struct WorldObjectRecord {
  static constexpr int32_t kTextBytes = 32;

  char mTag[kTextBytes + 1];
  char mModel[kTextBytes + 1];
  cVector3 mPosition;
  float mSize;
  cMatrix33 mOrientation;
  uint32_t mColour;  // A in the top byte, then R, G, B

  // The record at bytes (kWorldObjectRecordBytes of them); texts end at
  // their 32 bytes, terminated or not, and ".clm" in the model name becomes
  // ".rom".
  static WorldObjectRecord Read(const uint8_t* bytes);
  // Whether the tag holds the keyword anywhere.
  bool HasTag(const char* keyword) const;
  // The text after the keyword, leading blanks skipped ("" without it).
  const char* NameAfter(const char* keyword) const;
};

class LevelWorld : public Entity {
 public:
  static constexpr int32_t kMaxHalos = 200;
  static constexpr int32_t kPathBytes = 256;
  static constexpr float kAmbientScale = 0.8f;
  static constexpr float kFogColourScale = 0.5f;
  static constexpr float kDefaultHeatHazeStart = 0.95f;
  // Render flags of the placed instances: bits 3 to 6 cleared, 3 and 4 set.
  static constexpr uint32_t kInstanceFlagsCleared = 0x78;
  static constexpr uint32_t kInstanceFlagsSet = 0x18;
  static constexpr uint32_t kInstanceLoadFlags = 4;
  // The smasher LoadAllSmashers places, and where.
  static constexpr const char* kAllSmashersName = "box01";

  // Kind 0, not auto-delete; then Initialise. Becomes the current level world.
  LevelWorld();
  ~LevelWorld() override;

  // ---- Entity overrides ----
  bool Initialise() override;
  void Shutdown() override;
  void Update() override;
  // The world geometry's main pass (0 without world geometry).
  int32_t Render() override;
  const cVector3& GetPosition() const override;
  const cMatrix33& GetOrientation() const override;

  // ---- Added operations, in slot order ----
  virtual int32_t RenderAlphaLayer2();
  virtual int32_t RenderAlphaLayer1();
  virtual int32_t UpdateWorldPatches(const RenderCamera& camera);
  virtual void RenderWorldFaceMes();
  // dt in seconds.
  virtual void UpdateSky(float dt);

  // Loads the level "Levels\<path>"; false only when the path is refused.
  bool LevelSetup(const char* path);
  // Hands the skin to the keep slot for the next load of this level.
  void KeepCollisionSkin();
  bool LoadSkyDome(const char* name);
  bool LoadSkyDomeClouds(const char* name, float a, float b);
  int32_t RenderSky(const RenderCamera& camera);
  // Places count world object records (kWorldObjectRecordBytes each), as
  // LevelSetup does with the world geometry's table.
  void PlaceWorldObjects(const uint8_t* records, int32_t count);
  void FreeScriptTable();

  // ---- Environment values (the level script's Fog, Sun and HeatHaze) ----
  void EnableFog(bool on) { mbFogEnabled = on; }
  void SetFogDistance(float a, float b) { mFogDistance = {a, b}; }
  // Alpha first; the colour components are halved.
  void SetFogColour(float a, float r, float g, float b);
  void SetFogRange(float a, float b) { mFogRange = {a, b}; }
  void SetFogDensity(float density) { mFogDensity = density; }
  // Clamped to 0..1 (NaN gives 0).
  void SetSunBrightness(float scalar);
  void SetHeatHazeEnabled(bool on) { mbHeatHazeEnabled = on; }
  void SetHeatHazeStartDistance(float distance) { mHeatHazeStartDistance = distance; }
  // Alpha first.
  void SetHeatHazeColour(float a, float r, float g, float b) { mHeatHazeColour = {r, g, b, a}; }
  // Hands the heat-haze values to the distortion effect, made first.
  void ApplyHeatHaze();

  // ---- Halos ----
  // A new halo of the class in the halo array and the halo manager; null
  // (with a message) when the array is full or not made, or no halo is made.
  cHalo* CreateHalo(HaloClass kind);
  // Appends a script-made halo to the level's halo array, which deletes it
  // with the level; false (with a message) when the array is full or not
  // made.
  bool AddHalo(cHalo* halo);
  // The halo's three ranges; false when it is not one of this level's.
  bool FlickerSetRanges(cHalo* halo, float a, float b, float c, float d, float e, float f);
  int32_t GetHaloCount() const { return mNumHalos; }
  cHalo* GetHalo(int32_t i) const { return i >= 0 && i < mNumHalos ? mpHalos[i] : nullptr; }

  // ---- The scripts' level switches (process-wide) ----
  // While set, "PHYSICAL", "SCRIPT" and "SMASHER" objects are neither made
  // nor given ids.
  static void SetInstanceLoadingDisabled(bool on);
  static bool IsInstanceLoadingDisabled();
  // While set, LevelSetup places the "box01" smasher after the level script.
  static void SetLoadAllSmashers(bool on);
  static bool GetLoadAllSmashers();
  // Frees a kept skin nobody took (program end, tests).
  static void FreeKeptCollisionSkin();
  static bool HasKeptCollisionSkin();

  // ---- Reading ----
  const char* GetFolder() const { return mFolder; }
  const char* GetLevelName() const { return mLevelName; }
  bool IsWorldLoaded() const { return mbWorldLoaded != 0; }
  WorldGeometry* GetWorldGeometry() const { return mpWorld; }
  const CollisionTriMesh* GetCollisionSkin() const { return mpSkin; }
  WorldRegistry* GetRegistry() const { return mpRegistry; }
  // A named point of the level's point file ("World\<level>.pts", found
  // without regard to case), or null when the level has no such point.
  const cVector3* FindPoint(const char* name) const;
  int32_t GetInstanceCount() const { return mNumInstances; }
  const ModelInstance* GetInstance(int32_t i) const;
  const LevelSpatialTable* GetSpatialTable() const { return mpSpatialTable; }
  SkyDomeModels* GetSky() const { return mpSky; }
  int32_t GetScriptTableSize() const { return mNumScriptTable; }
  bool IsFogEnabled() const { return mbFogEnabled; }
  const cVector2& GetFogDistance() const { return mFogDistance; }
  const cARGB& GetFogColour() const { return mFogColour; }
  const cVector2& GetFogRange() const { return mFogRange; }
  float GetFogDensity() const { return mFogDensity; }
  float GetSunBrightness() const { return mSunBrightness; }
  bool IsHeatHazeEnabled() const { return mbHeatHazeEnabled; }
  float GetHeatHazeStartDistance() const { return mHeatHazeStartDistance; }
  const cARGB& GetHeatHazeColour() const { return mHeatHazeColour; }

 private:
  void LoadCollisionSkin();
  void FreeSkin();
  void FreePoints();
  // The placed instances (out of the draw list) and the spatial table over them.
  void FreeInstances();
  void FreeHalos();
  void PlacePlainInstance(const WorldObjectRecord& record);
  void MakeLevelLights();
  void PlaceAllSmashersBox();
  void RemoveSearchPaths();
  void BuildSpatialTable();
  void RegisterNothing();
  bool FormatPath(char* out, const char* format, const char* second) const;

  WorldGeometry* mpWorld = nullptr;
  uint32_t mbWorldLoaded = 0;
  cOwnedArray<uint8_t> mpSkinData;  // the ".kdt" file, which the mesh points into
  CollisionTriMesh* mpSkin = nullptr;
  cOwnedArray<cHalo*> mpHalos;
  int32_t mNumHalos = 0;
  cOwnedArray<ModelInstance> mpInstances;
  int32_t mNumInstances = 0;
  int32_t mInstanceCapacity = 0;
  cTexture* mpEnvTexture1 = nullptr;
  cTexture* mpEnvTexture2 = nullptr;
  cOwnedArray<Entity*> mpScriptTable;
  int32_t mNumScriptTable = 0;
  SkyDomeModels* mpSky = nullptr;
  char mFilePath[kPathBytes] = {};
  char mFolder[kPathBytes] = {};
  char mLevelName[kPathBytes] = {};
  bool mbFogEnabled = false;
  cVector2 mFogDistance{0.0f, 0.0f};
  cARGB mFogColour{1.0f, 1.0f, 1.0f, 1.0f};
  cVector2 mFogRange{0.0f, 0.0f};
  float mFogDensity = 0.0f;
  float mSunBrightness = 0.0f;
  bool mbHeatHazeEnabled = false;
  float mHeatHazeStartDistance = kDefaultHeatHazeStart;
  cARGB mHeatHazeColour{1.0f, 1.0f, 1.0f, 1.0f};
  LevelSpatialTable* mpSpatialTable = nullptr;
  WorldRegistry* mpRegistry = nullptr;
  PointSet* mpPoints = nullptr;  // through the point-file hooks
  LevelCollision mLevelCollision;
  // The paths LevelSetup added, kept to take them out again.
  char mTexturesPath[kPathBytes] = {};
  char mModelsPath[kPathBytes] = {};
  char mInkPath[kPathBytes] = {};
  bool mbPathsAdded = false;
};

// The level script's environment tables (Fog, Sun, HeatHaze, Halo) work on
// the level world's own values: its environment is the level world.
using LevelEnvironment = LevelWorld;

// The current level world, or null.
LevelWorld* GetLevelWorld();
