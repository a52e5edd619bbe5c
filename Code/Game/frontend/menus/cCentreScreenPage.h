// cCentreScreenPage: a full-screen alignment picture by which the player
// judges the picture's position. Accept keeps the position (and lets the
// profile store save); back restores the position found on entry.
//
// Rules: only accept and back do anything; every other action is handled
// and ignored. The renderer keeps no screen position in this system: the
// page keeps the words it would hand back.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;

class cCentreScreenPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_CENTRE_SCREEN_PAGE";

  cCentreScreenPage(const char* pageID, const cRect& rect);
  ~cCentreScreenPage() override = default;

  const char* GetClassName() const override { return "cCentreScreenPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  cButtonLegend* mpLegend = nullptr;
  int32_t mScreenPosition[2] = {};
};
