// The 35 particle classes and their registration with DynamicCreateManager.
//
// Every create function and the one table that registers them live in this
// file, and the loader calls RegisterParticleClasses: a program that links
// the loader therefore links this file, and its global initialiser registers
// the classes before main. (Registrations spread over the classes' own files
// would vanish with any file a static link leaves out.)
#include <new>

#include "particles/ParticleAppearanceBehaviours.h"
#include "particles/ParticleInitialisers.h"
#include "particles/ParticleLifeBehaviours.h"
#include "particles/ParticleMotionBehaviours.h"
#include "particles/ParticleRenderers.h"
#include "particles/ParticleSystemLoader.h"
#include "particles/cRendererSparkStreak.h"

namespace {

// Ties each particle class name to its registration base and a function that makes an instance,
// and enters them all in DynamicCreateManager. The PARTICLE_CLASS lines define the create
// functions, kClasses lists them, and RegisterParticleClasses walks that table and keeps its
// result in gRegistered. A class therefore needs both a PARTICLE_CLASS line and a row. The global
// initialiser makes the first call before main, and once a count is stored later calls just return
// it. The last two functions let a caller list the names by index without asking the registry.
struct ParticleClass {
  const char* mpName;
  const char* mpBase;
  DynamicCreateFn mpCreate;
};

}  // namespace

// An instance that cannot be allocated comes back as null instead of an exception, so code that
// creates a part has to test the pointer. No arguments are passed: the part holds its defaults
// until its Read runs.
#define PARTICLE_CLASS(Class) \
  cSerialiseObject* Class::CreateDynamic() { return new (std::nothrow) Class(); }
PARTICLE_CLASS(cInitialiserMultiplyF32)
PARTICLE_CLASS(cInitialiserDivideF32)
PARTICLE_CLASS(cInitialiserMultiplyVector3)
PARTICLE_CLASS(cInitialiserSquareRandS32)
PARTICLE_CLASS(cInitialiserSquareRandF32)
PARTICLE_CLASS(cInitialiserSquareRandVector3)
PARTICLE_CLASS(cInitialiserSquareRandARGB)
PARTICLE_CLASS(cInitialiserSquareRandARGBGrey)
PARTICLE_CLASS(cInitialiserFixU8)
PARTICLE_CLASS(cInitialiserFixS32)
PARTICLE_CLASS(cInitialiserFixF32)
PARTICLE_CLASS(cInitialiserFixVector3)
PARTICLE_CLASS(cInitialiserFixARGB)
PARTICLE_CLASS(cRendererSparkStreak)
PARTICLE_CLASS(cRendererSimpleFaceme)
PARTICLE_CLASS(cRendererFlatFaceme)
PARTICLE_CLASS(cBehaviourMomentum)
PARTICLE_CLASS(cBehaviourLocalMomentum)
PARTICLE_CLASS(cBehaviourMomentumBounce)
PARTICLE_CLASS(cBehaviourAngularMomentum)
PARTICLE_CLASS(cBehaviourDampMomentum)
PARTICLE_CLASS(cBehaviourDampAngularMomentum)
PARTICLE_CLASS(cBehaviourGravity)
PARTICLE_CLASS(cBehaviourStreak)
PARTICLE_CLASS(cBehaviourWidenFromCentre)
PARTICLE_CLASS(cBehaviourHeightenFromCentre)
PARTICLE_CLASS(cBehaviourHeightenFromBase)
PARTICLE_CLASS(cBehaviourExpandFromCentre)
PARTICLE_CLASS(cBehaviourColourFade)
PARTICLE_CLASS(cBehaviourFadeInOut)
PARTICLE_CLASS(cBehaviourDelayedFadeInOut)
PARTICLE_CLASS(cBehaviourPlayAnimation)
PARTICLE_CLASS(cBehaviourLifetime)
PARTICLE_CLASS(cBehaviourEmissionRate)
PARTICLE_CLASS(cBehaviourEmissionRateRand)
#undef PARTICLE_CLASS

