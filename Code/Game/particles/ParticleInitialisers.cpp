// The initialisers and modifiers (see ParticleInitialisers.h).
#include "particles/ParticleInitialisers.h"

#include <cfloat>
#include <climits>
#include <cstring>

#include "Kiln/cRandom.h"
#include "particles/cParticleSystem.h"

namespace {

using namespace ParticleChannel;

// Reads the settings of initialisers and modifiers from a description and writes starting values
// into new particle records. Each Read takes its keys into locals, binds its channels, fills its
// members and finally passes the part to the system with AddInitialiser; a failure before that
// leaves the part with the caller. Apply then works on one record through the bound handles, so it
// must not run before a successful Read. The random kinds share the generator behind
// InitialiserRandom, so the number and order of their draws affect each other's values.
template <typename T>
T& At(char* record, cFieldLayout::Handle handle) {
  return cFieldLayout::Field<T>(record, handle);
}

// A required channel name: false when the key is missing.
bool ReadRequiredName(cSerialiser* serialiser, const char* key, char* out) {
  return serialiser->SerialiseText(key, out, kNameBytes);
}

// The unit value of one draw: seed / 2^30, in [0, 1).
float Unit() { return InitialiserRandom().GetFloat(1.0f); }

// Every component of a colour times 255, capped at 255, as the colour
// constructor packs it; argument order a, r, g, b.
uint32_t Pack(float a, float r, float g, float b) { return PackedColour(a, r, g, b); }

}  // namespace

// The generator is built on a thread's first call and lives as long as that thread, so the
// reference should be used where it was obtained and not passed to another thread.
cRandom& InitialiserRandom() {
  thread_local cRandom generator;
  return generator;
}

// ---- Modifiers --------------------------------------------------------------------------------

bool cInitialiserModifierBase::ReadPair(cParticleSystem* system, cSerialiser* serialiser,
                                        const ParticleChannelKind& kind) {
  // Both keys are read before either result is tested, so a missing first key does not skip the
  // second. One kind serves both channels: the modifier has to be of the same type as the value it
  // changes.
  char modified[kNameBytes], modifier[kNameBytes];
  const bool haveModified = ReadRequiredName(serialiser, "ModifiedName", modified);
  const bool haveModifier = ReadRequiredName(serialiser, "ModifierName", modifier);
  if (!haveModified || !haveModifier) return false;
  if (!system->BindChannel(mModified, modified, kind) || !system->BindChannel(mModifier, modifier, kind)) return false;
  system->AddInitialiser(this);
  return true;
}

bool cInitialiserMultiplyF32::Read(cParticleSystem* system, cSerialiser* serialiser) {
  return ReadPair(system, serialiser, kChannelF32);
}

// The result replaces the modified channel, so that channel needs a value from an earlier
// initialiser: 2.0 with a modifier of 1.5 becomes 3.0. The modifier channel keeps its value unless
// both names are the same.
void cInitialiserMultiplyF32::Apply(char* record) { At<float>(record, mModified) *= At<float>(record, mModifier); }

bool cInitialiserDivideF32::Read(cParticleSystem* system, cSerialiser* serialiser) {
  return ReadPair(system, serialiser, kChannelF32);
}

void cInitialiserDivideF32::Apply(char* record) { At<float>(record, mModified) /= At<float>(record, mModifier); }

bool cInitialiserMultiplyVector3::Read(cParticleSystem* system, cSerialiser* serialiser) {
  return ReadPair(system, serialiser, kChannelVector3);
}

// Works component by component, neither as a dot nor as a cross product: (1,2,3) with (2,2,0.5)
// gives (2,4,1.5). Both references may name the same channel; each component is then squared,
// because no line reads a component that another line has changed.
void cInitialiserMultiplyVector3::Apply(char* record) {
  cVector3& modified = At<cVector3>(record, mModified);
  const cVector3& modifier = At<cVector3>(record, mModifier);
  modified.x *= modifier.x;
  modified.y *= modifier.y;
  modified.z *= modifier.z;
}

// ---- Random initialisers ----------------------------------------------------------------------

bool cInitialiserSquareRandS32::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char name[kNameBytes];
  ReadChannelName(serialiser, "ValueName", kValue, name);
  int32_t minimum = 0, maximum = 0;
  const bool haveMinimum = serialiser->Serialise("MinValue", &minimum, INT32_MIN, INT32_MAX);
  const bool haveMaximum = serialiser->Serialise("MaxValue", &maximum, INT32_MIN, INT32_MAX);
  if (!haveMinimum || !haveMaximum || !system->BindChannel(mValue, name, kChannelS32)) return false;
  mMinimum = minimum;
  // The cast widens the subtraction to 64 bits before it can overflow. The added 1 makes the
  // maximum itself reachable: limits of 10 and 14 give a range of 5.
  mRange = static_cast<int64_t>(maximum) - minimum + 1;
  system->AddInitialiser(this);
  return true;
}

