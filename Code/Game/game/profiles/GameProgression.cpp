// The level table read from "Settings\GameProgression.xml" and the transfer
// lists of its missions, and "GameData1.gpd", the script-driven copy of the
// current profile record on the save drive.
//
// Rules:
// - The table holds 7 levels of at most 2 missions, a mission at most 32
//   transfers: a progression file asking for more is refused whole (the
//   table keeps what it held), a transfers file with more gives its mission
//   no transfers; each with a message.
// - "GameData1.gpd" carries no signature: a record read from it is checked
//   like a profile of the save before it replaces the current one, and a
//   bad one is refused with the record kept.
// - Main thread only.
#include "game/profiles/GameProgression.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "game/profiles/GameDataManager.h"

namespace {

// The storage for the level table. The number of live entries is the manager's mLevelCount, so
// after loading a shorter file the later entries may still hold older data; GetLevelInfo hides
// them.
LevelInfo gLevels[GameDataManager::kLevelCount];

// Gives null both without a file system and when the open fails, so callers have a single failure
// to test.
cStream* OpenContent(const char* path, int32_t mode) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  return files != nullptr ? files->Open(path, mode, 0) : nullptr;
}

// The counts the file asks for, read before anything is stored.
bool CheckProgressionCounts(const char* path) {
  // This pass has its own stream and stores nothing in the table. LoadGameProgression opens the
  // file again afterwards and starts from the top.
  cStream* stream = OpenContent(path, kOpenRead);
  if (stream == nullptr) return false;
  cXMLSerialiser s(stream, 0, 1.0f);
  if (!s.Open()) return false;
  int32_t levels = 0;
  // The full int32 range is passed so that a bad count is judged and reported by the test below;
  // the loading pass passes the table's own limits instead.
  s.Serialise("NumberOfLevels", &levels, INT32_MIN, INT32_MAX);
  bool fits = true;
  if (levels < 0 || levels > GameDataManager::kLevelCount) {
    DebugPrintf("Profiles: %s asks for %d levels; the level table holds 0 to %d; the file is not used\n", path,
                int(levels), int(GameDataManager::kLevelCount));
    fits = false;
  }
  char element[16];
  for (int32_t n = 1; fits && n <= levels; ++n) {
    std::snprintf(element, sizeof(element), "Level%d", int(n));
    // A missing level element does not refuse the file. The loading pass skips the same number, so
    // both passes agree on what counts as acceptable.
    if (!s.BeginObject(element, cSerialiser::kObjectPlain)) continue;
    int32_t missions = 0;
    s.Serialise("NumberOfMissions", &missions, INT32_MIN, INT32_MAX);
    if (missions < 0 || missions > LevelInfo::kMissionCapacity) {
      DebugPrintf("Profiles: %s: level %d asks for %d missions; a level holds 0 to %d; the file is not used\n", path,
                  int(n), int(missions), int(LevelInfo::kMissionCapacity));
      // The loop ends through its condition rather than a break, so the element is still ended and
      // the serialiser still closed.
      fits = false;
    }
    s.EndObject(element);
  }
  s.Close();
  return fits;
}

// Expects the caller to have the mission's element open. The transfers come from a second file
// with its own serialiser, so the position in this one is not disturbed.
void ReadMission(cSerialiser& s, MissionInfo& mission) {
  s.Serialise("Name", mission.mName);
  // The only text cleared before it is read: a mission without the key has
  // no transfers.
  char transfers[MissionInfo::kNameBytes * 2] = {};
  s.Serialise("TransfersList", transfers);
  // Called for an empty name too: that drops the transfers an earlier progression file gave this
  // mission.
  LoadTransferList(mission, transfers);
  s.Serialise("DeportationObjectivesRequired", &mission.mDeportationObjectivesRequired, INT32_MIN, INT32_MAX);
  s.Serialise("TotalNumDeportationObjectives", &mission.mTotalNumDeportationObjectives, INT32_MIN, INT32_MAX);
  s.Serialise("DeportationTrigger", mission.mDeportationTrigger);
  s.Serialise("ReloadDeportationTrigger", mission.mReloadDeportationTrigger);
}

}  // namespace

