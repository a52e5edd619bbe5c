// cDisplayObject: a node of the GUI tree: identity, rectangle in the parent's
// -1..1 space, alpha, depth offset, visibility, texture addressing, its
// children, named properties, the messages that pad actions post, and the
// players whose input it takes. Pages, widgets and HUD elements derive from
// it and override its virtual operations, which keep the slot order below
// (slots 0 to 14 are those of cDisplayObjectBase).
//
// Rules:
// - An object owns its children, its strategies and its action messages; its
//   parent list owns it. Deleting an object that is still listed (in a parent
//   list or the death list) unlinks it first.
// - The object is built in code; the serialised form (Serialise) saves and
//   reloads its fields, children and strategies. Loading an object that is
//   already being loaded, that has a parent, or that was made and loaded
//   earlier by the same load is refused, so that no file can make an object
//   its own ancestor or reload one under a reader.
#pragma once

#include <cstdint>

#include "Kiln/cGenString.h"
#include "Kiln/cRect.h"
#include "gui/base/Base.h"
#include "gui/display/cDisplayObjectBase.h"
#include "gui/display/cDisplayObjectList.h"
#include "gui/display/cPropertyList.h"

class cDisplayMessage;

class cDisplayObject : public cDisplayObjectBase {
 public:
  static constexpr const char* kNoneID = "ID_NONE";

  explicit cDisplayObject(const char* id);
  cDisplayObject(const cRect& rect, const char* id);
  // Slot 0: the children, the action messages, the properties and the ID go
  // first, then the base part.
  ~cDisplayObject() override;

  // Slot 1.
  bool Serialise(cSerialiser* serialiser) override;
  // Slot 2.
  const char* GetClassName() const override { return "cDisplayObject"; }
  // Slot 3: not while flagged for destruction.
  void SetVisible(bool visible) override;
  // Slots 4 and 5: a null ID assigns "ID_NONE".
  const char* GetID() const override { return mID.Text(); }
  void SetID(const char* id) override;
  // Slot 6: not while flagged for destruction; the parent list re-evaluates
  // its focus for this object.
  void SetAvailable(bool available) override;
  // Slot 9: the child list's update, ignored once this object is fully on,
  // ORed with the base update.
  UpdateResult Update(float dt) override;
  // Slots 11 and 12: through the focused child.
  void Focus() override;
  void Unfocus() override;
  // Slot 15: the children, unless inactive.
  virtual void Render(const cDisplayContext& context);
  // Slot 16.
  virtual bool HandleInput(const InputEvent& event);
  // Slots 17 and 18: true when there is no focused child or it takes input
  // from the event's player.
  virtual bool OnAccept(const InputEvent& event);
  virtual bool OnBack(const InputEvent& event);
  // Slot 19: keyboard text for the focused child.
  virtual bool HandleText(const char* text);
  // Slot 20: true when the message was handled.
  virtual bool HandleMessage(const cDisplayMessage& message) { return false; }
  // Slot 21.
  virtual bool QueryUp();
  // Slot 22: available and not inactive.
  virtual bool IsSelectable() const { return mAvailable != 0 && mDisplayState != INACTIVE; }
  // Slot 23: mRect mapped through the parent's screen rectangle.
  virtual void GetScreenRect(cRect* rect) const;
  // Slot 24.
  virtual const char* GetNoneID() const { return kNoneID; }
  // Slots 25 and 26.
  virtual void SetPosition(float x, float y);
  virtual void SetSize(float w, float h);
  // Slot 27: flags of cDisplayObjectList::AddChild.
  virtual bool AddChild(cDisplayObject* child, uint32_t flags);
  // Slot 28: direction 0 up the parents, 1 down the focus chain.
  virtual bool SendMessage(const cDisplayMessage& message, uint32_t direction);
  // Slot 29.
  virtual uint32_t GetUserWord() const { return mUserWord; }
  // Slot 30.
  virtual cDisplayObjectList* GetChildList() { return &mChildList; }
  // Slot 31: true when every child is done (a leaf is).
  virtual bool AreChildrenDone();
  // Slot 32.
  virtual void SetProperty(cPropertyList::Entry* entry, const cVariant& value);
  // Slot 33: bit (player mod 32) of the player mask.
  virtual bool TakesInputFrom(uint32_t player) const { return ((mPlayerMask >> (player % 32)) & 1) != 0; }
  // Slot 34: lays the children out for the viewport arrangement.
  virtual void AdjustForViewport();
  // Slot 35.
  virtual bool IsNotFullyOn() const { return mDisplayState != ACTIVE; }

  void Init(const cRect& rect, const char* id);
  void GetRect(cRect* rect) const { *rect = mRect; }
  void SetRect(const cRect& rect);
  bool HasID(const char* id) const;
  cDisplayObject* GetNextSibling() const;
  bool RemoveChild(cDisplayObject* child, uint32_t mode);
  bool RemoveChildByID(const char* id, uint32_t mode);
  void FocusChildByID(const char* id, uint32_t recursive);
  void SetInputMask(uint32_t mask) { mPlayerMask = mask; }
  void SetInputPads(uint32_t p0, uint32_t p1, uint32_t p2, uint32_t p3);
  // Both keep the centre. Kept as the game has them: axis 0 doubles the
  // width but halves the height; any other axis doubles the height and
  // halves the width.
  void DoubleSizeCentred(uint32_t axis);
  void HalveSizeCentred(uint32_t axis);
  // Replaces the message posted by pad action i (0..10); the object owns it.
  // Null clears it. False for an action past the table.
  bool SetAction(uint32_t action, cDisplayMessage* message);
  const cDisplayMessage* GetAction(uint32_t action) const;
  bool IsVisible() const { return mVisible != 0; }
  bool IsBeingLoaded() const { return mLoadDepth > 0; }

  cDisplayObjectLink mSiblingLink;
  uint32_t mTakesUnfocusedInput = 0;
  float mZedOffset = 0.0f;
  uint32_t mVisible = 1;
  cGenString mID;
  float mAlpha = 1.0f;
  cRect mRect{-1.0f, -1.0f, 2.0f, 2.0f};
  uint32_t mAddressU = 3;
  uint32_t mAddressV = 3;
  cDisplayObjectList mChildList;
  uint32_t mUserWord = 0;
  cPropertyList mProperties;
  cDisplayMessage* mActions[kPadActionCount] = {};
  const char* mpLabelText = nullptr;
  uint32_t mPlayerMask = 0xFFFFFFFF;

 private:
  bool SerialiseActions(cSerialiser* serialiser);
  bool LoadAllowed() const;

  // Loads of this object on the stack, and whether a nested load (of an
  // object made by the file) ever ran on it.
  uint32_t mLoadDepth = 0;
  bool mbLoadedFromFile = false;
};
