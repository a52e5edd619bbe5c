// cGlobalAssaultPage: the world map of the story and of Vedar Odid. The
// story carousel holds the eleven missions in play order; the selected
// mission's level shows one marker: burning while open, smouldering once
// done, a padlock while locked. Accept opens the details on burnt paper; a
// second accept starts the mission. Y opens the level statistics, X the
// trick editor. When the story moved on since the last visit the page plays
// the reveal (the finished marker burns out, the next one grows in); with
// the story complete it queues the ending movie, asks for a save once and
// hands over to the credits. In Vedar Odid the carousel holds five runs,
// open once any profile's story has reached their level.
//
// Rules:
// - The mode (story or Vedar Odid) is read once, at construction.
// - The selection is kept within the carousel; a stored byte past it, or a
//   fresh profile's progress, gives entry 0.
// - The ending acts once: one save request, one credits message.
// - Left, right, statistics and trick editor are refused while the details
//   move; back too. Input only from active pads, only presses.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cRect.h"
#include "gui/pages/Pages.h"

class cArrowSelector;
class cButtonLegend;
class cDOLabel;
class cDOParticleEffect;
class cDOWidget;
class cDSSlide;

class cGlobalAssaultPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "ID_GLOBAL_ASSAULT_PAGE";
  static constexpr int32_t kStoryEntries = 11;
  static constexpr int32_t kRushEntries = 5;
  static constexpr int32_t kLevels = 7;
  static constexpr int32_t kKinds = 5;
  static constexpr int32_t kMapEmbers = 6;
  static constexpr int32_t kPaperEmbers = 2;
  static constexpr float kDetailsTime = 0.5f;  // seconds
  static constexpr float kEndingDelay = 1.5f;  // seconds
  static constexpr int32_t kBobTop = 30;       // frames

  enum Kind : int32_t { kOpenCity = 0, kOpenRace = 1, kLocked = 2, kDoneCity = 3, kDoneRace = 4 };
  enum Details : int32_t { kClosed = 0, kOpening = 1, kOpen = 2, kClosing = 3 };
  static constexpr uint32_t kCodeTrickEditor = 2;
  static constexpr uint32_t kCodeStatistics = 3;
  static constexpr uint32_t kCodeCredits = 16;

  cGlobalAssaultPage(const char* pageID, const cRect& rect);
  ~cGlobalAssaultPage() override = default;

  const char* GetClassName() const override { return "cGlobalAssaultPage"; }
  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;
  bool OnAccept(const InputEvent& event) override;

  int32_t EntryCount() const { return mbVedarOdid != 0 ? kRushEntries : kStoryEntries; }
  // The level and mission of a carousel entry.
  void EntryToMission(int32_t entry, int32_t* level, int32_t* mission) const;
  // The marker kind of an entry as the normal display shows it.
  int32_t KindOf(int32_t entry) const;
  bool IsOpen(int32_t entry) const { return KindOf(entry) != kLocked; }
  // The slot shown (null when none).
  cDisplayObject* ShownSlot() const;

  uint32_t mbVedarOdid = 0;
  int32_t mUnlockLevel = 1;
  int32_t mSelection = 0;
  uint32_t mbSelectionOpen = 0;
  int32_t mDetailsState = kClosed;
  float mDetailsTimer = 0.0f;  // seconds
  int32_t mBobCounter = 0;
  int32_t mBobDown = 0;
  int32_t mGlowState = 2;
  float mGlowValue = 0.0f;
  float mGlowWait = 0.0f;
  float mFireTimer = 0.075f;  // seconds
  int32_t mFireFrame = 0;
  char mFrameName[52] = "";
  uint32_t mbRevealActive = 0;
  int32_t mRevealStage = 0;
  int32_t mPulseCount = 0;
  uint32_t mbCarouselAdvance = 1;
  uint32_t mbEnding = 0;
  char mMovieName[50] = "";
  int32_t mShownLevel = 0;
  int32_t mShownKind = kLocked;
  cRect mRects[kLevels][2];
  cDisplayObject* mpSlots[kLevels][kKinds] = {};
  cDOWidget* mpIcons[kLevels][kKinds] = {};
  cDOWidget* mpFires[kLevels][kKinds] = {};
  cDOWidget* mpLeftTile = nullptr;
  cDOWidget* mpRightTile = nullptr;
  cDOWidget* mpMap = nullptr;
  cDOWidget* mpGlow = nullptr;
  cDOWidget* mpShadow = nullptr;
  cDOWidget* mpChain = nullptr;
  cArrowSelector* mpCarousel = nullptr;
  cButtonLegend* mpLegend = nullptr;
  cDOLabel* mpDescription = nullptr;
  cDSSlide* mpTicker = nullptr;
  cDOWidget* mpPaper = nullptr;
  cDOWidget* mpPicture = nullptr;
  cDSSlide* mpPaperSlide = nullptr;
  cDSSlide* mpPictureSlide = nullptr;
  cDOParticleEffect* mpMapEmbers[kMapEmbers] = {};
  cDOParticleEffect* mpPaperEmbers[kPaperEmbers] = {};

 private:
  void Build();
  void NormalUpdate(float dt);
  void RevealUpdate(float dt);
  void ShowOnly(int32_t level, int32_t kind);
  void PlaceSlot(float shift, float b);
  void StepFire(float dt);
  void StepGlow(float dt);
  void StartTicker();
  void StopTicker();
  void WriteSetup() const;
  void StoreSelection() const;
  void PaperEmbers(bool on);
  uint32_t DescriptionRef(int32_t entry) const;
  const char* PictureOf(int32_t entry) const;
  int32_t RevealKind(int32_t level, int32_t mission, bool done) const;
  // Steps the bob one frame; true when it turned at either end.
  bool StepBob();
};
