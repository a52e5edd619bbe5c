// The rows of the debug inspector's pages: an object row for every object
// registered with the display manager (Select opens a page of its fields),
// and a value row for every field that the object's serialisation names: a
// text, a float or a pair of floats, an integer of each width. Value rows
// are edited with the pad; each change is written straight into the field
// and announced with display message 5.
//
// Rules:
// - A value row points into the inspected object. The object's going away
//   (DisplayManager::CloseDebugPage) turns every row of its pages to an
//   internal cell first (Detach), so that no row reads or writes a field
//   of a dead object, even while its page fades out.
// - Edited values are clamped to the row's range; integers are computed
//   wide, so a step never wraps around the type.
// - Rows copy the field names they are given.
// - Message 5 carries the row's id as sender, the pad as player, the new
//   value in the first integer (integer rows) and the field's address as
//   attached data of type kFieldAddress (pointer-sized).
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "gui/display/Display.h"
#include "render/camera/Camera.h"

class cDOString;
class cDSFocusBorder;

// Base of every row: 2 wide and 0.15 high in page units, framed by a focus
// border, with a name label on the left.
class DebugRow : public cDisplayObject {
 public:
  static constexpr float kWidth = 2.0f;
  static constexpr float kHeight = 0.15f;
  static constexpr int32_t kValueBytes = 96;

  // highlight: the flag that lights the border (null: none).
  DebugRow(const char* id, const char* name, uint32_t* highlight);

  // Turns the row away from the inspected object.
  virtual void Detach() {}

  cDSFocusBorder* mpBorder = nullptr;
  cDOString* mpNameLabel = nullptr;
  cGenString mName;
};

// A registered object. Its id is the object's address ("%X"); its text shows
// the record's listing number in the address's place, so that a run draws
// the same pixels whatever the addresses are.
class DebugObjectRow : public DebugRow {
 public:
  DebugObjectRow(DebugFieldReader reader, void* object, const char* name, uint32_t number);

  // Select opens a page of the object's fields; Up and Down move the focus.
  bool HandleInput(const InputEvent& event) override;
  void Detach() override;

  const char* GetText() const { return mText; }
  void* GetObject() const { return mpObject; }

  DebugFieldReader mpReader;
  void* mpObject;
  char mText[kValueBytes] = {};
  // The name the object was registered under (for the trace).
  cGenString mRecordName;
};

// A row whose value is edited: Select starts editing, Cancel stops it, and
// while editing the directions change the value.
class DebugValueRow : public DebugRow {
 public:
  static constexpr uint32_t kMessageValueChanged = 5;
  static constexpr uint32_t kFieldAddress = 1;

  DebugValueRow(const char* name);

  bool HandleInput(const InputEvent& event) override;
  // Slot 15: the value's text is brought up to date, then drawn.
  void Render(const cDisplayContext& context) override;

  uint32_t mEditing = 0;
  cDOString* mpValueLabel = nullptr;
  char mValueText[kValueBytes] = {};

 protected:
  // A direction while editing: true when the row uses it; *changed (with
  // the new integer value and the field's address) when the value moved.
  virtual bool Change(const InputEvent& event, bool* changed, uint32_t* value, const void** address) = 0;
  virtual void FormatValue() = 0;
};

// A text field: shown, not edited.
class DebugTextRow : public DebugRow {
 public:
  // Where the field keeps its text pointer (a text that may be replaced).
  DebugTextRow(const char* name, const char* const* text);
  // A text buffer of capacity bytes (read no further).
  DebugTextRow(const char* name, const char* buffer, uint32_t capacity);

  void Render(const cDisplayContext& context) override;
  void Detach() override;

  cDOString* mpValueLabel = nullptr;
  char mValueText[kValueBytes] = {};

 private:
  const char* const* mpLocation = nullptr;
  const char* mpBuffer = nullptr;
  uint32_t mCapacity = 0;
  const char* mCell = "";
};

// One float, or a pair (the first changed by Left and Right, the second by
// Up and Down), each by the step times the event's analogue amount.
class DebugFloatRow : public DebugValueRow {
 public:
  // second null: a single value.
  DebugFloatRow(const char* name, float* first, float firstMin, float firstMax, float* second, float secondMin,
                float secondMax);

  void Detach() override;

  float* mpValues[2] = {};
  float mMin[2] = {};
  float mMax[2] = {};
  float mStep = 1.0f;

 protected:
  bool Change(const InputEvent& event, bool* changed, uint32_t* value, const void** address) override;
  void FormatValue() override;

 private:
  float mCells[2] = {};
};

// An integer field of type T, changed by Up and Down.
template <typename T>
class DebugIntRow : public DebugValueRow {
 public:
  static constexpr T kDefaultMin = 0;
  static constexpr T kDefaultMax = 100;

  // value null: an internal cell; the range defaults to 0..100.
  DebugIntRow(const char* name, T* value, T minimum = kDefaultMin, T maximum = kDefaultMax);

  void Detach() override;

  T* mpValue;
  T mMin;
  T mMax;
  T mStep = 1;

 protected:
  bool Change(const InputEvent& event, bool* changed, uint32_t* value, const void** address) override;
  void FormatValue() override;

 private:
  T mCell = 0;
};

extern template class DebugIntRow<int8_t>;
extern template class DebugIntRow<uint8_t>;
extern template class DebugIntRow<int16_t>;
extern template class DebugIntRow<uint16_t>;
extern template class DebugIntRow<int32_t>;
extern template class DebugIntRow<uint32_t>;
