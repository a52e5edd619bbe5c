// The door transition's images and steps, and the loader object drawn
// behind the closed doors.
#include "frontend/loading/cTransitionDoors.h"

#include <initializer_list>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Stopwatch.h"
#include "audio/GameSoundSystem.h"
#include "gui/base/Base.h"
#include "gui/pages/Pages.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// The door constants work as one set. Progress grows by 2 per second, so a closing is shut after
// 0.5 s (progress 1) and reports closed after 0.75 s (1.5), while an opening ends after 0.5 s. A
// door is 2 x 2, so y -1 covers the screen, and the parked y values 1 and -3 put it one full
// height to either side.
constexpr float kDoorRate = 2.0f;  // progress per second
constexpr float kClosedY = -1.0f;
constexpr float kLeftParkedY = 1.0f;
constexpr float kRightParkedY = -3.0f;
constexpr float kDoorSize = 2.0f;
constexpr float kEndCueProgress = 0.85f;
constexpr float kShutProgress = 1.0f;
constexpr float kClosedProgress = 1.5f;
constexpr float kDoorZedOffset = -1.0f;
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kReaderCount = 4;

// The pointers in here are not owned and can go stale when the display deletes its objects, so the
// steps test DoorsPresent before they follow them.
TransitionDoorWords sWords;
DoorSoundUpdate sSoundUpdate = nullptr;

// The manager update runs even when there is no game sound system.
void GameSoundStep(float dt) {
  if (GameSoundSystem* sound = GameSoundSystem::Existing()) sound->Update(dt);
  GameSoundSystem::SoundManagerUpdate();
}

// A door image: the texture over the full screen at y, in front of the page.
cDOWidget* MakeDoor(const char* id, const char* texture, float y) {
  cDOWidget* door = new (std::nothrow) cDOWidget(cRect{-1.0f, y, kDoorSize, kDoorSize}, id, texture, nullptr, 1.0f);
  if (door == nullptr) return nullptr;
  door->mAlpha = 1.0f;
  door->mZedOffset = kDoorZedOffset;
  door->SetVisible(true);
  return door;
}

// Changes y only and keeps the rest of the rect, so the move steps can work from wherever the door
// stands.
void SetDoorY(cDisplayObject* door, float y) {
  if (door == nullptr) return;
  cRect rect;
  door->GetRect(&rect);
  rect.y = y;
  door->SetRect(rect);
}

float DoorY(const cDisplayObject* door) {
  cRect rect;
  door->GetRect(&rect);
  return rect.y;
}

// Each door from where it is towards y by the progress (so it speeds up).
void MoveDoorTowards(cDisplayObject* door, float y, float progress) {
  // The progress is applied to the distance still left, not to the whole way. A left door at 1
  // closing towards -1 with steps of 0.1 s goes to 1 - 2 * 0.2 = 0.6, then to 0.6 - 1.6 * 0.4 =
  // -0.04. A progress above 1 overshoots the target, so both steps place the doors exactly once
  // they pass it.
  if (door != nullptr) SetDoorY(door, DoorY(door) + (y - DoorY(door)) * progress);
}

void PlaceDoor(cDisplayObject* door, float y) {
  if (door != nullptr) door->SetRect(cRect{-1.0f, y, kDoorSize, kDoorSize});
}

// Whether the object is still a page of the display. Compared by address
// only: a door the display deleted (all its objects go at a level's unload)
// must not be read.
bool IsTopLevelObject(const cDisplayObject* object) {
  DisplayManager* display = DisplayManager::Get();
  // Only the children of the top-level page are searched, not their own children. Without a
  // display or a page the answer is false, which makes the steps run without doors.
  cDisplayObject* top = display != nullptr ? display->GetTopLevelPage() : nullptr;
  if (top == nullptr || object == nullptr) return false;
  cDisplayObjectList* list = top->GetChildList();
  for (cDisplayObject* child = list->GetFirst(); child != nullptr; child = list->GetNext(child)) {
    if (child == object) return true;
  }
  return false;
}

// The shared doors, when the display still has them.
bool DoorsPresent() { return IsTopLevelObject(sWords.mpLeftDoor) && IsTopLevelObject(sWords.mpRightDoor); }

}  // namespace

