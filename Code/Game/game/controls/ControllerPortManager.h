// ControllerPortManager: which controller ports belong to the players of the
// current game, the lock and the pad-removed box when one of those pads is
// pulled, and the game's vibration: a strength per port that decays after a
// second of real time and is handed to the pad manager's motors every frame.
//
// Rules:
// - One manager, made on first use (ControllerPortManager::Get); the port set
//   lives across games. The front end fills it; the in-game frame, the front
//   end and the modal boxes call Update once a frame, after the pad poll.
// - A port whose pad goes missing while the port is in use is locked; only
//   a press of start unlocks (that port's lock, or every lock when no port
//   is in use), so a re-inserted pad alone keeps the box up.
// - While the box runs the background loader is paused. The box is the
//   GUI's popup, run modally; without a display manager (or with another
//   runner installed, as tests do) the lock stands in and the box's absence
//   is reported once.
// - Ports outside 0 to 3 are ignored by every operation here.
// - Main thread only.
#pragma once

#include <cstdint>

// The port set: the ports in use, those locked, and the port of each
// player slot 0 to 3.
class PortSet {
 public:
  static constexpr int32_t kPorts = 4;

  PortSet();

  void Clear();
  void Add(int32_t port);
  // Unless the port is locked.
  void Remove(int32_t port);
  // slot 0..3: records the port for the slot and adds it.
  void Assign(int32_t port, int32_t slot);
  // A pad is in the port and the port is not locked.
  bool IsFreePort(int32_t port) const;

  uint8_t GetLockedMask() const { return mLockedPorts; }
  int32_t GetActiveCount() const { return mActiveCount; }
  int32_t GetConnectedCount() const { return mConnectedCount; }
  int32_t GetSlotPort(int32_t slot) const { return slot >= 0 && slot < kPorts ? mSlotPort[slot] : -1; }

 protected:
  uint8_t mActivePorts = 0;
  uint8_t mLockedPorts = 0;
  int32_t mActiveCount = 0;
  int32_t mConnectedCount = 0;
  int32_t mSlotPort[kPorts];
};

class ControllerPortManager : public PortSet {
 public:
  static constexpr const char* kDialogId = "PadRemovedDialog";
  static constexpr float kDialogScale = 0.2f;
  // Seconds of real time a strength holds before it decays, and the decay
  // per second after that.
  static constexpr float kDecayStart = 1.0f;
  static constexpr float kDecayRate = 1.0f;
  // The pad manager's code for start.
  static constexpr uint32_t kStartCode = 0x80000002u;

  // Runs the pad-removed box modally until the manager's IsDialogClosed
  // answers true.
  using DialogRunner = void (*)(ControllerPortManager& ports, float scale, const char* id, const char* title,
                                const char* message);

  ControllerPortManager();

  // The one manager, made on the first call.
  static ControllerPortManager& Get();

  bool IsPortActive(int32_t port) const;
  uint32_t GetActiveMask() const { return mActivePorts & 0x0Fu; }

  // strength 0..1 (clamped); 0 also restarts the port's decay time.
  void SetVibration(int32_t port, float strength);
  // A negative port stops all four.
  void StopVibration(int32_t port);
  // flag 0 stops the port first; a negative port sets all four.
  void EnableVibration(uint32_t flag, int32_t port);

  // dt: the frame's scaled seconds (real time is dt over the world's
  // effective time scale).
  void Update(float dt);
  bool IsDialogClosed() const { return mDialogOpen == 0; }
  bool IsDialogOpen() const { return mDialogOpen != 0; }
  int32_t GetReportedPort() const { return mReportedPort; }

  float GetVibrationStrength(int32_t port) const { return mVibrationStrength[port]; }
  float GetVibrationTime(int32_t port) const { return mVibrationTime[port]; }
  uint32_t IsVibrationEnabled(int32_t port) const { return mVibrationEnabled[port]; }

  // Null: the GUI's popup.
  static void SetPadRemovedDialogRunner(DialogRunner runner);

 private:
  void UpdateVibration(float dt);
  void RaiseDialog(int32_t port);

  uint32_t mDialogOpen = 0;
  int32_t mReportedPort = -1;
  float mVibrationStrength[kPorts] = {};
  float mVibrationTime[kPorts] = {};
  uint32_t mVibrationEnabled[kPorts] = {1, 1, 1, 1};
  uint32_t mbNoBoxReported = 0;
};
