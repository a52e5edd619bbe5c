// The controller ports of the game: port set, locks, the pad-removed box and
// the vibration decay.
#include "game/controls/ControllerPortManager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "core/shell/Shell.h"
#include "game/controls/PadManager.h"
#include "gui/boxes/Boxes.h"
#include "gui/display/Display.h"
#include "physics/sim/cSimWorld.h"

namespace {

// Keeps the active and locked port masks in step with the pads, blocks the game with a box when an
// active port loses its pad, and drives the motors. Update does the work in order: vibration, then
// locks, then the box. RaiseDialog runs the box modally, and the Update calls made meanwhile clear
// mDialogOpen, which this callback reports to the popup as closed.
uint32_t PollDialogClosed(cPopupBox*, float, void* context) {
  return static_cast<ControllerPortManager*>(context)->IsDialogClosed() ? 1u : 0u;
}

// The GUI's popup, run modally until the pad is back; false when there is
// no display to show it on.
bool RunPopup(ControllerPortManager& ports, float scale, const char* id, const char* title, const char* message) {
  // Each false return comes before RunModal, so false means that no box was shown.
  if (DisplayManager::Get() == nullptr) return false;
  cPopupBox* box = new (std::nothrow) cPopupBox(scale, id);
  if (box == nullptr) return false;
  box->SetTitle(title);
  box->SetMessage(message);
  box->SetCallback(&PollDialogClosed, &ports);
  box->RunModal();
  return true;
}

// Null selects the GUI's popup.
ControllerPortManager::DialogRunner gDialogRunner = nullptr;

bool ValidPort(int32_t port) { return port >= 0 && port < PortSet::kPorts; }

int32_t PortState(int32_t port) {
  PadManager* pads = GetPadManager();
  // Without a pad manager every port reads as empty, so Update locks the ports in use.
  return pads != nullptr ? pads->GetPortState(port) : PadManager::kNoPad;
}

bool HasPad(int32_t port) { return PortState(port) != PadManager::kNoPad; }

// The text of a string id, or the id itself when the table lacks it.
const char* Text(const char* id) {
  StringTable* table = GetStringTable();
  const int32_t index = table != nullptr ? table->FindIndexByName(id) : -1;
  const char* text = index >= 0 ? table->GetString(index) : nullptr;
  return text != nullptr ? text : id;
}

// The text with its first "%d" replaced by the number. The text comes from
// the string files: it is never used as a format.
void FormatWithNumber(char* out, size_t bytes, const char* text, int number) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", number);
  const char* mark = std::strstr(text, "%d");
  if (mark == nullptr) {
    std::snprintf(out, bytes, "%s", text);
    return;
  }
  // For "Pad %d gone" and 2, mark - text is 4: "Pad " is copied, then "2", then " gone" from mark
  // + 2. A result too long for the buffer is cut and still terminated.
  std::snprintf(out, bytes, "%.*s%s%s", static_cast<int>(mark - text), text, digits, mark + 2);
}

}  // namespace

// ---- PortSet ----

PortSet::PortSet() {
  // Slot 2 starts on port 2 and so on; this makes no port active.
  for (int32_t slot = 0; slot < kPorts; ++slot) mSlotPort[slot] = slot;
}

// Locks and slot ports survive a clear. With no port active, a start press on any port then drops
// all the locks.
void PortSet::Clear() {
  mActivePorts = 0;
  mActiveCount = 0;
}

void PortSet::Add(int32_t port) {
  if (!ValidPort(port)) return;
  const uint8_t bit = static_cast<uint8_t>(1u << port);
  // Counting only new bits keeps mActiveCount equal to the number of bits set when a port is added
  // twice.
  if ((mActivePorts & bit) == 0) ++mActiveCount;
  mActivePorts |= bit;
}

void PortSet::Remove(int32_t port) {
  if (!ValidPort(port)) return;
  const uint8_t bit = static_cast<uint8_t>(1u << port);
  if ((mLockedPorts & bit) != 0 || (mActivePorts & bit) == 0) return;
  mActivePorts = static_cast<uint8_t>(mActivePorts & ~bit);
  --mActiveCount;
}

