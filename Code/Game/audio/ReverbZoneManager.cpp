// ReverbZoneManager and the preset table (see ReverbZoneManager.h).
#include "audio/ReverbZoneManager.h"

#include <cmath>

namespace {

// Made by the first Instance call and cleared by Shutdown, after which Instance would make a new
// one.
ReverbZoneManager* gpInstance = nullptr;

// room, room HF, rolloff, decay, decay HF, reflections, reflections delay,
// reverb, reverb delay, diffusion, density, HF reference.
ReverbPreset gPresets[8] = {
    {u"Default", {-1000, -2000, 0.0f, 1.49f, 0.5f, -2466, 0.179f, -2514, 0.1f, 21.0f, 100.0f, 5000.0f}},
    {u"StudioA", {0, 0, 0.0f, 1.6f, 1.0f, -10000, 0.0f, 0, 0.0f, 100.0f, 100.0f, 20000.0f}},
    {u"StudioB", {0, 0, 0.0f, 1.3f, 1.0f, -10000, 0.0f, 0, 0.0f, 100.0f, 100.0f, 20000.0f}},
    {u"StudioC", {0, 0, 0.0f, 2.5f, 0.7f, -10000, 0.0f, 0, 0.0f, 100.0f, 100.0f, 20000.0f}},
    {u"Hall", {-1000, -400, 0.0f, 0.6f, 0.83f, -1000, 0.008f, 253, 0.009f, 100.0f, 100.0f, 5000.0f}},
    {u"Room", {-1000, -400, 0.0f, 0.6f, 0.83f, -1000, 0.008f, 253, 0.009f, 100.0f, 100.0f, 5000.0f}},
    {u"Pipe", {-1000, -400, 0.0f, 0.6f, 0.83f, -1000, 0.008f, 253, 0.009f, 100.0f, 100.0f, 5000.0f}},
    {u"Space", {-1000, -400, 0.0f, 0.6f, 0.83f, -1000, 0.008f, 253, 0.009f, 100.0f, 100.0f, 5000.0f}},
};

}  // namespace

// The table starts with the default preset, one place before preset 0, hence the shift: index 0
// gives StudioA. The pointer is to the table's own record, so a write through it changes what
// later callers read.
ReverbPreset* GetReverbPresetRecord(int32_t index) {
  if (index < kReverbPresetDefault || index > kReverbPresetLast) return nullptr;
  return &gPresets[index + 1];
}

ReverbZoneManager* ReverbZoneManager::Instance() {
  if (gpInstance == nullptr) gpInstance = new ReverbZoneManager();
  return gpInstance;
}

bool ReverbZoneManager::Exists() { return gpInstance != nullptr; }

void ReverbZoneManager::Shutdown() {
  delete gpInstance;
  gpInstance = nullptr;
}

ReverbZoneManager::~ReverbZoneManager() { Clear(); }

bool ReverbZoneManager::AddZone(const cMatrix33& axes, const cVector3& centre, const cVector3& halfExtents,
                                int32_t preset, float level) {
  auto* zone = new ReverbZone();
  if (zone == nullptr) return false;
  zone->mCentre = centre;
  zone->mHalfExtents = halfExtents;
  zone->mAxes = axes;
  zone->mPreset = preset;
  zone->mId = mNextId++;
  zone->mLevel = level;
  zone->mInside = 0;
  // New zones go to the front, so FindZone tests the latest added first.
  mZones.PushFront(zone);
  return true;
}

int32_t ReverbZoneManager::AddReverbZone(const float* axes, float cx, float cy, float cz, float hx, float hy, float hz,
                                         int32_t preset, float level) {
  // The default preset is refused here, as it stands for being in no zone.
  if (axes == nullptr || preset < 0 || preset > kReverbPresetLast) return 0;
  const cMatrix33 m{{axes[0], axes[1], axes[2]}, {axes[3], axes[4], axes[5]}, {axes[6], axes[7], axes[8]}};
  return AddZone(m, cVector3{cx, cy, cz}, cVector3{hx, hy, hz}, preset, level) ? 1 : 0;
}

// The offset from the centre is projected on each of the box's axes and compared with that half
// extent. The faces count as inside: a projection of 2 passes a half extent of 2. The negated test
// makes a NaN position fall outside.
bool ReverbZoneManager::IsInside(const ReverbZone& zone, const cVector3& position) {
  const cVector3 d = position - zone.mCentre;
  const float half[3] = {zone.mHalfExtents.x, zone.mHalfExtents.y, zone.mHalfExtents.z};
  for (int k = 0; k < 3; ++k)
    if (!(std::fabs(d.Dot(zone.mAxes[k])) <= half[k])) return false;
  return true;
}

// Changes state as well as answering: mInside marks the zones already entered, and mHistory holds
// the last three entered ids, newest first. A newly entered zone wins; otherwise the newest in the
// history does.
int32_t ReverbZoneManager::FindZone(const cVector3& position, float* level) {
  ReverbZone* entered = nullptr;
  bool stillInside = false;
  for (cIntrusiveNode* node = mZones.Head(); node != mZones.End(); node = node->mpNext) {
    auto* zone = static_cast<ReverbZone*>(node);
    if (IsInside(*zone, position)) {
      if (zone->mInside == 0) {
        entered = zone;
        // One entry is taken per call. If two zones are entered together, the first in the list
        // answers now and the other on the next call, when it becomes the newest.
        break;
      }
      stillInside = true;
      continue;
    }
    // Leaving the newest zone brings back the one before it: with ids 7 and 4 in front, leaving 7
    // moves 4 to the front, and its preset applies if the listener is still inside.
    if (zone->mId == mHistory[0]) {
      mHistory[0] = mHistory[1];
      mHistory[1] = mHistory[2];
      mHistory[2] = -1;
    }
    zone->mInside = 0;
  }
  if (entered != nullptr) {
    mHistory[2] = mHistory[1];
    mHistory[1] = mHistory[0];
    mHistory[0] = entered->mId;
    entered->mInside = 1;
    if (level != nullptr) *level = entered->mLevel;
    return entered->mPreset;
  }
  if (stillInside) {
    for (cIntrusiveNode* node = mZones.Head(); node != mZones.End(); node = node->mpNext) {
      auto* zone = static_cast<ReverbZone*>(node);
      if (zone->mId != mHistory[0]) continue;
      if (level != nullptr) *level = zone->mLevel;
      return zone->mPreset;
    }
  }
  if (level != nullptr) *level = 1.0f;
  return kReverbPresetDefault;
}

void ReverbZoneManager::Clear() {
  while (!mZones.Empty()) {
    cIntrusiveNode* node = mZones.Head();
    // The list's links live in the zone itself, so it is unlinked before it is deleted.
    mZones.Remove(node);
    delete static_cast<ReverbZone*>(node);
  }
  mNextId = 0;
}
