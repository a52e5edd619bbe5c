// PadManager: the program's one owner of the four controller ports. Once a
// frame Poll reads the platform's ports: per port the raw state record, the
// sticks normalised with a fixed radial dead zone, and the button edges of
// this poll; it keeps which ports showed input and for how long none did,
// and sends the wanted motor speeds to the pads, one motor per port per poll.
// Queries use the pad manager's code space: bit 31 and a button mask in bits
// 0 to 15, or bit 30 and a stick-direction mask in bits 16 to 23 (the codes
// the control bindings store).
//
// Rules:
// - Made once at start-up (StartPadManager) and reached through
//   GetPadManager; StartPadManager also installs the GUI's pad reader and
//   the movie player's pad hooks over it, and the destructor takes them out.
// - A port without a pad answers 0 to every query and value, and is skipped
//   by the rumble step; a binding naming a port outside 0 to 3 answers 0.
// - A motor request the pad does not accept is sent again at the next poll.
// - Main thread only, but for the loading screen's thread, which polls while
//   the main thread loads: the main thread's motor changes take the drawing
//   thread's guard (DrawThreadGuard), so they fall between its polls.
//   Nothing is allocated after construction.
#pragma once

#include <cstdint>

#include "Platform/Pads.h"

class PadManager {
 public:
  static constexpr int32_t kPorts = 4;
  static constexpr int32_t kMotors = 2;  // 0 the right (fast) motor, 1 the left (slow) one
  static constexpr float kStartupDeadZone = 0.2f;
  // The fixed radial dead zone of the normalised sticks.
  static constexpr float kRadialDeadZone = 0.24f;
  // A raw stick word of at least this magnitude counts as input.
  static constexpr int32_t kActiveStickRaw = 11469;
  // Motor strengths up to this are no vibration at all.
  static constexpr float kMotorThreshold = 0.3f;
  // The status word of a motor request the pad is still taking.
  static constexpr uint32_t kRequestPending = 997;
  // StopMotorsNow gives up after this many rumble steps.
  static constexpr int32_t kStopMotorsRetries = 16;

  // Query codes.
  static constexpr uint32_t kButtonCode = 0x80000000u;
  static constexpr uint32_t kStickCode = 0x40000000u;
  static constexpr uint32_t kBack = 0x0001;
  static constexpr uint32_t kStart = 0x0002;
  static constexpr uint32_t kY = 0x0004;
  static constexpr uint32_t kX = 0x0008;
  static constexpr uint32_t kA = 0x0010;
  static constexpr uint32_t kB = 0x0020;
  static constexpr uint32_t kBlack = 0x0040;
  static constexpr uint32_t kDPadUp = 0x0080;
  static constexpr uint32_t kLeftThumb = 0x0100;
  static constexpr uint32_t kRightThumb = 0x0200;
  static constexpr uint32_t kLeftTrigger = 0x0400;
  static constexpr uint32_t kRightTrigger = 0x0800;
  static constexpr uint32_t kWhite = 0x1000;
  static constexpr uint32_t kDPadDown = 0x2000;
  static constexpr uint32_t kDPadLeft = 0x4000;
  static constexpr uint32_t kDPadRight = 0x8000;
  static constexpr uint32_t kLeftStickRight = 0x010000;
  static constexpr uint32_t kLeftStickLeft = 0x020000;
  static constexpr uint32_t kLeftStickUp = 0x040000;
  static constexpr uint32_t kLeftStickDown = 0x080000;
  static constexpr uint32_t kRightStickRight = 0x100000;
  static constexpr uint32_t kRightStickLeft = 0x200000;
  static constexpr uint32_t kRightStickUp = 0x400000;
  static constexpr uint32_t kRightStickDown = 0x800000;

  // Query answers.
  static constexpr int32_t kUp = 0;
  static constexpr int32_t kWentDown = 1;
  static constexpr int32_t kHeld = 3;

  // Port states.
  static constexpr int32_t kNoPad = 1;
  static constexpr int32_t kPadInserted = 2;
  static constexpr int32_t kPadPresent = 3;

  // A port and a query code (a control binding has this form).
  struct Request {
    uint32_t mPort = 0;
    uint32_t mCode = 0;
  };

  // What the pad takes for its motors.
  struct Feedback {
    uint32_t mStatus = 0;
    uint16_t mRightSpeed = 0;  // 0..65535
    uint16_t mLeftSpeed = 0;
  };

