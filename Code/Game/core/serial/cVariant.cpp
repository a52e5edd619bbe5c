// cVariant (see cVariant.h).
#include "core/serial/cVariant.h"

#include <cstring>
#include <new>

#include "Kiln/KeyValueTable.h"
#include "Kiln/cGenString.h"
#include "core/serial/cSerialiser.h"

namespace {

// Each entry's position equals its code, in the order of the enum in cVariant.h, so a new type
// needs its row at the same index here and in kOwnedBytes.
constexpr KeyValuePair kTypePairs[cVariant::kTypeCount] = {
    {0, "Unknown"},    {1, "VoidPtr"},    {2, "u32"},      {3, "s32"},      {4, "f32"},
    {5, "cRect"},      {6, "cVector2"},   {7, "cVector3"}, {8, "cVector4"}, {9, "cMatrix33"},
    {10, "cMatrix44"}, {11, "cMatrix43"}, {12, "cPlane"},  {13, "cSphere"}, {14, "cOBBox"},
    {15, "cBBox"},     {16, "cQuat"},     {17, "cUV"},     {18, "cARGB"},   {19, "cGenString"},
};
constexpr KeyValueTable kTypeTable{kTypePairs, static_cast<int>(cVariant::kTypeCount)};

// Indexed directly by type code. Codes 0 to 4 stay 0 because their value sits in the value word
// itself. An entry left out at the end would still compile and read as 0, so Alloc would reserve
// no room for that type.
constexpr uint32_t kOwnedBytes[cVariant::kTypeCount] = {
    0,
    0,
    0,
    0,
    0,
    sizeof(cRect),
    sizeof(cVector2),
    sizeof(cVector3),
    sizeof(cVector4),
    sizeof(cMatrix33),
    sizeof(cMatrix44),
    sizeof(cMatrix43),
    sizeof(cPlane),
    sizeof(cSphere),
    sizeof(cOBBox),
    sizeof(cBBox),
    sizeof(cQuat),
    sizeof(cUV),
    sizeof(cARGB),
    sizeof(cGenString),
};

// Stops the build when one of these value types changes size, since owned storage and the memcpy
// in CopyFromPtr both work from sizeof.
static_assert(sizeof(cRect) == 16 && sizeof(cMatrix33) == 36 && sizeof(cMatrix44) == 64 && sizeof(cMatrix43) == 48 &&
              sizeof(cOBBox) == 60 && sizeof(cBBox) == 24 && sizeof(cUV) == 8 && sizeof(cARGB) == 16);

// One f32 field of the value objects, never clamped.
bool Field(cSerialiser* serialiser, const char* name, float* value) {
  // The limits span the whole range the serialiser allows for floats, so colours above 1 and
  // negative coordinates pass through unchanged.
  return serialiser->Serialise(name, value, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit);
}

}  // namespace

const KeyValueTable& cVariant::GetTypeTable() { return kTypeTable; }

// The range check keeps an unknown code from indexing past the table: code 10 gives 64, code 3
// gives 0 and code 20 gives 0.
uint32_t cVariant::OwnedBytes(uint32_t code) { return code < kTypeCount ? kOwnedBytes[code] : 0; }

// Calling this again with the same type word keeps the storage and only replaces the value or the
// reference, so pointers to the owned copy stay valid.
void cVariant::SetType(uint32_t code, void* data, bool byReference) {
  // Code and ownership are compared as one word: cVector3 is 7 when owned and 0x10000007 when
  // referring, so a change of ownership alone also rebuilds.
  const uint32_t typeWord = (code & kTypeMask) | (byReference ? kByReference : 0u);
  if (typeWord != mType) {
    // Free must come before the new type word is stored, because it reads the old word to decide
    // whether and how to delete.
    Free();
    mType = typeWord;
    Alloc();
  }
  // Without data, a rebuilt variant keeps its zero value or null reference, and one whose type did
  // not change keeps what it had.
  if (data == nullptr) return;
  if (byReference) {
    mValue.mpPointer = GetCode() == kUnknown ? nullptr : data;
  } else if (GetCode() == kVoidPtr) {
    // A VoidPtr keeps the pointer itself.
    mValue.mpPointer = data;
  } else {
    CopyFromPtr(data);
  }
}

