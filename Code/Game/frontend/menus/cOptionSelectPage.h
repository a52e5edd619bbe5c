// cOptionSelectPage: the options menu. It lists the option screens (music,
// credits, controller, sound, centre screen) and the save and load actions,
// runs the highlighted item's description as a ticker and hands the choice
// to its state, or opens the profile store's save or load dialog in place.
//
// Rules:
// - Built with the shared menu frame; no idle movie, no unlock notices.
// - The look-ups know indices 0 to 5 and 7 (centre screen); 6 has no item.
//   The list offers the centre screen as its seventh item.
// - Save and load send no request: the dialogs run modally in place.
#pragma once

#include <cstdint>

#include "frontend/menus/MenuFrame.h"
#include "gui/pages/Pages.h"

class cOptionSelectPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_OPTIONSELECT_PAGE";
  static constexpr int32_t kItemCount = 7;
  static constexpr int32_t kSaveItem = 4;
  static constexpr int32_t kLoadItem = 5;
  static constexpr int32_t kCentreScreenLookup = 7;

  cOptionSelectPage(const char* pageID, const cRect& rect);
  ~cOptionSelectPage() override = default;

  const char* GetClassName() const override { return "cOptionSelectPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // By look-up index (0 to 7); null for 6 and outside.
  static const char* GetItemLabel(int32_t index);
  static const char* GetItemDescription(int32_t index);
  static const char* GetItemRequest(int32_t index);
  // The look-up index of list position i: 0..5 as they stand, 6 the centre
  // screen (7).
  static int32_t LookupOf(int32_t position);

  MenuFrame mFrame;
  int32_t mSelected = 0;
};
