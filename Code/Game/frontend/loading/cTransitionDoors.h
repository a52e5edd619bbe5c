// The front end's door transition: two door images that slide over the
// screen from above and below, meet, hold, and slide apart once the next
// page is drawn; and cTransitionDoors, the loader object ("IDLOADER") the
// loading thread draws behind the closed doors while the next state builds.
//
// Rules:
// - The two shared door images are made by the first state of a front-end
//   visit and belong to the display (they go with its objects); the words
//   keep plain pointers to them, forgotten when the next visit makes new
//   ones.
// - The closing and opening steps run on the main thread only; the loader
//   object is updated and drawn by the loading thread and touches only its
//   own children.
// - Cues go through the front end's cue seam (PlayFrontEndCue) and sound
//   updates through the door sound seam, so that tests hear them with a
//   fake.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOWidget;

constexpr const char* kLeftDoorID = "ID_TRANSITIONIMAGE_LEFT";
constexpr const char* kRightDoorID = "ID_TRANSITIONIMAGE_RIGHT";
constexpr const char* kLeftDoorTexture = "GUI/transitiondoor_left";
constexpr const char* kRightDoorTexture = "GUI/transitiondoor_right";
constexpr const char* kLoaderID = "IDLOADER";
constexpr const char* kDoorCloseCue = "ui_assaultlevel";
constexpr const char* kDoorCloseEndCue = "UI_assaultlevelend";
constexpr const char* kDoorOpenEndCue = "ui_assaultnavend";
// The end-of-loading message: target name, code and first integer.
constexpr const char* kEndOfLoadingName = "shizzle";
constexpr uint32_t kEndOfLoadingCode = 16;
constexpr uint32_t kEndOfLoadingWord = 0xD00D;

bool IsEndOfLoadingMessage(const cDisplayMessage& message);

struct TransitionDoorWords {
  // Progress of the running closing or opening; 0 when idle.
  float mDoorProgress = 0.0f;
  // Set when an opening has finished, cleared by every closing step.
  uint32_t mDoorsOpen = 0;
  // The closing plays its end cue even when the state's flag is clear.
  uint32_t mEndCueRequest = 0;
  cDOWidget* mpLeftDoor = nullptr;
  cDOWidget* mpRightDoor = nullptr;
};

TransitionDoorWords& GetTransitionDoors();
// The words back to program start (tests, and a new front-end visit).
void ResetTransitionDoors();

// The two shared door images, parked, added to the display's top-level page
// and brought to the front. Quiet without a display.
void CreateFrontEndDoors();
// Left door at (-1, 1), right at (-1, -3), both 2 x 2: off the screen.
void ParkFrontEndDoors();
void BringFrontEndDoorsToFront();
// One closing step of dt seconds; true once closed (held shut past a
// progress of 1.5). The flags are the state's and are cleared as their
// cues play.
bool CloseFrontEndDoorsStep(float dt, uint32_t* playCloseCue, uint32_t* playCloseEndCue);
// One opening step; dt is capped at one display refresh. True once open.
bool OpenFrontEndDoorsStep(float dt);
// All four input readers of the display locked or unlocked.
void LockFrontEndInput(bool locked);
bool IsFrontEndInputLocked();

// The sound update of the door steps (GameSoundSystem::Update and the sound
// tree); null puts the game's back.
using DoorSoundUpdate = void (*)(float dt);
void SetDoorSoundUpdate(DoorSoundUpdate update);
void DoorSoundStep(float dt);

class cTransitionDoors : public cDisplayObject {
 public:
  static constexpr const char* kIconTexture = "gui/frontend_loading";
  static constexpr float kMaxStep = 0.1f;  // seconds

  cTransitionDoors();
  const char* GetClassName() const override { return "cTransitionDoors"; }
  UpdateResult Update(float dt) override;
  bool HandleMessage(const cDisplayMessage& message) override;

  cDOWidget* mpLeftDoor = nullptr;
  cDOWidget* mpRightDoor = nullptr;
  cDOWidget* mpIcon = nullptr;
  float mClock = 0.0f;  // seconds
};
