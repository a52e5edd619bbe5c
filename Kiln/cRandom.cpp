// cRandom: the exponential draw and the shared plus-minus generator.
#include "Kiln/cRandom.h"

namespace {

constexpr float kLn2 = 0.6931472f;
constexpr int kTermCount = 8;
// q[k] = Σ_{j=1..k} (ln 2)^j / j!, k = 1 to 8 (index 0 is q[1]).
constexpr float kPartialSums[kTermCount] = {0.6931472f, 0.9333737f, 0.9888778f, 0.9984959f,
                                            0.9998293f, 0.9999833f, 0.9999986f, 0.9999999f};

}  // namespace

float cRandom::GetExponential() {
  // A zero seed would make u 0, which doubling never lifts above 1, and the loop below would not
  // end.
  do {
    Step();
  } while (mSeed == 0);
  float u = static_cast<float>(static_cast<int32_t>(mSeed)) / 536870912.0f;  // (0, 2)
  float a = 0.0f;
  // Each doubling adds ln 2: u = 0.3 becomes 1.2 after two, leaving a = 1.386 and u = 0.2, so
  // 1.586 is returned.
  while (u <= 1.0f) {
    a += kLn2;
    u += u;
  }
  u -= 1.0f;
  if (u <= kLn2) return a + u;

  float m = GetFloat(1.0f);
  const float second = GetFloat(1.0f);
  if (second < m) m = second;
  // Keeps the smallest draw, adding one for each partial sum u exceeds; the bound on k ends the
  // loop at the table's last entry.
  for (int k = 2; k <= kTermCount && u > kPartialSums[k - 1]; ++k) {
    Step();
    const float next = static_cast<float>(static_cast<int32_t>(mSeed)) / 1073741824.0f;
    if (next < m) m = next;
  }
  return a + m * kLn2;
}

cRandom& PlusMinusRandom() {
  thread_local cRandom generator;
  return generator;
}

float RandomPlusMinus(float x) { return PlusMinusRandom().RandomPlusMinus(x); }
