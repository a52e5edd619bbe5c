// cPressStartPage: the press-start screen. A or Start takes the pad that
// pressed as the only acting port, opens the profiles' load dialog and
// tells the state (code 4); left idle it plays the attract movie every
// 30 s, presses or not. The press that ends the attract movie does nothing
// more.
#pragma once

#include <cstdint>

#include "frontend/spine/Spine.h"
#include "gui/pages/Pages.h"

class cDOLabel;

class cPressStartPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_PRESSSTART_PAGE";
  static constexpr uint32_t kCodeStart = 4;
  static constexpr float kIdleLimit = 30.0f;  // seconds
  static constexpr const char* kAttractMovie = "att";

  explicit cPressStartPage(const char* pageID);

  const char* GetClassName() const override { return "cPressStartPage"; }
  UpdateResult Update(float dt) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;

  cDOLabel* mpStartLabel = nullptr;
  uint32_t mbMoviePending = 0;
  // Updates since the attract movie was requested.
  uint32_t mPendingUpdates = 0;
  uint32_t mbInputSeen = 0;
  float mIdleTime = 0.0f;  // seconds
  float mIdleLimit = kIdleLimit;
  char mMovieName[kPendingMovieBytes] = "";
};
