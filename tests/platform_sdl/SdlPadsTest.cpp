// The windowed host's pads: keyboard events play the pad in port 0 as the
// keyboard table says (the content's own table too); game controllers,
// plugged and pulled as SDL's virtual joysticks, take and free ports, and
// their buttons, sticks and triggers land in the port's record; motor
// speeds set by the game reach the controller as rumble.
//
// Events are pushed into SDL's queue and handled by the host thread before
// WaitForSdlEvents returns. No display is needed: the host opens without a
// window.
#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "Platform/PadKeys.h"
#include "Platform/Pads.h"
#include "Platform/Sdl/SdlHost.h"
#include "support/DebugCapture.h"

namespace {

using namespace Platform;

constexpr uint32_t kTimeoutMs = 10000;  // a stuck host thread, never a normal wait

// Takes a copy of the port's record as it is now. Events still in SDL's queue are not in it yet,
// so the tests settle first. The result of GetPadState is dropped; whether the port is taken is
// asked separately.
PadState Record(int port) {
  PadState state;
  GetPadState(port, &state);
  return state;
}

// Compares the whole record, so a control that moved without cause fails the test just as one that
// failed to move does. The checks are EXPECTs, so one call reports every difference, each marked
// with `what`.
void ExpectRecord(const PadState& got, const PadState& want, const std::string& what) {
  EXPECT_EQ(got.buttons, want.buttons) << what;
  for (int i = 0; i < kPadAnalogueButtons; ++i)
    EXPECT_EQ(got.analogue[i], want.analogue[i]) << what << ", analogue " << i;
  for (int i = 0; i < kPadStickWords; ++i) EXPECT_EQ(got.sticks[i], want.sticks[i]) << what << ", stick " << i;
}

// Queues one key change as SDL would report it; the record follows after Settle. The ASSERT leaves
// this helper but not the test that called it. SDL_PushEvent returns 1 when queued, 0 when a
// filter dropped the event and a negative number on error.
void PushKey(SDL_Scancode code, bool down) {
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = code;
  event.key.keysym.sym = SDL_GetKeyFromScancode(code);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// The controller is named by its instance id, which stays the same while it is plugged in, not by
// its device index. The event goes straight into the queue and leaves the virtual joystick's own
// state alone.
void PushButton(SDL_JoystickID id, SDL_GameControllerButton button, bool down) {
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  event.cbutton.which = id;
  event.cbutton.button = uint8_t(button);
  event.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// Takes SDL's raw axis value, where a stick's y grows downwards; turning it over is left to the
// host, and the expected records account for that.
void PushAxis(SDL_JoystickID id, SDL_GameControllerAxis axis, int16_t value) {
  SDL_Event event;
  SDL_zero(event);
  event.type = SDL_CONTROLLERAXISMOTION;
  event.caxis.which = id;
  event.caxis.axis = uint8_t(axis);
  event.caxis.value = value;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// A virtual game controller that records the rumble it is asked for.
struct VirtualPad {
  // SDL calls this on the thread that sends the rumble, while the test reads the values from its
  // own, hence the atomics. The counter tells a second call with equal speeds from no call at all.
  static int SDLCALL Rumble(void* user, Uint16 low, Uint16 high) {
    auto* pad = static_cast<VirtualPad*>(user);
    pad->low.store(low);
    pad->high.store(high);
    pad->rumbles.fetch_add(1);
    return 0;
  }
  // Plugs it in; false when SDL refuses.
  bool Plug() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "zorvex test pad";
    // SDL hands this pointer back to Rumble, so the object must neither move nor go away while it
    // is plugged in.
    desc.userdata = this;
    desc.Rumble = &VirtualPad::Rumble;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    // The index from the attach shifts when another joystick leaves, so the lasting instance id is
    // kept instead; events and Pull go by it.
    id = SDL_JoystickGetDeviceInstanceID(index);
    return true;
  }
  // Looks the index up afresh from the id, because earlier pulls may have shifted it. It returns
  // right after detaching, since the joystick list has then changed under the loop. A pad that is
  // not plugged in matches no entry, and the call does nothing.
  void Pull() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        SDL_JoystickDetachVirtual(i);
        return;
      }
  }
  SDL_JoystickID id = -1;
  std::atomic<int> rumbles{0};
  std::atomic<Uint16> low{0}, high{0};
};

// The ports are shared by the whole process, so they are reset on both sides of a test. TearDown
// closes the host before the reset, so that the host is no longer filling the ports by then. It
// runs after a failed ASSERT or a skip too.
class SdlPadsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPads(); }
  void TearDown() override {
    CloseSdlHost();
    ResetPads();
  }
  // Opens the host without window or sound; keys null leaves the keyboard out.
  void Open(const PadKeyTable* keys) {
    SdlHostSettings settings;
    settings.window = false;
    settings.sound = false;
    settings.padKeys = keys;
    ASSERT_TRUE(OpenSdlHost(settings));
  }
  // Belongs between pushing events, plugging or pulling and looking at the outcome: the host
  // thread does the work, and without the wait a check could see the old record.
  static void Settle() { ASSERT_TRUE(WaitForSdlEvents(kTimeoutMs)); }
  // Gives a mask with one bit a port: 1 is port 0, 2 is port 1. Tests also call it just to drop
  // the changes gathered so far, so that the next reading holds new ones.
  static uint32_t Inserted() {
    uint32_t inserted = 0;
    ReadPadChanges(&inserted, nullptr);
    return inserted;
  }
};

