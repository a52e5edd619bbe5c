// cVariant: owning and referring values, storage kept or rebuilt by SetType,
// copies, typed getters that check the type, and serialising every type
// through the XML form (and cUV and colours as objects of fields).
#include "core/serial/cVariant.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/KeyValueTable.h"
#include "core/files/Files.h"
#include "core/serial/cXMLSerialiser.h"

namespace {

// Saves the variant as one field under the root element and returns the text. The buffer is larger
// than the document, so the string is cut at the stream's length. The variant's own answer goes
// out through result, because a refused save still returns a text that a test can look at.
std::string SaveXml(cVariant& variant, const char* name, bool* result) {
  std::vector<char> memory(4096);
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), 0, kOpenWrite);
  {
    // The inner scope destroys the serialiser before the stream's length is read.
    cXMLSerialiser serialiser(&stream, 0, 1.0f);
    serialiser.Open();
    *result = variant.Serialise(name, &serialiser);
    serialiser.Close();
  }
  return std::string(memory.data(), static_cast<size_t>(stream.GetLength()));
}

bool LoadXml(const std::string& text, cVariant& variant, const char* name) {
  // The stream works on a writable copy because the text comes in as const. Its third argument is
  // the number of bytes already present: the whole text here, 0 when saving.
  std::string copy = text;
  cFixedMemoryStream stream(copy.data(), static_cast<uint32_t>(copy.size()), static_cast<int32_t>(copy.size()),
                            kOpenRead);
  cXMLSerialiser serialiser(&stream, 0, 1.0f);
  if (!serialiser.Open()) return false;
  const bool result = variant.Serialise(name, &serialiser);
  serialiser.Close();
  return result;
}

TEST(Variant, TheTypeTableNamesTwentyTypes) {
  const KeyValueTable& table = cVariant::GetTypeTable();
  ASSERT_EQ(table.mCount, 20);
  EXPECT_STREQ(table.Find(0)->mpValue, "Unknown");
  EXPECT_STREQ(table.Find(4)->mpValue, "f32");
  EXPECT_STREQ(table.Find(14)->mpValue, "cOBBox");
  EXPECT_STREQ(table.Find(19)->mpValue, "cGenString");
  // An oriented box is a position, a 3x3 rotation and a size: 3 + 9 + 3 = 15 floats, or 60 bytes.
  // A 4x3 matrix has 12 floats, or 48 bytes. A u32 sits in the variant's own word and so owns no
  // bytes.
  EXPECT_EQ(cVariant::OwnedBytes(cVariant::kOBBox), 60u);
  EXPECT_EQ(cVariant::OwnedBytes(cVariant::kMatrix43), 48u);
  EXPECT_EQ(cVariant::OwnedBytes(cVariant::kU32), 0u);
}

TEST(Variant, ScalarsLiveInTheValueWordAndSaveAsText) {
  cVariant variant;
  int32_t minusFive = -5;
  variant.SetType(cVariant::kS32, &minusFive, false);
  EXPECT_EQ(variant.GetS32(), -5);
  // For a scalar, GetPointer returns the value word itself rather than an address. The cast to 32
  // bits keeps the low half on a 64-bit platform, where -5 reads as 0xFFFFFFFB.
  EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(variant.GetPointer())), 0xFFFFFFFBu);
  bool result = false;
  const std::string text = SaveXml(variant, "Value", &result);
  EXPECT_TRUE(result);
  EXPECT_NE(text.find("Value=\"-5\""), std::string::npos) << text;
}

TEST(Variant, AReferringVariantLoadsIntoTheMember) {
  cVector3 member{1, 2, 3};
  cVariant variant;
  variant.SetType(cVariant::kVector3, &member, true);
  EXPECT_EQ(variant.GetPointer(), &member);
  EXPECT_TRUE(variant.IsByReference());
  ASSERT_TRUE(LoadXml("<Root FileVersion=\"1.0\"><Pos X=\"7\" Y=\"8\" Z=\"9\" /></Root>", variant, "Pos"));
  EXPECT_EQ(member, (cVector3{7, 8, 9}));
  // Free drops the reference and returns the type to code 0, Unknown. It must not touch the
  // member, which still belongs to the caller.
  variant.Free();
  EXPECT_EQ(variant.GetCode(), 0u);
  EXPECT_EQ(member, (cVector3{7, 8, 9}));
}

TEST(Variant, SettingTheSameTypeKeepsItsStorage) {
  cVariant variant;
  cMatrix44 first{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  variant.SetType(cVariant::kMatrix44, &first, false);
  void* storage = variant.GetPointer();
  cMatrix44 second{};
  // The last float of the matrix is the marker, so the check below also shows that the copy
  // reaches the end of the storage.
  second.row[3].w = 99.0f;
  variant.SetType(cVariant::kMatrix44, &second, false);
  EXPECT_EQ(variant.GetPointer(), storage);
  EXPECT_EQ(variant.Get<cMatrix44>().row[3].w, 99.0f);
  // Switching to referring rebuilds the variant.
  variant.SetType(cVariant::kMatrix44, &first, true);
  EXPECT_EQ(variant.GetPointer(), &first);
}

TEST(Variant, CopiesAndTypedGetters) {
  cVariant source;
  cVariant target;
  cGenString text("hello");
  source.SetType(cVariant::kGenString, &text, false);
  // Without an initial value the variant still gets its own string, which CopyValue can then fill.
  target.SetType(cVariant::kGenString, nullptr, false);
  EXPECT_TRUE(target.CopyValue(source));
  // GetString hands out a new string that the caller must delete; the variant keeps its own.
  cGenString* copy = target.GetString();
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->Text(), "hello");
  delete copy;
  // Another type reads as zero, never past the storage.
  EXPECT_EQ(target.Get<cMatrix44>().row[3].w, 0.0f);
  EXPECT_EQ(target.GetF32(), 0.0f);
  cVariant other;
  // CopyValue does not convert: a u32 variant refuses the string.
  other.SetType(cVariant::kU32, nullptr, false);
  EXPECT_FALSE(other.CopyValue(source));
}

