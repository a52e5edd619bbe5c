// The world registry: choosing the camera box by cost, the visibility tests
// and their exceptions, ids per kind, the base class without boxes, and the
// ".nin" file (a round trip, the bit count of a read set, boxes beyond the
// capacity, a missing file).
#include "world/WorldRegistry.h"

#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "render/model/Model.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"

namespace {

// An unturned box given by its centre and half sizes: {5, 0, 0} with {10, 10, 10} spans x from -5
// to 15.
cOBBox Box(const cVector3& centre, const cVector3& half) { return cOBBox(centre, kMatrix33Identity, half); }

// Saves into a 1 MiB buffer through a stream that starts with length 0, then trims the buffer to
// the length written, so that a later load meets the end of the data where a real file would end.
std::vector<char> SaveToMemory(WorldRegistry& registry) {
  std::vector<char> memory(1 << 20);
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), 0, kOpenWrite);
  EXPECT_TRUE(registry.SaveToStream(&stream));
  memory.resize(static_cast<size_t>(stream.GetLength()));
  return memory;
}

// Takes its own copy of the bytes because the stream needs writable memory. The stream is given
// its full length at once, where the writing one starts at 0.
bool LoadFromMemory(WorldRegistry& registry, std::vector<char> bytes) {
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<int32_t>(bytes.size()),
                            kOpenRead);
  return registry.LoadFromStream(&stream);
}

TEST(WorldRegistryTest, TheCheapestHoldingBoxIsCurrentAndALaterOneWinsATie) {
  WorldRegistry registry;
  registry.AddCamBox(Box({0, 0, 0}, {10, 10, 10}), 2.0f);
  registry.AddCamBox(Box({5, 0, 0}, {10, 10, 10}), 1.0f);
  // Free, but it spans x from 99 to 101: a low cost must not win for a box that does not hold the
  // point.
  registry.AddCamBox(Box({100, 0, 0}, {1, 1, 1}), 0.0f);
  // The result is how many boxes hold the point, not an index. At x = 4 the first two do (-10 to
  // 10 and -5 to 15), and the second, index 1, costs less.
  EXPECT_EQ(registry.SelectCamBox({4, 0, 0}), 2);
  EXPECT_EQ(registry.GetCurrentCamBox(), 1);
  EXPECT_EQ(registry.FindCamBox({4, 0, 0}), 0) << "the first holding box, whatever the costs";
  EXPECT_EQ(registry.GetPosition(), cVector3(4, 0, 0));

  registry.GetCamBox(0).mCost = 1.0f;
  registry.SelectCamBox({4, 0, 0});
  EXPECT_EQ(registry.GetCurrentCamBox(), 1) << "equal costs: the later box";

  // With no box holding the point, the earlier choice is dropped and not kept.
  EXPECT_EQ(registry.SelectCamBox({50, 50, 50}), 0);
  EXPECT_EQ(registry.GetCurrentCamBox(), -1);
  EXPECT_EQ(registry.FindCamBox({50, 50, 50}), -1);
}

TEST(WorldRegistryTest, VisibilityFollowsTheCurrentBoxBitsWithItsExceptions) {
  WorldRegistry registry;
  CameraBox* box = registry.AddCamBox(Box({0, 0, 0}, {10, 10, 10}), 1.0f);
  ASSERT_NE(box, nullptr);
  // The bits of a new box start set, meaning visible, so a test only clears what it wants hidden.
  // A different index in each set would show one kind being looked up in another's bits.
  box->mMeshBits.Set(7, false);
  box->mInstanceBits.Set(3, false);
  box->mHaloBits.Set(499, false);
  box->mCamBoxBits.Set(0, false);
  ModelInstance hidden, shown;
  hidden.mRegistryId = 3;
  shown.mRegistryId = 4;

  // The cleared bits count only once SelectCamBox has made their box current; until then
  // everything is visible.
  EXPECT_TRUE(registry.IsMeshVisible(7)) << "no current box";
  EXPECT_TRUE(registry.IsInstanceVisible(&hidden));

  registry.SelectCamBox({0, 0, 0});
  EXPECT_FALSE(registry.IsMeshVisible(7));
  EXPECT_TRUE(registry.IsMeshVisible(8));
  EXPECT_FALSE(registry.IsInstanceVisible(&hidden));
  EXPECT_TRUE(registry.IsInstanceVisible(&shown));
  EXPECT_FALSE(registry.IsHaloVisible(499));
  EXPECT_FALSE(registry.IsCamBoxVisible(0));
  EXPECT_TRUE(registry.IsMeshVisible(-1)) << "never registered";
  EXPECT_TRUE(registry.IsMeshVisible(-5));
  // kMeshBits is the first id past the end of the set. Ids outside the set on either side answer
  // visible and must not be used to index it.
  EXPECT_TRUE(registry.IsMeshVisible(WorldRegistry::kMeshBits)) << "beyond the set";
  EXPECT_TRUE(registry.IsHaloVisible(100000));

  // The box is still current and bit 7 still clear, so only the switch can change the answer given
  // above.
  registry.mbEnabled = 0;
  EXPECT_TRUE(registry.IsMeshVisible(7));
}