// The count and list are emptied first, so each early return leaves a mission without transfers.
// The new count is stored last, once the list has been allocated and read.
void LoadTransferList(MissionInfo& mission, const char* fileName) {
  mission.mTransferCount = 0;
  mission.mTransfers.Reset();
  if (fileName == nullptr || fileName[0] == '\0') return;
  cStream* stream = OpenContent(fileName, kOpenRead);
  if (stream == nullptr) return;
  cXMLSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  if (!s.Open()) return;
  const int count = s.CountChildren("Transfer");
  if (count > MissionBlock::kTransferCapacity) {
    DebugPrintf("Profiles: %s lists %d transfers; a mission holds at most %d; the mission has none\n", fileName, count,
                int(MissionBlock::kTransferCapacity));
    s.Close();
    return;
  }
  if (count <= 0) {
    s.Close();
    return;
  }
  // The size is already known to lie in 1..kTransferCapacity here, so the cast cannot turn a
  // negative count into a huge one.
  if (!mission.mTransfers.Allocate(size_t(count))) {
    DebugPrintf("Profiles: no memory for the %d transfers of %s\n", count, fileName);
    s.Close();
    return;
  }
  if (s.BeginObject("Transfer", cSerialiser::kObjectPlain)) {
    for (int i = 0; i < count; ++i) {
      // BeginObject has already entered the first transfer, so the step to a sibling starts with
      // the second: three transfers take two steps. The one EndObject after the loop pairs with
      // the one BeginObject.
      if (i > 0 && !s.NextSibling("Transfer")) break;
      char entity[MissionInfo::kNameBytes * 2] = {};
      char screen[MissionInfo::kNameBytes * 2] = {};
      s.Serialise("EntityName", entity);
      s.Serialise("ScreenName", screen);
      // Only the hashes are kept. Both buffers start empty for each transfer, so an absent name
      // cannot inherit the text of the one before.
      mission.mTransfers[size_t(i)] = {HashName(entity), HashName(screen)};
    }
    s.EndObject("Transfer");
  }
  mission.mTransferCount = count;
  s.Close();
}

// With a level count of 3, levels 0 to 2 give an entry and 3 gives null. The pointer leads into
// the static table, so a later load or clear changes what its holder sees.
const LevelInfo* GameDataManager::GetLevelInfo(int32_t level) {
  const GameDataManager* manager = GetGameDataManager();
  if (manager == nullptr || level < 0 || level >= manager->mLevelCount || level >= kLevelCount) return nullptr;
  return &gLevels[level];
}

// Empties all the entries, live or not, but leaves mLevelCount alone because it is static;
// ResetLevelTable sets the count to 0 afterwards.
void GameDataManager::ClearLevelTable() {
  for (LevelInfo& level : gLevels) {
    level.mName[0] = '\0';
    level.mMissionCount = 0;
    for (MissionInfo& mission : level.mMissions) {
      mission.mName[0] = '\0';
      mission.mDeportationObjectivesRequired = 0;
      mission.mTotalNumDeportationObjectives = 0;
      mission.mTransferCount = 0;
      mission.mTransfers.Reset();
      mission.mDeportationTrigger[0] = '\0';
      mission.mReloadDeportationTrigger[0] = '\0';
    }
  }
}

// Values are written straight into gLevels as they are read, with no copy to fall back on. The
// counts must therefore pass CheckProgressionCounts before the first store.
bool GameDataManager::LoadGameProgression(const char* path) {
  if (!CheckProgressionCounts(path)) {
    DebugPrintf("Profiles: %s not read; the level table keeps %d levels\n", path, int(mLevelCount));
    return false;
  }
  cStream* stream = OpenContent(path, kOpenRead);
  if (stream == nullptr) return false;
  cXMLSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  if (!s.Open()) return false;
  int32_t levels = mLevelCount;
  s.Serialise("NumberOfLevels", &levels, 0, kLevelCount);
  mLevelCount = levels;
  char element[16];
  for (int32_t n = 1; n <= mLevelCount; ++n) {
    LevelInfo& level = gLevels[n - 1];
    std::snprintf(element, sizeof(element), "Level%d", int(n));
    // The table is not cleared before loading, so a level without its element keeps what its entry
    // held.
    if (!s.BeginObject(element, cSerialiser::kObjectPlain)) continue;
    s.Serialise("NumberOfMissions", &level.mMissionCount, 0, LevelInfo::kMissionCapacity);
    s.Serialise("Name", level.mName);
    if (s.BeginObject("Missions", cSerialiser::kObjectPlain)) {
      for (int32_t m = 1; m <= level.mMissionCount; ++m) {
        char mission[16];
        std::snprintf(mission, sizeof(mission), "Mission%d", int(m));
        if (!s.BeginObject(mission, cSerialiser::kObjectPlain)) continue;
        // The file numbers missions from 1 and the table from 0: "Mission2" fills mMissions[1].
        ReadMission(s, level.mMissions[m - 1]);
        s.EndObject(mission);
      }
      s.EndObject("Missions");
    }
    s.EndObject(element);
  }
  s.Close();
  DebugTrace("Profiles: %s: %d levels\n", path, int(mLevelCount));
  for (int32_t n = 0; n < mLevelCount; ++n) {
    DebugTrace("Profiles:   level %d \"%s\": %d missions\n", int(n + 1), gLevels[n].mName,
               int(gLevels[n].mMissionCount));
  }
  return true;
}