// Overwrites the pointer without releasing it, so owned storage has to be freed first, as SetType
// does. When memory runs out the pointer is null, and ValueAddress passes that null on to the
// copy, getter and save paths.
void cVariant::Alloc() {
  const uint32_t code = GetCode();
  if (IsByReference() || code <= kF32 || code >= kTypeCount) return;
  if (code == kGenString) {
    mValue.mpPointer = new (std::nothrow) cGenString();
    return;
  }
  // Owned copies start zeroed.
  mValue.mpPointer = new (std::nothrow) uint8_t[kOwnedBytes[code]]();
}

void cVariant::Free() {
  const uint32_t code = GetCode();
  // Mirrors the conditions in Alloc: only an owned code from 5 to 19 has heap storage. For other
  // codes the value word may hold a number or someone else's pointer, which must not be deleted.
  if (!IsByReference() && code > kF32 && code < kTypeCount && mValue.mpPointer != nullptr) {
    if (code == kGenString) {
      delete static_cast<cGenString*>(mValue.mpPointer);
    } else {
      // The storage was made as a uint8_t array, so it has to be deleted as one, whatever value
      // type it holds.
      delete[] static_cast<uint8_t*>(mValue.mpPointer);
    }
  }
  mType = 0;
  // Clearing the value word also makes an owned u32, s32 or f32 start at zero when SetType
  // rebuilds the variant, as Alloc does nothing for those codes.
  mValue.mpPointer = nullptr;
}

void* cVariant::ValueAddress() {
  const uint32_t code = GetCode();
  if (code == kUnknown || code == kVoidPtr || code >= kTypeCount) return nullptr;
  // The union members share one address, so this serves s32 and f32 as well as u32.
  if (code <= kF32 && !IsByReference()) return &mValue.mU32;
  return mValue.mpPointer;
}

void cVariant::CopyFromPtr(const void* data) {
  const uint32_t code = GetCode();
  void* target = ValueAddress();
  // A variant that refers to data already has the value in place; skipping it also avoids a memcpy
  // onto itself.
  if (data == nullptr || target == nullptr || target == data) return;
  switch (code) {
    case kU32:
    case kS32:
    // The size is written out because kOwnedBytes holds 0 for these three codes.
    case kF32: std::memcpy(target, data, 4); break;
    case kMatrix33: *static_cast<cMatrix33*>(target) = *static_cast<const cMatrix33*>(data); break;
    case kMatrix44: *static_cast<cMatrix44*>(target) = *static_cast<const cMatrix44*>(data); break;
    case kMatrix43: *static_cast<cMatrix43*>(target) = *static_cast<const cMatrix43*>(data); break;
    case kOBBox: *static_cast<cOBBox*>(target) = *static_cast<const cOBBox*>(data); break;
    // Assigned as an object, since copying the bytes would leave two strings sharing the same
    // internals.
    case kGenString: static_cast<cGenString*>(target)->Assign(*static_cast<const cGenString*>(data)); break;
    default: std::memcpy(target, data, kOwnedBytes[code]); break;
  }
}

// Only the codes have to match, not the ownership: an owned cVector3 copied into a referring one
// writes through to the referenced member. True means the codes agreed, even if a null address
// left nothing to copy.
bool cVariant::CopyValue(const cVariant& other) {
  if (other.GetCode() != GetCode()) return false;
  // ValueAddress gives null for a VoidPtr, so CopyFromPtr would skip it; the pointer is copied
  // here instead.
  if (GetCode() == kVoidPtr) {
    mValue.mpPointer = other.mValue.mpPointer;
    return true;
  }
  CopyFromPtr(other.ValueAddress());
  return true;
}

// Reads through the reference for a referring variant, so it sees the member's current value; a
// null reference gives 0.
uint32_t cVariant::GetU32() const {
  const void* value = Holds(kU32) ? ValueAddress() : nullptr;
  return value != nullptr ? *static_cast<const uint32_t*>(value) : 0;
}

int32_t cVariant::GetS32() const {
  const void* value = Holds(kS32) ? ValueAddress() : nullptr;
  return value != nullptr ? *static_cast<const int32_t*>(value) : 0;
}

float cVariant::GetF32() const {
  const void* value = Holds(kF32) ? ValueAddress() : nullptr;
  return value != nullptr ? *static_cast<const float*>(value) : 0.0f;
}