namespace {

// The registered name is the class's own spelling turned into a string, so renaming a class in C++
// also changes the name it is created by.
#define ROW(Class, Base) \
  { #Class, Base, &Class::CreateDynamic }
// Rows are registered from top to bottom, which is also the index order of GetParticleClassName.
// The Grey row names a class as its base instead of a group, and that class stands in the row
// before it.
constexpr ParticleClass kClasses[] = {
    ROW(cInitialiserMultiplyF32, kParticleBehaviourGroup),
    ROW(cInitialiserDivideF32, kParticleBehaviourGroup),
    ROW(cInitialiserMultiplyVector3, kParticleBehaviourGroup),
    ROW(cInitialiserSquareRandS32, kParticleBehaviourGroup),
    ROW(cInitialiserSquareRandF32, kParticleBehaviourGroup),
    ROW(cInitialiserSquareRandVector3, kParticleBehaviourGroup),
    ROW(cInitialiserSquareRandARGB, kParticleBehaviourGroup),
    ROW(cInitialiserSquareRandARGBGrey, "cInitialiserSquareRandARGB"),
    ROW(cInitialiserFixU8, kParticleBehaviourGroup),
    ROW(cInitialiserFixS32, kParticleBehaviourGroup),
    ROW(cInitialiserFixF32, kParticleBehaviourGroup),
    ROW(cInitialiserFixVector3, kParticleBehaviourGroup),
    ROW(cInitialiserFixARGB, kParticleBehaviourGroup),
    ROW(cRendererSparkStreak, kParticleRendererGroup),
    ROW(cRendererSimpleFaceme, kParticleRendererGroup),
    ROW(cRendererFlatFaceme, kParticleRendererGroup),
    ROW(cBehaviourMomentum, kParticleBehaviourGroup),
    ROW(cBehaviourLocalMomentum, kParticleBehaviourGroup),
    ROW(cBehaviourMomentumBounce, kParticleBehaviourGroup),
    ROW(cBehaviourAngularMomentum, kParticleBehaviourGroup),
    ROW(cBehaviourDampMomentum, kParticleBehaviourGroup),
    ROW(cBehaviourDampAngularMomentum, kParticleBehaviourGroup),
    ROW(cBehaviourGravity, kParticleBehaviourGroup),
    ROW(cBehaviourStreak, kParticleBehaviourGroup),
    ROW(cBehaviourWidenFromCentre, kParticleBehaviourGroup),
    ROW(cBehaviourHeightenFromCentre, kParticleBehaviourGroup),
    ROW(cBehaviourHeightenFromBase, kParticleBehaviourGroup),
    ROW(cBehaviourExpandFromCentre, kParticleBehaviourGroup),
    ROW(cBehaviourColourFade, kParticleBehaviourGroup),
    ROW(cBehaviourFadeInOut, kParticleBehaviourGroup),
    ROW(cBehaviourDelayedFadeInOut, kParticleBehaviourGroup),
    ROW(cBehaviourPlayAnimation, kParticleBehaviourGroup),
    ROW(cBehaviourLifetime, kParticleBehaviourGroup),
    ROW(cBehaviourEmissionRate, kParticleBehaviourGroup),
    ROW(cBehaviourEmissionRateRand, kParticleBehaviourGroup),
};
#undef ROW
constexpr int32_t kClassCount = static_cast<int32_t>(sizeof kClasses / sizeof kClasses[0]);
// Adding or removing a row stops the build until this number is changed too, so a row cannot get
// lost unnoticed.
static_assert(kClassCount == 35);

// -1 means no count is stored yet. The value is a constant, so it is in place before the
// initialiser of gRegisteredAtStart runs and reads it.
int32_t gRegistered = -1;

// Before main.
[[maybe_unused]] const int32_t gRegisteredAtStart = RegisterParticleClasses();

}  // namespace

int32_t RegisterParticleClasses() {
  if (gRegistered >= 0) return gRegistered;
  DynamicCreateManager* registry = DynamicCreateManager::GetInstance();
  // Nothing is stored on this path, so a later call tries the registration again.
  if (registry == nullptr) return 0;
  int32_t registered = 0;
  // A name the registry already holds counts as well, so the result is the number of rows
  // available by name, not the number newly added.
  for (const ParticleClass& c : kClasses)
    if (registry->RegisterClass(c.mpName, c.mpBase, c.mpCreate) || registry->IsRegistered(c.mpName)) ++registered;
  gRegistered = registered;
  return registered;
}

int32_t GetParticleClassCount() { return kClassCount; }

// Valid indices are 0 to 34; -1 and 35 both give null.
const char* GetParticleClassName(int32_t index) {
  return index >= 0 && index < kClassCount ? kClasses[index].mpName : nullptr;
}