TEST_F(SdlPadsTest, KeysPlayThePadInPortZeroAsTheTableSays) {
  PadKeyTable keys;
  const std::string text =
      "W LY+\nS LY-\nLeft LX-\nUp UP\nReturn START\nReturn A\nSpace A\nLeftShift RTRIGGER\nKP6 RX+\n";
  ASSERT_TRUE(ParsePadKeyTable(text.data(), text.size(), "test", &keys));
  Open(&keys);
  EXPECT_EQ(GetConnectedPads(), 1u) << "the keyboard's pad is in port 0 from the start";

  PadState rest;
  PadState w;
  w.sticks[kPadLeftY] = 32767;
  PadState wLeft = w;
  wLeft.sticks[kPadLeftX] = -32768;
  // Expected while W, S and Left are down. The left stick's y must be exactly 0, though the two
  // full pushes, 32767 and -32768, would add up to -1.
  PadState left;
  left.sticks[kPadLeftX] = -32768;
  // Return is bound twice in the table, so one key must move both a digital button and an analogue
  // one.
  PadState returnKey;
  returnKey.buttons = kPadStart;
  returnKey.analogue[kPadA] = 255;
  PadState more = returnKey;
  more.buttons |= kPadDPadUp;
  more.analogue[kPadRightTrigger] = 255;
  more.sticks[kPadRightX] = 32767;
  // The steps build on each other, as keys stay down until a later step lifts them. A null
  // `expected` only pushes the key; its effect is checked at the next step that has a record.
  struct Step {
    SDL_Scancode key;
    bool down;
    const PadState* expected;
  };
  const Step steps[] = {
      {SDL_SCANCODE_W, true, &w},
      {SDL_SCANCODE_LEFT, true, &wLeft},
      {SDL_SCANCODE_S, true, &left},  // W and S cancel
      {SDL_SCANCODE_W, false, nullptr},
      {SDL_SCANCODE_S, false, nullptr},
      {SDL_SCANCODE_LEFT, false, &rest},
      {SDL_SCANCODE_RETURN, true, &returnKey},
      {SDL_SCANCODE_SPACE, true, &returnKey},  // A held by two keys
      {SDL_SCANCODE_RETURN, false, nullptr},
      {SDL_SCANCODE_UP, true, nullptr},
      {SDL_SCANCODE_LSHIFT, true, nullptr},
      {SDL_SCANCODE_KP_6, true, nullptr},
      {SDL_SCANCODE_RETURN, true, &more},
      {SDL_SCANCODE_F11, true, &more},  // the window's key, no pad's
      {SDL_SCANCODE_Q, true, &more},    // unbound
  };
  for (const Step& step : steps) {
    PushKey(step.key, step.down);
    if (step.expected == nullptr) continue;
    Settle();
    ExpectRecord(Record(0), *step.expected, SDL_GetScancodeName(step.key));
  }
  PadState spaceOnly;
  spaceOnly.analogue[kPadA] = 255;
  // F11 and Q are left down, as they move nothing. Space has been down since its step, so A must
  // stay at 255 although Return, its other key, is let go.
  for (SDL_Scancode key : {SDL_SCANCODE_RETURN, SDL_SCANCODE_UP, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_KP_6})
    PushKey(key, false);
  Settle();
  ExpectRecord(Record(0), spaceOnly, "Return released while Space is held");

  EXPECT_EQ(Inserted(), 1u);
  CloseSdlHost();
  uint32_t removed = 0;
  ReadPadChanges(nullptr, &removed);
  EXPECT_EQ(removed, 1u) << "closing the host empties its ports";
  EXPECT_EQ(GetConnectedPads(), 0u);
}