void cInitialiserSquareRandS32::Apply(char* record) {
  // The shift keeps the upper 15 bits of a 30-bit seed, 0 to 32767, which serve as a fraction of
  // 32768. With minimum 10 and range 5, 0 gives 10, 16384 gives 10 + (81920 >> 15) = 12, and 32767
  // gives 10 + (163835 >> 15) = 14. One draw has 32768 possible outcomes, so a wider range is
  // covered in steps.
  const int64_t high = static_cast<int64_t>(InitialiserRandom().NextSeed() >> 15);
  // In 64 bits: a 32-bit product overflows once the range passes 2^16. The
  // result lies between the minimum and the maximum.
  At<int32_t>(record, mValue) = static_cast<int32_t>(mMinimum + ((high * mRange) >> 15));
}

bool cInitialiserSquareRandF32::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char name[kNameBytes];
  ReadChannelName(serialiser, "ValueName", kValue, name);
  float minimum = 0.0f, maximum = 0.0f;
  const bool haveMinimum = serialiser->Serialise("MinValue", &minimum, -FLT_MAX, FLT_MAX);
  const bool haveMaximum = serialiser->Serialise("MaxValue", &maximum, -FLT_MAX, FLT_MAX);
  if (!haveMinimum || !haveMaximum || !system->BindChannel(mValue, name, kChannelF32)) return false;
  mMinimum = minimum;
  // No 1 is added, unlike in the integer version, because the draw is a continuous fraction.
  // Limits of 2 and 6 give a range of 4, and a draw of 0.25 then yields 3. Reversed limits work as
  // well: 6 and 2 give -4, and the same draw yields 5.
  mRange = maximum - minimum;
  system->AddInitialiser(this);
  return true;
}

void cInitialiserSquareRandF32::Apply(char* record) { At<float>(record, mValue) = mMinimum + Unit() * mRange; }

bool cInitialiserSquareRandVector3::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char name[kNameBytes];
  ReadChannelName(serialiser, "ValueName", kValue, name);
  cVector3 minimum(0.0f, 0.0f, 0.0f), maximum(0.0f, 0.0f, 0.0f);
  const bool haveMinimum = serialiser->Serialise("MinValue", &minimum);
  const bool haveMaximum = serialiser->Serialise("MaxValue", &maximum);
  if (!haveMinimum || !haveMaximum || !system->BindChannel(mValue, name, kChannelVector3)) return false;
  mMinimum = minimum;
  mRange = maximum - minimum;
  system->AddInitialiser(this);
  return true;
}

// Each component takes its own draw, so the values fill the box between the two limits instead of
// lying on the line from one to the other. Changing the order of the lines would give the
// components different numbers from the same sequence.
void cInitialiserSquareRandVector3::Apply(char* record) {
  cVector3& value = At<cVector3>(record, mValue);
  value.x = mMinimum.x + Unit() * mRange.x;
  value.y = mMinimum.y + Unit() * mRange.y;
  value.z = mMinimum.z + Unit() * mRange.z;
}

bool cInitialiserSquareRandARGB::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char name[kNameBytes];
  ReadChannelName(serialiser, "ValueName", kValue, name);
  cARGB minimum(0.0f, 0.0f, 0.0f, 0.0f), maximum(0.0f, 0.0f, 0.0f, 0.0f);
  const bool haveMinimum = SerialiseColourRGBA(&minimum, serialiser, "MinValue");
  const bool haveMaximum = SerialiseColourRGBA(&maximum, serialiser, "MaxValue");
  if (!haveMinimum || !haveMaximum || !system->BindChannel(mValue, name, kChannelARGB)) return false;
  mMinimum = minimum;
  // This constructor takes red, green, blue, alpha, while Pack takes alpha first; swapping the two
  // orders would still compile and give wrong colours. The differences stay floats, so a component
  // may also run downwards from its minimum.
  mRange = cARGB(maximum.r - minimum.r, maximum.g - minimum.g, maximum.b - minimum.b, maximum.a - minimum.a);
  system->AddInitialiser(this);
  return true;
}

void cInitialiserSquareRandARGB::Apply(char* record) {
  // The four draws are separate statements, alpha first, because C++ does not fix the order in
  // which call arguments are evaluated. Written inside the Pack call, the draws could reach
  // different components on different compilers.
  const float a = mMinimum.a + Unit() * mRange.a;
  const float r = mMinimum.r + Unit() * mRange.r;
  const float g = mMinimum.g + Unit() * mRange.g;
  const float b = mMinimum.b + Unit() * mRange.b;
  At<uint32_t>(record, mValue) = Pack(a, r, g, b);
}

