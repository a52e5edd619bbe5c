// Fuzzes the building of smasher parts and trash parts from a point file:
// the input is a point set of any count, with names that may fill their 32
// bytes without a terminator and positions that may be NaN or huge. A
// smasher "f" and a trash object are built from it over small model files,
// broken, and deleted again; every part must stay within its smasher's 16,
// every loose body and every trash part must have a finite pose, the trash
// body's mass must stay above 0, and nothing may be left in the lists.
//
// Input: byte 0 the smasher flags (bit 0 force box, 1 no central sphere, 2
// collision) and the trash kind (bit 3 pinata), byte 1 the central sphere
// scale in 32nds; then records of a selector byte, a name and a position of
// three raw floats. A selector below 0xF0 names a point the loaders ask for
// (its low two bits: 0 "part%dpoint%d" with the point number in one more
// byte, 1 "centre%d", 2 "part%dforcebox", 3 "part%dnocentralsphere"; the
// next four bits the number); from 0xF0 on, 32 raw name bytes follow.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "anim/JigPhysics.h"
#include "fuzz/support/RenderFuzzSetup.h"
#include "render/image/Image.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "world/FixtureFiles.h"
#include "world/ObjectList.h"
#include "world/Smasher.h"
#include "world/SmasherPart.h"
#include "world/TrashObject.h"
#include "world/TrashPart.h"
#include "world/WorldHooks.h"
#include "world/WorldModelFiles.h"

namespace {

void Fail() { __builtin_trap(); }

bool Finite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

constexpr int kNameBytes = 32;
constexpr int kTrashParts = 6;

struct Point {
  char mName[kNameBytes];
  cVector3 mPosition;
};

// Names compared without regard to case, within the 32 bytes of the field:
// stored folded to lower case with every byte after a terminator cleared,
// and compared as four words (a plain word compare keeps the fuzzer's
// string hooks out of the lookups the loaders make by the hundred). A full
// smasher asks for hundreds of names among hundreds of points, so the
// points are found through an open hash table of each name's first point.
// One set serves every run, so that its storage is allocated once.
struct NameKey {
  uint64_t mWords[4];
  bool operator==(const NameKey& o) const {
    return ((mWords[0] ^ o.mWords[0]) | (mWords[1] ^ o.mWords[1]) | (mWords[2] ^ o.mWords[2]) |
            (mWords[3] ^ o.mWords[3])) == 0;
  }
  uint32_t Hash() const {
    uint64_t h = mWords[0] * 0x9E3779B97F4A7C15ull;
    h ^= mWords[1] + (h >> 29);
    h = (h ^ mWords[2]) * 0xBF58476D1CE4E5B9ull;
    h ^= mWords[3] + (h >> 31);
    return static_cast<uint32_t>(h ^ (h >> 32));
  }
};

NameKey KeyOf(const char* name) {
  NameKey key;
  std::memcpy(key.mWords, name, sizeof key.mWords);
  return key;
}

class FuzzPoints : public PointSet {
 public:
  const cVector3* FindPoint(const char* name) const override {
    if (mSlots.empty()) return nullptr;
    Point query{};
    for (int i = 0; i < kNameBytes && name[i] != '\0'; ++i)
      query.mName[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    const NameKey key = KeyOf(query.mName);
    const size_t mask = mSlots.size() - 1;
    for (size_t at = key.Hash() & mask; mSlots[at] != kEmpty; at = (at + 1) & mask) {
      const Point& p = mPoints[mSlots[at]];
      if (KeyOf(p.mName) == key) return &p.mPosition;
    }
    return nullptr;
  }
  // Called once the points are read.
  void Index() {
    size_t slots = 16;
    while (slots < 2 * mPoints.size()) slots *= 2;
    mSlots.assign(slots, kEmpty);
    const size_t mask = slots - 1;
    for (uint32_t i = 0; i < mPoints.size(); ++i) {
      const NameKey key = KeyOf(mPoints[i].mName);
      size_t at = key.Hash() & mask;
      while (mSlots[at] != kEmpty && !(KeyOf(mPoints[mSlots[at]].mName) == key)) at = (at + 1) & mask;
      if (mSlots[at] == kEmpty) mSlots[at] = i;
    }
  }
  std::vector<Point> mPoints;

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  std::vector<uint32_t> mSlots;
};

// A point file's set as the loaders get it: a view of the input's points,
// which outlive every smasher and trash object of the run.
class PointsView : public PointSet {
 public:
  explicit PointsView(const FuzzPoints& points) : mPoints(points) {}
  const cVector3* FindPoint(const char* name) const override { return mPoints.FindPoint(name); }