// The content's own table.
std::string ContentFolder() {
  // Without the variable, the folder is found from this source's own path, cut at the last
  // "/tests/": /work/tests/platform_sdl/SdlPadsTest.cpp gives /work/Content. The path must hold
  // that part, or nothing is cut off.
  if (const char* top = std::getenv("ZORVEX_SOURCE_DIR")) return std::string(top) + "/Content";
  const std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/")) + "/Content";
}

TEST_F(SdlPadsTest, EveryKeyOfTheContentsTableMovesThePadAndNoneIsF11) {
  ASSERT_TRUE(SetContentRoot(ContentFolder().c_str())) << ContentFolder();
  PadKeyTable keys;
  const bool loaded = LoadPadKeyTable(kPadKeyFile, &keys);
  // Put back before the result is checked, so that a failed load does not leave the content root
  // set for later tests.
  SetContentRoot(nullptr);
  ASSERT_TRUE(loaded);
  // Guards the loop below, which would pass without checking a thing on an empty table.
  ASSERT_GT(keys.count, 20u);
  Open(&keys);
  // One key at a time, released before the next, so that opposite directions cannot cancel and a
  // key that stays stuck is blamed by name.
  for (uint32_t i = 0; i < keys.count; ++i) {
    const auto key = SDL_Scancode(keys.bindings[i].key);
    EXPECT_NE(key, SDL_SCANCODE_F11);
    PushKey(key, true);
    Settle();
    const PadState down = Record(0);
    bool moved = down.buttons != 0;
    for (uint8_t a : down.analogue) moved |= a != 0;
    for (int16_t s : down.sticks) moved |= s != 0;
    EXPECT_TRUE(moved) << SDL_GetScancodeName(key);
    PushKey(key, false);
    Settle();
    ExpectRecord(Record(0), PadState{}, SDL_GetScancodeName(key));
  }
}

// Skips the test where SDL offers no virtual game controllers.
#define PLUG_OR_SKIP(pad)                                                                             \
  if (!(pad).Plug()) GTEST_SKIP() << "SDL cannot make a virtual game controller: " << SDL_GetError(); \
  Settle()