  struct Port {
    // The state record as the pad reports it.
    Platform::PadState mGamepad;
    // Sticks after the radial dead zone, -1..1: left x, left y, right x, right y.
    float mStick[Platform::kPadStickWords] = {};
    uint16_t mPrevButtons = 0;     // digital buttons after the last poll
    uint16_t mPressedButtons = 0;  // those that went down in it
    uint32_t mAnalogDown[Platform::kPadAnalogueButtons] = {};
    uint32_t mAnalogPressed[Platform::kPadAnalogueButtons] = {};
    Feedback mFeedback;
    uint32_t mbOpen = 0;     // a pad is in the port
    uint32_t mInserted = 0;  // it arrived at the last poll
    uint32_t mRemoved = 0;   // it left at the last poll
  };

  // Opens the pads that are in their ports now; the dead zone 0.2.
  PadManager();
  virtual ~PadManager();
  PadManager(const PadManager&) = delete;
  PadManager& operator=(const PadManager&) = delete;

  // ---- Virtual operations, in slot order ----
  virtual void Init();
  virtual void StopAllMotors();
  virtual void SetRumbleMaster(uint32_t flag);
  virtual void EnablePortRumble(uint32_t flag, const Request& port);
  // Reads the ports, sends motor speeds; writes 1 into result (may be null).
  virtual void Poll(int32_t* result);
  // 0.0..1.0.
  virtual float GetValue(const Request& request);
  // kUp, kWentDown or kHeld.
  virtual int32_t Query(const Request& request);
  // The first control down anywhere (ports in order, buttons before stick
  // directions); {0, 0} when nothing is down.
  virtual void FindFirstInput(Request* out);

  // ---- Other operations ----
  // deadZone 0..1 of the stick values that GetValue answers.
  void SetStickDeadZone(float deadZone);
  // strength 0..1; up to 0.3 (and with the master or port switch off) the
  // motor stops.
  void SetMotor(int32_t port, int32_t motor, float strength);
  void StopPortMotors(int32_t port);
  // Stops every motor and sends the stop until the pads took it, for at most
  // kStopMotorsRetries rumble steps; false (with a message) when a pad did
  // not take it.
  bool StopMotorsNow();
  int32_t GetPortState(int32_t port) const;
  bool IsPressed(int32_t port, uint32_t buttons);
  bool IsHeld(int32_t port, uint32_t buttons);

  // Views for the controller ports, the benchmarks and the tests.
  const Port& GetPort(int32_t port) const { return mPorts[port]; }
  float GetMotorTarget(int32_t port, int32_t motor) const { return mMotorTarget[port][motor]; }
  float GetMotorApplied(int32_t port, int32_t motor) const { return mMotorApplied[port][motor]; }
  uint32_t GetActiveMask() const { return mActiveMask; }
  // The loading screen's stop: the time it ran counts as no idle time.
  void ResetIdleTime() { mIdleMs = 0; }
  float GetStickDeadZone() const { return mStickDeadZone; }

 private:
  void OpenPort(int32_t port);
  void UpdatePorts();
  void RumbleStep();
  // The largest stick deflection of the mask's directions after the
  // settable dead zone; fullAtMax counts the raw 32767 as a full 1.0.
  float StickValue(const Port& port, uint32_t code, bool fullAtMax) const;
  float ButtonValue(const Port& port, uint32_t code) const;

  float mStickDeadZone = kStartupDeadZone;
  float mStickLiveRange = 1.0f - kStartupDeadZone;
  Port mPorts[kPorts];
  uint32_t mPortRumbleEnabled[kPorts] = {1, 1, 1, 1};
  uint32_t mRumbleMaster = 1;
  float mMotorApplied[kPorts][kMotors];
  float mMotorTarget[kPorts][kMotors] = {};
  uint32_t mActiveMask = 0;
  uint32_t mIdleMs = 0;
};

// The pad manager made at start-up, or null.
PadManager* GetPadManager();
// Makes the pad manager with the dead zone (0..1; start-up gives 0.2) and
// installs the GUI's pad reader and the movie player's pad hooks over it;
// false (with a message) when there is no memory or one exists already.
bool StartPadManager(float deadZone);
// Deletes it; nothing without one.
void StopPadManager();