// Read is inherited, so all four components of both limits are still read, but green and blue have
// no effect here. Red limits of 0.2 and 0.6 with a draw of 0.5 give a grey of 0.4.
void cInitialiserSquareRandARGBGrey::Apply(char* record) {
  const float grey = mMinimum.r + Unit() * mRange.r;
  // Exact float comparison is enough: equal limits go through the same subtraction in Read and
  // give equal ranges. Alpha then follows the brightness and the particle uses one draw; otherwise
  // it uses two, which shifts the sequence for every later random initialiser on this thread.
  const float a = mMinimum.a == mMinimum.r && mRange.a == mRange.r ? grey : mMinimum.a + Unit() * mRange.a;
  At<uint32_t>(record, mValue) = Pack(a, grey, grey, grey);
}

// ---- Fixed initialisers -----------------------------------------------------------------------

bool cInitialiserFixU8::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char name[kNameBytes];
  uint8_t value = 0;
  // In the fixed initialisers the key "Value" holds the number to store, and "ValueName" says
  // which channel receives it.
  const bool haveName = ReadRequiredName(serialiser, "ValueName", name);
  // The casts give both bounds the type of the value they limit; plain literals would be int.
  const bool haveValue = serialiser->Serialise("Value", &value, uint8_t(0), uint8_t(255));
  if (!haveName || !haveValue || !system->BindChannel(mValue, name, kChannelU8)) return false;
  // The member is set only after both keys were read and the channel was bound, so a failed Read
  // leaves it at its default.
  mFixed = value;
  system->AddInitialiser(this);
  return true;
}

void cInitialiserFixU8::Apply(char* record) { At<uint8_t>(record, mValue) = mFixed; }

bool cInitialiserFixS32::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char name[kNameBytes];
  int32_t value = 0;
  const bool haveName = ReadRequiredName(serialiser, "ValueName", name);
  // The bounds span the whole int32 range, so negative values and both extremes are accepted.
  const bool haveValue = serialiser->Serialise("Value", &value, INT32_MIN, INT32_MAX);
  if (!haveName || !haveValue || !system->BindChannel(mValue, name, kChannelS32)) return false;
  mFixed = value;
  system->AddInitialiser(this);
  return true;
}

void cInitialiserFixS32::Apply(char* record) { At<int32_t>(record, mValue) = mFixed; }

bool cInitialiserFixF32::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char name[kNameBytes];
  float value = 0.0f;
  const bool haveName = ReadRequiredName(serialiser, "ValueName", name);
  const bool haveValue = serialiser->Serialise("Value", &value, -FLT_MAX, FLT_MAX);
  if (!haveName || !haveValue || !system->BindChannel(mValue, name, kChannelF32)) return false;
  mFixed = value;
  system->AddInitialiser(this);
  return true;
}

void cInitialiserFixF32::Apply(char* record) { At<float>(record, mValue) = mFixed; }

bool cInitialiserFixVector3::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char name[kNameBytes];
  cVector3 value(0.0f, 0.0f, 0.0f);
  const bool haveName = ReadRequiredName(serialiser, "ValueName", name);
  // No bounds are passed for a vector, unlike for the scalar kinds.
  const bool haveValue = serialiser->Serialise("Value", &value);
  if (!haveName || !haveValue || !system->BindChannel(mValue, name, kChannelVector3)) return false;
  mFixed = value;
  system->AddInitialiser(this);
  return true;
}

void cInitialiserFixVector3::Apply(char* record) { At<cVector3>(record, mValue) = mFixed; }

bool cInitialiserFixARGB::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char name[kNameBytes];
  cARGB value(0.0f, 0.0f, 0.0f, 0.0f);
  const bool haveName = ReadRequiredName(serialiser, "ValueName", name);
  const bool haveValue = SerialiseColourRGBA(&value, serialiser, "Value");
  if (!haveName || !haveValue || !system->BindChannel(mValue, name, kChannelARGB)) return false;
  // The colour is packed once here, so Apply stores one 32-bit word per particle with no float
  // work. Alpha goes first, to match the parameter order of Pack.
  mFixed = Pack(value.a, value.r, value.g, value.b);
  system->AddInitialiser(this);
  return true;
}

// Writes the same packed form as the random colour initialisers, so code reading the channel need
// not know which kind filled it.
void cInitialiserFixARGB::Apply(char* record) { At<uint32_t>(record, mValue) = mFixed; }
