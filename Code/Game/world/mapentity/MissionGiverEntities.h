// The mission giver (kind 127): a standing character, idling, who offers a
// mission to player 0 with a prompt when the bike comes near, turns the
// rider's head towards himself and refuses a rider on the wrong vehicle;
// and the giver animation (128), which plays a clip on a giver.
//
// Rules:
// - The character's model is "Characters\<name>\<last part>.rom"; a model
//   that cannot be loaded leaves the prompt working with nothing drawn.
// - Model and clip names come from the file: a name that could leave the
//   content folders (a "..", a ':', a leading separator) is refused.
// - A prompt shows only while player 0's vehicle is not crashed.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "world/mapentity/MapEntity.h"
#include "world/mapentity/MapEntityServices.h"
#include "world/mapentity/MapEntityZone.h"

class cModel;
class ModelInstance;
class PedAnimManager;
class GiverAnimListener;

class cMissionGiverEntity : public cMapEntityZone {
 public:
  struct Payload {
    cVector3 mPosition;
    cVector3 mAngles;
    char mModel[32];
    uint32_t mIdleWoman;  // 1: the woman's idle clip
    uint32_t mPlaceOnGround;
    MapEntityMessagePair mNear;
    MapEntityMessagePair mLeave;
    uint32_t mPromptText;
    MapEntityMessagePair mAccept;
    uint32_t mRequiredVehicle;  // 0: any
    MapEntityMessagePair mWrongVehicle;
  };
  static_assert(sizeof(Payload) == 104);
  static constexpr float kCubeHalf = 4.0f;

  ~cMissionGiverEntity() override;
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  cMissionGiverEntity* AsMissionGiver() override { return this; }
  void Reset() override;
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  void OnEnter(PhysicalEntity* entity) override;
  void OnLeave(PhysicalEntity* entity) override;
  void OnMapEntityEvent(int32_t event, intptr_t value) override;

  // The character's animation manager (null without a model).
  PedAnimManager* GetAnimManager() const { return mpAnim; }
  ModelInstance* GetInstance() const { return mpInstance; }
  bool IsShown() const { return mbShown != 0; }
  bool IsNear() const { return mbNear != 0; }
  int32_t GetLookAtSlot() const { return mLookAtSlot; }
  int32_t GetPromptText() const { return mPromptText; }
  // The clip playing on the character (-1 none).
  int32_t GetClip() const { return mClip; }
  // Plays a clip on the character (the giver animation's trigger); a clip
  // of -1 stops it.
  void PlayClip(int32_t clip, bool loop, float value);

 private:
  void CreateCharacter();
  void ReleaseCharacter();
  void HidePrompt();
  void Unsubscribe();

  Payload mData{};
  cVector3 mPosition{0.0f, 0.0f, 0.0f};
  cMatrix33 mOrientation = kMatrix33Identity;
  cModel* mpModel = nullptr;
  ModelInstance* mpInstance = nullptr;
  PedAnimManager* mpAnim = nullptr;
  GiverAnimListener* mpListener = nullptr;
  int32_t mIdleClip = -1;
  int32_t mClip = -1;
  int32_t mPromptText = MapEntityServices::kMissingText;
  int32_t mMessageId = -1;
  int32_t mLookAtSlot = -1;
  uint8_t mbShown = 0;
  uint8_t mbNear = 0;
  uint8_t mbDrawn = 0;
  bool mbSubscribed = false;
};

class cGiverAnimationEntity : public cMapEntity {
 public:
  struct Payload {
    uint32_t mGiver;
    char mAnimation[64];  // empty: stop the animation
    uint32_t mLoop;
    float mValue;
  };
  static_assert(sizeof(Payload) == 76);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void HandleMessage(uint32_t message) override;
  int32_t GetClip() const { return mClip; }

 private:
  Payload mData{};
  int32_t mClip = -1;
};

// "Animations\<name>.bac" of a clip name from the file; -1 (said) for an
// empty or unsafe name or a clip that cannot be loaded.
int32_t LoadGiverClip(const char* name);