void PortSet::Assign(int32_t port, int32_t slot) {
  if (slot < 0 || slot >= kPorts || !ValidPort(port)) return;
  // The port the slot had before stays active until Clear or a Remove takes it out.
  mSlotPort[slot] = port;
  Add(port);
}

bool PortSet::IsFreePort(int32_t port) const {
  if (!ValidPort(port)) return false;
  const int32_t state = PortState(port);
  // Stricter than HasPad, which accepts any state but kNoPad.
  return (state == PadManager::kPadInserted || state == PadManager::kPadPresent) && (mLockedPorts & (1u << port)) == 0;
}

// ---- ControllerPortManager ----

ControllerPortManager::ControllerPortManager() = default;

ControllerPortManager& ControllerPortManager::Get() {
  static ControllerPortManager sManager;
  return sManager;
}

void ControllerPortManager::SetPadRemovedDialogRunner(DialogRunner runner) { gDialogRunner = runner; }

bool ControllerPortManager::IsPortActive(int32_t port) const {
  return ValidPort(port) && (mActivePorts & (1u << port)) != 0;
}

void ControllerPortManager::SetVibration(int32_t port, float strength) {
  if (!ValidPort(port)) return;
  // max before min, so that a NaN ends up as 0.
  float value = strength > 0.0f ? strength : 0.0f;
  if (value > 1.0f) value = 1.0f;
  mVibrationStrength[port] = value;
  // A new strength above 0 keeps the elapsed time: 0.8 set at 1.5 seconds plays at 0.3. Set 0
  // first for a full-length rumble.
  if (value == 0.0f) mVibrationTime[port] = 0.0f;
}

void ControllerPortManager::StopVibration(int32_t port) {
  if (port > kPorts - 1) return;
  PadManager* pads = GetPadManager();
  for (int32_t p = 0; p < kPorts; ++p) {
    if (port >= 0 && p != port) continue;
    if (pads != nullptr) {
      pads->SetMotor(p, 0, 0.0f);
      pads->SetMotor(p, 1, 0.0f);
    }
    // Cleared even without a pad manager, since UpdateVibration would otherwise start the motors
    // again from the stored strength.
    mVibrationStrength[p] = 0.0f;
    mVibrationTime[p] = 0.0f;
  }
}

void ControllerPortManager::EnableVibration(uint32_t flag, int32_t port) {
  if (port > kPorts - 1) return;
  // Stopping also forgets the strength, so enabling the port later does not resume an old rumble.
  if (flag == 0) StopVibration(port);
  for (int32_t p = 0; p < kPorts; ++p) {
    if (port < 0 || p == port) mVibrationEnabled[p] = flag;
  }
}

void ControllerPortManager::UpdateVibration(float dt) {
  // Real time: the frame time over the world's effective time scale; a
  // stopped (or broken) time scale leaves the frame time as it is.
  float real = std::isfinite(dt) && dt > 0.0f ? dt : 0.0f;
  const cSimWorld* world = GetSimWorld();
  const float scale = world != nullptr ? world->GetTimeScale() : 1.0f;
  // At a time scale of 0.5, a dt of 0.016 is 0.032 real seconds. A tiny scale can overflow the
  // division, hence the second finite check.
  if (std::isfinite(scale) && scale > 0.0f) {
    const float scaled = real / scale;
    if (std::isfinite(scaled)) real = scaled;
  }
  PadManager* pads = GetPadManager();
  for (int32_t p = 0; p < kPorts; ++p) {
    const float strength = mVibrationStrength[p];
    if (strength > 0.0f) mVibrationTime[p] += real;
    float value = strength;
    if (mVibrationTime[p] > kDecayStart) {
      // A strength of 0.8 at 1.3 seconds gives 0.5 and reaches 0 at 1.8. The stored strength is
      // not lowered.
      value = strength - (mVibrationTime[p] - kDecayStart) * kDecayRate;
      if (value < 0.0f) value = 0.0f;
    }
    if (mVibrationEnabled[p] == 0) value = 0.0f;
    if (pads != nullptr) {
      pads->SetMotor(p, 0, value);
      pads->SetMotor(p, 1, value);
    }
  }
}

