// cDisplayMessage: the record display objects post when a pad action triggers
// and exchange as page messages; cMessageListener: the base of objects that
// hear every broadcast message before the focus chain does.
//
// Rules:
// - The text argument is a 50-byte buffer; longer texts are cut at a
//   character boundary, from the constructor and from a file alike.
// - The attached data is pointer-sized: a focus request (ID 9) may carry the
//   object to focus in it.
// - The sender text is not owned; a message without one is never broadcast.
// - Messages stored in an object's actions keep the first seven fields; the
//   sender and the player are filled in when the message is sent.
// - A listener registers with the display manager that exists when it is
//   made and unregisters when it is destroyed.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"

class cDisplayObject;
class cSerialiser;

class cDisplayMessage {
 public:
  static constexpr int kStringBytes = 50;
  // IDs posted by child lists for actions 0 to 4 are 0, 1, 3, 2 and 4.
  static constexpr uint32_t kFocusRequest = 9;

  cDisplayMessage() = default;
  // Attached type and data 0; the text is copied when not empty.
  cDisplayMessage(const char* sender, uint32_t id, uint32_t player, uint32_t int1, uint32_t int2, float value,
                  const char* text);
  // The seven stored fields of a message, with sender and player.
  cDisplayMessage(const char* sender, uint32_t player, const cDisplayMessage& stored);

  // The seven stored fields. The object of a focus request is saved as a
  // reference (by serialisers that map objects) but not taken from a file:
  // an object of the file may be of any kind or owned by nobody.
  bool Serialise(cSerialiser* serialiser);
  void SetText(const char* text);

  // The object a focus request names, or null.
  cDisplayObject* GetFocusTarget() const {
    return mMessageID == kFocusRequest ? reinterpret_cast<cDisplayObject*>(mAttachedData) : nullptr;
  }
  void SetFocusTarget(cDisplayObject* object) { mAttachedData = reinterpret_cast<uintptr_t>(object); }

  uint32_t mMessageID = 0;
  uint32_t mIntData1 = 0;
  uint32_t mIntData2 = 0;
  float mFloatData = 0.0f;
  char mStringData[kStringBytes] = {};
  uint32_t mAttachedDataType = 0;
  uintptr_t mAttachedData = 0;
  const char* mpSenderID = nullptr;
  uint32_t mPlayer = 0;
};

class cMessageListener {
 public:
  struct Link : cIntrusiveNode {
    cMessageListener* mpListener = nullptr;
  };

  cMessageListener();
  virtual ~cMessageListener();
  cMessageListener(const cMessageListener&) = delete;
  cMessageListener& operator=(const cMessageListener&) = delete;

  // True when the listener consumed the message.
  virtual bool HandleMessage(const cDisplayMessage& message) { return false; }

  Link mLink;
};
