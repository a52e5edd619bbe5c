// cVariant: a tagged value of one of twenty types (nothing, a raw pointer,
// u32, s32, f32, the maths value types, cGenString) that either owns a copy
// of its value or refers to a value that lives elsewhere, usually a member of
// a display object. Property lists are made of variants, so that one loop can
// load, save or edit every property by name through a serialiser.
//
// Two words: the type word (code in the low 28 bits, kByReference set for a
// referring variant) and the value word (u32, s32 and f32 owned in place; the
// pointer of a VoidPtr; otherwise a pointer to the owned copy or to the
// referenced value).
//
// Rules:
// - SetType makes and releases storage only when the type word changes;
//   switching between owning and referring rebuilds the variant.
// - Free releases only owned storage; the destructor frees, so a variant is
//   never copied (it owns its storage).
// - Typed getters check the type: a variant of another type gives a
//   zero value (an empty string) instead of reading past its storage.
// - A VoidPtr is saved as the low 32 bits of its pointer; loading reads the
//   field but never turns a number from a file into a pointer.
#pragma once

#include <cstdint>

#include "Kiln/Maths.h"
#include "Kiln/cGenString.h"

class cSerialiser;
struct KeyValueTable;

class cVariant {
 public:
  enum Type : uint32_t {
    kUnknown = 0,
    kVoidPtr = 1,
    kU32 = 2,
    kS32 = 3,
    kF32 = 4,
    kRect = 5,
    kVector2 = 6,
    kVector3 = 7,
    kVector4 = 8,
    kMatrix33 = 9,
    kMatrix44 = 10,
    kMatrix43 = 11,
    kPlane = 12,
    kSphere = 13,
    kOBBox = 14,
    kBBox = 15,
    kQuat = 16,
    kUV = 17,
    kARGB = 18,
    kGenString = 19,
  };
  static constexpr uint32_t kTypeCount = 20;
  static constexpr uint32_t kTypeMask = 0x0FFFFFFF;
  static constexpr uint32_t kByReference = 0x10000000;

  cVariant() = default;
  ~cVariant() { Free(); }
  cVariant(const cVariant&) = delete;
  cVariant& operator=(const cVariant&) = delete;

  // The type table: (code, name) for the twenty types in code order.
  static const KeyValueTable& GetTypeTable();
  // Bytes of the owned copy of a type (0 for codes 0 to 4; the size of the
  // string object for cGenString).
  static uint32_t OwnedBytes(uint32_t code);

  // Sets the type (code, by reference or owned); then, when data is given,
  // refers to it or copies the value from it.
  void SetType(uint32_t code, void* data, bool byReference);
  // Makes the owned storage of the current type.
  void Alloc();
  // Releases owned storage; the variant becomes code 0.
  void Free();
  // Copies the value at data into the variant's value (through the
  // reference for a referring variant).
  void CopyFromPtr(const void* data);
  // Copies the value of a variant of the same code; false for another code.
  bool CopyValue(const cVariant& other);
  // Loads or saves the value under name; false for code 0.
  bool Serialise(const char* name, cSerialiser* serialiser);

  uint32_t GetCode() const { return mType & kTypeMask; }
  bool IsByReference() const { return (mType & kByReference) != 0; }
  // The value word's pointer (owned copy, referenced value or VoidPtr).
  void* GetPointer() const { return mValue.mpPointer; }
  uint32_t GetU32() const;
  int32_t GetS32() const;
  float GetF32() const;

  // A copy of the value of type T (cRect to cARGB); zero for another type.
  template <typename T>
  T Get() const;
  // A new copy of the string (the caller deletes it), or null for another
  // type.
  cGenString* GetString() const;

 private:
  // The address of the value for codes 2 to 19, owned or referenced.
  void* ValueAddress();
  const void* ValueAddress() const { return const_cast<cVariant*>(this)->ValueAddress(); }
  bool Holds(uint32_t code) const { return GetCode() == code; }

  uint32_t mType = 0;
  union {
    uint32_t mU32;
    int32_t mS32;
    float mF32;
    void* mpPointer;
  } mValue{};
};

// The type code of a maths value type.
template <typename T>
constexpr uint32_t VariantCode();
template <>
constexpr uint32_t VariantCode<cRect>() {
  return cVariant::kRect;
}
template <>
constexpr uint32_t VariantCode<cVector2>() {
  return cVariant::kVector2;
}
template <>
constexpr uint32_t VariantCode<cVector3>() {
  return cVariant::kVector3;
}
template <>
constexpr uint32_t VariantCode<cVector4>() {
  return cVariant::kVector4;
}
template <>
constexpr uint32_t VariantCode<cMatrix33>() {
  return cVariant::kMatrix33;
}
template <>
constexpr uint32_t VariantCode<cMatrix44>() {
  return cVariant::kMatrix44;
}
template <>
constexpr uint32_t VariantCode<cMatrix43>() {
  return cVariant::kMatrix43;
}
template <>
constexpr uint32_t VariantCode<cPlane>() {
  return cVariant::kPlane;
}
template <>
constexpr uint32_t VariantCode<cSphere>() {
  return cVariant::kSphere;
}
template <>
constexpr uint32_t VariantCode<cOBBox>() {
  return cVariant::kOBBox;
}
template <>
constexpr uint32_t VariantCode<cBBox>() {
  return cVariant::kBBox;
}
template <>
constexpr uint32_t VariantCode<cQuat>() {
  return cVariant::kQuat;
}
template <>
constexpr uint32_t VariantCode<cUV>() {
  return cVariant::kUV;
}
template <>
constexpr uint32_t VariantCode<cARGB>() {
  return cVariant::kARGB;
}

template <typename T>
T cVariant::Get() const {
  if (!Holds(VariantCode<T>()) || mValue.mpPointer == nullptr) return T{};
  return *static_cast<const T*>(mValue.mpPointer);
}

// A texture coordinate pair as an object of name with the f32 fields "U"
// and "V"; false without touching the value when the object is missing.
bool SerialiseUV(cUV* value, cSerialiser* serialiser, const char* name);
// A colour as an object of name with the f32 fields "R", "G", "B", "A".
bool SerialiseColourRGBA(cARGB* colour, cSerialiser* serialiser, const char* name);
