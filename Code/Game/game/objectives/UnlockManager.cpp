// The unlockable items: the items file, the unlock bytes, the criteria met
// during play and the notice ring.
#include "game/objectives/UnlockManager.h"

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "core/shell/Shell.h"
#include "game/controls/Controls.h"
#include "game/objectives/Objective.h"
#include "game/objectives/ObjectiveList.h"
#include "game/profiles/Profiles.h"
#include "game/setup/Setup.h"

namespace {

constexpr int32_t kKeyBytes = 48;
constexpr int32_t kTextBytes = 256;
constexpr int32_t kActivityRace = 2;
constexpr int32_t kActivityChallenge = 3;

// The 266 key names by item number, built once from their runs.
struct KeyNames {
  // The row number is the item number, which also indexes mItems and a profile's mUnlocks.
  // Inserting, removing or moving a name shifts the items after it, and stored unlock bytes would
  // then belong to other items.
  char mNames[UnlockManager::kItemCount][kKeyBytes] = {};
  int32_t mCount = 0;
  // Item numbers ordered by name without case (ties by number), so a lookup
  // is a binary search rather than a compare against every name.
  int32_t mOrder[UnlockManager::kItemCount] = {};

  void Add(const char* name) {
    // Names past kItemCount are dropped without a message, so the runs in the constructor have to
    // add up to exactly 266.
    if (mCount < UnlockManager::kItemCount) std::snprintf(mNames[mCount++], kKeyBytes, "%s", name);
  }
  // Both ends are included: 1 to 5 adds five names.
  void Run(const char* pattern, int32_t first, int32_t last) {
    char name[kKeyBytes];
    for (int32_t n = first; n <= last; ++n) {
      std::snprintf(name, sizeof(name), pattern, int(n));
      Add(name);
    }
  }
  // Each number takes two neighbouring items, Mark_I before Mark_II. The first call starts at item
  // 45, so Dirt_Bike_Type_3_Mark_II is item 45 + 2 * 2 + 1 = 50.
  void Marks(const char* prefix, int32_t count) {
    char name[kKeyBytes];
    for (int32_t n = 1; n <= count; ++n) {
      std::snprintf(name, sizeof(name), "%s%d_Mark_I", prefix, int(n));
      Add(name);
      std::snprintf(name, sizeof(name), "%s%d_Mark_II", prefix, int(n));
      Add(name);
    }
  }

