// The map-entity file: the loader, the factory over the kind table and the
// initialisation order.
//
// Rules:
// - The file is outside data: a record header that does not fit in what
//   remains, or a length that runs past the end, stops the load with a
//   message (what came before stays made).
// - Every kind of the table has its class; MakeKind covers each row.
#include <cstdio>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "core/files/Files.h"
#include "world/mapentity/CutsceneEntities.h"
#include "world/mapentity/EffectEntities.h"
#include "world/mapentity/LogicEntities.h"
#include "world/mapentity/MapEntity.h"
#include "world/mapentity/MapEntityServices.h"
#include "world/mapentity/MarkerEntities.h"
#include "world/mapentity/MessageEntities.h"
#include "world/mapentity/MissionEntities.h"
#include "world/mapentity/MissionGiverEntities.h"
#include "world/mapentity/PathEntities.h"
#include "world/mapentity/RaceEntities.h"
#include "world/mapentity/RespotEntities.h"
#include "world/mapentity/SpawnerEntities.h"
#include "world/mapentity/ZoneEntities.h"

namespace {

// Turns the bytes of a map-entity file into entities and answers questions about the kinds it
// knows: payload size, name, id list and initialisation order. LoadFile reads the whole file into
// a buffer, LoadFromMemory walks the records in it, and each record passes through
// MapEntityFactory, which finds the kind's row, constructs the class, fills it and resets it. The
// tables are constant, and the loader keeps its progress in locals. This code never calls
// Initialise itself: that pass has to wait until the load is over, since an entity may look up one
// whose record comes later.
constexpr uint32_t kEndMarker = 0xFFFFFFFFu;
// Kind, id and payload length, four bytes each. The end marker stands where a kind would and has
// no id or length after it.
constexpr uint32_t kRecordHeaderBytes = 12;

// The loader does not compare a record's length with mSize; fitting a shorter or longer payload is
// left to LoadData. The name serves messages and diagnostics, and for kinds that share a class it
// differs from the C++ class name.
struct KindRow {
  uint32_t mKind;
  const char* mName;
  uint32_t mSize;  // 1: no payload
};

constexpr KindRow kKinds[] = {
    {10, "cStartMessageEntity", 8},
    {20, "cCutsceneEntity", 68},
    {30, "cCameraPathNode", 40},
    {40, "cCounterEntity", 20},
    {45, "cFinishVolumeEntity", 52},
    {46, "cRespotLatchArea", 44},
    {47, "cReverbZoneEntity", 48},
    {48, "cRespotPointEntity", 44},
    {50, "cScoreTargetEntity", 16},
    {55, "cSoundEmitterEntity", 72},
    {57, "cSpawnerEntity", 68},
    {60, "cMissionTimerEntity", 16},
    {70, "cTriggerVolume", 64},
    {80, "cPathGroupEntity", 4},
    {90, "cPathGroupNode", 56},
    {100, "cRelayEntity", 80},
    {101, "cRespotArea", 52},
    {104, "cMissionFailedNotice", 1},
    {105, "cRaceGateEntity", 44},
    {106, "cRaceEntity", 40},
    {107, "cMissionEntity", 44},
    {108, "cLevelExitEntity", 12},
    {109, "cRandomRelayEntity", 84},
    {110, "cPathMoverEntity", 72},
    {111, "cMoverPathNode", 40},
    {113, "cGapChallengeEntity", 36},
    {114, "cGapZone", 40},
    {115, "cPedestrianAreaEntity", 44},
    {116, "cTeleportEntity", 28},
    {117, "cMissionStopEntity", 12},
    {118, "cMissionStartEntity", 1},
    {119, "cComboZone", 88},
    {120, "cMessageTextEntity", 76},
    {121, "cRadarSwitchEntity", 4},
    {122, "cHudMarkerEntity", 24},
    {123, "cGameModeEntity", 32},
    {124, "cUnsafeGroundZone", 36},
    {125, "cFeatureFlagsEntity", 64},
    {126, "cChoiceBoxEntity", 116},
    {127, "cMissionGiverEntity", 104},
    {128, "cGiverAnimationEntity", 76},
    {129, "cArrowMarkerEntity", 40},
    {130, "cSpeechEntity", 64},
    {131, "cMissionSuccessNotice", 1},
    {132, "cMissionStartNotice", 1},
    {133, "cBailTargetEntity", 32},
    {134, "cPlayerEventRelay", 16},
    {135, "cPlayerActionEntity", 12},
    {136, "cSpawnPathNode", 40},
    {137, "cParticleEffectEntity", 8},
    {138, "cEffectNode", 32},
    {139, "cRegionClearEntity", 48},
    {140, "cVehicleChangeEntity", 28},
    {141, "cMissionMarkerEntity", 32},
};
constexpr int32_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);
static_assert(kKindCount == 54);

