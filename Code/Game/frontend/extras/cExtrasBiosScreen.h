// cExtrasBiosScreen: the rider bios screen of the extras page. Left and
// right choose one of five riders; a framed portrait cross-fades to the
// rider's next photo every 5 s; the bio is a scrolling list of 23 labelled
// fields under four headings, each value wrapped to the list's width. A
// locked rider shows the locked portrait, the locked heading and a hint.
//
// Rules:
// - Wrapped values share a pool of 32 lines: once it is used up, a value
//   keeps only the lines that fit and later values needing wrapping get no
//   row (as the game does it).
// - The list has 109 rows, enough for every unlocked bio.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "gui/display/Display.h"

class cDOWidget;
class cPlainMenuList;

// Breaks text at blanks into lines of at most width pixels (of the 640
// wide layout) at the scale with the font register; fills up to limit of
// the line strings (each line ends with a blank) and returns how many it
// used. 0 for an empty text or limit.
int32_t WrapText(const char* text, int32_t fontRegister, float widthPixels, float scale, cGenString* lines,
                 int32_t limit);

class cExtrasBiosScreen : public cDisplayObject {
 public:
  static constexpr const char* kID = "idExtrasSubScreenBios";
  static constexpr int32_t kRows = 109;
  static constexpr int32_t kShownRows = 13;
  static constexpr int32_t kLinePool = 32;
  static constexpr float kHoldSeconds = 5.0f;
  static constexpr float kFadeSeconds = 1.0f;
  static constexpr float kWrapWidth = 305.0f;  // pixels
  static constexpr float kTextScale = 0.5f;

  cExtrasBiosScreen();
  ~cExtrasBiosScreen() override = default;
  const char* GetClassName() const override { return "cExtrasBiosScreen"; }
  UpdateResult Update(float dt) override;
  bool HandleInput(const InputEvent& event) override;

  void FillBio(int32_t rider);
  void StepRider(bool forward);
  void StartPortraitFade();

  int32_t GetRider() const { return mRider; }
  int32_t GetRowCount() const { return mRowCount; }
  int32_t GetSelectedRow() const;
  const char* GetRowText(int32_t row) const;
  int32_t GetPortraitIndex() const { return mPortraitIndex; }
  cDOWidget* GetUpperPortrait() const { return mpPortraits[1]; }
  bool IsRiderLocked(int32_t rider) const;

 private:
  void AddRow(const char* text, int32_t state, int32_t data, bool left);
  void AddWrapped(const char* text);
  void SetPortrait(cDOWidget* widget, int32_t rider, int32_t index);

  cPlainMenuList* mpList = nullptr;
  int32_t mPortraitRider = 0;
  int32_t mRider = 0;
  int32_t mLinesUsed = 0;
  int32_t mRowCount = 0;
  cGenString mLines[kLinePool];
  int32_t mPortraitIndex = 0;
  float mFadeDuration = 0.0f;
  float mFadeTime = 0.0f;
  float mHoldTime = 0.0f;
  float mHoldTimer = 0.0f;
  cDOWidget* mpPortraits[2] = {};
  // The texts the rows point at.
  const char* mpRowTexts[kRows] = {};
};