  KeyNames() {
    static const char* const kLevels[] = {
        "Level_0_Training",         "Level_1_New_York",     "Level_2_Cancun",
        "Level_3_Amsterdam",        "Level_4_Rio",          "Level_5_Tokyo",
        "Race_Level_1_Subway",      "Race_Level_2_Temple",  "Race_Level_3_Rooftops",
        "Race_Level_4_Shanty_Town", "Race_Level_5_Arizona",
    };
    // These 11 names are items 0 to 10, and the Freeride names built from the same table follow in
    // the same order as items 11 to 21.
    for (const char* level : kLevels) Add(level);
    char name[kKeyBytes];
    for (const char* level : kLevels) {
      std::snprintf(name, sizeof(name), "Freeride_%s", level);
      Add(name);
    }
    Add("Intro_Movie");
    Add("End_of_Game_Sequence");
    Run("Movie_Out_take_%d", 1, 5);
    Run("Tour_Footage_%d", 1, 5);
    Run("Rider_Footage_%d", 1, 5);
    Run("Babe_Footage_%d", 1, 5);
    Add("Voviv_Skit_Footage");
    Marks("Dirt_Bike_Type_", 7);
    Marks("Street_Fighter_", 7);
    Add("Devil_Bike");
    Run("Fun_Vehicle_%d", 1, 10);
    Add("Devil_Rider");
    Run("Dirt_Bike_Air_Trick_%d", 1, 23);
    Run("Street_Fighter_Air_Trick_%d", 1, 23);
    Run("Bail_Pose_%d", 1, 14);
    Run("Dirt_Bike_Ground_Trick_%d", 1, 8);
    Run("Street_Fighter_Ground_Trick_%d", 1, 8);
    Run("Main_Menu_Backdrop_%d", 1, 6);
    Add("Bio_Bram_Morcar");
    Add("Bio_Dougal_Quillo");
    Add("Bio_Lorne_Hesketh");
    Add("Bio_Ned_Vellum");
    Add("Bio_Jolter_Dravholme");
    Run("Bram_Morcar_Picture_%d", 1, 5);
    Run("Dougal_Quillo_Picture_%d", 1, 5);
    Run("Lorne_HeskethPicture_%d", 1, 5);
    Run("Ned_Vellum_Picture_%d", 1, 5);
    Run("Jolter_Dravholme_Picture_%d", 1, 5);
    Add("Bram_Morcar_Bike_Picture");
    Add("Dougal_Quillo_Bike_Picture");
    Add("Lorne_HeskethBike_Picture");
    Add("Ned_Vellum_Bike_Picture");
    Add("Jolter_Dravholme_Bike_Picture");
    Add("Bram_Morcar_Wound_Picture");
    Add("Dougal_Quillo_Wound_Picture");
    Add("Lorne_HeskethWound_Picture");
    Add("Ned_Vellum_Wound_Picture");
    Add("Jolter_Dravholme_Wound_Picture");
    Run("Babe_Picture_%d", 1, 5);
    Run("DevilRush_Level_%d", 1, 6);
    Run("Dirt_Bike_Special_Air_Trick_%d", 1, 16);
    Run("Dirt_Bike_Bailpose_Special_%d", 1, 16);
    Run("Dirt_Bike_Flr_Special_Ground_Trick_%d", 1, 16);
    // Sorting has to wait until the last name is in. Only mOrder is rearranged; mNames keeps its
    // rows, because the rows are the item numbers.
    for (int32_t i = 0; i < mCount; ++i) mOrder[i] = i;
    std::sort(mOrder, mOrder + mCount, [this](int32_t a, int32_t b) {
      const int order = strcasecmp(mNames[a], mNames[b]);
      return order != 0 ? order < 0 : a < b;
    });
  }