TEST(WorldRegistryTest, IdsRunFromOnePerKindAndNoneOnlyAdvancesTheCounter) {
  WorldRegistry registry;
  int32_t mesh1 = -1, mesh2 = -1, halo = -1, camBox = -1;
  ModelInstance first, second;
  EXPECT_EQ(first.mRegistryId, -1);
  registry.RegisterMesh(&mesh1);
  registry.RegisterMesh(&mesh2);
  registry.RegisterHalo(&halo);
  registry.RegisterCamBox(&camBox);
  registry.RegisterInstance(&first);
  // A null instance still uses up id 2, which is why the second instance gets 3.
  registry.RegisterInstance(nullptr);
  registry.RegisterInstance(&second);
  EXPECT_EQ(mesh1, 1);
  EXPECT_EQ(mesh2, 2);
  EXPECT_EQ(halo, 1);
  EXPECT_EQ(camBox, 1);
  EXPECT_EQ(first.mRegistryId, 1);
  EXPECT_EQ(second.mRegistryId, 3);

  registry.AddCamBox(Box({0, 0, 0}, {1, 1, 1}), 1.0f);
  // Reset empties the boxes and puts the counters back to 1, not 0, so the next registration gets
  // id 1 again.
  registry.Reset();
  EXPECT_EQ(registry.GetNumCameraBoxes(), 0);
  EXPECT_EQ(registry.GetNextMeshId(), 1);
  EXPECT_EQ(registry.GetNextInstanceId(), 1);
  EXPECT_EQ(registry.mNumRegisteredWorldMeshIDs, 1);
}

TEST(WorldRegistryTest, TheBaseAnswersAsARegistryWithoutBoxes) {
  WorldRegistryBase base;
  ModelInstance instance;
  instance.mRegistryId = 2;
  EXPECT_FALSE(base.Load("any.nin"));
  EXPECT_FALSE(base.Save("any.nin"));
  // The base has no boxes to count, but it still stores the position, as the next line checks.
  EXPECT_EQ(base.SelectCamBox({1, 2, 3}), 0);
  EXPECT_EQ(base.GetPosition(), cVector3(1, 2, 3));
  EXPECT_EQ(base.FindCamBox({0, 0, 0}), -1);
  EXPECT_TRUE(base.IsMeshVisible(1));
  EXPECT_TRUE(base.IsInstanceVisible(&instance));
  EXPECT_TRUE(base.IsHaloVisible(1));
  EXPECT_TRUE(base.IsCamBoxVisible(1));
}

TEST(WorldRegistryTest, TheCurrentRegistryIsWithdrawnWhenItGoes) {
  {
    // The inner scope destroys the registry while it is the current one. Its destructor must clear
    // the global pointer, or callers would be left with a dangling one.
    WorldRegistry registry;
    SetCurrentWorldRegistry(&registry);
    EXPECT_EQ(GetCurrentWorldRegistry(), &registry);
  }
  EXPECT_EQ(GetCurrentWorldRegistry(), nullptr);
}

