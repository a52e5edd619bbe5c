// The vehicle select page's tables and names, and the preview's names, load
// key and fork offsets: the lists by mission type with the devil bike, the
// names the setup and the stats use, and their bounds.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Kiln/cRandom.h"
#include "frontend/select/Select.h"
#include "game/setup/Setup.h"

namespace {

TEST(VehicleSelectTables, ListsByMissionType) {
  struct Case {
    int32_t type;
    bool devil;
    bool motorbikes;
    int32_t count;
    int32_t first;
    int32_t last;
  };
  const Case cases[] = {
      {1, false, false, 7, 0, 6},    {1, true, false, 7, 0, 6},    {1, false, true, 7, 7, 13},
      {1, true, true, 8, 7, 24},     {2, false, false, 24, 0, 23}, {2, true, false, 25, 0, 24},
      {16, true, false, 25, 0, 24},  {12, false, false, 7, 7, 13}, {12, true, false, 8, 7, 24},
      {17, false, false, 17, 0, 23}, {17, true, false, 18, 0, 24}, {18, true, true, 7, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    int32_t count = -1;
    const int32_t* list = cVehicleSelectPage::VehicleList(c.type, c.devil, c.motorbikes, &count);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(list[0], c.first);
    EXPECT_EQ(list[count - 1], c.last);
  }
  // Crash grab: the bikes, the ice cream van, the mini moto and the trike.
  int32_t count = 0;
  const int32_t* grab = cVehicleSelectPage::VehicleList(17, false, false, &count);
  EXPECT_EQ(grab[14], 14);
  EXPECT_EQ(grab[15], 22);
  // Outside 1..18 there is no list at all.
  for (int32_t type : {0, -1, 19, 1000}) {
    count = -1;
    EXPECT_EQ(cVehicleSelectPage::VehicleList(type, true, false, &count), nullptr) << type;
    EXPECT_EQ(count, 0);
  }
}

TEST(VehicleSelectTables, VehicleNamesForTheSetupAndTheStats) {
  struct Case {
    int32_t entry;
    int32_t variant;
    const char* name;
    uint32_t vehicleClass;
  };
  const Case cases[] = {
      {0, 0, "QX_Dirt_1", 2},    {0, 1, "QX_Dirt_2", 2},   {6, 1, "QX_Dirt_14", 2},   {7, 0, "QX_Moto_1", 2},
      {13, 1, "QX_Moto_14", 2},  {24, 0, "QX_Moto_15", 2}, {22, 0, "Mini_Moto", 2},   {14, 0, "Icecream_Van", 7},
      {18, 0, "Voviv_Truck", 7}, {20, 0, "Mower", 7},      {17, 0, "Beech_Buggy", 3}, {21, 0, "QX_Kart_1", 3},
      {19, 0, "QX_ATV_1", 1},    {23, 0, "QX_Trike_1", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char name[cVehicleSelectPage::kNameBytes];
    ASSERT_TRUE(cVehicleSelectPage::FormatVehicleName(c.entry, c.variant, name, sizeof name));
    EXPECT_STREQ(name, c.name);
    EXPECT_EQ(cVehicleSelectPage::VehicleClass(VehicleSelectTable[c.entry].mFamily), c.vehicleClass);
    // The page's name and the preview's folder name agree.
    const VehicleSelectEntry& e = VehicleSelectTable[c.entry];
    EXPECT_STREQ(cVehiclePreview3D::VehicleName(e.mFamily, e.mBase + uint32_t(c.variant) - 1), c.name);
  }
  // Bounded: a buffer too small is refused, and what it holds stays a string.
  char small[6];
  EXPECT_FALSE(cVehicleSelectPage::FormatVehicleName(0, 1, small, sizeof small));
  EXPECT_EQ(std::strlen(small), sizeof small - 1);
  EXPECT_FALSE(cVehicleSelectPage::FormatVehicleName(25, 0, small, sizeof small));
  EXPECT_FALSE(cVehicleSelectPage::FormatVehicleName(-1, 0, small, sizeof small));
}

TEST(VehiclePreviewNames, FolderNamesByFamilyAndIndex) {
  EXPECT_STREQ(cVehiclePreview3D::VehicleName(kFamilyMotorbike, 13), "QX_Moto_14");
  EXPECT_STREQ(cVehiclePreview3D::VehicleName(kFamilyMotorbike, 14), "QX_Moto_15");
  EXPECT_STREQ(cVehiclePreview3D::VehicleName(kFamilyMotorbike, 15), "Mini_Moto");
  EXPECT_STREQ(cVehiclePreview3D::VehicleName(kFamilyMotorbike, 40), "Mini_Moto");
  EXPECT_STREQ(cVehiclePreview3D::VehicleName(kFamilyCar, 4), "Golf_Kart");
  EXPECT_STREQ(cVehiclePreview3D::VehicleName(kFamilyKart, 0), "Beech_Buggy");
  EXPECT_EQ(cVehiclePreview3D::VehicleName(kFamilyCar, 5), nullptr);
  EXPECT_EQ(cVehiclePreview3D::VehicleName(kFamilyTrike, 1), nullptr);
  EXPECT_EQ(cVehiclePreview3D::VehicleName(6, 0), nullptr);
}

TEST(VehiclePreviewNames, LoadKeyWrapsInUnsignedArithmetic) {
  // The reference: the same sum in 64 bits, cut to 32, signed bytes.
  auto reference = [](const std::string& text) {
    uint64_t h = 0;
    for (char c : text) h = (h * 31u + uint64_t(int64_t(int8_t(c)))) & 0xFFFFFFFFu;
    return uint32_t(h) & 0x7FFFFFFFu;
  };
  EXPECT_EQ(cVehiclePreview3D::NameKey("A"), 65u);
  EXPECT_EQ(cVehiclePreview3D::NameKey("ab"), 97u * 31u + 98u);
  EXPECT_EQ(cVehiclePreview3D::NameKey(""), 0u);
  EXPECT_EQ(cVehiclePreview3D::NameKey(nullptr), 0u);
  // Long enough to overflow many times; a byte above 127 counts negative.
  for (const std::string text : {"Icecream_Van_and_a_much_longer_tail", "QX_Dirt_14", "\xC3\xA9t\xC3\xA9"}) {
    EXPECT_EQ(cVehiclePreview3D::NameKey(text.c_str()), reference(text)) << text;
  }
}

TEST(VehiclePreviewNames, ForkOffsetFollowsTheAxisAndGuardsALevelOne) {
  const cVector3 down = cVehiclePreview3D::ForkOffset(cVector3{0.0f, 2.0f, 0.0f}, 0.1f);
  EXPECT_FLOAT_EQ(down.y, -0.1f);
  EXPECT_FLOAT_EQ(down.z, 0.0f);
  // A raked fork: the drop is b in height, the rest along the axis.
  const cVector3 raked = cVehiclePreview3D::ForkOffset(cVector3{0.0f, 1.0f, -1.0f}, 0.2f);
  EXPECT_NEAR(raked.y, -0.2f, 1e-6f);
  EXPECT_NEAR(raked.z, 0.2f, 1e-6f);
  // No vertical component, or no axis at all: nothing moves, nothing NaN.
  for (const cVector3& axis : {cVector3{1.0f, 0.0f, 0.0f}, cVector3{0.0f, 0.0f, 0.0f}}) {
    const cVector3 flat = cVehiclePreview3D::ForkOffset(axis, 0.3f);
    EXPECT_EQ(flat.x, 0.0f);
    EXPECT_EQ(flat.y, 0.0f);
    EXPECT_EQ(flat.z, 0.0f);
  }
}

TEST(VehicleSelectTables, SpareMotorbikeDiffersFromTheChosenOne) {
  GameSetup setup;
  for (int32_t chosen = 1; chosen <= 14; ++chosen) {
    for (int repeat = 0; repeat < 20; ++repeat) {
      setup.PickSpareMotorbike(chosen);
      EXPECT_GE(setup.mSpare, 1u);
      EXPECT_LE(setup.mSpare, 14u);
      EXPECT_NE(setup.mSpare, uint32_t(chosen));
    }
  }
}

}  // namespace
