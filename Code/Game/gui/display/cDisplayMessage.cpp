// cDisplayMessage (construction, bounded text, serialised form) and
// cMessageListener registration.
#include "gui/display/cDisplayMessage.h"

#include <cstring>

#include "core/serial/Serial.h"
#include "gui/display/DisplayManager.h"
#include "gui/display/cDisplayObject.h"

// Builds display messages, copies stored ones for a new sender and player, and saves or loads
// their fields; it also ties a listener's registration with the manager to its lifetime. Text set
// through SetText is cut to a fixed buffer and always ends in a zero.
cDisplayMessage::cDisplayMessage(const char* sender, uint32_t id, uint32_t player, uint32_t int1, uint32_t int2,
                                 float value, const char* text)
    : mMessageID(id), mIntData1(int1), mIntData2(int2), mFloatData(value), mpSenderID(sender), mPlayer(player) {
  SetText(text);
}

cDisplayMessage::cDisplayMessage(const char* sender, uint32_t player, const cDisplayMessage& stored)
    : mMessageID(stored.mMessageID),
      mIntData1(stored.mIntData1),
      mIntData2(stored.mIntData2),
      mFloatData(stored.mFloatData),
      mAttachedDataType(stored.mAttachedDataType),
      mAttachedData(stored.mAttachedData),
      mpSenderID(sender),
      mPlayer(player) {
  std::memcpy(mStringData, stored.mStringData, sizeof mStringData);
  mStringData[kStringBytes - 1] = 0;
}

// Clearing the whole buffer first supplies the ending zero, also for null text. The text must not
// point into mStringData, which is wiped before it is read.
void cDisplayMessage::SetText(const char* text) {
  std::memset(mStringData, 0, sizeof mStringData);
  if (text == nullptr) return;
  size_t bytes = std::strlen(text);
  // Bytes of the form 10xxxxxx continue a UTF-8 character. If the first byte left out is one, the
  // cut moves back to the character's lead byte, which is dropped too.
  if (bytes > kStringBytes - 1) {
    // Cut before the character that does not fit (never inside one).
    bytes = kStringBytes - 1;
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  }
  std::memcpy(mStringData, text, bytes);
}

bool cDisplayMessage::Serialise(cSerialiser* s) {
  if (s == nullptr) return false;
  constexpr float kLimit = cSerialiser::kFloatLimit;
  // Each call stands before "&& ok", so the remaining fields are still processed after one fails.
  bool ok = s->Serialise("mMessageID", &mMessageID, 0u, 0xFFFFFFFFu);
  ok = s->Serialise("mIntData1", &mIntData1, 0u, 0xFFFFFFFFu) && ok;
  ok = s->Serialise("mIntData2", &mIntData2, 0u, 0xFFFFFFFFu) && ok;
  ok = s->Serialise("mFloatData", &mFloatData, -kLimit, kLimit) && ok;
  ok = s->Serialise("mStringData", mStringData) && ok;
  ok = s->Serialise("mAttachedDataType", &mAttachedDataType, 0u, 0xFFFFFFFFu) && ok;
  // A focus request's attached data stands for an object, so it is saved as an object reference,
  // and only with DynCreate set.
  if (mMessageID == kFocusRequest) {
    if (s->IsSaving()) {
      if ((s->GetOptions() & cSerialiser::DynCreate) != 0) {
        cSerialiseObject* target = GetFocusTarget();
        ok = s->Serialise("mAttachedData", &target) && ok;
      }
    } else {
      // On loading, the value is read and discarded, its result does not count, and the target
      // becomes 0. The report mask is widened for this one read.
      uint32_t identifier = 0;
      const uint32_t mask = s->GetReportMask();
      s->SetReportMask(mask | cSerialiser::kSeverityMissing);
      s->Serialise("mAttachedData", &identifier, 0u, 0xFFFFFFFFu);
      s->SetReportMask(mask);
      mAttachedData = 0;
    }
  } else {
    // Other data passes through a 32-bit copy, which is stored back only when loading.
    uint32_t data = static_cast<uint32_t>(mAttachedData);
    ok = s->Serialise("mAttachedData", &data, 0u, 0xFFFFFFFFu) && ok;
    if (s->IsLoading()) mAttachedData = data;
  }
  return ok;
}

cMessageListener::cMessageListener() {
  // The link must name its listener before AddListener makes it reachable for broadcasts.
  mLink.mpListener = this;
  if (DisplayManager* manager = DisplayManager::Get()) manager->AddListener(this);
}

cMessageListener::~cMessageListener() {
  // A null mpNext means the listener is not in a list, so there is nothing to remove.
  if (mLink.mpNext == nullptr) return;
  if (DisplayManager* manager = DisplayManager::Get()) manager->RemoveListener(this);
}