TEST_F(SdlPadsTest, AControllerTakesAPortFillsItsRecordRumblesAndLeavesItEmpty) {
  DebugCapture capture;
  Open(nullptr);
  Inserted();
  VirtualPad pad;
  // The macro can return from the function it stands in, so it belongs in the test body itself,
  // not in a helper.
  PLUG_OR_SKIP(pad);
  ASSERT_TRUE(IsPadConnected(0)) << capture.Text();
  EXPECT_EQ(Inserted(), 1u);
  EXPECT_TRUE(capture.Contains("Pads: 'zorvex test pad' in port 0, with rumble")) << capture.Text();
  ExpectRecord(Record(0), PadState{}, "a controller at rest");

  // Each event and the part of the record it moves.
  struct Case {
    bool axis;
    // Read as a button or an axis according to `axis`; the two enumerations overlap in their
    // numbers.
    int which;  // button or axis
    int value;  // pressed (1/0) or axis value
    // An index into the analogue bytes, or -1 when the event moves none; `stick` works alike, and
    // `digital` is 0 when no digital button is expected.
    int analogue;
    uint16_t digital;
    int stick;
    int expected;  // the analogue byte or stick word; ignored for digital
  };
  // Left y at -32768 becomes 32767, because 32768 does not fit in 16 bits, while 32767 becomes
  // -32767. Trigger values shrink to a byte as if divided by 128 with the remainder dropped: 16384
  // gives 128, 64 gives 0 and 129 gives 1.
  const Case cases[] = {
      {false, SDL_CONTROLLER_BUTTON_A, 1, kPadA, 0, -1, 255},
      {false, SDL_CONTROLLER_BUTTON_B, 1, kPadB, 0, -1, 255},
      {false, SDL_CONTROLLER_BUTTON_X, 1, kPadX, 0, -1, 255},
      {false, SDL_CONTROLLER_BUTTON_Y, 1, kPadY, 0, -1, 255},
      {false, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1, kPadWhite, 0, -1, 255},
      {false, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 1, kPadBlack, 0, -1, 255},
      {false, SDL_CONTROLLER_BUTTON_START, 1, -1, kPadStart, -1, 0},
      {false, SDL_CONTROLLER_BUTTON_BACK, 1, -1, kPadBack, -1, 0},
      {false, SDL_CONTROLLER_BUTTON_LEFTSTICK, 1, -1, kPadLeftThumb, -1, 0},
      {false, SDL_CONTROLLER_BUTTON_RIGHTSTICK, 1, -1, kPadRightThumb, -1, 0},
      {false, SDL_CONTROLLER_BUTTON_DPAD_UP, 1, -1, kPadDPadUp, -1, 0},
      {false, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1, -1, kPadDPadDown, -1, 0},
      {false, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1, -1, kPadDPadLeft, -1, 0},
      {false, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1, -1, kPadDPadRight, -1, 0},
      {false, SDL_CONTROLLER_BUTTON_GUIDE, 1, -1, 0, -1, 0},  // no such button on the pad
      {true, SDL_CONTROLLER_AXIS_LEFTX, -32768, -1, 0, kPadLeftX, -32768},
      {true, SDL_CONTROLLER_AXIS_LEFTX, 32767, -1, 0, kPadLeftX, 32767},
      {true, SDL_CONTROLLER_AXIS_LEFTY, -32768, -1, 0, kPadLeftY, 32767},  // SDL's y points down
      {true, SDL_CONTROLLER_AXIS_LEFTY, 32767, -1, 0, kPadLeftY, -32767},
      {true, SDL_CONTROLLER_AXIS_LEFTY, 0, -1, 0, kPadLeftY, 0},
      {true, SDL_CONTROLLER_AXIS_RIGHTX, 1200, -1, 0, kPadRightX, 1200},
      {true, SDL_CONTROLLER_AXIS_RIGHTY, -20000, -1, 0, kPadRightY, 20000},
      {true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, kPadLeftTrigger, 0, -1, 255},
      {true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384, kPadLeftTrigger, 0, -1, 128},
      {true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 64, kPadLeftTrigger, 0, -1, 0},
      {true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 129, kPadRightTrigger, 0, -1, 1},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.axis ? "axis " : "button ") + std::to_string(c.which);
    if (c.axis) {
      PushAxis(pad.id, SDL_GameControllerAxis(c.which), int16_t(c.value));
    } else {
      PushButton(pad.id, SDL_GameControllerButton(c.which), c.value != 0);
    }
    Settle();
    // Starts from a pad at rest and sets just what this case moves, so a control left over from
    // the case before shows up here as a difference.
    PadState want;
    if (c.analogue >= 0) want.analogue[c.analogue] = uint8_t(c.expected);
    want.buttons = c.digital;
    if (c.stick >= 0) want.sticks[c.stick] = int16_t(c.expected);
    ExpectRecord(Record(0), want, what);
    // The release is not waited for here: the queue keeps its order, so it is handled before the
    // next case's event, and the Settle after the loop covers the last one.
    if (!c.axis) PushButton(pad.id, SDL_GameControllerButton(c.which), false);
    if (c.axis) PushAxis(pad.id, SDL_GameControllerAxis(c.which), 0);
  }
  Settle();
  ExpectRecord(Record(0), PadState{}, "every control released");

  // The game's motor speeds reach the controller: slow left as SDL's low
  // frequency, fast right as its high.
  ASSERT_TRUE(SetPadMotors(0, 40000, 1000));
  Settle();
  EXPECT_EQ(pad.low.load(), 40000);
  EXPECT_EQ(pad.high.load(), 1000);
  const int sent = pad.rumbles.load();
  Settle();
  EXPECT_EQ(pad.rumbles.load(), sent) << "unchanged speeds are not sent again at once";
  ASSERT_TRUE(SetPadMotors(0, 0, 0));
  Settle();
  // Neither value can be negative, so the sum is 0 only when both motors are still.
  EXPECT_EQ(pad.low.load() + pad.high.load(), 0);

  pad.Pull();
  Settle();
  EXPECT_FALSE(IsPadConnected(0));
  uint32_t removed = 0;
  ReadPadChanges(nullptr, &removed);
  EXPECT_EQ(removed, 1u);
  EXPECT_TRUE(capture.Contains("Pads: the controller in port 0 left")) << capture.Text();
}