bool IsEndOfLoadingMessage(const cDisplayMessage& message) {
  // Both the code and the first integer must match; the target name is not compared.
  return message.mMessageID == kEndOfLoadingCode && message.mIntData1 == kEndOfLoadingWord;
}

TransitionDoorWords& GetTransitionDoors() { return sWords; }

// Forgets the door pointers without deleting the doors, which belong to the display.
void ResetTransitionDoors() { sWords = TransitionDoorWords(); }

void CreateFrontEndDoors() {
  // Cleared before any early return, so that a visit without a display or without memory never
  // sees the doors of the last one.
  sWords.mpLeftDoor = nullptr;
  sWords.mpRightDoor = nullptr;
  DisplayManager* display = DisplayManager::Get();
  if (display == nullptr) return;
  cDOWidget* left = MakeDoor(kLeftDoorID, kLeftDoorTexture, kLeftParkedY);
  cDOWidget* right = MakeDoor(kRightDoorID, kRightDoorTexture, kRightParkedY);
  // Neither image has reached the display yet, so both are still deleted here; deleting the null
  // one does nothing.
  if (left == nullptr || right == nullptr) {
    DebugPrintf("Front end: no memory for the door images; the states change without doors\n");
    delete left;
    delete right;
    return;
  }
  // A door the display refuses is deleted by it.
  if (display->AddObject(left, 0)) sWords.mpLeftDoor = left;
  // If the display refuses one door, its pointer stays null and DoorsPresent is false, so the
  // steps leave the other door parked too.
  if (display->AddObject(right, 0)) sWords.mpRightDoor = right;
  BringFrontEndDoorsToFront();
}

void ParkFrontEndDoors() {
  if (!DoorsPresent()) return;
  PlaceDoor(sWords.mpLeftDoor, kLeftParkedY);
  PlaceDoor(sWords.mpRightDoor, kRightParkedY);
}

void BringFrontEndDoorsToFront() {
  if (!DoorsPresent()) return;
  // Needs no null check, as DoorsPresent is false without a display.
  DisplayManager* display = DisplayManager::Get();
  display->BringToFront(sWords.mpLeftDoor);
  display->BringToFront(sWords.mpRightDoor);
}

// Call it once per frame with the same two flags until it returns true; both pointers must be
// valid. Without doors the progress, cues and sound run on just the same, so the state change
// takes equally long.
bool CloseFrontEndDoorsStep(float dt, uint32_t* playCloseCue, uint32_t* playCloseEndCue) {
  const bool doors = DoorsPresent();
  // Repeated in each step, so that an object put in front since the last one does not stay over
  // the doors.
  BringFrontEndDoorsToFront();
  sWords.mDoorProgress += kDoorRate * dt;
  const float progress = sWords.mDoorProgress;
  if (doors) {
    MoveDoorTowards(sWords.mpLeftDoor, kClosedY, progress);
    MoveDoorTowards(sWords.mpRightDoor, kClosedY, progress);
  }
  if (*playCloseCue != 0) {
    PlayFrontEndCue(kDoorCloseCue);
    *playCloseCue = 0;
  }
  bool closed = false;
  if (progress <= kShutProgress) {
    // The end cue sounds shortly before the doors meet, on a step that lands above 0.85 and not
    // above 1. At 60 steps a second each adds 0.033, so the 26th (0.867) plays it. Clearing both
    // requests keeps the next step in that range from playing it again.
    if (progress > kEndCueProgress && (*playCloseEndCue != 0 || sWords.mEndCueRequest != 0)) {
      PlayFrontEndCue(kDoorCloseEndCue);
      *playCloseEndCue = 0;
      sWords.mEndCueRequest = 0;
    }
  } else {
    // The move above has overshot with a progress over 1, so the doors are put back exactly on the
    // closed position while they are held.
    if (doors) {
      PlaceDoor(sWords.mpLeftDoor, kClosedY);
      PlaceDoor(sWords.mpRightDoor, kClosedY);
    }
    if (progress > kClosedProgress) {
      // Closing and opening share this word, so it must be back at 0 before the other one starts.
      sWords.mDoorProgress = 0.0f;
      closed = true;
    }
  }
  DoorSoundStep(dt);
  return closed;
}