// The same ids as in kKinds, in the same order, as a plain array that callers can be handed. The
// assert below compares only the counts, so a new kind must go into both places at the same
// position, and also into MakeKind and kInitialiseOrder.
constexpr uint32_t kKindIds[] = {10,  20,  30,  40,  45,  46,  47,  48,  50,  55,  57,  60,  70,  80,
                                 90,  100, 101, 104, 105, 106, 107, 108, 109, 110, 111, 113, 114, 115,
                                 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129,
                                 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141};
static_assert(sizeof(kKindIds) / sizeof(kKindIds[0]) == kKindCount);

// Holds the 54 kinds of the table plus 44 and 112, which have no row and so are never made. Kinds
// that others refer to stand earlier: mover path nodes (111) before path movers (110), path group
// nodes (90) before path groups (80), gap zones (114) before gap challenges (113).
constexpr uint32_t kInitialiseOrder[] = {30,  111, 138, 136, 90,  114, 20,  110, 80,  113, 106, 123, 107, 118,
                                         10,  133, 127, 128, 40,  124, 44,  108, 101, 45,  104, 131, 132, 117,
                                         115, 137, 135, 120, 116, 126, 129, 105, 141, 46,  121, 122, 47,  109,
                                         48,  50,  55,  130, 60,  70,  119, 125, 100, 140, 139, 57,  134, 112};
static_assert(sizeof(kInitialiseOrder) / sizeof(kInitialiseOrder[0]) == 56);

// The result points into the constant table, so it stays valid and nobody frees it. Null means the
// id has no row.
const KindRow* FindKind(uint32_t kind) {
  for (const KindRow& row : kKinds) {
    if (row.mKind == kind) return &row;
  }
  return nullptr;
}

