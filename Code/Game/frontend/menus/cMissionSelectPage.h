// cMissionSelectPage: the main menu. It lists the game modes, runs the
// highlighted mode's description as a ticker, shows the current profile's
// level, plays the attract movie when left idle for 30 s, and hands the
// chosen mode to its state as a request: a message whose target name is
// the request's name. For the modes that start play from here it fills
// the game setup first.
//
// Rules:
// - Six modes; a seventh, the developer menu, only while the developer
//   switch is on (cleared at start-up; no menu, setting or script sets it).
// - The multiplayer mode cannot be accepted with fewer than two
//   controllers: the cancel cue sounds and nothing else happens.
// - The first input after a movie is swallowed.
#pragma once

#include <cstdint>

#include "frontend/spine/Spine.h"
#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSSlide;
class cDSSlideAndZoom;
class cMenuList;

// Off at start-up; tests turn it on.
extern uint32_t DeveloperSwitch;

class cMissionSelectPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_MISSIONSELECT_PAGE";
  static constexpr int32_t kItemCount = 6;
  static constexpr int32_t kDeveloperItemCount = 7;
  static constexpr int32_t kMultiplayerItem = 3;
  static constexpr float kIdleLimit = 30.0f;         // seconds
  static constexpr float kUnlockNoticeAfter = 1.5f;  // seconds of page time
  static constexpr float kTickerScale = 0.55f;
  static constexpr float kTickerX = -5.0f;
  static constexpr float kTickerY = -0.5540265f;
  static constexpr float kTickerHeight = 0.111111f;
  static constexpr float kTickerSeconds = 20.0f;
  static constexpr const char* kAttractMovie = "att";
  static constexpr int32_t kMovieNameBytes = 50;

  cMissionSelectPage(const char* pageID, const cRect& rect);
  ~cMissionSelectPage() override;

  const char* GetClassName() const override { return "cMissionSelectPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // The string names of an item's label and description, and the name of
  // the request its accept sends; null outside 0..6.
  static const char* GetItemLabel(int32_t index);
  static const char* GetItemDescription(int32_t index);
  static const char* GetItemRequest(int32_t index);
  // The picture of the current profile's level ("GUI/Storymode_<Name>").
  const char* GetPictureName() const { return mPictureName; }

  cMenuList* mpList = nullptr;
  cDOWidget* mpTitleBar = nullptr;
  cDOWidget* mpBarbedWire = nullptr;
  cDOWidget* mpPicture = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDOLabel* mpTicker = nullptr;
  cDSSlide* mpTickerSlide = nullptr;
  cDSSlide* mpListSlide = nullptr;
  cDSSlideAndZoom* mpTitleZoom = nullptr;
  int32_t mSelected = 0;
  float mIdleTime = 0.0f;  // seconds
  float mIdleLimit = kIdleLimit;
  uint32_t mAttractRequested = 0;
  int32_t mItemCount = kItemCount;
  char mMovieName[kMovieNameBytes] = "";

 private:
  void Build();
  // The ticker back at its start with item i's description.
  void RestartTicker(int32_t item);
  void SendRequest(const char* name);

  const char* mpTickerText = nullptr;
  const char* mpLabels[kDeveloperItemCount] = {};
  char mPictureName[64] = "";
};
