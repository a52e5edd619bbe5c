// ProfilesPopupBox: the save dialog's box on the GUI's popup: each RunModal
// makes a cPopupBox and runs it modally, and the dialog's calls during it
// reach that popup. String names are looked up in the game's strings.
//
// Rules:
// - Main thread only; one dialog at a time (the popup of a RunModal lives
//   until it returns, and the display manager deletes it then).
// - Calls outside RunModal have no popup to reach and do nothing, and the
//   questions answer false.
// - The popup stands in the middle of the screen: the middle and lower
//   positions are the same place.
// - A confirm press is taken once: WasConfirmPressed answers true on the
//   frame it came, and the popup stays open for the dialog's next state.
#pragma once

#include "game/profiles/ProfilesSave.h"

class cPopupBox;

class ProfilesPopupBox : public ProfilesDialogBox {
 public:
  // The display object id the dialog's popup takes.
  static constexpr const char* kPopupId = "cScalingMessageBox";

  bool RunModal(const char* title, Callback callback, void* context) override;
  void SetTitle(const char* stringName) override;
  void SetMessage(const char* stringName) override;
  void SetMessageFormatted(const char* stringName, int32_t value) override;
  void ShowYesNo(bool enable, bool defaultNo) override;
  void SetYesNo(bool enable, bool defaultNo, const char* first, const char* second) override;
  void SetMidPosition() override {}
  void SetLowPosition() override {}
  void SetPulse(float amplitude) override;
  void SetWaitForPress(bool wait) override;
  bool WasConfirmPressed() override;
  bool IsFirstAnswerSelected() override;

 private:
  static uint32_t OnFrame(cPopupBox* popup, float dt, void* self);

  cPopupBox* mpPopup = nullptr;
  Callback mpCallback = nullptr;
  void* mpContext = nullptr;
};

// The one box the game installs at start-up.
ProfilesPopupBox& GetProfilesPopupBox();
