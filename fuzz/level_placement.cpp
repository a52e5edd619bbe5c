// Fuzzes the placement of a level's world objects: the input is a table of
// 128-byte world object records that LevelSetup places as the world
// geometry's object table, with texts that may fill their 32 bytes without a
// terminator, sizes and poses that may be NaN or huge, and models of size 0.
// Every placed instance must have a finite pose and a registry id, ids must
// rise, the halos stay within 200, and deleting the level must leave no
// instance drawn and no object behind.
//
// Input: byte 0 bit 0 disables the scripted objects; then records of a
// selector byte and 128 record bytes. The selector's low three bits write a
// tag over the record's (0 none, 1 "SCENERY", 2 "PHYSICAL p", 3 "SCRIPT s",
// 4 "SMASHER f", 5 "ENVONLY", 6 "x SCENERY PHYSICAL", 7 an empty tag); its
// next two bits a model name (0 none, 1 "a.rom", 2 "z.clm", a model of size
// 0, 3 "a" and 31 raw bytes).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/support/RenderFuzzSetup.h"
#include "level/LevelWorld.h"
#include "render/image/Image.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "tools/level/writers/RowWriter.h"
#include "world/FixtureFiles.h"
#include "world/LocatorLights.h"
#include "world/ObjectList.h"
#include "world/Smasher.h"
#include "world/WorldHooks.h"
#include "world/WorldModelFiles.h"
#include "world/WorldRegistry.h"

namespace {

void Fail() { __builtin_trap(); }

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

constexpr size_t kRecordBytes = 128;
constexpr size_t kMaxRecords = 64;

// The level's world file with the records as its object table: placeholder
// instances written by the level tool's writer, then the records over them.
std::string WorldFile(const std::vector<uint8_t>& records) {
  constexpr float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const size_t count = records.size() / kRecordBytes;
  RowWriter writer;
  for (size_t i = 0; i < count; ++i)
    writer.AddInstance(("@record" + std::to_string(i) + "@").c_str(), "", {0, 0, 0}, {0, 0, 0}, kIdentity, 0);
  const LevelBytes built = writer.Build();
  std::string bytes(reinterpret_cast<const char*>(built.Data()), built.Size());
  for (size_t i = 0; i < count; ++i) {
    const size_t at = bytes.find("@record" + std::to_string(i) + "@");
    if (at == std::string::npos) Fail();
    std::memcpy(&bytes[at], records.data() + i * kRecordBytes, kRecordBytes);
  }
  return bytes;
}

// Halos as tokens, counted while registered.
class FuzzHalos : public HaloHooks {
 public:
  cHalo* CreateHalo(const HaloDesc&) override { return reinterpret_cast<cHalo*>(&mToken); }
  void AddHalo(cHalo*) override { ++mRegistered; }
  void RemoveHalo(cHalo*) override { --mRegistered; }
  int mToken = 0;
  int mRegistered = 0;
};

class FuzzDrawList : public DrawListHooks {
 public:
  void Add(ModelInstance* instance) override { mListed.insert(instance); }
  void Remove(ModelInstance* instance) override { mListed.erase(instance); }
  bool Contains(const ModelInstance* instance) override {
    return mListed.count(const_cast<ModelInstance*>(instance)) != 0;
  }
  std::set<ModelInstance*> mListed;
};

class FuzzSession : public SessionHooks {
 public:
  const char* GetLevelName() override { return "fz"; }
};

// The device, the managers and the model files (kept loaded, so that a run
// only counts references), once per process.
struct Setup {
  Setup() {
    ObjectList::InitDefaults();
    SetTextureManager(&mTextures);
    SetModelManager(&mModels);
    const smasher_world::Bytes lamp =
        smasher_world::BoxModel({-1, -1, -1}, {1, 1, 1}, {{"LIGHT1"}, {"LAMPFLICKER"}, {"HEADLIGHT"}});
    Put("Levels/fz/Models/a.rom", lamp);
    Put("Levels/fz/Models/a.ink", smasher_world::Ink(smasher_world::BoxFaces({-1, -1, -1}, {1, 1, 1})));
    Put("Levels/fz/Models/z.rom", smasher_world::BoxModel({0, 0, 0}, {0, 0, 0}));
    Put("Smashers/fz/f_intact.rom", lamp);
    mModels.GetSearchPaths().AddPath("/Levels\\fz/Models");
    mModels.GetSearchPaths().AddPath("Smashers\\fz");
    mKeep[0].LoadModel("a.rom", kModelLoadInk, 0, nullptr, 0);
    mKeep[1].LoadModel("z.rom", kModelLoadInk, 0, nullptr, 0);
    mKeep[2].LoadModel("f_intact.rom", kModelLoadInk, 0, nullptr, 0);
    SetHaloHooks(&mHalos);
    SetDrawListHooks(&mDrawList);
    SetSessionHooks(&mSession);
  }
  void Put(const std::string& path, const smasher_world::Bytes& bytes) {
    mFiles.Put(path, std::string(bytes.begin(), bytes.end()));
  }