TEST(WorldRegistryTest, SaveThenLoadGivesTheSameBoxesCostsAndBits) {
  WorldRegistry saved;
  // Four different totals, so that two fields swapped in the file would fail the comparison.
  saved.mNumRegisteredWorldMeshIDs = 40;
  saved.mNumRegisteredWorldInstanceIDs = 12;
  saved.mNumRegisteredWorldHaloIDs = 5;
  saved.mNumRegisteredWorldCamBoxIDs = 3;
  // A turned box shows that the axes survive the round trip as well as the centre and half sizes.
  const cMatrix33 turned = cMatrix33::RotationY(0.5f);
  CameraBox* a = saved.AddCamBox(cOBBox({1, 2, 3}, turned, {4, 5, 6}), 2.5f);
  CameraBox* b = saved.AddCamBox(Box({-7, 0, 7}, {1, 1, 1}), 0.25f);
  // Bits at the edges of words: 3999 is the last bit of word 124 (124 x 32 + 31), 0 the first of
  // all, and 31 and 32 lie on either side of the first word boundary.
  a->mMeshBits.Set(3999, false);
  a->mInstanceBits.Set(0, false);
  b->mHaloBits.Set(31, false);
  b->mCamBoxBits.Set(32, false);

  WorldRegistry loaded;
  DebugCapture quiet;
  ASSERT_TRUE(LoadFromMemory(loaded, SaveToMemory(saved)));
  ASSERT_EQ(loaded.GetNumCameraBoxes(), 2);
  EXPECT_EQ(loaded.GetNextCamBoxId(), 3) << "the camera-box counter advances once per box read";
  EXPECT_EQ(loaded.mNumRegisteredWorldMeshIDs, 40);
  EXPECT_EQ(loaded.mNumRegisteredWorldInstanceIDs, 12);
  EXPECT_EQ(loaded.mNumRegisteredWorldHaloIDs, 5);
  EXPECT_EQ(loaded.mNumRegisteredWorldCamBoxIDs, 3);
  for (int32_t i = 0; i < 2; ++i) {
    const CameraBox& in = saved.GetCamBox(i);
    const CameraBox& out = loaded.GetCamBox(i);
    EXPECT_EQ(out.BBox, in.BBox);
    EXPECT_EQ(out.mCost, in.mCost);
    for (auto set :
         {&CameraBox::mMeshBits, &CameraBox::mInstanceBits, &CameraBox::mHaloBits, &CameraBox::mCamBoxBits}) {
      const WorldBitSet& x = in.*set;
      const WorldBitSet& y = out.*set;
      ASSERT_EQ(y.mWordCount, x.mWordCount);
      EXPECT_EQ(y.mBitCount, static_cast<int32_t>((x.mWordCount - 1) * 32)) << "a read set holds (words - 1) x 32";
      // Compares whole words, including the last one, which the bit count of a read set leaves
      // out.
      EXPECT_EQ(std::vector<int32_t>(y.mpBitfield, y.mpBitfield + y.mWordCount),
                std::vector<int32_t>(x.mpBitfield, x.mpBitfield + x.mWordCount));
    }
  }
  ModelInstance first;
  // Registration starts at 1 and never gives id 0; it is set by hand to reach the bit cleared in
  // the first box.
  first.mRegistryId = 0;
  // The centre of the first box. The second spans x from -8 to -6 and cannot be chosen instead.
  loaded.SelectCamBox({1, 2, 3});
  // Still hidden although reading drops a word from the count: bit 3999 has to lie below (words -
  // 1) x 32, so the set needs at least 126 words, which give 4000 bits.
  EXPECT_FALSE(loaded.IsMeshVisible(3999));
  EXPECT_FALSE(loaded.IsInstanceVisible(&first));
}

// A file written field by field, for what the registry's own Save never
// writes: an empty set, more boxes than the registry holds.
std::vector<char> HandMadeFile(uint32_t boxes, uint32_t words) {
  std::vector<char> memory(1 << 22);
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), 0, kOpenWrite);
  {
    // Scoped so that the serialiser is closed and gone before the stream's length is read. The
    // calls below must keep the names, order and types that LoadFromStream reads.
    cBinSerialiser s(&stream, 0, 1.0f);
    EXPECT_TRUE(s.Open());
    s.Serialise("mNumCameraBoxes", &boxes, 0u, UINT32_MAX);
    int32_t one = 1;
    for (const char* name : {"mNumRegisteredWorldMeshIDs", "mNumRegisteredWorldInstanceIDs",
                             "mNumRegisteredWorldHaloIDs", "mNumRegisteredWorldCamBoxIDs"})
      s.Serialise(name, &one, INT32_MIN, INT32_MAX);
    std::vector<int32_t> bits(words, 0);
    for (uint32_t i = 0; i < boxes; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "Box%u", i);
      s.BeginObject(name, cSerialiser::kObjectPlain);
      // Box i is centred at x = i and costs i, so a test can tell which box of the file ended up
      // in which slot.
      cOBBox box = Box({static_cast<float>(i), 0, 0}, {0.5f, 0.5f, 0.5f});
      float cost = static_cast<float>(i);
      s.Serialise("BBox", &box);
      s.Serialise("mCost", &cost, -1e9f, 1e9f);
      for (int k = 0; k < 4; ++k) {
        // An empty set is written as a null array with a count of 0. The array and count are set
        // afresh for each of the four sets because Serialise takes their addresses.
        int32_t* array = words > 0 ? bits.data() : nullptr;
        uint32_t count = words;
        s.Serialise("mpBitfield", &array, &count);
      }
      s.EndObject(name);
    }
    EXPECT_TRUE(s.Close());
  }
  memory.resize(static_cast<size_t>(stream.GetLength()));
  return memory;
}