// The nothrow form turns a failed allocation into null, which the factory reports as lack of
// memory. That message is right only while each row has a case here, because a row without one
// would also end in null.
cMapEntity* MakeKind(const KindRow& row) {
  switch (row.mKind) {
    case 10: return new (std::nothrow) cStartMessageEntity();
    case 20: return new (std::nothrow) cCutsceneEntity();
    case 30: return new (std::nothrow) cCameraPathNode();
    case 40: return new (std::nothrow) cCounterEntity();
    case 45: return new (std::nothrow) cFinishVolumeEntity();
    case 46: return new (std::nothrow) cRespotLatchArea();
    case 47: return new (std::nothrow) cReverbZoneEntity();
    case 48: return new (std::nothrow) cRespotPointEntity();
    case 50: return new (std::nothrow) cScoreTargetEntity();
    case 55: return new (std::nothrow) cSoundEmitterEntity();
    case 60: return new (std::nothrow) cMissionTimerEntity();
    case 70: return new (std::nothrow) cTriggerVolume();
    case 80: return new (std::nothrow) cPathGroupEntity();
    case 90: return new (std::nothrow) cPathGroupNode();
    // Kinds 104, 131 and 132 are one class; the constructor argument alone tells failure, success
    // and start apart.
    case 104: return new (std::nothrow) cMissionNoticeEntity(cMissionNoticeEntity::kFailure);
    case 107: return new (std::nothrow) cMissionEntity();
    // Kinds 108 and 117 share this class too, with true for the level exit and false for the plain
    // mission stop.
    case 108: return new (std::nothrow) cMissionStopEntity(true);
    case 110: return new (std::nothrow) cPathMoverEntity();
    case 111: return new (std::nothrow) cMoverPathNode();
    case 113: return new (std::nothrow) cGapChallengeEntity();
    case 114: return new (std::nothrow) cGapZone();
    case 117: return new (std::nothrow) cMissionStopEntity(false);
    case 118: return new (std::nothrow) cMissionStartEntity();
    case 119: return new (std::nothrow) cComboZone();
    case 120: return new (std::nothrow) cMessageTextEntity();
    case 122: return new (std::nothrow) cHudMarkerEntity();
    case 123: return new (std::nothrow) cGameModeEntity();
    case 124: return new (std::nothrow) cUnsafeGroundZone();
    case 126: return new (std::nothrow) cChoiceBoxEntity();
    case 127: return new (std::nothrow) cMissionGiverEntity();
    case 128: return new (std::nothrow) cGiverAnimationEntity();
    case 129: return new (std::nothrow) cArrowMarkerEntity();
    case 130: return new (std::nothrow) cSpeechEntity();
    case 133: return new (std::nothrow) cBailTargetEntity();
    case 131: return new (std::nothrow) cMissionNoticeEntity(cMissionNoticeEntity::kSuccess);
    case 132: return new (std::nothrow) cMissionNoticeEntity(cMissionNoticeEntity::kStart);
    case 57: return new (std::nothrow) cSpawnerEntity();
    case 100: return new (std::nothrow) cRelayEntity();
    case 101: return new (std::nothrow) cRespotArea();
    case 105: return new (std::nothrow) cRaceGateEntity();
    case 106: return new (std::nothrow) cRaceEntity();
    case 109: return new (std::nothrow) cRandomRelayEntity();
    case 115: return new (std::nothrow) cPedestrianAreaEntity();
    case 116: return new (std::nothrow) cTeleportEntity();
    case 121: return new (std::nothrow) cRadarSwitchEntity();
    case 125: return new (std::nothrow) cFeatureFlagsEntity();
    case 134: return new (std::nothrow) cPlayerEventRelay();
    case 136: return new (std::nothrow) cSpawnPathNode();
    case 140: return new (std::nothrow) cVehicleChangeEntity();
    case 141: return new (std::nothrow) cMissionMarkerEntity();
    case 137: return new (std::nothrow) cParticleEffectEntity();
    case 138: return new (std::nothrow) cEffectNode();
    case 135: return new (std::nothrow) cPlayerActionEntity();
    case 139: return new (std::nothrow) cRegionClearEntity();
    default: return nullptr;
  }
}

// Little-endian, put together byte by byte, so neither the host's byte order nor the alignment
// matters: a payload of odd length leaves the next header at an odd offset. Bytes 6E 00 00 00 give
// 110. The casts come before the shifts so that a high top byte does not shift into the sign bit
// of an int.
uint32_t ReadU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

uint32_t GetMapEntityKindSize(uint32_t kind) {
  const KindRow* row = FindKind(kind);
  return row != nullptr ? row->mSize : 0;
}

int32_t GetMapEntityKinds(const uint32_t** kinds) {
  *kinds = kKindIds;
  return kKindCount;
}

// The list has two entries more than GetMapEntityKinds returns, so a caller must expect kinds for
// which no entity exists.
int32_t GetMapEntityInitialiseOrder(const uint32_t** kinds) {
  *kinds = kInitialiseOrder;
  return static_cast<int32_t>(sizeof(kInitialiseOrder) / sizeof(kInitialiseOrder[0]));
}

const char* GetMapEntityKindName(uint32_t kind) {
  const KindRow* row = FindKind(kind);
  return row != nullptr ? row->mName : "?";
}

cMapEntity* MapEntityFactory(uint32_t kind, uint32_t id, const void* payload, uint32_t length) {
  const KindRow* row = FindKind(kind);
  // An unknown kind gives null without a message, unlike a failed allocation.
  if (row == nullptr) return nullptr;
  cMapEntity* entity = MakeKind(*row);
  if (entity == nullptr) {
    DebugPrintf("Map entities: no memory for a kind-%u entity\n", kind);
    return nullptr;
  }
  // Reset comes last because it is virtual and may read the payload, id and kind stored just
  // before it.
  entity->LoadData(id, payload, length);
  entity->SetKind(kind);
  entity->Reset();
  return entity;
}

