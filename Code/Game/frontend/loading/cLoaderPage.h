// cLoaderPage: the small full-screen page "IDLOADER" that covers the screen
// while the game session changes a player's vehicle in the middle of play:
// a line of text under a spinning picture on black, drawn by the loading
// thread until the session's end-of-loading message.
//
// Rules: the page copies its text (at most kTextBytes - 1 bytes; a longer
// text is cut, with a message). Updated and drawn on the loading thread;
// HandleMessage only answers.
#pragma once

#include <cstdint>

#include "gui/display/Display.h"

class cDOLabel;
class cDOWidget;

class cLoaderPage : public cDisplayObject {
 public:
  static constexpr const char* kPageID = "IDLOADER";
  static constexpr const char* kPictureTexture = "gui/character_air";
  static constexpr const char* kBlackTexture = "Init\\White";
  static constexpr float kMaxStep = 0.1f;  // seconds
  static constexpr int32_t kTextBytes = 128;

  explicit cLoaderPage(const char* text);
  ~cLoaderPage() override = default;

  const char* GetClassName() const override { return "cLoaderPage"; }
  UpdateResult Update(float dt) override;
  bool HandleMessage(const cDisplayMessage& message) override;

  cDOLabel* mpText = nullptr;
  cDOWidget* mpPicture = nullptr;
  cDOWidget* mpBackground = nullptr;
  float mAngle = 0.0f;  // seconds turned (one turn a second)
  uint32_t mSpare = 0;

 private:
  char mTextCopy[kTextBytes] = {};
};
