// cToyboxPage: the missions of the level chosen on the country select page
// and a last play-movie item, with the highlighted mission's photo on a
// passport, the city name and a rating line sliding in by a skull. Accept on
// a mission stores its script and hands on to character select; the
// play-movie item carries a padlock until every mission of the level is
// done and does nothing when accepted.
//
// Rules:
// - Without a current profile no mission counts as done: the play-movie
//   item stays unavailable and nothing is read.
// - The city text is bounded by its buffer whatever the level's name.
// - The photo's fade runs once a move and alternates in and out (kept as
//   the game does it).
// - Input only after the first update, only presses. Main thread only.
#pragma once

#include <cstdint>

#include "gui/pages/Pages.h"

class cButtonLegend;
class cDOLabel;
class cDOWidget;
class cDSAlphaFade;
class cDSSlide;
class cDSSlideAndZoom;
class cMenuList;

class cToyboxPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_TOYBOX_PAGE";
  static constexpr int32_t kTextBytes = 100;
  static constexpr const char* kRatingName = "THE MAN";

  cToyboxPage(const char* pageID, const cRect& rect);
  ~cToyboxPage() override = default;

  const char* GetClassName() const override { return "cToyboxPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;
  bool OnBack(const InputEvent& event) override;

  // Every mission of the level done in the current profile (a level without
  // missions counts as done; no profile, as not done).
  bool AllMissionsDone() const;
  bool IsMovieItem(int32_t item) const { return item == mMissionCount; }
  // The photo texture of an item.
  void PhotoOf(int32_t item, char* out, int32_t bytes) const;

  cMenuList* mpList = nullptr;
  cDOWidget* mpTextBar = nullptr;
  cDOWidget* mpWire = nullptr;
  cDOWidget* mpPassport = nullptr;
  cDOWidget* mpPhoto = nullptr;
  cDOWidget* mpStamp = nullptr;
  cDOWidget* mpSkull = nullptr;
  cDOWidget* mpStrip = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDOLabel* mpCity = nullptr;
  cDOLabel* mpRating = nullptr;
  cDOLabel* mpMovieTicker = nullptr;
  cDSSlide* mpRatingSlide = nullptr;
  cDSSlide* mpTickerSlide = nullptr;
  cDSSlide* mpListSlide = nullptr;
  cDSSlideAndZoom* mpTitleZoom = nullptr;
  cDSAlphaFade* mpPhotoFade = nullptr;
  int32_t mSelected = 0;
  int32_t mLevel = 0;
  int32_t mMissionCount = 0;
  char mCity[kTextBytes] = "";
  char mRatingText[kTextBytes] = "";

 private:
  void LayoutTicker();
  void LayoutRating(float scale);
  void SetPhoto();
  void StopStrategies();
};
