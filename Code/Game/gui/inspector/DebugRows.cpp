// The inspector's rows: object rows, value rows and their editing.
#include "gui/inspector/DebugRows.h"

#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "gui/display/Display.h"
#include "gui/inspector/DebugPage.h"
#include "gui/inspector/DebugPageSerialiser.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"

namespace {

// Builds the rows of a debug page and turns pad input into opened pages or edited fields. Select
// on an object row hangs a new DebugPage beside the row and runs the row's reader through a
// serialiser to fill it. A value row takes directions only while mEditing is set: HandleInput asks
// the subclass's Change to move the field, reformats the text and sends a message to the row's
// owner. Text is rebuilt at each draw from the live field, so Detach has to run before the
// inspected object dies.
constexpr const cARGB kRowColour{0.41f, 0.45f, 0.23f, 1.0f};
constexpr const cARGB kRowFocusColour{0.5f, 0.0f, 0.0f, 1.0f};
constexpr float kRowBorder = 0.05f;
// Where a nested page opens, in the page holding the row.
constexpr float kNestedX = -0.9f;
constexpr float kNestedY = -1.1f;
constexpr float kNestedZed = -0.01f;

// Falls back to the default texture name, so rows can be built with no display manager present.
const char* BlankTexture() {
  DisplayManager* manager = DisplayManager::Get();
  return manager != nullptr ? manager->GetBlankTextureName() : DisplayManager::kDefaultBlankTexture;
}

// Returns the label only once the row has accepted it as a child. Null means there is no label to
// use, so callers that touch it later must test the pointer.
cDOString* AddLabel(cDisplayObject* row, const cRect& rect, const char* id, const char* text, uint32_t justify) {
  cDOString* label = new (std::nothrow) cDOString(rect, id, text);
  if (label == nullptr) return nullptr;
  label->mJustify = justify;
  return row->AddChild(label, cDisplayObjectList::kAddImmediately) ? label : nullptr;
}

// Gives the object that owns the list this one sits in, or null for an object in no list.
cDisplayObject* OwnerOf(const cDisplayObject* object) {
  return object->mpParentList != nullptr ? object->mpParentList->GetOwner() : nullptr;
}

}  // namespace

// ---- Rows --------------------------------------------------------------------------------------------

DebugRow::DebugRow(const char* id, const char* name, uint32_t* highlight)
    : cDisplayObject(cRect(-1.0f, -1.0f, kWidth, kHeight), id) {
  mName.Assign(name != nullptr ? name : "");
  mpBorder = new (std::nothrow) cDSFocusBorder(this, BlankTexture(), highlight);
  if (mpBorder != nullptr) {
    mpBorder->mUnfocusedColour = kRowColour;
    mpBorder->mFocusedColour = kRowFocusColour;
    mpBorder->mBorderWidth = kRowBorder;
    // A strategy the row has refused is still owned here, so it is deleted and the pointer
    // cleared. A non-null mpBorder therefore means the border was accepted.
    if (!AddStrategy(mpBorder, 0)) {
      delete mpBorder;
      mpBorder = nullptr;
    }
  }
  mpNameLabel = AddLabel(this, cRect(-0.99f, -0.95f, 1.0f, 1.9f), "ID_DEBUG_NAME", mName.Text(), 0x30);
}

// The base is built with no id or name because both depend on text formatted in the body: the id
// from the object's address, the label from the listing number. Name "Car" with number 26 shows as
// "Car AT 0x1A"; a null or empty name leaves "0x1A".
DebugObjectRow::DebugObjectRow(DebugFieldReader reader, void* object, const char* name, uint32_t number)
    : DebugRow(nullptr, nullptr, nullptr), mpReader(reader), mpObject(object) {
  char id[DisplayManager::kDebugPageIDBytes];
  DisplayManager::FormatDebugPageID(object, id);
  SetID(id);
  mRecordName.Assign(name != nullptr ? name : "");
  if (name != nullptr && name[0] != 0) {
    strnformat(mText, kValueBytes, "%s AT 0x%X", name, number);
  } else {
    strnformat(mText, kValueBytes, "0x%X", number);
  }
  if (mpNameLabel != nullptr) mpNameLabel->SetText(mText);
}

// With both pointers null, Select is refused, so the reader can't be run on a dead object. The
// text stays, and the row can still be drawn while it fades.
void DebugObjectRow::Detach() {
  mpReader = nullptr;
  mpObject = nullptr;
}

