// The driver base, the pad driver and the AI driver.
#include "game/controls/Driver.h"

#include <cmath>
#include <new>

#include "core/shell/Shell.h"
#include "game/controls/PadManager.h"
#include "game/controls/Player.h"
#include "game/profiles/Profiles.h"

namespace {

// Turns pad values or an AI brain's output into one set of control values per driver, with press
// and release edges. Reset is the step: it zeroes the controls, has the driver's Update fill them,
// then snapshots the edges. The pad driver goes through its bindings, a dead zone and the stunt
// direction; the AI driver hands its arrays to the brain.
constexpr int32_t kHeldAction = 13;  // kept over Reset
constexpr int32_t kFirstProfile = 0;

// The six face buttons: their pad values count as on or off.
constexpr uint32_t kFaceButtonCodes[] = {0x80000010u, 0x80000008u, 0x80000020u, 0x80000004u, 0x80000040u, 0x80001000u};
constexpr float kFaceButtonThreshold = 0.2f;

bool IsFaceButton(uint32_t code) {
  for (uint32_t face : kFaceButtonCodes) {
    if (code == face) return true;
  }
  return false;
}

bool ValidAction(int32_t action) { return action >= 0 && action < Driver::kActionCount; }

}  // namespace

uint32_t GetBindingScheme() {
  GameDataManager* data = GetGameDataManager();
  const ProfileRecord* profile = data != nullptr ? data->GetProfile(kFirstProfile) : nullptr;
  // The word comes from the save: anything but 1 reads as scheme 0, so that
  // no record past the action's four is read.
  return profile != nullptr && profile->mControlScheme == 1 ? 1u : 0u;
}

// ---- Driver ----

Driver::~Driver() = default;

// These do nothing in the base, so an AI driver ignores bindings and ports.
void Driver::SetControlBindings(const ControlBindingBlock&) {}
void Driver::SetPort(int32_t) {}
AIDriverBrain* Driver::GetBrain() { return nullptr; }

int32_t Driver::StorageIndex(int32_t action) {
  if (!ValidAction(action)) return -1;
  if (action <= 3 || action >= 14) return action;
  if (action == kHeldAction) return 4;
  // Action 13 sits at index 4, so action 4 moves to 5 and action 12 to 13; 14 stays at 14.
  return action + 1;  // 4..12 follow 13
}

float Driver::GetControl(int32_t action) const {
  const int32_t index = StorageIndex(action);
  return index >= 0 ? mControl[index] : 0.0f;
}

void Driver::SetControl(int32_t action, float value) {
  const int32_t index = StorageIndex(action);
  if (index >= 0) mControl[index] = value;
}

const Driver::Edge& Driver::GetEdge(int32_t action) const { return mEdge[ValidAction(action) ? action : 0]; }

void Driver::Reset(float dt) {
  for (int32_t action = 0; action < kActionCount; ++action) {
    if (action != kHeldAction) SetControl(action, 0.0f);
  }
  mStuntDirection = kNoStuntDirection;
  Update(dt);
  // Has to follow Update: the new values are compared with the mbHeld left by the previous
  // snapshot.
  SnapshotPrevious();
}

void Driver::SnapshotPrevious() {
  for (int32_t action = 0; action < kActionCount; ++action) {
    Edge& edge = mEdge[action];
    edge.mValue = GetControl(action);
    // For the values 0, 1, 1, 0, 0 the second snapshot is pressed, the second and third are held,
    // the fourth is released and the fifth has no flag set.
    if (edge.mValue <= 0.0f) {
      if (edge.mbHeld != 0) {
        edge.mbPressed = 0;
        edge.mbReleased = 1;
        edge.mbHeld = 0;
      } else {
        edge.mbReleased = 0;
      }
    } else if (edge.mbHeld == 0) {
      edge.mbPressed = 1;
      edge.mbHeld = 1;
      edge.mbReleased = 0;
    } else {
      edge.mbPressed = 0;
    }
  }
}

// ---- PadDriver ----

PadDriver::PadDriver(Player* player) : mPlayer(player) {}

