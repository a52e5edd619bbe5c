// The contact emission of the breakable-object effects.
#include "world/TrashContactEmission.h"

#include <algorithm>
#include <cmath>

#include "Kiln/cMatrix33.h"
#include "physics/body/BodyContact.h"
#include "world/TrashEffect.h"
#include "world/TrashObject.h"

namespace {

// The test is on 3 × (a + b), so capped speeds that sum to less than 0.025 emit nothing and draw
// no random number.
constexpr float kMinimumRate = 0.075f;
constexpr float kMinimumSpeed = 0.0022347222f;

float Fraction(cRandom& random) { return static_cast<float>(random.NextSeed()) / 1073741824.0f; }

bool IsFinite(const cVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

void EmitTrashContact(TrashEffect& effect, cRandom& random, const BodyContact& contact, const cVector3& tangential,
                      float tangentialSpeed, const cVector3& normal, float normalSpeed) {
  if (effect.mpOwner == nullptr) return;
  const cPhysicsBody& body = effect.mpOwner->GetLightBody();
  const cVector3 u = body.mLinearVelocity;
  // A NaN or infinite speed would give particles of no place.
  if (!std::isfinite(tangentialSpeed) || !std::isfinite(normalSpeed) || !IsFinite(u)) return;
  const float a = std::min(tangentialSpeed, 100.0f);
  // A normal speed of 1 adds nothing, 1.5 adds 0.9, and from about 167 up the cap of 100 holds.
  const float b = normalSpeed <= 1.0f ? 0.0f : std::min(0.6f * normalSpeed, 100.0f);
  const float f = 3.0f * (a + b);
  if (f < kMinimumRate) return;
  // Each pass takes 1 off p, so with draws from 0 up to 1 a p of 2.3 gives two particles and a
  // third three times in ten.
  float p = effect.mIntensity * f;
  const float k = std::max(0.15f * (tangentialSpeed + normalSpeed), kMinimumSpeed);
  const cVector3& d = contact.mNormal;
  while (Fraction(random) < p) {
    const float j1 = Fraction(random) * 0.1f - 0.05f;
    const float j2 = Fraction(random) * 0.1f - 0.05f;
    const cVector3 position = body.mPosition + contact.mOffset * 0.8f + cVector3(0.0f, j1, j2) * body.mRotation;
    const float q1 = Fraction(random) * 2.0f - 1.0f;
    const float q2 = Fraction(random) * 2.0f - 1.0f;
    const float q3 = Fraction(random) * 2.0f - 1.0f;
    cVector3 v = u * 0.96f + cVector3(q1, q2, q3) * k;
    // The speed along d is taken out and 1.05 × k put in its place, so the random part cannot push
    // the particle into the surface. This relies on d having unit length.
    v = v - d * v.Dot(d);
    v = v + d * (1.05f * k);
    v = v - u * (Fraction(random) + 0.1f);
    const float size = 0.045f - (Fraction(random) - 0.5f) * 0.045f;
    effect.EmitOne(position, v, size);
    p -= 1.0f;
  }
}
