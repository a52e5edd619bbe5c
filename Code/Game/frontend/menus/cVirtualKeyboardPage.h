// cVirtualKeyboardPage: the on-screen keyboard on which a player types a
// profile name with the pad. Five layouts, switched with the triggers; the
// cursor walks the keys; Y deletes, X types a space; Done checks the name
// and hands it to the state through the shared name buffer.
//
// Rules:
// - The first key, space or delete replaces the initial text; Done first
//   checks the initial text itself. An initial text that is only the
//   "enter a name" prompt counts as empty, so it never becomes a name.
// - Left on the pad moves the cursor to the next column on screen and
//   right to the one before (kept as the game has it).
// - Names are compared with the five profiles' names byte for byte; an
//   equal name shows a notice and keeps the page.
// - Input only from an active port.
#pragma once

#include <cstdint>

#include "frontend/menus/VirtualKeyboard.h"
#include "frontend/spine/Spine.h"
#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cMenuList;

static_assert(kProfileNameBufferBytes == cNameEntry::kBufferBytes);

class cVirtualKeyboardPage : public cFrontEndPage {
 public:
  static constexpr int32_t kNormalKeys = cKeyLayout::kCells;
  static constexpr int32_t kWideKeys = 3;
  static constexpr float kArrowSeconds = 0.35f;
  static constexpr float kPulseTop = 0.75f;
  static constexpr int32_t kFieldBytes = 64;

  // initialIsPrompt: the initial text is the prompt of an empty profile.
  cVirtualKeyboardPage(const char* pageID, const char* initialText, uint32_t titleRef, bool initialIsPrompt);
  ~cVirtualKeyboardPage() override = default;

  const char* GetClassName() const override { return "cVirtualKeyboardPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  void SetMaxLength(int32_t value) { mEntry.mMaxLength = value; }
  const KeyCell& GetCursorCell() const { return mLayouts[mMode].Cell(mCursor.mRow, mCursor.mColumn); }
  // The field as the last render showed it.
  const char* GetFieldText() const { return mFieldText; }
  // The keys placed for the current layout (also run by Render).
  void LayOutKeys();
  void RefreshField();

  cKeyLayout mLayouts[kKeyboardModes];
  int32_t mMode = 0;
  KeyCursor mCursor;
  cNameEntry mEntry{ProfileNameBuffer};
  bool mInitialIsPrompt = false;
  float mArrowTimer = kArrowSeconds;  // seconds
  float mPulse = kPulseTop;
  bool mPulseRising = false;
  cDOWidget* mpBackplate = nullptr;
  cDOWidget* mpInputBox = nullptr;
  cDOLabel* mpInputText = nullptr;
  cDOWidget* mpKeys[kNormalKeys] = {};
  cDOWidget* mpWideKeys[kWideKeys] = {};
  cDOWidget* mpLeftArrow = nullptr;
  cDOWidget* mpRightArrow = nullptr;
  cDOWidget* mpLeftTrigger = nullptr;
  cDOWidget* mpRightTrigger = nullptr;
  cMenuList* mpModeList = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDOWidget* mpSpaceIcon = nullptr;
  cDOWidget* mpDeleteIcon = nullptr;

 private:
  void ChangeMode(int32_t step);
  void CheckName();
  char mFieldText[kFieldBytes] = "";
};
