// An object with a field of every value type, saved and loaded by the XML
// and the binary serialiser tests. Both forms take the shared fields in one
// order; the XML form adds the 64-bit numbers, a constant text (saving),
// an enum list and named bits, which the binary form does not hold; the
// binary form adds a raw block. The tests pick the enum tables.
#pragma once

#include <cstdint>
#include <cstring>

#include "Kiln/KeyValueTable.h"
#include "Kiln/Maths.h"
#include "core/serial/Serial.h"

// Runs one object through a serialiser in either direction: Serialise hands over the address of
// each field, and the serialiser passed in decides whether values are taken or stored. The initial
// values are the data to save; Fill adds the heap text and arrays, and Clear wipes the plain
// values before a load. The form given at construction selects the form-specific fields and must
// match the serialiser used. The object owns its four heap buffers, whichever side allocated them.
struct cEverythingObject : cSerialiseObject {
  enum class Form { kXML, kBinary };

  // The tables are kept as pointers, not copied, so they must outlive every Serialise call.
  cEverythingObject(Form form, const KeyValueTable* enums, const KeyValueTable* namedBits)
      : mForm(form), mpEnumTable(enums), mpNamedBitTable(namedBits) {}

  Form mForm;
  const KeyValueTable* mpEnumTable;
  const KeyValueTable* mpNamedBitTable;