TEST_F(SdlPadsTest, ControllersFillTheLowestFreePortsAndAFifthWaitsForOne) {
  DebugCapture capture;
  Open(nullptr);
  VirtualPad pads[5];
  for (int i = 0; i < 4; ++i) {
    // The braces are needed: the macro is two statements, and without them its Settle would run
    // once after the loop instead of after each controller.
    PLUG_OR_SKIP(pads[i]);
  }
  EXPECT_EQ(GetConnectedPads(), 0xFu);
  // A failure here is no reason to skip, since four virtual controllers have already been made.
  ASSERT_TRUE(pads[4].Plug());
  Settle();
  EXPECT_TRUE(capture.Contains("every port holds a controller")) << capture.Text();

  // The second leaves: the waiting one takes its port, at rest.
  PushButton(pads[4].id, SDL_CONTROLLER_BUTTON_START, true);
  pads[1].Pull();
  Settle();
  EXPECT_EQ(GetConnectedPads(), 0xFu);
  // The mask of connected pads is 0xF before and after the swap, so only the changes show that
  // port 1 was emptied and filled again. Ports filled earlier may be among the insertions, hence
  // the test of bit 2 alone.
  uint32_t inserted = 0, removed = 0;
  ReadPadChanges(&inserted, &removed);
  EXPECT_EQ(removed & 2u, 2u);
  EXPECT_EQ(inserted & 2u, 2u);
  // Start was pressed on this controller while it waited and was never released. The record must
  // hold Back alone, so that earlier press must not come along into the port.
  PushButton(pads[4].id, SDL_CONTROLLER_BUTTON_BACK, true);
  Settle();
  EXPECT_EQ(Record(1).buttons, kPadBack) << "the fifth controller plays port 1";

  // A port freed with none waiting is empty; the next controller takes the
  // lowest free port.
  pads[0].Pull();
  pads[2].Pull();
  Settle();
  // Ports 0 and 2 are now free: 0xF without bits 1 and 4 leaves 0xA. The late controller then
  // takes port 0, not 2, which gives 0xB.
  EXPECT_EQ(GetConnectedPads(), 0xAu);
  VirtualPad late;
  ASSERT_TRUE(late.Plug());
  Settle();
  EXPECT_EQ(GetConnectedPads(), 0xBu);
  PushButton(late.id, SDL_CONTROLLER_BUTTON_A, true);
  Settle();
  EXPECT_EQ(Record(0).analogue[kPadA], 255);
  // The controllers still plugged in are pulled while their objects exist, as SDL holds pointers
  // to them.
  for (VirtualPad* pad : {&pads[3], &pads[4], &late}) pad->Pull();
  Settle();
  EXPECT_EQ(GetConnectedPads(), 0u);
}

TEST_F(SdlPadsTest, TheKeyboardAndAControllerShareThePadInPortZero) {
  PadKeyTable keys;
  const std::string text = "D LX+\nSpace A\n";
  ASSERT_TRUE(ParsePadKeyTable(text.data(), text.size(), "test", &keys));
  Open(&keys);
  VirtualPad pad;
  PLUG_OR_SKIP(pad);
  EXPECT_EQ(GetConnectedPads(), 1u) << "the controller joins the keyboard in port 0";
  PushKey(SDL_SCANCODE_D, true);
  PushAxis(pad.id, SDL_CONTROLLER_AXIS_LEFTX, 20000);
  PushButton(pad.id, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  // A push this small must arrive unchanged: the record carries the raw value, with no dead zone
  // taken off.
  PushAxis(pad.id, SDL_CONTROLLER_AXIS_RIGHTX, -5);
  Settle();
  PadState want;
  want.buttons = kPadDPadDown;
  // The pushes are added and then limited: 32767 + 20000 would be 52767, beyond a 16-bit stick
  // word. Against each other, as below, they leave 32767 - 20000 = 12767.
  want.sticks[kPadLeftX] = 32767;  // both pushing right: held to the range
  want.sticks[kPadRightX] = -5;
  ExpectRecord(Record(0), want, "keyboard and controller");
  PushAxis(pad.id, SDL_CONTROLLER_AXIS_LEFTX, -20000);
  Settle();
  EXPECT_EQ(Record(0).sticks[kPadLeftX], 32767 - 20000);

  // Drops the changes reported so far, so that the reading after the pull covers the pull alone.
  ReadPadChanges(nullptr, nullptr);
  pad.Pull();
  Settle();
  uint32_t removed = 0;
  ReadPadChanges(nullptr, &removed);
  EXPECT_EQ(removed, 0u) << "the keyboard keeps port 0";
  want = PadState{};
  // D is still down, so the stick goes back to the key's full push. The controller's -20000, its
  // right stick and its held direction button must leave with it.
  want.sticks[kPadLeftX] = 32767;
  ExpectRecord(Record(0), want, "the keyboard alone");
}

}  // namespace