 private:
  const FuzzPoints& mPoints;
};

class FuzzPointFiles : public PointFileHooks {
 public:
  PointSet* Load(const char*) override {
    if (mpPoints == nullptr || mpPoints->mPoints.empty()) return nullptr;
    return new PointsView(*mpPoints);
  }
  const FuzzPoints* mpPoints = nullptr;
};

class FuzzSession : public SessionHooks {
 public:
  const char* GetLevelName() override { return "fz"; }
};

// The device, the managers, the model files (kept loaded, so that a run
// only counts references) and the hooks, once per process.
struct Setup {
  Setup() {
    ObjectList::InitDefaults();
    SetTextureManager(&mTextures);
    SetModelManager(&mModels);
    const smasher_world::Bytes part = smasher_world::BoxModel({-0.4f, -0.3f, -0.2f}, {0.4f, 0.3f, 0.2f});
    const smasher_world::Bytes intact = smasher_world::BoxModel(
        {-1, -1, -1}, {1, 1, 1}, {{"LIGHTPHOTO1"}, {"LIGHT1"}, {"LAMPFLICKER"}, {"POLICESIREN_RED"}});
    Put("Smashers/fz/f_intact.rom", intact);
    for (int n = 1; n <= Smasher::kMaxParts + 1; ++n) Put("Smashers/fz/f_part" + std::to_string(n) + "part.rom", part);
    for (const char* stem : {"TrashBike", "TrashPinata"})
      for (int n = 1; n <= kTrashParts; ++n)
        Put(std::string("TrashVehicles/") + stem + "/" + stem + "_part" + std::to_string(n) + "part.rom", part);
    // A 1 x 1 texture (".bog" header, format 32) for both environment maps,
    // held here so that it is loaded once.
    smasher_world::Bytes texture(12, 0);
    std::memcpy(texture.data(), "BOG 1.01   ", 11);
    for (uint32_t word : {32u, 1u, 1u, 1u}) smasher_world::Put32(texture, word);
    texture.resize(40, 0);
    texture.insert(texture.end(), 4, 0xFF);
    Put("Env/Env1.bog", texture);
    Put("Env/Env2.bog", texture);
    for (int i = 0; i < 2; ++i)
      mpEnvironment[i] = mTextures.LoadTexture(i == 0 ? "Env\\Env1" : "Env\\Env2", kImageFormatAuto, 1, 0, -1);
    mModels.GetSearchPaths().AddPath("Smashers\\fz");
    mKeep[0].LoadModel("f_intact.rom", kModelLoadInk, 0, nullptr, 0);
    for (int n = 1; n <= Smasher::kMaxParts; ++n)
      mKeep[n].LoadModel(("f_part" + std::to_string(n) + "part.rom").c_str(), 0, 0, nullptr, 0);
    for (int n = 1; n <= kTrashParts; ++n)
      mKeep[Smasher::kMaxParts + n].LoadModel(
          ("TrashVehicles\\TrashPinata\\TrashPinata_part" + std::to_string(n) + "part.rom").c_str(),
          TrashPart::kModelFlags, 0xFFFFFFFFu, nullptr, 0);
    SetPointFileHooks(&mPoints);
    SetSessionHooks(&mSession);
  }
  void Put(const std::string& path, const smasher_world::Bytes& bytes) {
    mFiles.Put(path, std::string(bytes.begin(), bytes.end()));
  }