  int8_t mS8 = -5;
  // Above 127, so a signed read would show: 200 would come back as -56. mU16 and mU32 do the same
  // for their widths.
  uint8_t mU8 = 200;
  int16_t mS16 = -300;
  uint16_t mU16 = 60000;
  int32_t mS32 = -123456;
  uint32_t mU32 = 4294967295u;
  // Needs more than 32 bits, so a truncated value cannot compare equal.
  int64_t mS64 = -9000000000;
  uint64_t mU64 = 18446744073709551615u;
  // 2.5 and -0.25 are exact in binary, so a round trip can be compared for equality.
  float mF32 = 2.5f;
  double mF64 = -0.25;
  bool mBool = true;
  char mText[16] = "Hello";
  char mBounded[8] = "World";
  char* mpNewText = nullptr;
  cGenString32 mFixed{"Fixed string"};
  cGenString mGrowable{"Growable"};
  int32_t* mpInts = nullptr;
  uint32_t mIntCount = 0;
  float* mpFloats = nullptr;
  uint32_t mFloatCount = 0;
  int32_t mEnum = 2;
  int32_t mLooseEnum = 7;
  int32_t* mpEnums = nullptr;
  uint32_t mEnumCount = 0;
  uint32_t mBits = 0x21;
  uint32_t mNamedBits = 0x5;
  uint8_t mRaw[5] = {9, 8, 7, 6, 5};
  float mMin = 1.0f, mMax = 2.0f;
  cVector2 mV2{1.0f, 2.0f};
  cVector3 mV3{3.0f, 4.0f, 5.0f};
  cVector4 mV4{6.0f, 7.0f, 8.0f, 9.0f};
  cQuat mQuat{0.0f, 0.5f, 0.0f, 1.0f};
  cRect mRect{-1.0f, -0.5f, 2.0f, 1.0f};
  // All nine elements differ, so a transposed matrix compares unequal.
  cMatrix33 mM33{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  cMatrix43 mM43{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {10, 20, 30}};
  cMatrix44 mM44{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  cBBox mBox{{-1, -2, -3}, {1, 2, 3}};
  cOBBox mOBox{{1, 1, 1}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}};
  cSphere mSphere{{0, 1, 0}, 2.0f};
  cPlane mPlane{{0, 1, 0}, -3.0f};

  // Frees with delete[], so a buffer stored by a load must come from new[]. Null pointers are
  // harmless here.
  ~cEverythingObject() override {
    delete[] mpNewText;
    delete[] mpInts;
    delete[] mpFloats;
    delete[] mpEnums;
  }
  // A copy would share the four buffers and free them twice.
  cEverythingObject(const cEverythingObject&) = delete;
  cEverythingObject& operator=(const cEverythingObject&) = delete;
  const char* GetClassName() const override { return "cEverything"; }

  // The new text and the arrays, which start empty.
  void Fill() {
    // Eight characters and the terminator. The pointers are overwritten without freeing, so Fill
    // belongs on an object whose buffers are still null.
    mpNewText = new char[9];
    std::strcpy(mpNewText, "New text");
    mpInts = new int32_t[3]{1, -2, 3};
    mIntCount = 3;
    mpFloats = new float[2]{0.5f, -1.5f};
    mFloatCount = 2;
    mpEnums = new int32_t[3]{0, 2, 9};
    mEnumCount = 3;
  }

  // Every single value zeroed, so that a load must set each.
  void Clear() {
    mS8 = 0, mU8 = 0, mS16 = 0, mU16 = 0, mS32 = 0, mU32 = 0, mS64 = 0, mU64 = 0, mF32 = 0, mF64 = 0, mBool = false;
    // Only the first byte is zeroed: the strings become empty, but their later bytes stay. The
    // heap buffers and their counts are not touched by Clear at all.
    mText[0] = 0, mBounded[0] = 0;
    mFixed.Assign("");
    mGrowable.Assign("");
    mEnum = mLooseEnum = 0;
    mBits = mNamedBits = 0;
    std::memset(mRaw, 0, sizeof mRaw);
    mMin = mMax = 0;
    mV2 = {}, mV3 = {}, mV4 = {}, mQuat = {}, mRect = {}, mM33 = {}, mM43 = {}, mM44 = {}, mBox = {}, mOBox = {};
    mSphere = {}, mPlane = {};
  }

  bool Serialise(cSerialiser* s) override {
    const bool xml = mForm == Form::kXML;
    bool ok = s->Serialise("S8", &mS8, int8_t{-128}, int8_t{127});
    // The call stands left of && ok, so every field is still visited after a failure and the
    // result remembers it.
    ok = s->Serialise("U8", &mU8, uint8_t{0}, uint8_t{255}) && ok;
    ok = s->Serialise("S16", &mS16, int16_t{-32768}, int16_t{32767}) && ok;
    ok = s->Serialise("U16", &mU16, uint16_t{0}, uint16_t{65535}) && ok;
    ok = s->Serialise("S32", &mS32, INT32_MIN, INT32_MAX) && ok;
    ok = s->Serialise("U32", &mU32, 0u, 0xFFFFFFFFu) && ok;
    if (xml) {
      ok = s->Serialise("S64", &mS64, INT64_MIN, INT64_MAX) && ok;
      ok = s->Serialise("U64", &mU64, uint64_t{0}, UINT64_MAX) && ok;
    }
    ok = s->Serialise("F32", &mF32, -100.0f, 100.0f) && ok;
    ok = s->Serialise("F64", &mF64, -1.0, 1.0) && ok;
    ok = s->Serialise("Bool", &mBool) && ok;
    ok = s->Serialise("Text", mText) && ok;
    ok = s->Serialise("Bounded", mBounded, static_cast<int32_t>(sizeof mBounded)) && ok;
    // A literal offers no storage to load into, so this is skipped when loading.
    if (xml && s->IsSaving()) ok = s->Serialise("Constant", "Fixed") && ok;
    ok = s->Serialise("NewText", &mpNewText) && ok;
    ok = s->Serialise("FixedString", &mFixed) && ok;
    ok = s->Serialise("Growable", &mGrowable) && ok;
    // Pointer and count both go by address, so a load can replace the array and its length
    // together.
    ok = s->Serialise("Ints", &mpInts, &mIntCount) && ok;
    ok = s->Serialise("Floats", &mpFloats, &mFloatCount) && ok;
    ok = s->Serialise("Enum", &mEnum, mpEnumTable) && ok;
    ok = s->Serialise("LooseEnum", &mLooseEnum, mpEnumTable) && ok;
    if (xml) {
      ok = s->Serialise("Enums", &mpEnums, &mEnumCount, mpEnumTable) && ok;
      ok = s->Serialise("Bits", &mBits, nullptr) && ok;
      ok = s->Serialise("NamedBits", &mNamedBits, mpNamedBitTable) && ok;
    } else {
      ok = s->Serialise("Bits", &mBits, mpEnumTable) && ok;
      // The cast is unchecked: the binary form requires that s really is a cBinSerialiser.
      ok = static_cast<cBinSerialiser*>(s)->SerialiseRaw("Raw", mRaw, sizeof mRaw) && ok;
    }
    ok = s->Serialise("Range", &mMin, &mMax) && ok;
    ok = s->Serialise("V2", &mV2) && ok;
    ok = s->Serialise("V3", &mV3) && ok;
    ok = s->Serialise("V4", &mV4) && ok;
    ok = s->Serialise("Quat", &mQuat) && ok;
    ok = s->Serialise("Rect", &mRect) && ok;
    ok = s->Serialise("M33", &mM33) && ok;
    ok = s->Serialise("M43", &mM43) && ok;
    ok = s->Serialise("M44", &mM44) && ok;
    ok = s->Serialise("Box", &mBox) && ok;
    ok = s->Serialise("OBox", &mOBox) && ok;
    ok = s->Serialise("Sphere", &mSphere) && ok;
    ok = s->Serialise("Plane", &mPlane) && ok;
    return ok;
  }
};