bool DebugObjectRow::HandleInput(const InputEvent& event) {
  if (event.mTriggered == 0 || mLifeState == LIFE_FLAGGED) return false;
  cDisplayObject* holder = OwnerOf(this);
  switch (event.mAction) {
    case kActionSelect: {
      if (mpReader == nullptr || mpObject == nullptr || holder == nullptr) return false;
      DebugPage* page = new (std::nothrow) DebugPage(mText, nullptr);
      if (page == nullptr) {
        DebugPrintf("Inspector: no memory for the page of '%s'\n", mText);
        return true;
      }
      page->SetPosition(kNestedX, kNestedY);
      page->mZedOffset = kNestedZed;
      page->SetRecord(mpObject);
      // The page becomes a child of the row's holder, not of the row, so kNestedX and kNestedY are
      // measured in the holder's space. It is added before it is turned on, focused and filled.
      if (!holder->AddChild(page, 0)) return true;
      // Turned on at once, so that it can take the focus now; its fade runs on.
      if (page->SetState(TRANSITION_IN)) page->OnBecomeVisible();
      holder->mChildList.SetFocus(page, 1);
      // The reader makes its calls between Open and Close, and the rows are counted only after
      // Close. The count serves the trace alone.
      DebugPageSerialiser serialiser(page, 0);
      serialiser.Open();
      mpReader(mpObject, &serialiser);
      serialiser.Close();
      uint32_t rows = 0;
      for (cDisplayObject* c = page->mChildList.GetFirst(); c != nullptr; c = page->mChildList.GetNext(c)) {
        if (DebugPage::IsRow(c)) ++rows;
      }
      DebugTrace("Inspector: the fields of '%s' opened: %u rows\n", mRecordName.Text(), unsigned(rows));
      return true;
    }
    case kActionDown:
      if (mpParentList != nullptr) mpParentList->FocusNext();
      return true;
    case kActionUp:
      if (mpParentList != nullptr) mpParentList->FocusPrevious();
      return true;
    default: return false;
  }
}

// ---- Value rows -------------------------------------------------------------------------------------

DebugValueRow::DebugValueRow(const char* name) : DebugRow(name, name, &mEditing) {
  // The label is handed mValueText once. Later changes are written into that buffer in place, with
  // no SetText call from the row.
  mpValueLabel = AddLabel(this, cRect(0.0f, -0.95f, 0.99f, 1.9f), "ID_DEBUG_VALUE", mValueText, 0x32);
}

// Select starts editing only from rest, and Cancel is used only while editing. Otherwise both are
// reported as unhandled, as are directions at rest, so the caller can use them for something else,
// such as moving the focus.
bool DebugValueRow::HandleInput(const InputEvent& event) {
  if (event.mTriggered == 0) return false;
  if (event.mAction == kActionSelect && mEditing == 0) {
    mEditing = 1;
    DebugTrace("Inspector: editing '%s'\n", mName.Text());
    return true;
  }
  if (event.mAction == kActionCancel && mEditing != 0) {
    mEditing = 0;
    DebugTrace("Inspector: '%s' left\n", mName.Text());
    return true;
  }
  if (mEditing == 0) return false;
  bool changed = false;
  uint32_t value = 0;
  const void* address = nullptr;
  if (!Change(event, &changed, &value, &address)) return false;
  if (changed) {
    // Formatted here as well as in Render, so that the trace prints the new value and not the one
    // last drawn.
    FormatValue();
    DebugTrace("Inspector: '%s' set to %s\n", mName.Text(), mValueText);
  }
  cDisplayObject* parent = OwnerOf(this);
  if (changed && parent != nullptr) {
    // The sender text must outlive the message, which may delete this row.
    const cGenString sender(mID);
    cDisplayMessage message(sender.Text(), kMessageValueChanged, event.mPlayer, value, 0, 0.0f, "");
    message.mAttachedDataType = kFieldAddress;
    message.mAttachedData = reinterpret_cast<uintptr_t>(address);
    // The message may delete this row, so sending it is the last step and no member is touched
    // afterwards.
    parent->SendMessage(message, 0);
  }
  return true;
}

void DebugValueRow::Render(const cDisplayContext& context) {
  FormatValue();
  cDisplayObject::Render(context);
}

// ---- Text rows ----------------------------------------------------------------------------------------

DebugTextRow::DebugTextRow(const char* name, const char* const* text) : DebugRow(name, name, nullptr) {
  mpLocation = text != nullptr ? text : &mCell;
  mpValueLabel = AddLabel(this, cRect(0.0f, -0.95f, 0.99f, 1.9f), "ID_DEBUG_VALUE", mValueText, 0x32);
}

// Delegates with a null location, which points mpLocation at the row's own cell. A null buffer
// therefore falls back to that cell, with capacity 0.
DebugTextRow::DebugTextRow(const char* name, const char* buffer, uint32_t capacity) : DebugTextRow(name, nullptr) {
  mpBuffer = buffer;
  mCapacity = buffer != nullptr ? capacity : 0;
}

void DebugTextRow::Detach() {
  mpLocation = &mCell;
  mpBuffer = nullptr;
  mCapacity = 0;
}