  RenderFuzzSetup mRender;
  fixture::Files mFiles;
  cTextureManager mTextures;
  ModelManager mModels{64};
  ModelInstance mKeep[1 + Smasher::kMaxParts + kTrashParts];
  cTexture* mpEnvironment[2] = {};
  FuzzPointFiles mPoints;
  FuzzSession mSession;
  JigPhysics mPhysics;
};

float ReadFloat(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}

// The records of the input as points.
void ReadPoints(const uint8_t* data, size_t size, FuzzPoints& out) {
  out.mPoints.clear();
  size_t at = 0;
  while (at < size) {
    Point p{};
    const uint8_t selector = data[at++];
    if (selector >= 0xF0) {
      if (size - at < kNameBytes) return;
      std::memcpy(p.mName, data + at, kNameBytes);
      at += kNameBytes;
    } else {
      const int number = 1 + ((selector >> 2) & 15);
      switch (selector & 3) {
        case 0: {
          if (at >= size) return;
          const int point = 1 + data[at++] % (SmasherPart::kMaxPoints + 1);
          std::snprintf(p.mName, kNameBytes, "part%dpoint%d", number, point);
          break;
        }
        case 1: std::snprintf(p.mName, kNameBytes, "centre%d", number - 1); break;
        case 2: std::snprintf(p.mName, kNameBytes, "part%dforcebox", number); break;
        default: std::snprintf(p.mName, kNameBytes, "part%dnocentralsphere", number); break;
      }
    }
    bool ended = false;
    for (char& c : p.mName) {
      ended = ended || c == '\0';
      c = ended ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (size - at < 12) return;
    p.mPosition = {ReadFloat(data + at), ReadFloat(data + at + 4), ReadFloat(data + at + 8)};
    at += 12;
    out.mPoints.push_back(p);
  }
}

void CheckSmasher(const Smasher& smasher) {
  if (smasher.GetPartCount() < 0 || smasher.GetPartCount() > Smasher::kMaxParts) Fail();
  if (smasher.GetLightCount() < 0 || smasher.GetLightCount() > Smasher::kMaxLights) Fail();
  for (int32_t i = 0; i < smasher.GetPartCount(); ++i) {
    const SmasherPart& part = *smasher.GetPart(i);
    if (!Finite(part.mRestPosition) || !Finite(part.mCentreOffset)) Fail();
    if (const cPhysicsBody* body = part.mpHeldBody) {
      if (!Finite(body->mPosition) || !Finite(body->mLinearVelocity) || !Finite(body->mAngularVelocity)) Fail();
    }
  }
  if (SmasherPart::sVisibleCount < 0 || SmasherPart::sVisibleCount > SmasherPart::kVisibleLimit) Fail();
}

void CheckTrash(const TrashObject& trash) {
  if (trash.GetPartCount() < 0 || trash.GetPartCount() > TrashObject::kMaxParts) Fail();
  if (trash.mLastAttached < -1 || trash.mLastAttached >= trash.GetPartCount()) Fail();
  const cPhysicsBody& body = trash.mBody;
  if (!(body.mMass > 0.0f) || !std::isfinite(body.mInvMass) || !Finite(body.mPosition)) Fail();
  for (int32_t i = 0; i < trash.GetPartCount(); ++i) {
    const TrashPart& part = *trash.GetPart(i);
    if (!Finite(part.mOffset) || !Finite(part.mBody.mPosition) || !Finite(part.mBody.mLinearVelocity)) Fail();
    if (!(part.mBody.mInvMass > 0.0f) || !std::isfinite(part.mBody.mInvMass)) Fail();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size < 2) return 0;
  static FuzzPoints points;
  ReadPoints(data + 2, size - 2, points);
  points.Index();
  setup.mPoints.mpPoints = &points;

  SmasherDef def = kDefaultSmasherDef;
  def.mFlags = (data[0] & 1 ? kSmasherForceBox : 0) | (data[0] & 2 ? kSmasherNoCentralSphere : 0) |
               (data[0] & 4 ? kSmasherUseCollision : 0);
  def.mCentralSphereScale = static_cast<float>(data[1]) / 32.0f;
  def.mExplosionSpeed = 3.0f;
  if (Smasher* smasher = Smasher::Create("f", {1, 2, 3}, kMatrix33Identity, def)) {
    CheckSmasher(*smasher);
    smasher->Smash(nullptr, nullptr, {4, 0, -2}, {1, 2, 3});
    CheckSmasher(*smasher);
    smasher->MoveBy(0.5f, 0, 0);
    CheckSmasher(*smasher);
    delete smasher;
  }
  if (SmasherPart::sVisibleCount != 0) Fail();

  {
    TrashObject trash(&setup.mPhysics);
    trash.Setup({0, 10, 0}, kMatrix33Identity);
    trash.SetPinata((data[0] & 8) != 0);
    if (trash.Load()) {
      trash.Activate();
      CheckTrash(trash);
      trash.mBody.mAngularVelocity = {0, 1, 0};
      for (int i = 0; i < 8; ++i) trash.LoseLastPart();
      CheckTrash(trash);
      trash.BreakApart();
      CheckTrash(trash);
    }
  }
  setup.mPoints.mpPoints = nullptr;
  if (ObjectList::GetCount(ObjectList::kObject) != 0 || ObjectList::GetCount(ObjectList::kPhysical) != 0) Fail();
  return 0;
}
