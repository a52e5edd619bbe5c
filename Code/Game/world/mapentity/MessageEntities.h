// What the level shows the player: the message text (kind 120) in its six
// display modes, the choice box (126), the radar marker (122) and the
// speech stream (130).
//
// Rules:
// - Sound names of the payloads are relative to the sound folder and become
//   "d:\Sound\<name>"; a name is read up to its field's end.
// - A message with air-trick markup is expanded once per Initialise, at its
//   first trigger, with player 0's vehicle's air tricks then.
// - Main thread only.
#pragma once

#include <cstdint>

#include "Kiln/cVector.h"
#include "world/mapentity/MapEntity.h"
#include "world/mapentity/MapEntityServices.h"

// "d:\Sound\" + the field's name into out; false for an empty name.
bool MakeMapEntitySoundPath(const char* field, uint32_t fieldBytes, char* out, uint32_t outBytes);

class cMessageTextEntity : public cMapEntity {
 public:
  struct Payload {
    uint32_t mTextName;
    uint32_t mMode;
    uint32_t mTitleName;
    char mSound[64];
  };
  static_assert(sizeof(Payload) == 76);
  static constexpr int32_t kBufferBytes = 256;
  static constexpr int32_t kScrollListElement = 7;

  ~cMessageTextEntity() override;
  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void Deactivate() override;
  void HandleMessage(uint32_t message) override;
  // The expanded text, or null before the first trigger or without markup.
  const char* GetExpandedText() const { return mbMarkupPending == 0 ? mpBuffer : nullptr; }

 private:
  void FreeBuffer();
  Payload mData{};
  int32_t mText = MapEntityServices::kMissingText;
  int32_t mTitle = MapEntityServices::kMissingText;
  uint32_t mbScrollShown = 0;
  uint32_t mbMarkupPending = 0;
  char* mpBuffer = nullptr;
};

class cChoiceBoxEntity : public cMapEntity, public MapEntityEventSink {
 public:
  struct Payload {
    uint32_t mTitleName;
    uint32_t mOptionNames[4];
    MapEntityMessagePair mOptions[4];
    char mSound[64];
  };
  static_assert(sizeof(Payload) == 116);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Initialise() override;
  void HandleMessage(uint32_t message) override;
  // The box's answer.
  void OnMapEntityEvent(int32_t event, intptr_t value) override;

 private:
  Payload mData{};
  int32_t mTitle = MapEntityServices::kMissingText;
  int32_t mOptionIds[4] = {-1, -1, -1, -1};
  int32_t mOptionCount = 0;
  // The slot of each entry of the box shown last.
  int32_t mEntrySlots[4] = {};
  int32_t mEntryCount = 0;
};

class cHudMarkerEntity : public cMapEntity {
 public:
  struct Payload {
    uint32_t mShowAtStart;
    uint32_t mUnread;
    cVector3 mPosition;
    uint32_t mFollow;
  };
  static_assert(sizeof(Payload) == 24);

  uint32_t GetDataSize() override { return sizeof(Payload); }
  void* GetData() override { return &mData; }
  void Reset() override;
  void Initialise() override;
  void Deactivate() override;
  void Update(float dt) override;
  void HandleMessage(uint32_t message) override;
  bool IsShown() const { return mbShown != 0; }

 private:
  void Show();
  void Remove();
  Payload mData{};
  uint32_t mbShown = 0;
  int32_t mMarkerId = -1;
  cMapEntity* mpFollowed = nullptr;
};

class cSpeechEntity : public cMapEntity {
 public:
  uint32_t GetDataSize() override { return sizeof(mSound); }
  void* GetData() override { return mSound; }
  void HandleMessage(uint32_t message) override;

 private:
  char mSound[64] = {};
};
