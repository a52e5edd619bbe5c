// The game's pad chain over the windowed host: keys of the content's table,
// pushed as SDL events, reach the pad driver's controls through the pad
// manager; a vehicle's vibration word, through the controller ports and the
// pad manager's rumble step, reaches a controller as SDL rumble.
#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "Platform/PadKeys.h"
#include "Platform/Pads.h"
#include "Platform/Sdl/SdlHost.h"
#include "game/controls/Controls.h"
#include "game/profiles/Profiles.h"
#include "game/session/Session.h"
#include "support/DebugCapture.h"

namespace {

using namespace Platform;

constexpr uint32_t kTimeoutMs = 10000;

std::string ContentFolder() {
  if (const char* top = std::getenv("ZORVEX_SOURCE_DIR")) return std::string(top) + "/Content";
  const std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/")) + "/Content";
}

void PushKey(SDL_Scancode code, bool down) {
  SDL_Event event;
  SDL_zero(event);
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = code;
  event.key.keysym.sym = SDL_GetKeyFromScancode(code);
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

struct RumblePad {
  static int SDLCALL Rumble(void* user, Uint16 low, Uint16 high) {
    auto* pad = static_cast<RumblePad*>(user);
    pad->low.store(low);
    pad->high.store(high);
    return 0;
  }
  bool Plug() {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "zorvex rumble pad";
    desc.userdata = this;
    desc.Rumble = &RumblePad::Rumble;
    return SDL_JoystickAttachVirtualEx(&desc) >= 0;
  }
  std::atomic<Uint16> low{0}, high{0};
};

class SdlGamePadsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPads(); }
  void TearDown() override {
    StopPadManager();
    CloseSdlHost();
    ResetPads();
  }
  void Open(const PadKeyTable* keys) {
    SdlHostSettings settings;
    settings.window = false;
    settings.sound = false;
    settings.padKeys = keys;
    ASSERT_TRUE(OpenSdlHost(settings));
    ASSERT_TRUE(StartPadManager(PadManager::kStartupDeadZone));
  }
  static void Settle() { ASSERT_TRUE(WaitForSdlEvents(kTimeoutMs)); }
};

TEST_F(SdlGamePadsTest, TheContentsKeysRideThroughThePadDriver) {
  ASSERT_TRUE(SetContentRoot(ContentFolder().c_str())) << ContentFolder();
  PadKeyTable keys;
  const bool loaded = LoadPadKeyTable(kPadKeyFile, &keys);
  SetContentRoot(nullptr);
  ASSERT_TRUE(loaded);
  Open(&keys);

  ControlBindingBlock bindings = {};
  ProfileRecord::SetDefaultBindings(bindings, 0);
  PadDriver driver{nullptr};
  driver.SetControlBindings(bindings);
  driver.SetPort(0);

  // Each key alone, and the actions it drives: throttle 0, brake 1, steering
  // left 2 and right 3.
  const struct {
    SDL_Scancode key;
    int32_t action;
  } cases[] = {{SDL_SCANCODE_SPACE, 0}, {SDL_SCANCODE_LSHIFT, 1}, {SDL_SCANCODE_A, 2}, {SDL_SCANCODE_D, 3}};
  for (const auto& c : cases) {
    const char* name = SDL_GetScancodeName(c.key);
    PushKey(c.key, true);
    Settle();
    GetPadManager()->Poll(nullptr);
    driver.Reset(1.0f / 60.0f);
    // A stick's right is 32767 of 32768: just short of full.
    for (int32_t action = 0; action < 4; ++action)
      EXPECT_NEAR(driver.GetControl(action), action == c.action ? 1.0f : 0.0f, 1e-4f) << name << ", action " << action;
    PushKey(c.key, false);
    Settle();
    GetPadManager()->Poll(nullptr);
    driver.Reset(1.0f / 60.0f);
    EXPECT_EQ(driver.GetControl(c.action), 0.0f) << name << " released";
  }
}

TEST_F(SdlGamePadsTest, AVehiclesVibrationRumblesTheControllerAndDecaysToStill) {
  DebugCapture capture;
  Open(nullptr);
  RumblePad pad;
  if (!pad.Plug()) GTEST_SKIP() << "SDL cannot make a virtual game controller: " << SDL_GetError();
  Settle();
  ASSERT_TRUE(IsPadConnected(0)) << capture.Text();

  ControllerPortManager& ports = ControllerPortManager::Get();
  const auto frame = [&](float dt) {
    GetPadManager()->Poll(nullptr);
    ports.Update(dt);
    Settle();
  };
  frame(1.0f / 60.0f);
  // What a vehicle calls (the rider's landing, a crash): the session's
  // services hand it to the ports.
  SessionVehicleServices services;
  services.SetPadVibration(0, 0.8f);
  // One motor a poll: the fast right one first, then the slow left.
  for (int i = 0; i < 3; ++i) frame(1.0f / 60.0f);
  EXPECT_EQ(pad.high.load(), uint16_t(0.8f * 65535.0f));
  EXPECT_EQ(pad.low.load(), uint16_t(0.8f * 65535.0f));
  EXPECT_TRUE(capture.Contains("Pads: rumble reaches the controller in port 0")) << capture.Text();

  // Held a second, then down by 1 a second: at 0.3 or less the motors stop.
  for (int i = 0; i < 120; ++i) frame(1.0f / 60.0f);
  EXPECT_EQ(pad.high.load(), 0);
  EXPECT_EQ(pad.low.load(), 0);
}

}  // namespace
