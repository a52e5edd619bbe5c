// Loads arbitrary bytes as a binary data file and walks it the way loaders
// do: objects by name and in lists, every value type, composites, texts into
// small buffers, arrays, raw blocks, and dynamic objects (by class name, on
// demand, with a stored hierarchy) chosen by the first byte. Nothing may
// crash, read past the file or keep memory; reports are only counted.
#include <cstdint>
#include <new>
#include <set>
#include <vector>

#include "Kiln/DebugOutput.h"
#include "Kiln/Maths.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "fuzz/support/SerialiserWalk.h"

namespace {

using serialiserwalk::kTable;
const char* const kNames[] = {"V", "Name", "Count", "X", "ID", "_DYN_CREATE_"};

// Objects handed out by the serialiser belong to the loader: this one frees
// each once at the end (one object may be handed out many times).
std::set<cSerialiseObject*>* gpHandedOut = nullptr;
void Keep(cSerialiseObject* object) {
  if (object != nullptr) gpHandedOut->insert(object);
}

class cLeaf : public cSerialiseObject {
  DECLARE_DYNCREATE(cLeaf)
 public:
  bool Serialise(cSerialiser* s) override {
    int32_t v = 0;
    cSerialiseObject* link = nullptr;
    bool ok = s->Serialise("V", &v, -5, 5);
    ok = s->Serialise("Link", &link) && ok;
    Keep(link);
    return ok;
  }
};

}  // namespace

IMPLEMENT_DYNCREATE(cLeaf, cSerialiseObject)

namespace {

// Each object reads two of the names, the objects of one file taking turns,
// so that a file of many objects is not scanned for every name in each:
// keyed lookups scan the whole object, and those scans were most of the time.
int gNameTurn = 0;
constexpr int kNamesPerObject = 2;

void WalkValues(cBinSerialiser& s) {
  constexpr int kNameCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);
  const int first = (gNameTurn++ * kNamesPerObject) % kNameCount;
  for (int n = 0; n < kNamesPerObject; ++n) {
    const char* name = kNames[(first + n) % kNameCount];
    int8_t s8 = 0;
    uint16_t u16 = 0;
    int32_t s32 = 0;
    uint32_t u32 = 0;
    int64_t s64 = 0;
    float f32 = 0;
    double f64 = 0;
    bool b = false;
    s.Serialise(name, &s8, int8_t{-10}, int8_t{10});
    s.Serialise(name, &u16, uint16_t{0}, uint16_t{1000});
    s.Serialise(name, &s32, INT32_MIN, INT32_MAX);
    s.Serialise(name, &u32, 0u, 100u);
    s.Serialise(name, &s64, INT64_MIN, INT64_MAX);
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
    delete[] fresh;
    s.Serialise(name, &fixed);
    s.Serialise(name, &growable);

    int32_t* ints = nullptr;
    float* floats = nullptr;
    uint32_t count = 0;
    s.Serialise(name, &ints, &count);
    s.Serialise(name, &floats, &count);
    delete[] ints;
    delete[] floats;
    int32_t e = 0;
    uint32_t bits = 0;
    s.Serialise(name, &e, &kTable);
    s.Serialise(name, &bits, &kTable);
    uint8_t raw[24];
    s.SerialiseRaw(name, raw, sizeof raw);
    cSerialiseObject* object = nullptr;
    s.SerialiseDynamicObject(&object);
    Keep(object);
    object = nullptr;
    s.Serialise(name, &object);
    Keep(object);
  }
  cVector3 v3{};
  cOBBox box{};
  float low = 0, high = 0;
  s.Serialise("Pos", &v3);
  s.Serialise("Box", &box);
  s.Serialise("Range", &low, &high);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Reports are formatted for nobody: the log is kept only when the first
  // byte asks, and the debug output never formats.
  Platform::SetDebugEcho(false);
  DisableDebugOutput();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  uint32_t options = (data[0] & 8) != 0 ? cSerialiser::TextLog : 0;
  if ((data[0] & 1) != 0) options |= cSerialiser::DynCreate;
  if ((data[0] & 2) != 0) options |= cSerialiser::DynCreate | cSerialiser::DynCreateOnDemand;
  if ((data[0] & 4) != 0) options |= cSerialiser::DynCreate | cSerialiser::DynCreateHierarchy;
  std::vector<char> bytes(data + 1, data + size);
  cFixedMemoryStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()), static_cast<int32_t>(bytes.size()),
                            kOpenRead);
  std::set<cSerialiseObject*> handedOut;
  gpHandedOut = &handedOut;
  gNameTurn = 0;
  {
    cBinSerialiser serialiser(&stream, options, 1.0f);
    if (serialiser.Open()) {
      int budget = 16;
      serialiserwalk::Walk<cLeaf>(serialiser, 0, &budget, cSerialiser::kObjectNamed, WalkValues);
      serialiser.Close();
    }
  }
  for (cSerialiseObject* object : handedOut) delete object;
  return 0;
}