  // The first item whose name equals `name` without case, or -1.
  int32_t Find(const char* name) const {
    const int32_t* end = mOrder + mCount;
    // The search yields the first name not less than the key, which may be a different name or the
    // end, so the return line tests for both. It must compare without case exactly as the sort
    // did, or the binary search would miss names.
    const int32_t* at = std::lower_bound(
        mOrder, end, name, [this](int32_t item, const char* key) { return strcasecmp(mNames[item], key) < 0; });
    return at != end && strcasecmp(mNames[*at], name) == 0 ? *at : -1;
  }
};

const KeyNames& GetKeyNames() {
  // Built on the first call and shared after that, so the formatting and sorting happen once.
  static const KeyNames sNames;
  return sNames;
}

// ReadAll uses the position in this table as the criteria type and compares it with the enum's
// constants, so the order here has to match the enum.
constexpr const char* kCriteriaNames[UnlockManager::kCriteriaCount] = {
    "AvailableFromStart",
    "DeportationObjective",
    "AllDeportationObjectives",
    "LevelWon",
    "RaceWon",
    "RaceTime",
    "ComboScore",
    "CrashScore",
    "LongestBail",
};

// An empty text, a missing table and an unknown hash all give the lookup-failed id, so an item's
// text fields hold a usable id or that one.
int32_t LookupByHash(const char* text) {
  const StringTable* table = GetStringTable();
  const int32_t id = table != nullptr && text[0] != '\0' ? table->FindIndexByHash(HashName(text)) : -1;
  return id >= 0 ? id : Objective::StringLookupFailed();
}

// Never returns null, so BuildNoticeText can append the result without a test.
const char* StringText(int32_t id) {
  const StringTable* table = GetStringTable();
  const char* text = table != nullptr ? table->GetString(id) : nullptr;
  return text != nullptr ? text : "";
}

bool ReadText(cSerialiser& s, const char* key, char (&text)[kTextBytes]) {
  // Cleared first, so a missing key leaves an empty text and not the value of the key read before
  // it into the same buffer.
  text[0] = '\0';
  return s.Serialise(key, text);
}

// The whole text must be a number, with only blanks around it: " 12 " gives 12, while "12abc" and
// an empty text fail. On failure *value is left alone.
bool ParseInteger(const char* text, int32_t* value) {
  while (*text == ' ' || *text == '\t') ++text;
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(text, &end, 10);
  // The range test is separate from errno because long long is wider than the result: 3000000000
  // parses without an error but is above INT32_MAX.
  if (end == text || errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *value = static_cast<int32_t>(parsed);
  return true;
}

bool ParseFloat(const char* text, float* value) {
  errno = 0;
  char* end = nullptr;
  const float parsed = std::strtof(text, &end);
  // The comparison with itself is false only for NaN, which would otherwise make each later
  // threshold test false.
  if (end == text || errno != 0 || !(parsed == parsed)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *value = parsed;
  return true;
}

// A required integer key; false (with a message) when missing or not an integer.
bool ReadIntegerKey(cSerialiser& s, const char* item, const char* key, int32_t* value) {
  char text[kTextBytes];
  if (ReadText(s, key, text) && ParseInteger(text, value)) return true;
  DebugPrintf("Unlocks: %s: item %s: %s \"%s\" is not an integer\n", s.GetFileName(), item, key, text);
  return false;
}

// An item's threshold is one 32-bit word, holding float bits for RaceTime and an integer for the
// score and distance criteria. Copying the bytes keeps the exact value, where a cast would drop
// the fraction.
uint32_t FloatBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

float BitsFloat(uint32_t bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// Copies text on; false when it did not fit, the text then cut so that it
// keeps whole UTF-8 characters.
bool AppendCut(char* text, int32_t capacity, const char* more) {
  int32_t length = static_cast<int32_t>(std::strlen(text));
  const char* p = more;
  while (*p != '\0' && length < capacity - 1) text[length++] = *p++;
  text[length] = '\0';
  if (*p == '\0') return true;
  if (length == 0) return false;
  // Drop the last character when the cut split it.
  int32_t back = length - 1;
  while (back > 0 && (static_cast<uint8_t>(text[back]) & 0xC0) == 0x80) --back;
  // The lead byte tells how many bytes the last character needs. If only the first two bytes of a
  // three-byte character fitted, two are present where three are needed, and the text is cut at
  // its lead byte; a character that fitted whole stays.
  const uint8_t lead = static_cast<uint8_t>(text[back]);
  const int32_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length - back < need) text[back] = '\0';
  return false;
}

UnlockManager* gpManager = nullptr;

}  // namespace

UnlockManager& UnlockManager::Get() {
  if (gpManager == nullptr) {
    // Made once and kept for the whole run.
    static UnlockManager sManager;
    // Set before LoadItems, so that a call to Get during the loading returns this instance and
    // does not start a second load.
    gpManager = &sManager;
    sManager.LoadItems();
  }
  return *gpManager;
}

int32_t UnlockManager::FindItem(const char* keyName) {
  if (keyName == nullptr) return -1;
  return GetKeyNames().Find(keyName);
}

const char* UnlockManager::GetItemKeyName(int32_t item) {
  return item >= 0 && item < kItemCount ? GetKeyNames().mNames[item] : nullptr;
}

UnlockManager::UnlockManager() : mPlayerListener(this, &UnlockManager::OnPlayerEvent) {
  // -1 marks a free slot; 0 would not do, because it is a valid item number.
  for (int32_t& entry : mRing) entry = -1;
}

UnlockManager::~UnlockManager() { RemoveListeners(); }

const UnlockableItem* UnlockManager::GetItem(int32_t item) const {
  return item >= 0 && item < kItemCount ? &mItems[item] : nullptr;
}

bool UnlockManager::LoadItems(const char* path) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr ? files->Open(path, kOpenRead, 0) : nullptr;
  // Cleared before anything can fail, so a failed reload does not leave the flag of an earlier
  // success. The items themselves are not reset.
  mbLoaded = 0;
  if (stream == nullptr) {
    DebugPrintf("Unlocks: %s cannot be read; every item not described stays available from the start\n", path);
    return false;
  }
  cXMLSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  // Optional keys are checked by the reader itself, with its own messages.
  s.SetReportMask(cSerialiser::kSeverityMissing);
  if (!s.Open()) return false;
  mbLoaded = ReadAll(s) ? 1u : 0u;
  s.Close();
  if (mbLoaded == 0) DebugPrintf("Unlocks: %s is incomplete or damaged\n", path);
  DebugTrace("Unlocks: %s read%s\n", path, mbLoaded != 0 ? ": 266 items" : " in part");
  return mbLoaded != 0;
}

bool UnlockManager::LoadItemsFromMemory(const char* text, uint32_t bytes) {
  // The caller's text is only read, and it has to stay valid just for this call.
  cFixedMemoryStream stream(const_cast<char*>(text), bytes, static_cast<int32_t>(bytes), kOpenRead);
  mbLoaded = 0;
  cXMLSerialiser s(&stream, cSerialiser::TextLog, 1.0f);
  // Optional keys are checked by the reader itself, with its own messages.
  s.SetReportMask(cSerialiser::kSeverityMissing);
  if (!s.Open()) return false;
  mbLoaded = ReadAll(s) ? 1u : 0u;
  s.Close();
  return mbLoaded != 0;
}

// Returns true only if all 266 items were given once and each had readable criteria. Items stored
// before a failure stay stored, so a false result can leave the table partly updated.
bool UnlockManager::ReadAll(cSerialiser& s) {
  if (!s.BeginObject("UnlockableItem", cSerialiser::kObjectPlain)) return false;
  bool seen[kItemCount] = {};
  int32_t distinct = 0;
  bool allGood = true;
  bool endedNormally = true;
  bool more = true;
  while (more) {
    char id[kTextBytes];
    ReadText(s, "ID", id);
    const int32_t item = FindItem(id);
    // The index test comes first and guards seen[item]. An unknown or repeated ID ends the
    // reading, though the object is still closed below.
    if (item < 0 || seen[item]) {
      DebugPrintf("Unlocks: %s: item \"%s\" is %s; the reading ends\n", s.GetFileName(), id,
                  item < 0 ? "not an item" : "given twice");
      endedNormally = false;
      break;
    }
    seen[item] = true;
    ++distinct;
    UnlockableItem entry = {};
    char text[kTextBytes];
    ReadText(s, "Description", text);
    entry.mDescription = LookupByHash(text);
    ReadText(s, "HintString", text);
    entry.mHint = LookupByHash(text);
    ReadText(s, "Category", text);
    entry.mCategory = LookupByHash(text);
    // The flag counts as set when the key is present and empty, "yes" or "true"; a missing key or
    // another text such as "no" means no notice.
    const bool hasNotify = ReadText(s, "NotifyFlag", text);
    entry.mNotify =
        hasNotify && (text[0] == '\0' || strcasecmp(text, "yes") == 0 || strcasecmp(text, "true") == 0) ? 1u : 0u;

    bool criteriaRead = false;
    if (s.BeginObject("Criteria", cSerialiser::kObjectPlain)) {
      ReadText(s, "Type", text);
      // Stays -1 for an unknown name, which reaches the default case and leaves criteriaRead
      // false, so an entry with that type is never stored.
      int32_t type = -1;
      for (int32_t t = 0; t < kCriteriaCount && type < 0; ++t) {
        if (strcasecmp(text, kCriteriaNames[t]) == 0) type = t;
      }
      entry.mType = type;
      int32_t level = 0;
      int32_t value = 0;
      float seconds = 0.0f;
      switch (type) {
        case kAvailableFromStart: criteriaRead = true; break;
        case kDeportationObjective:
          criteriaRead = ReadText(s, "UnlockTag", text);
          // For this type mValue holds the hash of a tag and not a level; OnSessionEvent compares
          // it with the finished objective's mUnlockTag.
          entry.mValue = HashName(text);
          break;
        case kAllDeportationObjectives:
        case kLevelWon:
        case kRaceWon: criteriaRead = ReadIntegerKey(s, id, "LevelNumber", &level); break;
        case kRaceTime:
          criteriaRead = ReadIntegerKey(s, id, "LevelNumber", &level) && ReadText(s, "RaceTime", text) &&
                         ParseFloat(text, &seconds);
          entry.mThreshold = FloatBits(seconds);
          break;
        case kComboScore:
          criteriaRead = ReadIntegerKey(s, id, "LevelNumber", &level) && ReadIntegerKey(s, id, "ComboScore", &value);
          break;
        case kCrashScore:
          criteriaRead = ReadIntegerKey(s, id, "LevelNumber", &level) && ReadIntegerKey(s, id, "CrashScore", &value);
          break;
        case kLongestBail:
          criteriaRead = ReadIntegerKey(s, id, "LevelNumber", &level) && ReadIntegerKey(s, id, "BailDistance", &value);
          break;
        default:
          DebugPrintf("Unlocks: %s: item %s: no criteria type is called \"%s\"\n", s.GetFileName(), id, text);
          break;
      }
      // These range tests depend on the enum's order: the types from kAllDeportationObjectives on
      // carry a level, and those from kComboScore on an integer threshold. The file counts levels
      // from 1 and the game setup from 0, so LevelNumber 3 is stored as 2.
      if (type >= kAllDeportationObjectives) entry.mValue = static_cast<uint32_t>(level - 1);
      if (type >= kComboScore) entry.mThreshold = static_cast<uint32_t>(value);
      s.EndObject("Criteria");
    }
    // Never set back to true, so a single bad item makes the whole result false.
    if (!criteriaRead) allGood = false;
    // After the first item whose criteria failed, the rest are read but not stored.
    if (allGood) mItems[item] = entry;
    more = s.NextSibling("UnlockableItem");
  }
  s.EndObject("UnlockableItem");
  return allGood && endedNormally && distinct == kItemCount;
}

bool UnlockManager::IsAlwaysUnlocked(int32_t item) const {
  const UnlockableItem* entry = GetItem(item);
  return entry != nullptr && entry->mType == kAvailableFromStart;
}

bool UnlockManager::IsUnlocked(int32_t item, bool currentProfileOnly) const {
  if (item < 0 || item >= kItemCount) return false;
  if (IsAlwaysUnlocked(item)) return true;
  GameDataManager* manager = GetGameDataManager();
  if (manager == nullptr) return false;
  const ProfileRecord* current = manager->GetCurrentProfile();
  // Applies only while the current profile is in use; otherwise the question falls through to the
  // search of all profiles even when currentProfileOnly is set.
  if (currentProfileOnly && current != nullptr && current->IsInUse()) return current->mUnlocks[item] != 0;
  for (int32_t p = 0; p < GameDataManager::kProfileCount; ++p) {
    const ProfileRecord* profile = manager->GetProfile(p);
    if (profile != nullptr && profile->IsInUse() && profile->mUnlocks[item] != 0) return true;
  }
  return false;
}

void UnlockManager::FillDefaultBytes(uint8_t* unlocks) const {
  // 2 marks an item that was available from the start and 1, written by Unlock and UnlockAll, one
  // gained later. Readers here test only for nonzero. The buffer must have room for kItemCount
  // bytes.
  for (int32_t i = 0; i < kItemCount; ++i) unlocks[i] = mItems[i].mType == kAvailableFromStart ? 2 : 0;
}

void UnlockManager::ResetUnlockBytes() {
  GameDataManager* manager = GetGameDataManager();
  ProfileRecord* profile = manager != nullptr ? manager->GetCurrentProfile() : nullptr;
  if (profile != nullptr) FillDefaultBytes(profile->mUnlocks);
}

void UnlockManager::UnlockAll() {
  GameDataManager* manager = GetGameDataManager();
  ProfileRecord* profile = manager != nullptr ? manager->GetCurrentProfile() : nullptr;
  if (profile == nullptr) return;
  for (uint8_t& byte : profile->mUnlocks) {
    // Only zero bytes change, so the value 2 survives. Unlike Unlock, this sends no session event
    // and queues no notice.
    if (byte == 0) byte = 1;
  }
}

void UnlockManager::Unlock(int32_t item) {
  GameDataManager* manager = GetGameDataManager();
  ProfileRecord* profile = manager != nullptr ? manager->GetCurrentProfile() : nullptr;
  // A byte that is already set ends the call, so an item is announced once per profile however
  // often its criteria are met again.
  if (profile == nullptr || item < 0 || item >= kItemCount || profile->mUnlocks[item] != 0) return;
  profile->mUnlocks[item] = 1;
  NotifySessionEvent(kItemUnlocked, item);
  const bool notify = mItems[item].mNotify != 0;
  // Items without the notify flag are unlocked and sent as an event all the same; they only get no
  // place in the ring.
  if (notify) {
    mRing[mWritePosition] = item;
    mWritePosition = (mWritePosition + 1) % kRingSize;
  }
  DebugTrace("Unlocks: item %d (%s) unlocked%s\n", int(item), GetItemKeyName(item), notify ? "; notice queued" : "");
}

// May be called repeatedly: each half registers only if it is not registered yet, so a call made
// before there is a first player can be followed by another that adds the player's events.
void UnlockManager::AddListeners() {
  mbListenersActive = 1;
  if (!mbSessionSubscribed) {
    const bool done = SubscribeSession(kObjectiveDone, this);
    const bool all = SubscribeSession(kObjectivesAllDone, this);
    // One success is enough to set the flag, so that RemoveListeners undoes a half-finished
    // subscription too.
    mbSessionSubscribed = done || all;
  }
  if (mpListenedPlayer == nullptr) {
    Player* player = GetObjectiveServices().GetFirstPlayer();
    if (player != nullptr) {
      player->AddListener(PlayerEvents::kRunEnded, &mPlayerListener);
      player->AddListener(PlayerEvents::kComboBanked, &mPlayerListener);
      // The player is remembered so that RemoveListeners detaches from the same one, even if the
      // first player is a different one by then.
      mpListenedPlayer = player;
    }
  }
}

void UnlockManager::RemoveListeners() {
  mbListenersActive = 0;
  if (mbSessionSubscribed) {
    UnsubscribeSession(kObjectiveDone, this);
    UnsubscribeSession(kObjectivesAllDone, this);
    mbSessionSubscribed = false;
  }
  if (mpListenedPlayer != nullptr) {
    // The stored pointer is used here, so this has to run while that player still exists.
    mpListenedPlayer->RemoveListener(PlayerEvents::kRunEnded, &mPlayerListener);
    mpListenedPlayer->RemoveListener(PlayerEvents::kComboBanked, &mPlayerListener);
    mpListenedPlayer = nullptr;
  }
}

// Walks all items and unlocks those of one criteria type that belong to the current level and pass
// the test; a null test accepts each of them. The test runs within the call, so callers can pass
// the address of a local as context.
void UnlockManager::UnlockWhere(int32_t type, bool (*test)(const UnlockableItem&, const void*), const void* context) {
  const uint32_t level = static_cast<uint32_t>(GetGameSetup().mLevel);
  for (int32_t i = 0; i < kItemCount; ++i) {
    const UnlockableItem& item = mItems[i];
    if (item.mType != type) continue;
    // kDeportationObjective is left out of the level test because its mValue is a tag hash.
    if (type >= kAllDeportationObjectives && item.mValue != level) continue;
    if (test == nullptr || test(item, context)) Unlock(i);
  }
}

void UnlockManager::EvaluateMissionEnd(bool won, float seconds) {
  if (won) UnlockWhere(kRaceWon, nullptr, nullptr);
  UnlockWhere(
      kRaceTime,
      [](const UnlockableItem& item, const void* time) {
        // The time must be strictly shorter: a threshold of 95.0 s is met by 94.9 but not by 95.0.
        return BitsFloat(item.mThreshold) > *static_cast<const float*>(time);
      },
      &seconds);
}

void UnlockManager::UnlockLevelWon() { UnlockWhere(kLevelWon, nullptr, nullptr); }

void UnlockManager::OnSessionEvent(int32_t eventId, intptr_t value) {
  if (eventId == kObjectivesAllDone) {
    UnlockWhere(kAllDeportationObjectives, nullptr, nullptr);
    return;
  }
  if (eventId != kObjectiveDone) return;
  const ObjectiveList* list = GetObjectiveList();
  // The event's value is the objective's index in the list. Both a missing list and an index
  // outside it end in null, and the event is then ignored.
  const Objective* objective = list != nullptr ? list->GetObjective(static_cast<int32_t>(value)) : nullptr;
  if (objective == nullptr || objective->mbHasUnlockTag == 0) return;
  const uint32_t tag = objective->mUnlockTag;
  UnlockWhere(
      kDeportationObjective,
      [](const UnlockableItem& item, const void* wanted) {
        return item.mValue == *static_cast<const uint32_t*>(wanted);
      },
      &tag);
}

void UnlockManager::OnPlayerEvent(uint32_t eventId, uint32_t, uint32_t value) {
  const Player* player = mpListenedPlayer;
  // Races never count towards the combo, crash and bail criteria.
  if (player == nullptr || GetObjectiveServices().GetActivityType() == kActivityRace) return;
  if (eventId == PlayerEvents::kComboBanked) {
    const int32_t total = player->Combo().mComboTotal;
    // The event's value selects the type: 1 tests the combo thresholds and other values the crash
    // thresholds, both against the same banked total. The total must exceed the threshold, so 5000
    // needs at least 5001.
    UnlockWhere(
        value == 1 ? kComboScore : kCrashScore,
        [](const UnlockableItem& item, const void* combo) {
          return static_cast<int32_t>(item.mThreshold) < *static_cast<const int32_t*>(combo);
        },
        &total);
  } else if (eventId == PlayerEvents::kRunEnded && value == 1) {
    const float distance = player->Crash().mBailDistance;
    UnlockWhere(
        kLongestBail,
        [](const UnlockableItem& item, const void* bail) {
          // The threshold was read as an integer, so it is converted by value and not through
          // BitsFloat, which would take its bits for a float.
          return static_cast<float>(static_cast<int32_t>(item.mThreshold)) < *static_cast<const float*>(bail);
        },
        &distance);
  }
}

void UnlockManager::BuildNoticeText(int32_t item, char* text) const {
  const UnlockableItem& entry = mItems[item];
  const StringTable* table = GetStringTable();
  const int32_t criteria = table != nullptr ? table->FindIndexByName("UNLOCKED_CRITERIA") : -1;
  // The parts give three lines: the category, the description, then the criteria label, a colon
  // and the hint.
  const char* const parts[] = {StringText(entry.mCategory),
                               "\n",
                               StringText(entry.mDescription),
                               "\n",
                               criteria >= 0 ? StringText(criteria) : "",
                               ": ",
                               StringText(entry.mHint)};
  text[0] = '\0';
  for (const char* part : parts) {
    // Stops at the first part that did not fit; a later, shorter part could otherwise still be
    // added after the cut.
    if (!AppendCut(text, kNoticeBytes, part)) break;
  }
}

bool UnlockManager::PopNoticeText(char* text) {
  const int32_t item = mRing[mReadPosition];
  // A slot of -1 means that nothing is waiting; the text is then left untouched, so the caller
  // must not use it.
  if (item < 0 || item >= kItemCount) return false;
  // Freeing the slot is what makes a notice appear only once.
  mRing[mReadPosition] = -1;
  mReadPosition = (mReadPosition + 1) % kRingSize;
  BuildNoticeText(item, text);
  return true;
}

void UnlockManager::ShowPendingNotice() {
  if (!HasPendingNotice()) return;
  ObjectiveServices& services = GetObjectiveServices();
  if (services.IsInGame()) {
    // During play a notice waits until the activity is a challenge and the HUD is free. Returning
    // before the pop leaves it in the ring for a later call.
    if (services.GetActivityType() != kActivityChallenge || !services.CanHudShowNotice()) return;
    const Player* player = services.GetFirstPlayer();
    // Also waits while the player has a combo running, is in the air or has a trick open. Outside
    // the game none of these tests apply.
    if (player != nullptr &&
        (player->Combo().mbComboActive != 0 || player->Combo().mbInAir != 0 || player->Combo().mbTrickOpen != 0))
      return;
  }
  services.PlayUnlockedSound();
  char text[kNoticeBytes];
  if (!PopNoticeText(text)) return;
  const StringTable* table = GetStringTable();
  const int32_t title = table != nullptr ? table->FindIndexByName("UNLOCKED") : -1;
  services.ShowNotice(title >= 0 ? StringText(title) : "", text);
  services.ResetReplay();
}

// ---- The profiles' side (UnlockQueries.h) ----

void LoadUnlockItems() { UnlockManager::Get(); }
// Going through Get makes sure that the items file has been read first, since the bytes are
// derived from the items' criteria types.
void FillDefaultUnlockBytes(uint8_t* unlocks) { UnlockManager::Get().FillDefaultBytes(unlocks); }