void PadDriver::SetControlBindings(const ControlBindingBlock& block) {
  mBindings = ControlBindingBlock{};
  // Forgetting the held direction keeps one made under the old bindings from being repeated.
  mDirectionHeld = 0;
  mLastDirection = kNoStuntDirection;
  mBindings = block;
}

void PadDriver::SetPort(int32_t port) {
  // Overwrites the port of the copied bindings, so a later SetControlBindings brings back the
  // ports of its block.
  for (ControlBinding& binding : mBindings.mEntries) binding.mPort = static_cast<uint32_t>(port);
}

float PadDriver::ActionValue(int32_t action, uint32_t scheme) const {
  if (!ValidAction(action)) return 0.0f;
  PadManager* pads = GetPadManager();
  if (pads == nullptr) return 0.0f;
  float value = 0.0f;
  for (int32_t alternative = 0; alternative < ControlBindingBlock::kAlternativeCount; ++alternative) {
    const ControlBinding& binding = mBindings.Get(action, static_cast<int32_t>(scheme & 1u), alternative);
    float v = pads->GetValue({binding.mPort, binding.mCode});
    // A face button at 0.3 becomes 1 and stays 1 after the rescale; any other input at 0.3 ends as
    // 0.125.
    if (IsFaceButton(binding.mCode)) v = v > kFaceButtonThreshold ? 1.0f : 0.0f;
    // The strongest alternative wins. Starting from 0, a negative pad value is never taken.
    if (v > value) value = v;
  }
  if (std::fabs(value) < kDeadZone) return 0.0f;
  // Rescaling avoids a jump at the edge of the dead zone: 0.2 gives 0, 0.6 gives 0.5 and 1.0 gives
  // 1.0.
  return (value - kDeadZone) * kDeadZoneRescale;
}

void PadDriver::Update(float) {
  const uint32_t scheme = GetBindingScheme();
  for (int32_t action = 0; action < kActionCount; ++action) SetControl(action, ActionValue(action, scheme));
  // Reads the controls written just above, so it must come after the loop.
  mStuntDirection = StuntDirection();
}

int32_t PadDriver::StuntDirection() {
  int32_t code = kNoStuntDirection;
  const float a = GetControl(kActionStuntA);
  const float b = GetControl(kActionStuntB);
  if (!(a > 0.0f) && !(b > 0.0f)) {
    mDirectionHeld = 0;
  } else {
    const float x = GetControl(kActionRight) - GetControl(kActionLeft);
    const float y = GetControl(kActionUp) - GetControl(kActionDown);
    const float s = a - b;
    int32_t axis = 0;  // 1 y positive, 2 x positive, 3 y negative, 4 x negative
    // A tie between the axes goes to x.
    if (std::fabs(y) > std::fabs(x)) {
      axis = y > 0.0f ? 1 : 3;
    } else if (x != 0.0f) {
      axis = x > 0.0f ? 2 : 4;
    }
    // Codes 1 to 4 mean A is the stronger, 5 to 8 that B is at least equal. With x at 0.8, y at
    // 0.3, A at 0 and B at 1, the axis is 2 and the code 6.
    if (axis != 0 && s <= 0.0f) axis += 4;
    if (axis == 0) {
      // With A or B still down, a centred stick repeats the last direction; letting go of both
      // ends that.
      code = mDirectionHeld != 0 ? mLastDirection : kNoStuntDirection;
    } else {
      mLastDirection = axis;
      mDirectionHeld = 1;
      code = axis;
    }
  }
  const int32_t debug = GetDebugSwitches().mDebugAnimStunt;
  // A debug value of 1 or more replaces the result, but the held direction above is tracked all
  // the same.
  return debug >= 1 ? debug : code;
}

// ---- AIDriver ----

AIDriver::AIDriver(Player* player) : mPlayer(player) {
  mBrain = MakeAIDriverBrain(this, player != nullptr ? player->mPlayerNumber : -1);
}

// The driver owns its brain, which is why the class cannot be copied.
AIDriver::~AIDriver() { DestroyAIDriverBrain(mBrain); }

// The brain gets the raw array in storage order, not by action number: action 13 is at index 4.
void AIDriver::Update(float dt) { RunAIDriverBrain(mBrain, dt, mControl, &mStuntDirection); }
