// cLevelLoadingPage: the page the loading thread draws while a level loads:
// an optional background picture, a jittering loading caption, the level's
// name, a bike chain strip, five small bikes lit one after the other, a
// loading tip that scrolls across like a ticker, and the page's own pair of
// doors, which open over it from its first frames on. With it the three
// routines other pages share: SetupTickerText, PickLoadingTip and
// GetMissionNameRef, and the table LevelNameRefs.
//
// Rules:
// - Built on the main thread (the tip is picked there); updated and drawn
//   on the loading thread, touching only its own children and strategies.
// - HandleMessage runs on the main thread while the thread may draw: the
//   words it writes are written under the loading screen's render lock.
// - String references: the string id in the low 16 bits, the table id in
//   the high 16 (table 0, the text table); ids are found by name in the
//   loaded names list.
// - The tips shown are remembered for the program's run, so that ten pages
//   in a row show ten different tips.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "gui/pages/Pages.h"

class cDOLabel;
class cDOWidget;
class cDSSlide;

constexpr int32_t kLevelNameCount = 8;
constexpr int32_t kLoadingTipCount = 10;
constexpr uint32_t kNoStringRef = 0xFFFFFFFFu;

// The name of a level by index 0..7; kNoStringRef for another index.
uint32_t LevelNameRefs(int32_t level);
// A tip not shown since the last round of all ten.
uint32_t PickLoadingTip();
// The tips' shown marks and generator back to program start (tests).
void ResetLoadingTips();
// "MISSNAME_<mission name>" upper-cased, found in the text table; the id
// 0xFFFF when the level, the mission or the string is missing.
uint32_t GetMissionNameRef(int32_t level, int32_t mission);
// The text of a reference, or null.
const char* StringRefText(uint32_t stringRef);
// A ticker of one string: the label placed at the right edge (1.0, y), as
// wide as the text measured at textScale and height high; the slide set to
// run it out past the left edge in (w + 2) x timePerUnit seconds, once per
// trigger. The caller triggers it.
void SetupTickerText(cDOLabel* label, cDSSlide* slide, uint32_t stringRef, float textScale, float y, float height,
                     float timePerUnit);

class cLevelLoadingPage : public cFrontEndPage {
 public:
  static constexpr const char* kPageID = "IDLOADER";
  static constexpr float kBikeStep = 0.65f;  // seconds a bike stays lit
  static constexpr int32_t kBikeCount = 5;

  // background: a texture name or empty (none); level: 0..7, or -1 for no
  // level name, chain and tip.
  cLevelLoadingPage(const char* id, const char* background, int32_t level);
  ~cLevelLoadingPage() override = default;

  const char* GetClassName() const override { return "cLevelLoadingPage"; }
  UpdateResult Update(float dt) override;
  bool HandleMessage(const cDisplayMessage& message) override;

  cDOLabel* mpLevelName = nullptr;
  cDOLabel* mpCaption = nullptr;
  cDOWidget* mpBackground = nullptr;
  cDOWidget* mpLeftDoor = nullptr;
  cDOWidget* mpRightDoor = nullptr;
  float mDoorProgress = 0.0f;
  cDOWidget* mpChain = nullptr;
  cDOLabel* mpTip = nullptr;
  uint32_t mTipRef = 0;
  cDSSlide* mpTicker = nullptr;
  cDOWidget* mpBikesOff[kBikeCount] = {};
  cDOWidget* mpBikesOn[kBikeCount] = {};
  float mBikeTimer = 0.0f;  // seconds since the build
  int32_t mBikeSteps = 0;
  int32_t mLevel = -1;
  int32_t mLitBike = 0;
  cGenString mBackground;

 private:
  void Build();
  // True in the update that parks the doors.
  bool OpenDoors(float dt);
  void LightNextBike();

  const char* mpLevelNameText = "";
};
