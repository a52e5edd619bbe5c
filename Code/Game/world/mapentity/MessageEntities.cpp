// Message texts, choice boxes, radar markers and speech.
#include "world/mapentity/MessageEntities.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"

namespace {

constexpr const char* kSoundFolder = "d:\\Sound\\";
constexpr const char* kAirTrickMarkup = "![airtrick";
// Fits the 9 characters of the folder, a full 64-byte name field and the terminator: 74 bytes at
// most, so the path is not cut.
constexpr uint32_t kSoundPathBytes = 96;

// Notice kinds of the display modes 0, 3, 4 and 5.
int32_t NoticeKindOf(uint32_t mode) {
  // Modes 1, 2 and 6 give -1, which the message text takes as "not a notice" before it tests those
  // modes itself. The kinds do not follow the modes in order: 4 gives 4, but 5 gives 3.
  switch (mode) {
    case 0: return 0;
    case 3: return 2;
    case 4: return 4;
    case 5: return 3;
    default: return -1;
  }
}

}  // namespace

bool MakeMapEntitySoundPath(const char* field, uint32_t fieldBytes, char* out, uint32_t outBytes) {
  // Emptied before the length test, so a caller that ignores the result still holds a terminated
  // string. The choice box relies on this.
  out[0] = '\0';
  // A name may fill its whole field with no terminator, so the length is bounded here and handed
  // to the format as its precision.
  const auto length = static_cast<int>(strnlen(field, fieldBytes));
  if (length == 0) return false;
  std::snprintf(out, outBytes, "%s%.*s", kSoundFolder, length, field);
  return true;
}

// ---- Message text ----

cMessageTextEntity::~cMessageTextEntity() { FreeBuffer(); }

void cMessageTextEntity::FreeBuffer() {
  // Deleting null does nothing and the pointer is cleared afterwards, so Reset, Initialise,
  // Deactivate and the destructor can each call this in any order.
  delete[] mpBuffer;
  mpBuffer = nullptr;
}

void cMessageTextEntity::Reset() {
  cMapEntity::Reset();
  mbMarkupPending = 0;
  FreeBuffer();
}

void cMessageTextEntity::Initialise() {
  cMapEntity::Initialise();
  MapEntityServices& services = GetMapEntityServices();
  mText = services.LookupTextName(mData.mTextName);
  const char* text = services.GetText(mText);
  FreeBuffer();
  mbMarkupPending = 0;
  // Only a text with the markup gets a buffer. The expansion itself waits for the first trigger,
  // because the tricks are read then.
  if (text != nullptr && std::strstr(text, kAirTrickMarkup) != nullptr) {
    // If the allocation fails, the pending flag stays 0 and the buffer null, so the trigger shows
    // the text by its id, unexpanded.
    mpBuffer = new (std::nothrow) char[kBufferBytes]();
    mbMarkupPending = mpBuffer != nullptr ? 1 : 0;
  }
  if (mData.mMode == 1) mTitle = services.LookupTextName(mData.mTitleName);
}

void cMessageTextEntity::HandleMessage(uint32_t message) {
  MapEntityServices& services = GetMapEntityServices();
  char sound[kSoundPathBytes];
  const bool hasSound = MakeMapEntitySoundPath(mData.mSound, sizeof(mData.mSound), sound, sizeof(sound));
  if (message == kMapEntityDeactivate) {
    // Only the scroll list of mode 2 has something to take down, and only if a trigger put it up.
    if (mData.mMode != 2 || mbScrollShown == 0) return;
    services.HideScrollList();
    services.HideHudElement(kScrollListElement);
    services.StopSpeech();
    mbScrollShown = 0;
    return;
  }
  if (message != kMapEntityTrigger) return;
  if (mbMarkupPending != 0) {
    // Once: later triggers show the same text whatever the tricks are then.
    const char* text = services.GetText(mText);
    // When the text is gone or cannot be expanded, the raw text is copied instead, cut to 255
    // characters. The buffer then still holds something to show.
    if (text == nullptr || !services.ExpandAirTrickNames(text, mpBuffer, kBufferBytes)) {
      std::snprintf(mpBuffer, kBufferBytes, "%s", text != nullptr ? text : "");
    }
    mpBuffer[kBufferBytes - 1] = '\0';
    mbMarkupPending = 0;
  }
  // Null for a text without markup. The notice and viewport modes then pass the text's id instead
  // of a string.
  const char* expanded = mpBuffer;
  const int32_t kind = NoticeKindOf(mData.mMode);
  if (kind >= 0) {
    if (expanded != nullptr) {
      services.ShowNoticeText(expanded, kind);
    } else {
      services.ShowNoticeId(mText, kind);
    }
  } else if (mData.mMode == 6) {
    if (expanded != nullptr) {
      services.ShowViewportMessageText(expanded);
    } else {
      services.ShowViewportMessageId(mText);
    }
  } else if (mData.mMode == 1) {
    services.ShowNoticeBox(mTitle, mText, hasSound ? sound : "");
  } else if (mData.mMode == 2) {
    services.ShowScrollList(mText);
    services.ShowHudElement(kScrollListElement);
    if (hasSound) services.PlaySpeechStream(sound);
    mbScrollShown = 1;
  }
}

void cMessageTextEntity::Deactivate() {
  cMapEntity::Deactivate();
  FreeBuffer();
  // Must be cleared along with the buffer: a trigger that found it set would write through the
  // null pointer.
  mbMarkupPending = 0;
}