void DebugTextRow::Render(const cDisplayContext& context) {
  // A copy, read no further than the field's buffer or the row's own.
  const char* text = mpBuffer != nullptr ? mpBuffer : *mpLocation;
  // A field of 8 bytes with no terminator yields at most 8 characters. A capacity of 96 or more is
  // cut to 95, which leaves room for the closing zero.
  const uint32_t limit = mpBuffer != nullptr && mCapacity < uint32_t(kValueBytes) ? mCapacity : kValueBytes - 1;
  uint32_t n = 0;
  if (text != nullptr) {
    while (n < limit && n < uint32_t(kValueBytes) - 1 && text[n] != 0) {
      mValueText[n] = text[n];
      ++n;
    }
  }
  mValueText[n] = 0;
  cDisplayObject::Render(context);
}

// ---- Float rows --------------------------------------------------------------------------------------

DebugFloatRow::DebugFloatRow(const char* name, float* first, float firstMin, float firstMax, float* second,
                             float secondMin, float secondMax)
    : DebugValueRow(name) {
  mpValues[0] = first != nullptr ? first : &mCells[0];
  mpValues[1] = second;
  mMin[0] = firstMin;
  mMax[0] = firstMax;
  mMin[1] = secondMin;
  mMax[1] = secondMax;
}

void DebugFloatRow::Detach() {
  mpValues[0] = &mCells[0];
  // The second pointer moves to its cell only if there was one: null marks a single value, and
  // FormatValue would otherwise start showing a pair.
  if (mpValues[1] != nullptr) mpValues[1] = &mCells[1];
}

bool DebugFloatRow::Change(const InputEvent& event, bool* changed, uint32_t* value, const void** address) {
  int which = 0;
  float sign = 1.0f;
  switch (event.mAction) {
    case kActionRight: break;
    case kActionLeft: sign = -1.0f; break;
    case kActionUp: which = 1; break;
    case kActionDown:
      which = 1;
      sign = -1.0f;
      break;
    default: return false;
  }
  float* v = mpValues[which];
  // Up and Down on a single float are used up without a change, so no message is sent.
  if (v == nullptr) return true;
  float next = *v + sign * mStep * event.mAcceleration;
  // Written as a negated test so that NaN, which fails every comparison, also becomes the minimum.
  // With minimum 0, value 0.2, step 1 and an analogue amount of 0.5, Left gives -0.3 and stores 0.
  if (!(next >= mMin[which])) next = mMin[which];
  if (next > mMax[which]) next = mMax[which];
  *changed = next != *v;
  *v = next;
  *value = 0;
  *address = v;
  return true;
}

void DebugFloatRow::FormatValue() {
  if (mpValues[1] != nullptr) {
    strnformat(mValueText, kValueBytes, "%.3f %.3f", double(*mpValues[0]), double(*mpValues[1]));
  } else {
    strnformat(mValueText, kValueBytes, "%.3f", double(*mpValues[0]));
  }
}

// ---- Integer rows -------------------------------------------------------------------------------------

template <typename T>
DebugIntRow<T>::DebugIntRow(const char* name, T* value, T minimum, T maximum)
    : DebugValueRow(name), mpValue(value != nullptr ? value : &mCell), mMin(minimum), mMax(maximum) {}

template <typename T>
void DebugIntRow<T>::Detach() {
  // The last value is copied while the object is still alive, so the row goes on showing it after
  // the switch to its own cell.
  mCell = *mpValue;
  mpValue = &mCell;
}

template <typename T>
bool DebugIntRow<T>::Change(const InputEvent& event, bool* changed, uint32_t* value, const void** address) {
  // In 64 bits, a uint8_t field at 0 steps down to -1 and is clamped to the minimum, where its own
  // type would wrap to 255. At a maximum of 100, Up gives 101, then 100 again: the input is used
  // but nothing counts as changed.
  int64_t next = int64_t(*mpValue);
  if (event.mAction == kActionUp) {
    next += int64_t(mStep);
  } else if (event.mAction == kActionDown) {
    next -= int64_t(mStep);
  } else {
    return false;
  }
  if (next < int64_t(mMin)) next = int64_t(mMin);
  if (next > int64_t(mMax)) next = int64_t(mMax);
  *changed = T(next) != *mpValue;
  *mpValue = T(next);
  *value = uint32_t(next);
  *address = mpValue;
  return true;
}

template <typename T>
void DebugIntRow<T>::FormatValue() {
  // Unsigned 32-bit fields above the signed range show as the numbers they are.
  if constexpr (sizeof(T) == 4 && T(-1) > T(0)) {
    strnformat(mValueText, kValueBytes, "%u", unsigned(*mpValue));
  } else {
    strnformat(mValueText, kValueBytes, "%d", int(*mpValue));
  }
}

// The template bodies live in this .cpp, so another file can use only the types instantiated here.
// A new width needs a line here and a matching extern line in the header.
template class DebugIntRow<int8_t>;
template class DebugIntRow<uint8_t>;
template class DebugIntRow<int16_t>;
template class DebugIntRow<uint16_t>;
template class DebugIntRow<int32_t>;
template class DebugIntRow<uint32_t>;