TEST(Variant, EveryValueTypeRoundTripsThroughTheXmlForm) {
  // These are 18 of the 20 types. Unknown and the void pointer do not round-trip and have their
  // own test at the end.
  const uint32_t codes[] = {cVariant::kU32,      cVariant::kS32,      cVariant::kF32,     cVariant::kRect,
                            cVariant::kVector2,  cVariant::kVector3,  cVariant::kVector4, cVariant::kMatrix33,
                            cVariant::kMatrix44, cVariant::kMatrix43, cVariant::kPlane,   cVariant::kSphere,
                            cVariant::kOBBox,    cVariant::kBBox,     cVariant::kQuat,    cVariant::kUV,
                            cVariant::kARGB,     cVariant::kGenString};
  for (uint32_t code : codes) {
    cVariant saved;
    saved.SetType(code, nullptr, false);
    if (code == cVariant::kGenString) {
      static_cast<cGenString*>(saved.GetPointer())->Assign("text");
    } else if (code <= cVariant::kF32) {
      // The scalar branch relies on u32, s32 and f32 having the lowest codes. These bits are about
      // 3.1415927 as a float and 1078530011 as an integer.
      uint32_t bits = 0x40490FDB;  // a float and an integer at once
      saved.CopyFromPtr(&bits);
    } else {
      auto* floats = static_cast<float*>(saved.GetPointer());
      // Each float gets a different value, 0.5, 1.5 and so on, so that swapped fields would show.
      // Halves are exact both in binary and in the saved decimals, which lets the check below
      // compare bytes.
      for (uint32_t i = 0; i < cVariant::OwnedBytes(code) / 4; ++i) floats[i] = static_cast<float>(i) + 0.5f;
    }
    bool result = false;
    const std::string text = SaveXml(saved, "Field", &result);
    EXPECT_TRUE(result) << code;
    cVariant loaded;
    loaded.SetType(code, nullptr, false);
    EXPECT_TRUE(LoadXml(text, loaded, "Field")) << code << text;
    if (code == cVariant::kGenString) {
      EXPECT_STREQ(static_cast<cGenString*>(loaded.GetPointer())->Text(), "text");
    } else if (code <= cVariant::kF32) {
      // Both variants hold the same type, so a sum over the three getters compares them without
      // choosing a getter by code.
      EXPECT_EQ(loaded.GetU32() + static_cast<uint32_t>(loaded.GetS32()) + static_cast<uint32_t>(loaded.GetF32()),
                saved.GetU32() + static_cast<uint32_t>(saved.GetS32()) + static_cast<uint32_t>(saved.GetF32()));
    } else {
      EXPECT_EQ(0, std::memcmp(loaded.GetPointer(), saved.GetPointer(), cVariant::OwnedBytes(code))) << code;
    }
  }
}

TEST(Variant, UVAndColoursAreObjectsOfFields) {
  cVariant variant;
  cUV uv{0.25f, 0.75f};
  variant.SetType(cVariant::kUV, &uv, false);
  bool result = false;
  std::string text = SaveXml(variant, "Coord", &result);
  EXPECT_NE(text.find("<Coord U=\"0.2500000\" V=\"0.7500000\" />"), std::string::npos) << text;
  cARGB colour{1.0f, 0.5f, 0.0f, 0.25f};
  variant.SetType(cVariant::kARGB, &colour, false);
  text = SaveXml(variant, "Tint", &result);
  EXPECT_NE(text.find("<Tint R=\"1.0000000\" G=\"0.5000000\" B=\"0.0000000\" A=\"0.2500000\" />"), std::string::npos)
      << text;
}

TEST(Variant, NothingAndPointersAreNotReadFromFiles) {
  cVariant nothing;
  // Starts as true so that the refusal has to be written by the call.
  bool result = true;
  const std::string text = SaveXml(nothing, "Field", &result);
  EXPECT_FALSE(result);
  EXPECT_EQ(text.find("Field"), std::string::npos);

  int target = 0;
  cVariant pointer;
  pointer.SetType(cVariant::kVoidPtr, &target, true);
  EXPECT_EQ(pointer.GetPointer(), &target);
  // The load succeeds but leaves the pointer alone: an address from a file would mean nothing in
  // this process.
  EXPECT_TRUE(LoadXml("<Root FileVersion=\"1.0\" P=\"1234\" />", pointer, "P"));
  EXPECT_EQ(pointer.GetPointer(), &target);
}

}  // namespace