// ---- Choice box ----

void cChoiceBoxEntity::Initialise() {
  cMapEntity::Initialise();
  MapEntityServices& services = GetMapEntityServices();
  mTitle = services.LookupTextName(mData.mTitleName);
  mOptionCount = 0;
  for (int32_t i = 0; i < 4; ++i) {
    // A name of 0 means the option is not given: it gets the id -1 and is not counted. Names in
    // slots 1 and 2 alone give a count of 2.
    mOptionIds[i] = mData.mOptionNames[i] != 0 ? services.LookupTextName(mData.mOptionNames[i]) : -1;
    if (mData.mOptionNames[i] != 0) ++mOptionCount;
  }
}

void cChoiceBoxEntity::HandleMessage(uint32_t message) {
  if (message != kMapEntityTrigger) return;
  // The first option-count slots, skipping those not given: a gap leaves a
  // later option out, as the game always has.
  int32_t texts[4];
  mEntryCount = 0;
  for (int32_t slot = 0; slot < mOptionCount; ++slot) {
    if (mOptionIds[slot] == -1) continue;
    texts[mEntryCount] = mOptionIds[slot];
    // The box numbers its entries without gaps, so each entry remembers its slot. With options in
    // slots 1 and 2, the loop looks at slots 0 and 1, and entry 0 stands for slot 1.
    mEntrySlots[mEntryCount++] = slot;
  }
  char sound[kSoundPathBytes];
  MakeMapEntitySoundPath(mData.mSound, sizeof(mData.mSound), sound, sizeof(sound));
  // The entity passes itself as the sink, and the answer comes back through OnMapEntityEvent as an
  // entry number.
  GetMapEntityServices().ShowMessageBox(mTitle, sound, texts, mEntryCount, this);
}

void cChoiceBoxEntity::OnMapEntityEvent(int32_t event, intptr_t value) {
  // The answer indexes the entry table, so a value outside the entries of the last box is dropped,
  // and no pair is sent.
  if (event != MapEntityServices::kEventBoxAnswer || value < 0 || value >= mEntryCount) return;
  DebugTrace("Choice box: answer %d sends the pair of option %d\n", static_cast<int>(value),
             static_cast<int>(mEntrySlots[value]));
  SendPair(mData.mOptions[mEntrySlots[value]]);
}

// ---- Radar marker ----

void cHudMarkerEntity::Reset() {
  cMapEntity::Reset();
  mbShown = 0;
  mpFollowed = nullptr;
  if (mData.mShowAtStart != 0) Show();
}

void cHudMarkerEntity::Show() {
  mbShown = 1;
  mMarkerId = GetMapEntityServices().AllocateMarkerId(mData.mPosition);
  // Tests the payload's id and not the pointer, since Reset calls this just after clearing the
  // pointer. Update does nothing until Initialise has found the entity.
  if (mData.mFollow != 0) SetUpdating(true);
  // Its radar dot moves only with what it follows: nothing else shows that.
  if (mpFollowed != nullptr) DebugTrace("HUD marker: %d follows its entity\n", static_cast<int>(mMarkerId));
}

void cHudMarkerEntity::Remove() {
  // Lets the deactivate message and Deactivate both come here: the second call finds nothing shown
  // and gives no id back twice.
  if (mbShown == 0) return;
  GetMapEntityServices().RemoveMarker(mMarkerId);
  mbShown = 0;
  mMarkerId = -1;
  if (mData.mFollow != 0) SetUpdating(false);
}

void cHudMarkerEntity::Initialise() {
  cMapEntity::Initialise();
  cMapEntity* followed = mData.mFollow != 0 ? FindById(mData.mFollow) : nullptr;
  // Without a followed entity that has a position, the pointer stays null and the marker keeps the
  // payload's position.
  if (followed != nullptr && followed->HasPosition()) mpFollowed = followed;
}

void cHudMarkerEntity::Update(float dt) {
  cMapEntity::Update(dt);
  if (mpFollowed == nullptr) return;
  // An entity with nothing to place yet (a spawner whose object is not made
  // or not kept) leaves the marker at its own place.
  cVector3 position = mData.mPosition;
  mpFollowed->GetPosition(position);
  GetMapEntityServices().SetMarkerPosition(mMarkerId, position);
}

void cHudMarkerEntity::HandleMessage(uint32_t message) {
  // A marker already shown is left alone, so a repeated activate does not allocate a second id
  // over the first.
  if (message == kMapEntityActivate && mbShown == 0) Show();
  if (message == kMapEntityDeactivate) Remove();
}

void cHudMarkerEntity::Deactivate() {
  Remove();
  mpFollowed = nullptr;
  cMapEntity::Deactivate();
}

// ---- Speech ----

void cSpeechEntity::HandleMessage(uint32_t message) {
  MapEntityServices& services = GetMapEntityServices();
  if (message == kMapEntityTrigger) {
    char sound[kSoundPathBytes];
    // An empty name plays nothing.
    if (MakeMapEntitySoundPath(mSound, sizeof(mSound), sound, sizeof(sound))) {
      DebugTrace("Speech entity: plays %s\n", sound);
      services.PlaySpeechStream(sound);
    }
  } else if (message == kMapEntityReset) {
    services.StopSpeech();
  }
}
