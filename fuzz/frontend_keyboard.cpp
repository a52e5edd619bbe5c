// The virtual keyboard page from an arbitrary initial text (profile names
// come from saves) and an arbitrary sequence of pad actions: the name buffer
// never overruns and always holds valid UTF-8, and the field text fits.
//
// Input: one byte n, then n bytes of initial text (the rest if fewer), then
// one action (0 to 10) per byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/System.h"
#include "frontend/menus/Menus.h"
#include "game/controls/Controls.h"
#include "gui/boxes/Boxes.h"
#include "gui/display/Display.h"

namespace {

void QuietNotice(const char*, const char*) {}

struct Scene {
  DisplayManager manager{4, 0};
  Scene() {
    Platform::SetDebugEcho(false);
    static const MenuQuestions kQuestions{nullptr, nullptr, &QuietNotice};
    SetMenuQuestions(&kQuestions);
    ControllerPortManager::Get().Clear();
    ControllerPortManager::Get().Add(0);
  }
};

// The page as a fresh one stands: the name entry from the initial text, the
// first layout with the cursor on its first key, the timers and the mode
// list as made, the page shown. One page serves the whole run: building its
// 75 keys for every input was most of the target's time.
void Restart(cVirtualKeyboardPage& page, const char* initial) {
  page.mEntry.SetInitial(initial);
  page.mEntry.mMaxLength = cNameEntry::kDefaultMaxLength;
  page.mMode = 0;
  page.mCursor = KeyCursor{};
  page.mArrowTimer = cVirtualKeyboardPage::kArrowSeconds;
  page.mPulse = cVirtualKeyboardPage::kPulseTop;
  page.mPulseRising = false;
  if (page.mpModeList != nullptr) page.mpModeList->SetSelection(0);
  page.SetVisible(true);
  page.RefreshField();
  page.LayOutKeys();
}

// Presses handled between two layouts of the page.
constexpr size_t kPressesPerFrame = 4;

void Check(const cVirtualKeyboardPage& page) {
  const size_t length = strnlen(ProfileNameBuffer, sizeof ProfileNameBuffer);
  if (length >= sizeof ProfileNameBuffer || !IsValidUtf8(ProfileNameBuffer) ||
      int32_t(length) > cNameEntry::kNameByteLimit || !IsValidUtf8(page.GetFieldText())) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scene sScene;
  if (size == 0) return 0;
  const size_t textBytes = data[0] < size - 1 ? data[0] : size - 1;
  const std::string initial(reinterpret_cast<const char*>(data + 1), textBytes);
  static cVirtualKeyboardPage page("ID_PROFILE_NAME_SELECT_STATE", "", 0, false);
  Restart(page, initial.c_str());
  page.Update(0.0f);
  page.RefreshField();
  Check(page);
  // The page lays out its field and keys when it is drawn, once a frame, not
  // at every press: a frame's worth of presses go in between, as a player's
  // quick presses do (laying out the 75 keys was most of each run).
  size_t pressesThisFrame = 0;
  for (size_t i = 1 + textBytes; i < size; ++i) {
    InputEvent event;
    event.mAction = data[i] % 11u;
    event.mPressed = event.mTriggered = 1;
    page.HandleInput(event);
    if (++pressesThisFrame == kPressesPerFrame || i + 1 == size) {
      page.RefreshField();
      page.LayOutKeys();
      pressesThisFrame = 0;
    }
    Check(page);
  }
  return 0;
}