  RenderFuzzSetup mRender;
  fixture::Files mFiles;
  cTextureManager mTextures;
  ModelManager mModels{64};
  ModelInstance mKeep[3];
  std::vector<uint8_t> mRecords;
  FuzzHalos mHalos;
  FuzzDrawList mDrawList;
  FuzzSession mSession;
};

void WriteText(uint8_t* field, const char* text) {
  std::memset(field, 0, 32);
  std::memcpy(field, text, std::strlen(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size < 1) return 0;
  static const char* const kTags[] = {nullptr,     "SCENERY", "PHYSICAL p",         "SCRIPT s",
                                      "SMASHER f", "ENVONLY", "x SCENERY PHYSICAL", ""};
  std::vector<uint8_t>& records = setup.mRecords;
  records.clear();
  for (size_t at = 1; at + 1 + kRecordBytes <= size && records.size() < kMaxRecords * kRecordBytes;
       at += 1 + kRecordBytes) {
    const uint8_t selector = data[at];
    const size_t start = records.size();
    records.insert(records.end(), data + at + 1, data + at + 1 + kRecordBytes);
    uint8_t* record = records.data() + start;
    if (const char* tag = kTags[selector & 7]) WriteText(record, tag);
    switch ((selector >> 3) & 3) {
      case 1: WriteText(record + 32, "a.rom"); break;
      case 2: WriteText(record + 32, "z.clm"); break;
      case 3: record[32] = 'a'; break;
      default: break;
    }
  }
  setup.mFiles.Put("Levels/fz/World/fz.row", WorldFile(records));
  LevelWorld::SetInstanceLoadingDisabled((data[0] & 1) != 0);
  {
    LevelWorld level;
    if (!level.LevelSetup("fz")) Fail();
    const int32_t count = level.GetInstanceCount();
    if (count < 0 || static_cast<size_t>(count) > records.size() / kRecordBytes) Fail();
    int32_t previous = 0;
    for (int32_t i = 0; i < count; ++i) {
      const ModelInstance& instance = *level.GetInstance(i);
      if (!Finite(instance.mPosition) || !std::isfinite(instance.mScale)) Fail();
      if (instance.mRegistryId <= previous) Fail();
      previous = instance.mRegistryId;
    }
    if (level.GetRegistry()->GetNextInstanceId() - 1 > static_cast<int32_t>(records.size() / kRecordBytes)) Fail();
    if (level.GetHaloCount() < 0 || level.GetHaloCount() > LevelWorld::kMaxHalos) Fail();
  }
  ObjectList::DeleteAutoDeleteEntities();
  if (!setup.mDrawList.mListed.empty() || setup.mHalos.mRegistered != 0) Fail();
  if (ObjectList::GetCount(ObjectList::kObject) != 0) Fail();
  return 0;
}
