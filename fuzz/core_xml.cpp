// Loads arbitrary bytes as an XML data file through the serialiser and walks
// it the way loaders do: objects by name and in lists, every value type,
// composites, texts into small buffers and arrays. Nothing may crash, read
// out of bounds or keep memory; reports are only counted.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Kiln/DebugOutput.h"
#include "Kiln/Maths.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "fuzz/support/SerialiserWalk.h"

namespace {

using serialiserwalk::kTable;
const char* const kNames[] = {"V", "Name", "Count", "X", "Mass", "List", "Flags"};

struct cLeaf : cSerialiseObject {
  const char* GetClassName() const override { return "cLeaf"; }
  bool Serialise(cSerialiser* s) override {
    int32_t v = 0;
    return s->Serialise("V", &v, -5, 5);
  }
};

// Every value operation on the current object, with the names above.
void WalkValues(cXMLSerialiser& s) {
  for (const char* name : kNames) {
    int8_t s8 = 0;
    uint8_t u8 = 0;
    int16_t s16 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    float f32 = 0;
    double f64 = 0;
    bool b = false;
    s.Serialise(name, &s8, int8_t{-10}, int8_t{10});
    s.Serialise(name, &u8, uint8_t{0}, uint8_t{255});
    s.Serialise(name, &s16, int16_t{-100}, int16_t{100});
    s.Serialise(name, &u16, uint16_t{0}, uint16_t{1000});
    s.Serialise(name, &s32, INT32_MIN, INT32_MAX);
    s.Serialise(name, &u32, 0u, 100u);
    s.Serialise(name, &s64, INT64_MIN, INT64_MAX);
    s.Serialise(name, &u64, uint64_t{0}, UINT64_MAX);
    s.Serialise(name, &f32, -1.0f, 1.0f);
    s.Serialise(name, &f64, -1e300, 1e300);
    s.Serialise(name, &b);

    char text[8];
    char bounded[4];
    char* fresh = nullptr;
    cGenString8 fixed;
    cGenString growable;
    s.Serialise(name, text);
    s.Serialise(name, bounded, static_cast<int32_t>(sizeof bounded));
    s.Serialise(name, &fresh);
    s.Serialise(name, &fresh);
    delete[] fresh;
    s.Serialise(name, &fixed);
    s.Serialise(name, &growable);

    int32_t* ints = nullptr;
    float* floats = nullptr;
    int32_t* enums = nullptr;
    uint32_t count = 0;
    s.Serialise(name, &ints, &count);
    s.Serialise(name, &ints, &count);
    s.Serialise(name, &floats, &count);
    s.Serialise(name, &enums, &count, &kTable);
    delete[] ints;
    delete[] floats;
    delete[] enums;
    int32_t e = 0;
    uint32_t bits = 0;
    s.Serialise(name, &e, &kTable);
    s.Serialise(name, &bits, &kTable);
    s.Serialise(name, &bits, nullptr);
  }
  cVector3 v3{};
  cMatrix44 m44{};
  cOBBox box{};
  float low = 0, high = 0;
  s.Serialise("Pos", &v3);
  s.Serialise("Mat", &m44);
  s.Serialise("Box", &box);
  s.Serialise("Range", &low, &high);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The log is kept (its texts are part of what runs) but never printed.
  Platform::SetDebugEcho(false);
  DisableDebugOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::vector<char> text(data, data + size);
  cFixedMemoryStream stream(text.data(), static_cast<uint32_t>(size), static_cast<int32_t>(size), kOpenRead);
  cXMLSerialiser serialiser(&stream, cSerialiser::TextLog, 1.0f);
  if (serialiser.Open()) {
    int budget = 16;
    serialiserwalk::Walk<cLeaf>(serialiser, 0, &budget, cSerialiser::kObjectPlain, WalkValues);
    serialiser.Close();
  }
  return 0;
}