bool OpenFrontEndDoorsStep(float dt) {
  const float period = 1.0f / static_cast<float>(Stopwatch::GetRefreshRate());
  // A long frame, such as the first after a load, would otherwise throw the doors open in one
  // jump. At 60 Hz a step adds at most 0.033, so an opening takes about 30 steps or more. The
  // sound step gets the capped time too.
  if (dt > period) dt = period;
  DoorSoundStep(dt);
  BringFrontEndDoorsToFront();
  sWords.mDoorProgress += kDoorRate * dt;
  const float progress = sWords.mDoorProgress;
  if (DoorsPresent()) {
    MoveDoorTowards(sWords.mpRightDoor, kRightParkedY, progress);
    MoveDoorTowards(sWords.mpLeftDoor, kLeftParkedY, progress);
  }
  if (progress <= kShutProgress) return false;
  // Corrects the overshoot of the last move before the opening is reported as done.
  ParkFrontEndDoors();
  sWords.mDoorProgress = 0.0f;
  PlayFrontEndCue(kDoorOpenEndCue);
  return true;
}

void LockFrontEndInput(bool locked) {
  DisplayManager* display = DisplayManager::Get();
  if (display == nullptr) return;
  for (uint32_t player = 0; player < kReaderCount; ++player) {
    if (cNavigationInput* reader = display->GetNavigationInput(player)) reader->mLocked = locked ? 1 : 0;
  }
}

bool IsFrontEndInputLocked() {
  DisplayManager* display = DisplayManager::Get();
  const cNavigationInput* reader = display != nullptr ? display->GetNavigationInput(0) : nullptr;
  // Reader 0 stands for all four, since LockFrontEndInput sets them alike. Without a display or a
  // reader the input counts as unlocked.
  return reader != nullptr && reader->mLocked != 0;
}

void SetDoorSoundUpdate(DoorSoundUpdate update) { sSoundUpdate = update; }

void DoorSoundStep(float dt) {
  if (sSoundUpdate != nullptr) {
    sSoundUpdate(dt);
  } else {
    GameSoundStep(dt);
  }
}

// ---- The loader object ---------------------------------------------------------------------------

cTransitionDoors::cTransitionDoors() : cDisplayObject(cRect{-1.0f, -1.0f, 2.0f, 2.0f}, kLoaderID) {
  // The loader has door images of its own, made already closed, so the loading thread never
  // touches the shared pair.
  mpLeftDoor = MakeDoor(kLeftDoorID, kLeftDoorTexture, kClosedY);
  mpRightDoor = MakeDoor(kRightDoorID, kRightDoorTexture, kClosedY);
  // In layout pixels the icon is centred: 256 + 64 = 320 and 176 + 64 = 240.
  cRect icon{256.0f, 176.0f, 128.0f, 128.0f};
  PixelRectToScreenRect(&icon, kLayoutWidth, kLayoutHeight);
  mpIcon = new (std::nothrow) cDOWidget(icon, nullptr, kIconTexture, nullptr, 1.0f);
  for (cDOWidget** child : {&mpLeftDoor, &mpRightDoor, &mpIcon}) {
    // A child that could not be added is forgotten, so the null test in Update covers it as well
    // as one that was never made.
    if (*child != nullptr && !AddChild(*child, 0)) *child = nullptr;
  }
}

UpdateResult cTransitionDoors::Update(float dt) {
  // After a stall the icon turns on by a tenth of a turn at most instead of jumping.
  if (dt > kMaxStep) dt = kMaxStep;
  mClock += dt;
  // One full turn per second, in radians: a clock of 0.25 gives about 1.57.
  if (mpIcon != nullptr && mpIcon->mpSprite != nullptr) mpIcon->mpSprite->mRotation = mClock * kTwoPi;
  // Drawn by the loading thread.
  GameSoundSystem::LoadingFrameSoundUpdate();
  return cDisplayObject::Update(dt);
}

// Only recognises the end-of-loading message; it changes nothing in the loader.
bool cTransitionDoors::HandleMessage(const cDisplayMessage& message) { return IsEndOfLoadingMessage(message); }