TEST(WorldRegistryTest, AnEmptySetHoldsNoBitsAndBoxesBeyondTheCapacityAreSkipped) {
  DebugCapture log;
  WorldRegistry empty;
  ASSERT_TRUE(LoadFromMemory(empty, HandMadeFile(1, 0)));
  ASSERT_EQ(empty.GetNumCameraBoxes(), 1);
  // The formula for a read set, (words - 1) x 32, would give -32 for no words, so the empty set is
  // a case of its own.
  EXPECT_EQ(empty.GetCamBox(0).mMeshBits.mBitCount, 0) << "not -32";
  empty.SelectCamBox({0, 0, 0});
  // Id 0 lies beyond a set of no bits and so counts as visible.
  EXPECT_TRUE(empty.IsMeshVisible(0));

  WorldRegistry full;
  LoadFromMemory(full, HandMadeFile(300, 2));
  EXPECT_EQ(full.GetNumCameraBoxes(), WorldRegistry::kMaxCameraBoxes);
  // The counter starts at 1 and advances for the 256 boxes kept, ending at 257; the 44 skipped
  // take no ids.
  EXPECT_EQ(full.GetNextCamBoxId(), WorldRegistry::kMaxCameraBoxes + 1);
  // The last slot holds box 255 of the file, so the boxes after it did not overwrite it.
  EXPECT_EQ(full.GetCamBox(255).mCost, 255.0f);
  // Two words in the file give (2 - 1) x 32 = 32 bits.
  EXPECT_EQ(full.GetCamBox(255).mMeshBits.mBitCount, 32);
  EXPECT_TRUE(log.Contains("holds 300 camera boxes; those beyond 256 are skipped"));
}

// Save and Load by name need real files, which this fixture's content folder provides; the tests
// above stay in memory.
class WorldRegistryFileTest : public ContentFolderTest {};

TEST_F(WorldRegistryFileTest, SavesAndLoadsByNameAndAMissingFileLeavesItEmpty) {
  WorldRegistry saved;
  saved.AddCamBox(Box({0, 0, 0}, {2, 2, 2}), 1.0f);
  ASSERT_TRUE(saved.Save("Level.nin"));
  WorldRegistry loaded;
  ASSERT_TRUE(loaded.Load("Level.nin"));
  EXPECT_EQ(loaded.GetNumCameraBoxes(), 1);

  DebugCapture log;
  // The registry still holds the box from "Level.nin". A failed load must also clear that, or the
  // old level's boxes would go on deciding what is visible.
  EXPECT_FALSE(loaded.Load("Missing.nin"));
  EXPECT_EQ(loaded.GetNumCameraBoxes(), 0);
  EXPECT_EQ(loaded.GetCurrentCamBox(), -1);
  EXPECT_TRUE(log.Contains("cannot open 'Missing.nin'"));
}

// A file cut inside its second box, and an empty one, are warnings that say
// how many boxes were read.
TEST_F(WorldRegistryFileTest, ACutOrEmptyFileIsAWarning) {
  WorldRegistry saved;
  saved.AddCamBox(Box({0, 0, 0}, {2, 2, 2}), 1.0f);
  saved.AddCamBox(Box({4, 0, 0}, {6, 2, 2}), 2.0f);
  ASSERT_TRUE(saved.Save("Two.nin"));
  const std::string whole = Slurp("Two.nin");
  // Dropping the last 24 bytes leaves the second box begun but unfinished. It is still counted, so
  // the warning below speaks of 2 boxes.
  Put("Cut.nin", whole.substr(0, whole.size() - 24));
  Put("Empty.nin", "");

  DebugCapture log;
  WorldRegistry loaded;
  EXPECT_TRUE(loaded.Load("Two.nin"));
  // Checked before the damaged files are loaded, since the same capture goes on collecting their
  // warnings.
  EXPECT_FALSE(log.Contains("warning"));
  EXPECT_FALSE(loaded.Load("Cut.nin"));
  EXPECT_TRUE(log.Contains("'Cut.nin' is empty, cut short or damaged; 2 camera boxes read from it")) << log.Text();
  EXPECT_FALSE(loaded.Load("Empty.nin"));
  EXPECT_EQ(loaded.GetNumCameraBoxes(), 0);
  EXPECT_TRUE(log.Contains("'Empty.nin' is empty, cut short or damaged; 0 camera boxes read from it"));
}

}  // namespace
