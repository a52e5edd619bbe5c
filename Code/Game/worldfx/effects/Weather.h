// Weather: rain, snow, mist and a colour tint, each with a level-wide value
// and overrides inside oriented boxes placed in the level. The boxes' names
// are the settings texts ("GlobalWeather Rain 0.3 Tint 0.8 0.8 0.9",
// "Snow 1 SnowFade 2 6", ...), read from the level's box list or from a
// "BOX 1.00" file.
//
// Rules:
// - One WeatherManager per loaded level; the effects manager makes it when
//   it loads its settings and deletes it with the level. Its regions and
//   global record never change after construction.
// - A weather kind that no box names is never made: no systems, no texture,
//   and Render skips it; the queries still answer from the global record.
// - Per viewport the manager keeps a rain and a snow box system, a mist
//   layer and a set of screen droplets, all made at construction; the frame
//   allocates nothing.
// - Every box system draws from one generator of the weather, never
//   reseeded. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cOBBox.h"
#include "Kiln/cOwnedArray.h"
#include "Kiln/cVector.h"
#include "worldfx/effects/ScreenDroplets.h"

class cRandom;
class cTexture;
struct ModelLocator;
struct RenderCamera;

// One record of weather values: the global one, or a region's.
struct WeatherRegion {
  static constexpr uint32_t kRain = 1;
  static constexpr uint32_t kSnow = 2;
  static constexpr uint32_t kMist = 4;
  static constexpr uint32_t kTint = 8;

  WeatherRegion* mpPrevious = nullptr;
  WeatherRegion* mpNext = nullptr;
  uint32_t mFlags = 0;
  float mRain = 0.0f;
  float mSnow = 0.0f;
  float mMist = 0.0f;
  float mTint[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // R, G, B, A (A always 1)
  cOBBox mBox{};
};

struct WeatherBoxSettings {
  cVector3 mVelocity{0.0f, 0.0f, 0.0f};  // world units per second
  cVector3 mVelocityVariation{0.0f, 0.0f, 0.0f};
  int32_t mCount = 0;
  float mWidth = 0.0f;
  float mWidthVariation = 0.0f;
  float mLengthPerSpeed = 0.0f;
  float Damping = 0.0f;  // share of the box's own movement the streaks follow
  float mHalfSize = 0.0f;
  uint32_t mColour = 0;  // ARGB
  cVector2 mUV[4] = {};  // corners 0, 1, 3, 2 of the sheet's box

  static WeatherBoxSettings Rain();
  static WeatherBoxSettings Snow();
};

struct MistSettings {
  cVector3 Vel{0.3f, 0.1f, 0.0f};  // x and y: texture scroll speeds
  uint32_t mColour = 0xFF8C8CB2u;  // A 1.0, R 0.55, G 0.55, B 0.7
};

struct WeatherParticle {
  cVector3 mPosition;
  cVector3 mVelocity;
  cVector3 mTail;
  const WeatherBoxSettings* mpSettings;
  int32_t mActive;
  float mWidth;
  float mLength;
};

// The falling streaks of one kind in a box that travels with the camera.
class WeatherBoxSystem {
 public:
  explicit WeatherBoxSystem(const WeatherBoxSettings* settings);
  virtual ~WeatherBoxSystem();
  WeatherBoxSystem(const WeatherBoxSystem&) = delete;
  WeatherBoxSystem& operator=(const WeatherBoxSystem&) = delete;

  // amount 0 to 1: the share of the capacity that should be live.
  void SetAmount(float amount);
  // seconds: the frame time; frameNumber: only its parity is used (a
  // particle starts only on even frames).
  void Update(float seconds, const RenderCamera& camera, uint32_t frameNumber);
  void Draw();
  // Wraps the point into the box per axis; true when any axis changed.
  bool WrapIntoBox(const cVector3& in, cVector3& out) const;

  float GetAmount() const { return mAmount; }
  int32_t GetTarget() const { return mTarget; }
  int32_t GetLiveCount() const { return mLiveCount; }
  int32_t GetCapacity() const { return mCapacity; }
  const cVector3& GetInheritedShift() const { return mInheritedShift; }
  const cVector3& GetMin() const { return mMin; }
  const cVector3& GetMax() const { return mMax; }
  const WeatherParticle& GetParticle(int32_t i) const { return mpParticles[i]; }

 private:
  void DrawStreak(const WeatherParticle& particle);

  cVector3 mInheritedShift{0.0f, 0.0f, 0.0f};
  cOwnedArray<WeatherParticle> mpParticles;
  cVector3 mMin{0.0f, 0.0f, 0.0f};
  cVector3 mMax{0.0f, 0.0f, 0.0f};
  int32_t mTarget = 0;
  int32_t mLiveCount = 0;
  int32_t mCapacity = 0;
  float mAmount = 0.0f;
};

// The scrolling full-screen mist of one viewport.
class MistLayer {
 public:
  explicit MistLayer(const MistSettings* settings);

  void SetTarget(float amount) { mTarget = amount; }
  void Update(float seconds, const RenderCamera& camera);
  void Draw();