void ControllerPortManager::Update(float dt) {
  UpdateVibration(dt);

  PadManager* pads = GetPadManager();
  mConnectedCount = 0;
  for (int32_t p = 0; p < kPorts; ++p) {
    const uint8_t bit = static_cast<uint8_t>(1u << p);
    // Start is handled before the pad check, so an active port unlocked here without a pad is
    // locked again below in the same pass.
    if (pads != nullptr && pads->Query({static_cast<uint32_t>(p), kStartCode}) == PadManager::kWentDown) {
      if (mActivePorts != 0) {
        mLockedPorts = static_cast<uint8_t>(mLockedPorts & ~bit);
      } else {
        mLockedPorts = 0;
      }
    }
    if (HasPad(p) && (mLockedPorts & bit) == 0) {
      // Counts unlocked ports with a pad, whether or not a player uses them.
      ++mConnectedCount;
    } else if ((mActivePorts & bit) != 0) {
      // Also reached when the pad is back but the lock still stands, which keeps the lock until
      // start.
      mLockedPorts |= bit;
    }
  }

  DisplayManager* display = DisplayManager::Get();
  const bool boxShown = display != nullptr && display->FindObject(kDialogId) != nullptr;
  // The Update calls made while the box runs find mDialogOpen set and skip to the closing test, so
  // no second box is raised inside the first.
  if (mDialogOpen == 0 && !boxShown) {
    if (mActivePorts == 0) return;
    for (int32_t p = 0; p < kPorts; ++p) {
      const uint8_t bit = static_cast<uint8_t>(1u << p);
      if ((mActivePorts & bit) == 0) continue;
      if (!HasPad(p) || (mLockedPorts & bit) != 0) {
        RaiseDialog(p);
        // One box at a time, lowest port first; another port still without its pad gets its box
        // from a later Update.
        return;
      }
    }
    return;
  }
  // Only the reported port can close the box, and it needs both its pad and a lifted lock.
  if (mDialogOpen != 0 && mActivePorts != 0 && ValidPort(mReportedPort) && HasPad(mReportedPort) &&
      (mLockedPorts & (1u << mReportedPort)) == 0) {
    mDialogOpen = 0;
    DebugTrace("ControllerPortManager: port %d has its pad back; the box is closed\n",
               static_cast<int>(mReportedPort + 1));
  }
}

void ControllerPortManager::RaiseDialog(int32_t port) {
  mReportedPort = port;
  BackgroundLoader* loader = GetBackgroundLoader();
  if (loader != nullptr) loader->Pause();
  char message[256];
  FormatWithNumber(message, sizeof message, Text("PAD_REMOVED_SPECIFIC_PORT_XBOX"), port + 1);
  // Must be set before the box runs: with 0 here the first poll would read the box as already
  // closed.
  mDialogOpen = 1;
  DebugTrace("ControllerPortManager: the pad of port %d was pulled; the pad-removed box is up\n",
             static_cast<int>(port + 1));
  if (gDialogRunner != nullptr) {
    gDialogRunner(*this, kDialogScale, kDialogId, Text("PAD_REMOVED_TITLE"), message);
  } else if (!RunPopup(*this, kDialogScale, kDialogId, Text("PAD_REMOVED_TITLE"), message)) {
    // mDialogOpen stays 1 when no box could be shown, so Update does not come back here each
    // frame; it waits for the pad and start as usual.
    if (mbNoBoxReported == 0) {
      mbNoBoxReported = 1;
      DebugPrintf(
          "ControllerPortManager: %s (port %d): no display for the pad-removed box; the port stays locked "
          "until start is pressed on it\n",
          message, static_cast<int>(port + 1));
    }
  }
  if (loader != nullptr) loader->Unpause(true);
}
