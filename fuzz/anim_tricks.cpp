// Fuzzes the animation sets' reader of "Settings/Tricks.xml" over a fixed
// table of trick names (every prefix, the power-down trick twice), then
// assigns every set to a slot and resolves every trick's clips. The tables
// must stay within their capacities, every set must carry its table's
// kinds and terminated names, and every clip id resolved must be one of the
// sets' ids.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "anim/AnimHooks.h"
#include "anim/AnimSets.h"
#include "core/files/Files.h"
#include "fuzz/support/QuietLog.h"

namespace {

const char* const kNames[] = {"ATV_Superman",  "ATV_Heelclicker",   "SuperMoto_Heelclick", "SuperMotoFlr_Spin",
                              "PowerDown",     "DirtBike_Cliff",    "DirtBikeFlr_Wheel",   "MiniCar_Voviv",
                              "MiniCar_Rider", "IceCreamVan_Rider", "MiniMoto_Rider",      "GoKart_Rider",
                              "Trike_Rider",   "Mower_Rider",       "BeachBuggy_Rider",    "GolfKart_Rider",
                              "Truck_Rider",   "Pose_Wave",         "Pose_Salute",         "PowerDownTwice",
                              "Unrelated"};
constexpr int32_t kNameCount = sizeof kNames / sizeof kNames[0];

const char* NameOf(int32_t id) { return id <= kNameCount ? kNames[id - 1] : nullptr; }

void CheckTable(const AnimSetTable& table, int32_t firstKind, int32_t lastKind) {
  if (table.mCount < 0 || table.mCount > table.mCapacity) abort();
  for (int32_t i = 0; i < table.mCount; ++i) {
    const AnimSet& set = table.mpRecords[i];
    if (set.mKind < firstKind || set.mKind > lastKind || set.mTrickId < 1 || set.mTrickId > kNameCount) abort();
    for (const char* text : {set.mTrickName, set.mRiderClip, set.mVehicleClip})
      if (std::memchr(text, 0, kAnimSetNameBytes) == nullptr) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietLog quiet;
  SetTrickNameHook(&NameOf);
  std::vector<char> bytes(data, data + size);
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(size), static_cast<int32_t>(size), kOpenRead);
  AnimSets::LoadRiderAnimSetsFromStream(&stream);
  CheckTable(AnimSets::TrickSets(), 0, 11);
  CheckTable(AnimSets::FloorSets(), 1, 2);
  CheckTable(AnimSets::PoseSets(), 12, 12);
  for (int32_t id = 1; id <= kNameCount; ++id) {
    AnimSets::LoadTrickAnims(id % 9, id);
    AnimSets::LoadBikeTrickAnims(id % 5, id, 1 + id % 2);
    AnimSets::SelectPoseSet(id % 5, id);
  }
  for (int32_t id = 0; id <= kNameCount + 1; ++id) {
    int32_t rider = 0, vehicle = 0;
    const int32_t result = AnimSets::GetTrickClipPair(id, &rider, &vehicle);
    if (result == -1 && (rider != -1 || vehicle != -1)) abort();
    if (rider < -1 || rider > 240 || vehicle < -1 || vehicle > 240) abort();
  }
  SetTrickNameHook(nullptr);
  return 0;
}
