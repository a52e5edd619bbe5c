// cExtrasPage: the extras menu (photos, movies, rider bios) with the
// description ticker, and the host of the chosen category's screen, which
// runs inside the same page: entering and leaving it closes and reopens the
// transition doors without any change of front-end state. Back on the menu
// asks the extras state for the main menu.
//
// Rules:
// - The screens reach the page only through FindExtrasPage and call its
//   LeaveSubScreen and SetLegend.
// - ExtrasDoorsClose and ExtrasDoorsOpen act only while the doors are idle;
//   a close started here builds no state behind the doors, and the open
//   that follows restores the flag ordinary state changes rely on.
// - While a screen is entered, running or left (mode not 0) the page takes
//   no accept or back itself: all input goes to the host.
// - Main thread only.
#pragma once

#include <cstdint>

#include "frontend/menus/Menus.h"
#include "gui/pages/Pages.h"

class cExtrasMenu : public cDisplayObject {
 public:
  static constexpr const char* kID = "idESP";

  cExtrasMenu();
  const char* GetClassName() const override { return "cExtrasMenu"; }
  // The screen's answer, or 1 without a screen.
  bool HandleInput(const InputEvent& event) override;
  // Deletes the current screen and makes the category's (0 photos, 1
  // movies, 2 bios); any other category leaves the host empty.
  void ShowSubScreen(int32_t category);
  void DeleteSubScreen();
  cDisplayObject* GetSubScreen() const { return mpSubScreen; }

 private:
  cDisplayObject* mpSubScreen = nullptr;
};

class cExtrasPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_EXTRAS_PAGE";
  enum Mode : int32_t { kMenu = 0, kEntering = 1, kOpeningScreen = 2, kScreen = 3, kLeaving = 4, kOpeningMenu = 5 };

  cExtrasPage(const char* pageID, const cRect& rect);
  ~cExtrasPage() override = default;

  const char* GetClassName() const override { return "cExtrasPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  void StepCategory(bool forward);
  void EnterSubScreen();
  void LeaveSubScreen();
  // The legend of a screen: the bottom strip, the d-pad (full, up and down,
  // or left and right), A select and B back.
  void SetLegend(bool upDown, bool leftRight, bool select, bool back, bool strip);

  int32_t GetCategory() const { return mCategory; }
  int32_t GetMode() const { return mSubScreenMode; }
  cExtrasMenu* GetHost() const { return mpHost; }
  MenuFrame& GetFrame() { return mFrame; }

 private:
  void SetMenuLegend();

  MenuFrame mFrame;
  cExtrasMenu* mpHost = nullptr;
  int32_t mCategory = 0;
  int32_t mSubScreenMode = kMenu;
};

cExtrasPage* FindExtrasPage();
bool ExtrasDoorsIdle();
void ExtrasDoorsClose();
void ExtrasDoorsOpen();
