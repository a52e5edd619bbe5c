// Models the level shows the player: the mission marker (kind 141) and the
// vehicle change point (140), prompts that ask for the accept button beside
// their spinning models, and the animated arrow (129).
//
// Rules:
// - Models load from the "Pickups" folder; one that cannot be loaded is
//   said and drawn as nothing.
// - A prompt shows only while player 0's vehicle is not crashed.
// - Vehicle kinds of the change point run from 1 to 11; another kind has no
//   icon and no text (said once).
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "world/mapentity/MapEntity.h"
#include "world/mapentity/MapEntityServices.h"
#include "world/mapentity/MapEntityZone.h"

class cModel;
class ModelInstance;

// One model in its own instance, in or out of the sorted draw list.
class MapEntityModel {
 public:
  MapEntityModel() = default;
  ~MapEntityModel();
  MapEntityModel(const MapEntityModel&) = delete;
  MapEntityModel& operator=(const MapEntityModel&) = delete;

  // Loads "Pickups\<name>"; false (said) when it cannot.
  bool Load(const char* name);
  void Free();
  void SetColour(const cARGB& colour);
  void SetPose(const cVector3& position, const cMatrix33& orientation);
  void Show(bool shown);
  bool IsShown() const { return mbShown; }
  bool IsLoaded() const { return mpModel != nullptr; }
  ModelInstance* GetInstance() const { return mpInstance; }

 private:
  cModel* mpModel = nullptr;
  ModelInstance* mpInstance = nullptr;
  bool mbShown = false;
};

// The vehicle kinds the change point offers: icon model, text name and the
// string index of the text.
struct VehicleChangeRow {
  const char* mIcon;
  const char* mText;
  int32_t mStringIndex;
};
// The row of a kind 1 to 11, or null (said once) for another.
const VehicleChangeRow* FindVehicleChangeRow(uint32_t kind);

// The shared part of kinds 141 and 140: three spinning models over a cube
// of half size 1 and a prompt.
class cPromptMarkerBase : public cMapEntityZone {
 public:
  static constexpr int32_t kModels = 3;
  static constexpr float kCubeHalf = 1.0f;

  void Reset() override;
  void Deactivate() override;
  void HandleMessage(uint32_t message) override;
  void OnEnter(PhysicalEntity* entity) override;
  void OnLeave(PhysicalEntity* entity) override;

  bool IsShown() const { return mbShown != 0; }
  bool IsNear() const { return mbNear != 0; }
  float GetSpin(int32_t i) const { return mSpin[i]; }
  const MapEntityModel& GetModel(int32_t i) const { return mModels[i]; }

 protected:
  // Position and angles of the payload; the text the prompt shows.
  void Place(const cVector3& position, const cVector3& angles);
  void Show();
  void Hide();
  void Spin(float dt);
  // The prompt's accept test of player 0 (also the extra tests of a kind).
  bool Accepted(bool extra);
  void SetModel(int32_t i, MapEntityModel* model) { mpShownModels[i] = model; }
  virtual const char* PromptText() const = 0;
  virtual void PlaceModels();

  MapEntityModel mModels[kModels];
  // What each slot draws (the change point swaps its icon).
  MapEntityModel* mpShownModels[kModels] = {&mModels[0], &mModels[1], &mModels[2]};
  uint8_t mbShown = 0;
  uint8_t mbNear = 0;
  int32_t mMessageId = -1;
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  float mSpin[kModels] = {};
};

class cMissionMarkerEntity : public cPromptMarkerBase {
 public:
  struct Payload {
    cVector3 mPosition;
    cVector3 mAngles;
    MapEntityMessagePair mAccept;
  };
  static_assert(sizeof(Payload) == 32);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Initialise() override;
  void Update(float dt) override;

 private:
  const char* PromptText() const override { return "DESIGNER_NYC_BOSSTALKTO"; }
  Payload mData{};
};

// Hears the session events 0, 4 and 21 and its dialog's answer through the
// zone's sink.
class cVehicleChangeEntity : public cPromptMarkerBase {
 public:
  struct Payload {
    cVector3 mPosition;
    cVector3 mAngles;
    uint32_t mVehicleKind;
  };
  static_assert(sizeof(Payload) == 28);
  static constexpr uint32_t kDirtBike = 1;

  ~cVehicleChangeEntity() override;
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void OnLeave(PhysicalEntity* entity) override;
  void OnMapEntityEvent(int32_t event, intptr_t value) override;
  // The icon drawn now is the dirt bike's (the way back).
  bool ShowsWayBack() const { return mpShownModels[2] == &mDirtIcon; }

 private:
  const char* PromptText() const override { return "VEHICLE_CHANGE_TALK"; }
  void Unsubscribe();
  Payload mData{};
  MapEntityModel mDirtIcon;
  uint8_t mbWasShown = 0;
  uint8_t mbReturning = 0;
  bool mbSubscribed = false;
};

class cArrowMarkerEntity : public cMapEntity {
 public:
  struct Payload {
    uint32_t mStyle;  // 1: by the mission's completion
    uint32_t mPlaceOnGround;
    float mHover;
    cVector3 mPosition;
    cVector3 mAngles;
    uint32_t mMission;
  };
  static_assert(sizeof(Payload) == 40);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  float GetFade() const { return mFade; }
  int32_t GetStyle() const { return mStyle; }
  const MapEntityModel& GetModel() const { return mModel; }

 private:
  void Show();
  Payload mData{};
  MapEntityModel mModel;
  cVector3 mPlaced{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  float mBob = 0.0f;
  float mSpin = 0.0f;
  float mFade = 0.0f;
  int32_t mStyle = 0;
  float mPulse = 0.0f;
};
