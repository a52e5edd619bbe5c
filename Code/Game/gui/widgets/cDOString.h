// cDOString: a display object whose text settings are all named properties
// (so they are saved, loaded and shown by the debug inspector): colours
// with a pulse, font register, spacing, justification, scale, aspect,
// wrapping with extra line space, and the text, given directly or as a
// string name looked up in the string table. cDOStringEnum shows the name
// of an integer value from a table of (value, text) pairs, or the number
// itself when the table has no entry for it.
//
// Rules:
// - mpText is not owned; a resolved string name points into the string
//   table or at the object's own name.
// - Wrapped layout never divides by a mapped size of 0; a line is cut at
//   WrapLine::kBytes - 1 bytes (never overrun), and an empty line that did
//   not end at a line break ends the layout with height 0.
// - The enum's value and table belong to the owner and must outlive it.
// - Neither class is registered with the class registry: display trees are
//   built in code.
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cGenString.h"
#include "gui/display/Display.h"

class cDOString : public cDisplayObject {
 public:
  // mFlags.
  static constexpr uint32_t kWrap = 1;
  static constexpr uint32_t kPulse = 2;
  static constexpr uint32_t kShrink = 4;
  static constexpr const char* kNotInTable = "! Not In String Table !";
  // The fit-height shrink multiplies the scale by 2 / height but by no less
  // than this, at most kMaxShrinkSteps times.
  static constexpr float kSmallestShrink = 0.9f;
  static constexpr int32_t kMaxShrinkSteps = 256;

  cDOString(const cRect& rect, const char* id, const char* text);

  // Slot 1: the display object's form; after a read, ResolveText.
  bool Serialise(cSerialiser* serialiser) override;
  // Slot 2.
  const char* GetClassName() const override { return "cDOString"; }
  // Slot 9: advances the pulse clock, wrapped into one period.
  UpdateResult Update(float dt) override;
  // Slot 15: the children, then the text (wrapped or one line).
  void Render(const cDisplayContext& context) override;
  // Slots 36 to 39.
  virtual void SetScale(float scale) { mScale = scale; }
  virtual void SetAspect(float aspect) { mAspect = aspect; }
  virtual void SetFont(uint32_t font) { mFont = font; }
  // After each drawn line: the screen rectangle it took and its text.
  virtual void OnLineDrawn(const cRect& rect, const char* text) {}

  // Sets the name and the in-table flag and resolves; false (flag cleared)
  // when the table has no such name.
  bool SetStringName(const char* name);
  // In-table flag set: the table's text for the name, else
  // "! Not In String Table !" (false). Clear: the name's own text.
  bool ResolveText();
  // Lays out (and draws, when draw is set) the wrapped text in the context;
  // the height it takes in the object's units (2 is the full height).
  float LayoutWrapped(bool draw, const cDisplayContext& context);

  const char* GetText() const { return mpText; }
  void SetText(const char* text) { mpText = text; }

  cARGB mColour1{1.0f, 1.0f, 1.0f, 1.0f};
  cARGB mColour2{1.0f, 1.0f, 1.0f, 1.0f};
  cARGB mEndColour1{1.0f, 1.0f, 1.0f, 1.0f};
  cARGB mEndColour2{1.0f, 1.0f, 1.0f, 1.0f};
  const char* mpText;
  cGenString mpStringName;
  uint32_t mStringNameInTable = 0;
  float mAspect = 1.0f;
  float mScale = 1.0f;
  uint32_t mFont = 0;
  uint32_t mSpacingMode = 1;
  uint32_t mJustify = 0x11;
  uint32_t mFlags = 0;
  float mPulseTime = 1.0f;  // seconds of one pulse
  float mPulseClock = 0.0f;
  float mExtraWrappingYSpace = 0.0f;

 protected:
  // The colours of a draw (with the pulse) into the text renderer.
  void SetColours(const cDisplayContext& context, bool pulse) const;
  // The text renderer's scales for scale and aspect (the display manager's
  // screen scale and aspect mode).
  void SetScales(float scale) const;
  void DrawOneLine(const cDisplayContext& context, const char* text, float maxWidth);

 private:
  // The wrapped text's height at scale, laid out (and drawn) in the mapped
  // rectangle; see LayoutWrapped.
  float Lines(bool draw, const cDisplayContext& context, const cRect& mapped, float scale, float start);
};

class cDOStringEnum : public cDOString {
 public:
  struct Entry {
    int32_t mValue;
    const char* mpText;
  };

  cDOStringEnum(const cRect& rect, const char* id, const int32_t* value, const Entry* table, int32_t count);

  // Slot 1: the display object's form alone.
  bool Serialise(cSerialiser* serialiser) override;
  const char* GetClassName() const override { return "cDOStringEnum"; }
  // The table's text for the value, drawn as a cDOString; a value the table
  // lacks draws its decimal number alone (no children).
  void Render(const cDisplayContext& context) override;

  const int32_t* mpValue;
  const Entry* mpTable;
  int32_t mTableCount;
  // The decimal text of the last value drawn as a number.
  char mNumber[16] = {};
};