// ---- GameData1.gpd ----

namespace {

// While this is null, GetUserFileSystem answers with its own static drive.
cFileSystem* gpUserFiles = nullptr;

}  // namespace

cFileSystem* GetUserFileSystem() {
  // Built on the first call, even if another file system is installed then, and kept until the
  // program ends.
  static cHostFileSystem sUser(cHostFileSystem::Desc{kUserDriveRoot, nullptr});
  return gpUserFiles != nullptr ? gpUserFiles : &sUser;
}

// The record is written as raw memory, so its layout is the file format: changing ProfileRecord
// makes older files unreadable unless the version changes with it.
bool SaveGameDataFile() {
  GameDataManager* manager = GetGameDataManager();
  ProfileRecord* profile = manager != nullptr ? manager->GetCurrentProfile() : nullptr;
  if (profile == nullptr) {
    DebugPrintf("SaveData: there is no profile manager; %s not written\n", kGameDataFileName);
    return false;
  }
  cStream* stream = GetUserFileSystem()->Open(kGameDataFileName, kOpenWrite, 0);
  if (stream == nullptr) {
    DebugPrintf("SaveData: U:\\%s cannot be opened for writing\n", kGameDataFileName);
    return false;
  }
  cBinSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  bool written = s.Open() && s.SerialiseRawConst("GameData", profile, sizeof(ProfileRecord));
  // Close stands on the left so that it runs even after a failed write; with the operands swapped,
  // && would skip it. The stream's close below follows the same pattern.
  written = s.Close() && written;
  // The file takes its place only when its stream closes whole.
  written = s.CloseStream() == 0 && written;
  if (written) {
    DebugTrace("SaveData: the current profile written to U:\\%s\n", kGameDataFileName);
  } else {
    DebugPrintf("SaveData: U:\\%s not written; the last one stays\n", kGameDataFileName);
  }
  return written;
}

// The file is read into a scratch record, which replaces the profile only after the version, the
// block and the contents have passed. Any failure before that leaves the profile untouched.
bool LoadGameDataFile() {
  GameDataManager* manager = GetGameDataManager();
  ProfileRecord* profile = manager != nullptr ? manager->GetCurrentProfile() : nullptr;
  if (profile == nullptr) {
    DebugPrintf("LoadData: there is no profile manager; nothing read\n");
    return false;
  }
  cStream* stream = GetUserFileSystem()->Open(kGameDataFileName, kOpenRead, 0);
  if (stream == nullptr) {
    DebugTrace("LoadData: U:\\%s cannot be opened; the profile stays\n", kGameDataFileName);
    return false;
  }
  // A record takes 47328 bytes (five fill offsets 4 to 236643 of the manager), so the scratch copy
  // goes on the heap instead of the stack.
  ProfileRecord* read = new (std::nothrow) ProfileRecord;
  if (read == nullptr) {
    DebugPrintf("LoadData: no memory to read U:\\%s\n", kGameDataFileName);
    // No serialiser has the stream yet, so it has to be closed directly on this path.
    stream->Close();
    return false;
  }
  // Starting from the current profile means the scratch record never holds uninitialised bytes,
  // however much the read below fills.
  std::memcpy(read, profile, sizeof(ProfileRecord));
  cBinSerialiser s(stream, cSerialiser::TextLog, 1.0f);
  bool loaded = s.Open();
  // Another version's record has another layout: never copied over ours.
  if (loaded && !(s.GetFileVersion() == 1.0f)) {
    DebugPrintf("LoadData: U:\\%s has version %f, not 1.0; the profile stays\n", kGameDataFileName,
                static_cast<double>(s.GetFileVersion()));
    loaded = false;
  }
  loaded = loaded && s.SerialiseRaw("GameData", read, sizeof(ProfileRecord));
  s.Close();
  if (loaded && !GameDataManager::ValidateProfileRecord(*read, "U:\\GameData1.gpd")) {
    DebugPrintf("LoadData: U:\\%s is damaged; the profile stays\n", kGameDataFileName);
    loaded = false;
  }
  if (loaded) {
    // Copies into the existing record, so pointers to the current profile remain valid and see the
    // new contents.
    std::memcpy(profile, read, sizeof(ProfileRecord));
    DebugTrace("LoadData: the current profile read from U:\\%s\n", kGameDataFileName);
  }
  delete read;
  return loaded;
}