// Succeeds only on reaching the end marker; bytes after the marker are ignored. Offset never
// passes size, because each step forward is checked first, so the unsigned subtractions below
// cannot wrap.
bool cMapEntity::LoadFromMemory(const uint8_t* data, uint32_t size, const char* name) {
  if (name == nullptr) name = "";
  // A new level's random relays pick as they did the last time it loaded.
  cRandomRelayEntity::ResetRandom();
  MapEntityServices& services = GetMapEntityServices();
  // Read once, so the whole file is loaded under one setting.
  const bool skipUsed = services.IsUsedEntitySkipOn();
  uint32_t offset = 0;
  int32_t made = 0;
  // Indexed directly by kind id, 0 to 141. A kind above 141 would need a larger array and the
  // matching bounds below.
  int32_t perKind[142] = {};
  for (;;) {
    // Catches null data before the first read, and an empty buffer as well. Only four bytes are
    // asked for here, because the end marker is that short.
    if (size - offset < 4 || data == nullptr) {
      DebugPrintf("Map entities: '%s' ends without its end marker after %d entities\n", name, made);
      return false;
    }
    const uint32_t kind = ReadU32(data + offset);
    if (kind == kEndMarker) break;
    if (size - offset < kRecordHeaderBytes) {
      DebugPrintf("Map entities: '%s' is cut inside a record header at byte %u\n", name, offset);
      return false;
    }
    const uint32_t id = ReadU32(data + offset + 4);
    const uint32_t length = ReadU32(data + offset + 8);
    const uint32_t payload = offset + kRecordHeaderBytes;
    // Compared with what remains, not as payload + length > size, since that sum can wrap: payload
    // 0x20 plus length 0xFFFFFFF0 gives 0x10 and would pass. A length that exactly fills the rest
    // is accepted.
    if (length > size - payload) {
      DebugPrintf("Map entities: '%s' record at byte %u claims %u bytes; only %u remain\n", name, offset, length,
                  size - payload);
      return false;
    }
    // Moved on before the record is used, so a skipped or unknown one still leads to the next. A
    // record at 0 with length 8 has its payload at 12 and its successor at 20.
    offset = payload + length;
    if (skipUsed && services.IsEntityUsed(id)) continue;
    // A null result is left out of the count and does not stop the load.
    if (MapEntityFactory(kind, id, data + payload, length) != nullptr) {
      ++made;
      if (kind < 142) ++perKind[kind];
    }
  }
  char line[kDebugLineBytes];
  int32_t used = std::snprintf(line, sizeof line, "Map entities: %d made from '%s':", made, name);
  // snprintf returns the length it wanted, so a very long name can push used past the buffer; the
  // bound then ends the loop before line + used is formed. The 32 spare bytes hold any one entry,
  // and used > 0 covers a failed first print.
  for (uint32_t kind = 0; kind < 142 && used > 0 && used < static_cast<int32_t>(sizeof line) - 32; ++kind) {
    if (perKind[kind] != 0) used += std::snprintf(line + used, sizeof line - used, " %u:%d", kind, perKind[kind]);
  }
  // The level load is said at the debug level: the default log stays short.
  DebugTrace("%s\n", line);
  return true;
}

bool cMapEntity::LoadFile(const char* fileName) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  // A missing file system or a null name takes the same way out as a file that does not open.
  cStream* stream = files != nullptr && fileName != nullptr ? files->Open(fileName, kOpenRead, 0) : nullptr;
  if (stream == nullptr) {
    DebugPrintf("Map entities: cannot open '%s'; none made\n", fileName != nullptr ? fileName : "");
    return false;
  }
  uint32_t size = 0;
  char* data = LoadWholeFile(stream, &size, false, 0, 0);
  if (data == nullptr) {
    DebugPrintf("Map entities: cannot read '%s'; none made\n", fileName);
    return false;
  }
  // The result is held in a local so that the buffer is freed on success and failure alike.
  // Freeing it is possible because LoadData copies the payload into the entity.
  const bool loaded = LoadFromMemory(reinterpret_cast<const uint8_t*>(data), size, fileName);
  delete[] data;
  return loaded;
}
