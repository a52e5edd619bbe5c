// cDisplayObjectList: the ordered children of one display object (or, without
// an owner, the display manager's root of everything drawn), which child has
// the focus, and the rules that move each child through its display states,
// draw the children with derived contexts, route pad input to them and move
// the focus by order or by screen position.
//
// Rules:
// - The list owns its children: clearing it or destroying it deletes them at
//   once, without transitions. A child is in at most one list; adding one that
//   is linked anywhere (another list, the death list), or an ancestor of the
//   owner, is refused.
// - Focus pointers are cleared when their child leaves the list.
// - Walks over the children (update, drawing, input) survive a child being
//   removed or deleted by the code they call, the current one or any other:
//   every walk registers a cursor that unlinking moves on.
// - Virtual operations keep the slot order below.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "Kiln/cRect.h"
#include "gui/base/Base.h"

class cDisplayContext;
class cDisplayObject;
class cSerialiser;
struct InputEvent;

// An object's place in its parent's child list or in the death list.
struct cDisplayObjectLink : cIntrusiveNode {
  cDisplayObject* mpObject = nullptr;
};

class cDisplayObjectList {
 public:
  // AddChild flags.
  static constexpr uint32_t kAddReplace = 1;
  static constexpr uint32_t kAddUnique = 2;
  static constexpr uint32_t kAddHead = 4;
  static constexpr uint32_t kAddImmediately = 0x10;
  static constexpr uint32_t kAddWithFocus = 0x20;
  // RemoveChild modes.
  static constexpr uint32_t kRemoveDestroy = 0;
  static constexpr uint32_t kRemoveDetach = 1;
  // The best distance a neighbour search starts from.
  static constexpr float kNoNeighbour = 2147483648.0f;
  // A failed neighbour search moves the reference this many owner heights or
  // widths back and searches once more.
  static constexpr float kWrapDistance = 100.0f;

  cDisplayObjectList() = default;
  // Slot 0: deletes every child.
  virtual ~cDisplayObjectList();
  cDisplayObjectList(const cDisplayObjectList&) = delete;
  cDisplayObjectList& operator=(const cDisplayObjectList&) = delete;

  // Slot 1.
  virtual const char* GetClassName() const { return "cDisplayObjectList"; }
  // Slot 2: "Children" (one object per saved child, named by its ID), then
  // the references "mpParentObject" and "mpFocusObject".
  virtual bool Serialise(cSerialiser* serialiser);

  // False when refused (see the rules; a Unique clash deletes the child).
  bool AddChild(cDisplayObject* child, uint32_t flags);
  // False when the child is null, not in this list, or the mode is unknown.
  bool RemoveChild(uint32_t mode, cDisplayObject* child);
  // Takes the focus away, then deletes every child at once.
  void Clear();
  // Detaches the child and deletes it at once.
  bool DeleteChild(cDisplayObject* child);
  cDisplayObject* FindByID(const char* id, bool recursive) const;
  bool Contains(const cDisplayObject* child) const;

  bool SetFocus(cDisplayObject* child, uint32_t propagate);
  bool RefreshFocus(cDisplayObject* changed);
  void FocusNext();
  void FocusPrevious();
  bool HandleInput(const InputEvent& event);
  UpdateResult Update(float dt);
  void Render(const cDisplayContext& context);
  void OnOwnerFocused();
  void OnOwnerUnfocused();
  bool HasFlaggedDescendant() const;

  cDisplayObject* GetFirst() const;
  cDisplayObject* GetLast() const;
  cDisplayObject* GetNext(const cDisplayObject* child) const;
  cDisplayObject* GetPrevious(const cDisplayObject* child) const;
  cDisplayObject* FirstSelectable() const;
  cDisplayObject* LastSelectable() const;
  cDisplayObject* FirstActive() const;
  cDisplayObject* LastActive() const;
  uint32_t CountActive() const;
  uint32_t CountSelectable() const;
  uint32_t Count() const { return mChildren.Count(); }
  void SwapWithLast(cDisplayObject* child);
  void SwapWithFirst(cDisplayObject* child);
  void Swap(cDisplayObject* a, cDisplayObject* b);
  void SetOwner(cDisplayObject* object) { mpParentObject = object; }
  cDisplayObject* GetOwner() const { return mpParentObject; }
  cDisplayObject* GetFocus() const { return mpFocusObject; }
  cDisplayObject* GetPreviousFocus() const { return mpPreviousFocus; }
  cDisplayObject* GetPendingFocus() const { return mpPendingFocus; }

  // The selectable child nearest in the direction (action 5 up, 6 down,
  // 7 left, 8 right) from the reference rectangle (in the children's space),
  // other than the focused child; when none qualifies, searched once more
  // from far back on the other side. Null when none is found.
  cDisplayObject* FindNeighbour(uint32_t direction, const cRect& reference) const;

 private:
  // A walk in progress over the children; unlinking moves it on.
  struct Cursor {
    cDisplayObject* mpCurrent = nullptr;
    cDisplayObject* mpNext = nullptr;
    Cursor* mpOuter = nullptr;
  };
  friend class ListWalk;

  // Unlinks the child, moves the walks on and clears its focus pointers.
  void Unlink(cDisplayObject* child);
  UpdateResult UpdateChild(cDisplayObject* child, float dt, Cursor& cursor);
  cDisplayObject* SearchNeighbour(uint32_t direction, const cRect& reference) const;

  cIntrusiveList mChildren;
  cDisplayObject* mpParentObject = nullptr;
  cDisplayObject* mpFocusObject = nullptr;
  cDisplayObject* mpPreviousFocus = nullptr;
  cDisplayObject* mpPendingFocus = nullptr;
  Cursor* mpCursors = nullptr;
};
