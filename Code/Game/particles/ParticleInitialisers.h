// Initialisers give a new particle its starting values; modifiers combine
// two of its channels. They run in list order each time AllocParticle takes
// a slot, before the emitter writes its channels, so a modifier sees what
// the initialisers before it wrote.
//
// Rules:
// - Required keys missing: Read fails and binds nothing. Fixed initialisers
//   need "ValueName"; random ones default it to "Value".
// - Values, ranges and packed colours are prepared in Read; Apply looks
//   nothing up and allocates nothing.
// - Every random initialiser of every system draws from one generator
//   (InitialiserRandom), never reseeded: the values a system gets depend on
//   the order in which all systems allocate. One per thread: the loading
//   screen's effects never move the game's sequence.
// - cInitialiserDivideF32 does not guard a zero modifier (floats give an
//   infinity or NaN, never a trap).
#pragma once

#include <cstdint>

#include "Kiln/cARGB.h"
#include "Kiln/cFieldLayout.h"
#include "Kiln/cVector.h"
#include "particles/ParticleComponents.h"

class cRandom;

// The generator of the random initialisers.
cRandom& InitialiserRandom();

// ---- Modifiers --------------------------------------------------------------------------------

class cInitialiserModifierBase : public cParticleInitialiserBase {
 protected:
  // Reads "ModifiedName" and "ModifierName" (both required) and binds them.
  bool ReadPair(cParticleSystem* system, cSerialiser* serialiser, const ParticleChannelKind& kind);

  cFieldLayout::Handle mModified, mModifier;
};

class cInitialiserMultiplyF32 : public cInitialiserModifierBase {
  DECLARE_DYNCREATE(cInitialiserMultiplyF32)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;
};

class cInitialiserDivideF32 : public cInitialiserModifierBase {
  DECLARE_DYNCREATE(cInitialiserDivideF32)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;
};

class cInitialiserMultiplyVector3 : public cInitialiserModifierBase {
  DECLARE_DYNCREATE(cInitialiserMultiplyVector3)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;
};

// ---- Random initialisers ----------------------------------------------------------------------

class cInitialiserSquareRandS32 : public cParticleInitialiserBase {
  DECLARE_DYNCREATE(cInitialiserSquareRandS32)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;

 private:
  cFieldLayout::Handle mValue;
  int32_t mMinimum = 0;
  // maximum - minimum + 1, in 64 bits: the full int32 span does not fit 32.
  int64_t mRange = 1;
};

class cInitialiserSquareRandF32 : public cParticleInitialiserBase {
  DECLARE_DYNCREATE(cInitialiserSquareRandF32)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;

 private:
  cFieldLayout::Handle mValue;
  float mMinimum = 0.0f, mRange = 0.0f;
};

class cInitialiserSquareRandVector3 : public cParticleInitialiserBase {
  DECLARE_DYNCREATE(cInitialiserSquareRandVector3)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;

 private:
  cFieldLayout::Handle mValue;
  cVector3 mMinimum{}, mRange{};
};

class cInitialiserSquareRandARGB : public cParticleInitialiserBase {
  DECLARE_DYNCREATE(cInitialiserSquareRandARGB)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;

 protected:
  cFieldLayout::Handle mValue;
  cARGB mMinimum{}, mRange{};  // R, G, B, A
};

// One grey level from the red limits for R, G and B; alpha shares that draw
// when its limits equal red's, else draws its own.
class cInitialiserSquareRandARGBGrey : public cInitialiserSquareRandARGB {
  DECLARE_DYNCREATE(cInitialiserSquareRandARGBGrey)
 public:
  void Apply(char* record) override;
};

// ---- Fixed initialisers -----------------------------------------------------------------------

class cInitialiserFixU8 : public cParticleInitialiserBase {
  DECLARE_DYNCREATE(cInitialiserFixU8)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;

 private:
  cFieldLayout::Handle mValue;
  uint8_t mFixed = 0;
};

class cInitialiserFixS32 : public cParticleInitialiserBase {
  DECLARE_DYNCREATE(cInitialiserFixS32)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;

 private:
  cFieldLayout::Handle mValue;
  int32_t mFixed = 0;
};

class cInitialiserFixF32 : public cParticleInitialiserBase {
  DECLARE_DYNCREATE(cInitialiserFixF32)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;

 private:
  cFieldLayout::Handle mValue;
  float mFixed = 0.0f;
};

class cInitialiserFixVector3 : public cParticleInitialiserBase {
  DECLARE_DYNCREATE(cInitialiserFixVector3)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;

 private:
  cFieldLayout::Handle mValue;
  cVector3 mFixed{};
};

class cInitialiserFixARGB : public cParticleInitialiserBase {
  DECLARE_DYNCREATE(cInitialiserFixARGB)
 public:
  bool Read(cParticleSystem* system, cSerialiser* serialiser) override;
  void Apply(char* record) override;

 private:
  cFieldLayout::Handle mValue;
  uint32_t mFixed = 0;  // packed ARGB
};
