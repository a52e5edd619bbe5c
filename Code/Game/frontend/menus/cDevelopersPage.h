// cDevelopersPage: the developer menu, reached from the main menu while
// the developer switch is on. Eighteen levels that start at once in free
// ride with the shared developer script, and three switches of the debug
// display (frame rate, position, memory).
//
// Rules:
// - Built with the shared menu frame; the list wraps at both ends.
// - A level item writes the game setup (free ride whatever the mode before)
//   and the mission script, then asks its state to start it; a switch item
//   flips the switch, relabels the list and stays.
#pragma once

#include <cstdint>

#include "frontend/menus/MenuFrame.h"
#include "gui/pages/Pages.h"

class cDevelopersPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_DEVELOPERS_PAGE";
  static constexpr const char* kDeveloperScript = "SCRIPTS\\devmenu_freeride.lua";
  static constexpr int32_t kItemCount = 21;
  static constexpr int32_t kLevelItems = 18;
  static constexpr int32_t kSwitchLabelBytes = 20;

  cDevelopersPage(const char* pageID, const cRect& rect);
  ~cDevelopersPage() override = default;

  const char* GetClassName() const override { return "cDevelopersPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The label text of item i as shown (switch items formatted).
  const char* GetItemText(int32_t index) const;

  MenuFrame mFrame;
  int32_t mSelected = 0;
  char mSwitchLabels[3][kSwitchLabelBytes] = {};

 private:
  void RebuildLabels();
};
