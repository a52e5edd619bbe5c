// ReverbZoneManager: the level's reverb zones, oriented boxes that each name
// one of the seven room presets and a level, and the lookup of the zone a
// listener's probe is in. Outside every zone the Default preset (-1) is
// heard. Entering a zone nested in another and leaving it again returns to
// the outer zone, through a history of the last three zones entered.
//
// Rules: game thread only. Zones live from AddReverbZone to Clear; the
// history outlives Clear (a level's next zones start from it). Preset
// indices run from -1 (Default) to 6; others are refused.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "Platform/Sound.h"

// One preset: its name and the reverb it sends. The room field is replaced
// by the zone's level each time the preset is sent.
struct ReverbPreset {
  const char16_t* mpName;
  Platform::I3DL2Listener mParams;
};

constexpr int32_t kReverbPresetDefault = -1;
constexpr int32_t kReverbPresetLast = 6;
// The record of preset index -1 to 6, or null.
ReverbPreset* GetReverbPresetRecord(int32_t index);

struct ReverbZone : cIntrusiveNode {
  cVector3 mCentre;
  cVector3 mHalfExtents;
  cMatrix33 mAxes;  // one unit axis per row, world space
  int32_t mPreset;
  int32_t mId;
  float mLevel;  // linear gain of the room level
  uint32_t mInside;
};

class ReverbZoneManager {
 public:
  static constexpr int32_t kHistoryLength = 3;

  static ReverbZoneManager* Instance();
  static bool Exists();
  // Frees the zones and the singleton (tests, shutdown).
  static void Shutdown();

  virtual ~ReverbZoneManager();
  ReverbZoneManager(const ReverbZoneManager&) = delete;
  ReverbZoneManager& operator=(const ReverbZoneManager&) = delete;

  // Links a new zone at the front; false when there is no memory.
  bool AddZone(const cMatrix33& axes, const cVector3& centre, const cVector3& halfExtents, int32_t preset, float level);
  // The game sound system's entry: nine orientation floats (three rows), the
  // centre, the half extents, a preset 0 to 6 and a level. 1 when added, 0
  // when the preset is refused.
  int32_t AddReverbZone(const float* axes, float cx, float cy, float cz, float hx, float hy, float hz, int32_t preset,
                        float level);
  // The preset at a position and its level (1.0 and -1 outside every zone).
  int32_t FindZone(const cVector3& position, float* level);
  // Deletes every zone; the next id returns to 0. The history stays.
  void Clear();

  uint32_t ZoneCount() const { return mZones.Count(); }
  int32_t HistoryEntry(int32_t index) const { return mHistory[index]; }

  static bool IsInside(const ReverbZone& zone, const cVector3& position);

 private:
  ReverbZoneManager() = default;

  cIntrusiveList mZones;
  int32_t mNextId = 0;
  int32_t mHistory[kHistoryLength] = {-1, -1, -1};
};