  float GetAmount() const { return mAmount; }

 private:
  cVector3 mPoints[8];
  float mU = 0.0f, mV = 0.0f;
  const MistSettings* mpSettings;
  float mAmount = 0.0f;
  float mTarget = 0.0f;
};

// A "BOX 1.00" file: a count and 124-byte box records.
class BoxFile {
 public:
  static constexpr char kMagic[] = "BOX 1.00";
  static constexpr size_t kHeaderBytes = 16;
  static constexpr size_t kRecordBytes = 124;
  // A file that claims more is refused (a level holds a few dozen).
  static constexpr uint32_t kMaxRecords = 4096;

  // Through the file layer; false without a message when the file does not
  // open.
  bool Read(const char* fileName);
  // The same from bytes; false (with a message) for a wrong magic or counts
  // and lengths the bytes do not hold.
  bool ReadFromMemory(const uint8_t* data, size_t size, const char* fileName);
  void Clear();

  int32_t GetCount() const { return mCount; }
  const ModelLocator& GetRecord(int32_t i) const;

 private:
  int32_t mCount = 0;
  cOwnedArray<ModelLocator> mpRecords;
};

class WeatherManager {
 public:
  static constexpr int32_t kMaxViewports = 4;
  static constexpr int32_t kDropletTargetSize = 128;

  // viewports: the session's count; boxes: the world's box list (ignored
  // with a box-file name); a null texture name leaves that part unmade.
  WeatherManager(int32_t viewports, const ModelLocator* boxes, int32_t boxCount, const char* boxFile,
                 const char* spriteSheet, const char* mistTexture, const char* dropletTexture);
  ~WeatherManager();
  WeatherManager(const WeatherManager&) = delete;
  WeatherManager& operator=(const WeatherManager&) = delete;

  // One box's settings text into the global record or a new region.
  void ReadSettings(const char* text, const cVector3& centre, const cVector3& size, const cMatrix33& orientation);

  void GetWeatherAt(const cVector3& position, WeatherRegion* out) const;
  const float* FindTint(const cVector3& position) const;
  // Moves the colour (r, g, b, a) towards the tint at the position over
  // seconds (at once from 0.5 s on).
  void ApplyTint(const cVector3& position, float colour[4], float seconds) const;
  float GetRainAmount(const cVector3& position) const;
  float GetSnowAmount(const cVector3& position) const;
  float GetMistAmount(const cVector3& position) const;
  // The fade factor of a kind (0 rain, 1 snow, 2 mist) at an eye height.
  float GetFade(int32_t kind, float height) const;

  // The weather of one viewport, after all other scene drawing.
  void Render(int32_t viewport, const RenderCamera& camera, float seconds);

  const WeatherRegion& GetGlobal() const { return mGlobal; }
  int32_t GetRegionCount() const { return mRegionCount; }
  bool HasRain() const { return mbRainPresent; }
  bool HasSnow() const { return mbSnowPresent; }
  bool HasMist() const { return mbMistPresent; }
  int32_t GetViewportCount() const { return mViewports; }
  WeatherBoxSystem* GetRainSystem(int32_t viewport) const;
  MistLayer* GetMistLayer(int32_t viewport) const;
  ScreenDroplets* GetScreenDroplets(int32_t viewport) const;
  const WeatherBoxSettings& GetRainSettings() const { return mRainSettings; }
  DropletSettings& GetDropletSettings() { return mDropletSettings; }

  // The generator of every box system.
  static cRandom& Random();

 private:
  struct Fade {
    float mScale = 0.0f;
    float mOffset = 1.0f;  // the step height when mbStep
    bool mbStep = false;
  };
  bool FillBoxSettings(WeatherBoxSettings& settings, const char* boxName);
  void DrawDroplets(int32_t viewport, const RenderCamera& camera, float seconds);

  int32_t mViewports = 0;
  WeatherRegion mGlobal;
  int32_t mRegionCount = 0;
  WeatherRegion* mpHead = nullptr;
  WeatherRegion* mpTail = nullptr;
  cTexture* mpSpriteSheet = nullptr;
  cTexture* mpMistTexture = nullptr;
  cTexture* mpDropletTexture = nullptr;
  cTexture* mpDropletTarget = nullptr;
  WeatherBoxSystem* mpRain[kMaxViewports] = {};
  WeatherBoxSystem* mpSnow[kMaxViewports] = {};
  MistLayer* mpMist[kMaxViewports] = {};
  ScreenDroplets* mpDroplets[kMaxViewports] = {};
  WeatherBoxSettings mRainSettings;
  WeatherBoxSettings mSnowSettings;
  MistSettings mMistSettings;
  DropletSettings mDropletSettings;
  Fade mFades[3];
  bool mbRainOn = true;
  bool mbSnowOn = true;
  bool mbDropletsOn = true;
  bool mbRainPresent = false;
  bool mbSnowPresent = false;
  bool mbMistPresent = false;
};

// The level's weather while one exists (the effects manager sets it), for
// the tint hooks and the sound's query.
WeatherManager* GetWeatherManager();
void SetWeatherManager(WeatherManager* weather);