cGenString* cVariant::GetString() const {
  if (!Holds(kGenString) || mValue.mpPointer == nullptr) return nullptr;
  // Null also comes back when memory runs out, so callers have to check even when the type is
  // known.
  return new (std::nothrow) cGenString(*static_cast<const cGenString*>(mValue.mpPointer));
}

bool cVariant::Serialise(const char* name, cSerialiser* serialiser) {
  if (serialiser == nullptr) return false;
  void* value = ValueAddress();
  switch (GetCode()) {
    case kVoidPtr: {
      // The serialiser works on a local copy, so a loaded number is dropped and the pointer stays
      // as it was. A pointer of 0x123456789 is saved as 0x23456789.
      uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mValue.mpPointer));
      return serialiser->Serialise(name, &low, 0u, 0xFFFFFFFFu);
    }
    // Here and in the cases below, a null reference or a failed allocation returns false before
    // the serialiser is called.
    case kU32: return value != nullptr && serialiser->Serialise(name, static_cast<uint32_t*>(value), 0u, 0xFFFFFFFFu);
    case kS32:
      return value != nullptr && serialiser->Serialise(name, static_cast<int32_t*>(value), INT32_MIN, INT32_MAX);
    case kF32:
      return value != nullptr && serialiser->Serialise(name, static_cast<float*>(value), -cSerialiser::kFloatLimit,
                                                       cSerialiser::kFloatLimit);
    case kRect: return value != nullptr && serialiser->Serialise(name, static_cast<cRect*>(value));
    case kVector2: return value != nullptr && serialiser->Serialise(name, static_cast<cVector2*>(value));
    case kVector3: return value != nullptr && serialiser->Serialise(name, static_cast<cVector3*>(value));
    case kVector4: return value != nullptr && serialiser->Serialise(name, static_cast<cVector4*>(value));
    case kMatrix33: return value != nullptr && serialiser->Serialise(name, static_cast<cMatrix33*>(value));
    case kMatrix44: return value != nullptr && serialiser->Serialise(name, static_cast<cMatrix44*>(value));
    case kMatrix43: return value != nullptr && serialiser->Serialise(name, static_cast<cMatrix43*>(value));
    case kPlane: return value != nullptr && serialiser->Serialise(name, static_cast<cPlane*>(value));
    case kSphere: return value != nullptr && serialiser->Serialise(name, static_cast<cSphere*>(value));
    case kOBBox: return value != nullptr && serialiser->Serialise(name, static_cast<cOBBox*>(value));
    case kBBox: return value != nullptr && serialiser->Serialise(name, static_cast<cBBox*>(value));
    case kQuat: return value != nullptr && serialiser->Serialise(name, static_cast<cQuat*>(value));
    case kUV: return value != nullptr && SerialiseUV(static_cast<cUV*>(value), serialiser, name);
    case kARGB: return value != nullptr && SerialiseColourRGBA(static_cast<cARGB*>(value), serialiser, name);
    case kGenString: return value != nullptr && serialiser->Serialise(name, static_cast<cGenString*>(value));
    default: return false;
  }
}

bool SerialiseUV(cUV* value, cSerialiser* serialiser, const char* name) {
  // EndObject is reached only after BeginObject succeeded, which keeps the two calls paired.
  if (value == nullptr || serialiser == nullptr || !serialiser->BeginObject(name, cSerialiser::kObjectPlain)) {
    return false;
  }
  bool ok = Field(serialiser, "U", &value->u);
  // The call stands before "&& ok" so that V is still processed when U failed; the other way round
  // would skip it.
  ok = Field(serialiser, "V", &value->v) && ok;
  serialiser->EndObject(name);
  return ok;
}

bool SerialiseColourRGBA(cARGB* colour, cSerialiser* serialiser, const char* name) {
  if (colour == nullptr || serialiser == nullptr || !serialiser->BeginObject(name, cSerialiser::kObjectPlain)) {
    return false;
  }
  bool ok = Field(serialiser, "R", &colour->r);
  ok = Field(serialiser, "G", &colour->g) && ok;
  ok = Field(serialiser, "B", &colour->b) && ok;
  ok = Field(serialiser, "A", &colour->a) && ok;
  serialiser->EndObject(name);
  return ok;
}
