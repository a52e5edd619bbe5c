// cSoundObject: a sound object with children, a group of sounds (the sound
// manager's root, collections, emitters). Play, Stop, Pause, Resume and Poll
// reach every child of the control list; Update reaches the update list;
// ApplyParams combines this object's parameters and hands its effective
// record down the control list.
//
// Rules: game thread only. Deleting a group stops the children of its control
// list and unlinks every child without deleting it; the owner of a child
// deletes it.
#pragma once

#include "audio/cSoundObjectBase.h"

class cSoundObject : public cSoundObjectBase {
 public:
  // Modes of AddChild.
  enum : int32_t { kControl = 1, kUpdate = 2, kBoth = 3 };

  cSoundObject();
  ~cSoundObject() override;

  bool Play() override;
  bool Stop() override;
  bool Pause() override;
  bool Resume() override;
  bool Poll() override;
  bool Finished() override { return false; }
  bool Dropped() override { return false; }
  // Moves the update children to a pending position first; dt in seconds.
  bool Update(float dt) override;
  bool ApplyParams(const cSoundParams* parent) override;

  // Links the child at the front of the control list (mode 1), the update
  // list (mode 2) or both (3). Refused when the child already has a parent,
  // is this object, or the mode is none of these.
  virtual bool AddChild(cSoundObjectBase* child, int32_t mode);
  // Unlinks the child from both lists, wherever it is found.
  virtual bool RemoveChild(cSoundObjectBase* child);
  virtual void SetUserWord(uint32_t word) { mUserWord = word; }
  // The position the update children take at the next Update.
  virtual void SetPosition(float x, float y, float z);

  uint32_t GetUserWord() const { return mUserWord; }
  bool IsPositionPending() const { return mPositionPending != 0; }
  uint32_t ControlChildCount() const { return mControlList.Count(); }
  uint32_t UpdateChildCount() const { return mUpdateList.Count(); }

 protected:
  // Calls op on every child of the list, front to back; the next child is
  // taken before the call, so a child may unlink itself.
  template <typename Op>
  static void ForEachChild(cIntrusiveList& list, Op op) {
    for (cIntrusiveNode* node = list.Head(); node != list.End();) {
      cIntrusiveNode* next = node->mpNext;
      op(FromLink(node));
      node = next;
    }
  }

  uint32_t mUserWord = 0;
  uint32_t mPositionPending = 0;
  cVector3 mPendingPosition{0.0f, 0.0f, 0.0f};
};
