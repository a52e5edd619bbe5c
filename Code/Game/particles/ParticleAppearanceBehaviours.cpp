// The appearance behaviours (see ParticleAppearanceBehaviours.h).
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "particles/ParticleAppearanceBehaviours.h"

#include "Kiln/cVector.h"
#include "particles/cParticleSystem.h"

namespace {

using namespace ParticleChannel;

// The handle carries no type, so T has to match the kind the channel was bound with in Read: float
// for kChannelF32, uint32_t for kChannelARGB, cVector3 for kChannelVector3, int32_t for
// kChannelS32. The result is a reference into the record, so assigning to it changes the particle
// itself.
template <typename T>
T& At(char* record, cFieldLayout::Handle handle) {
  return cFieldLayout::Field<T>(record, handle);
}

// Binds the channels of names to handles, all of one kind.
bool BindAll(cParticleSystem* system, cFieldLayout::Handle* const* handles, const char* const* names, int count,
             const ParticleChannelKind& kind) {
  // handles[i] pairs with names[i], so both arrays must hold count entries in the same order. The
  // loop stops at the first failure and leaves the handles after it unbound; the Read methods then
  // return false before adding the behaviour.
  for (int i = 0; i < count; ++i)
    if (!system->BindChannel(*handles[i], names[i], kind)) return false;
  return true;
}

}  // namespace

// ---- Size -------------------------------------------------------------------------------------

bool cBehaviourWidenFromCentre::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char width[kNameBytes], rate[kNameBytes];
  // The key comes first, then the channel name that serves when the key is absent.
  ReadChannelName(serialiser, "WidthName", kWidth, width);
  ReadChannelName(serialiser, "WidthRateName", kWidthRate, rate);
  if (!system->BindChannel(mWidth, width, kChannelF32) || !system->BindChannel(mWidthRate, rate, kChannelF32))
    return false;
  // Added only once both channels are bound, so UpdateParticle never runs through this system with
  // an unbound handle. The other Read methods keep the same order.
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourWidenFromCentre::UpdateParticle(float seconds, char* record) {
  // Linear growth: width 1.0 with rate 2.0 becomes 2.0 after 0.5 seconds. Nothing clamps it, so a
  // negative rate can take the width below zero.
  At<float>(record, mWidth) += seconds * At<float>(record, mWidthRate);
  return true;
}

bool cBehaviourHeightenFromCentre::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char height[kNameBytes], rate[kNameBytes];
  ReadChannelName(serialiser, "HeightName", kHeight, height);
  ReadChannelName(serialiser, "HeightRateName", kHeightRate, rate);
  if (!system->BindChannel(mHeight, height, kChannelF32) || !system->BindChannel(mHeightRate, rate, kChannelF32))
    return false;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourHeightenFromCentre::UpdateParticle(float seconds, char* record) {
  // The position is left alone, so a centred quad grows equally up and down.
  At<float>(record, mHeight) += seconds * At<float>(record, mHeightRate);
  return true;
}

bool cBehaviourHeightenFromBase::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char height[kNameBytes], position[kNameBytes], rate[kNameBytes];
  ReadChannelName(serialiser, "HeightName", kHeight, height);
  ReadChannelName(serialiser, "PositionName", kPosition, position);
  ReadChannelName(serialiser, "HeightRateName", kHeightRate, rate);
  if (!system->BindChannel(mHeight, height, kChannelF32) ||
      !system->BindChannel(mPosition, position, kChannelVector3) ||
      !system->BindChannel(mHeightRate, rate, kChannelF32))
    return false;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourHeightenFromBase::UpdateParticle(float seconds, char* record) {
  // With rate 4 and 0.5 seconds the growth is 2. A quad of height 2 centred at y = 1 becomes
  // height 4 centred at y = 2, and its base stays at y = 0.
  const float growth = seconds * At<float>(record, mHeightRate);
  At<float>(record, mHeight) += growth;
  // The quad is centred on the position: half the growth keeps the base put.
  At<cVector3>(record, mPosition).y += growth * 0.5f;
  return true;
}

bool cBehaviourExpandFromCentre::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char width[kNameBytes], height[kNameBytes], rate[kNameBytes];
  ReadChannelName(serialiser, "WidthName", kWidth, width);
  ReadChannelName(serialiser, "HeightName", kHeight, height);
  ReadChannelName(serialiser, "ExpandRateName", kExpandRate, rate);
  cFieldLayout::Handle* handles[] = {&mWidth, &mHeight, &mExpandRate};
  const char* names[] = {width, height, rate};
  if (!BindAll(system, handles, names, 3, kChannelF32)) return false;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourExpandFromCentre::UpdateParticle(float seconds, char* record) {
  float& width = At<float>(record, mWidth);
  // Only the width is integrated; the height is then set equal to it. A particle that starts 2
  // wide and 1 high, with rate 1, is 2.5 by 2.5 after 0.5 seconds, so its own starting height is
  // lost at the first update.
  width += seconds * At<float>(record, mExpandRate);
  At<float>(record, mHeight) = width;
  return true;
}

// ---- Colour and fading ------------------------------------------------------------------------

bool cBehaviourColourFade::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char colour[kNameBytes], final[kNameBytes], life[kNameBytes], age[kNameBytes];
  ReadChannelName(serialiser, "ColourName", kColour, colour);
  ReadChannelName(serialiser, "FinalColourName", kFinalColour, final);
  ReadChannelName(serialiser, "LifeName", kLife, life);
  ReadChannelName(serialiser, "AgeName", kAge, age);
  // The start colour has no key of its own: it is bound under the fixed name kInitColour, while
  // the other two names can come from the data. The colours are bound apart from the times because
  // BindAll takes a single kind.
  cFieldLayout::Handle* colours[] = {&mStartColour, &mFinalColour, &mColour};
  const char* colourNames[] = {kInitColour, final, colour};
  cFieldLayout::Handle* times[] = {&mLife, &mAge};
  const char* timeNames[] = {life, age};
  if (!BindAll(system, colours, colourNames, 3, kChannelARGB) || !BindAll(system, times, timeNames, 2, kChannelF32))
    return false;
  system->AddBehaviour(this);
  return true;
}

// Saves the particle's colour before the first update overwrites it. UpdateParticle blends from
// this copy each time; blending from the live colour would compound the fade from frame to frame.
// The colour channel must therefore hold its starting value before Start runs.
void cBehaviourColourFade::Start(char* record) { At<uint32_t>(record, mStartColour) = At<uint32_t>(record, mColour); }

// The colour is computed afresh from age and life, so seconds plays no part and the result does
// not depend on the frame rate. This method reads the age but does not advance it.
bool cBehaviourColourFade::UpdateParticle(float seconds, char* record) {
  const float life = At<float>(record, mLife);
  // Without a life the particle is at its end.
  const float f = life > 0.0f ? At<float>(record, mAge) / life : 1.0f;
  const uint32_t from = At<uint32_t>(record, mStartColour), to = At<uint32_t>(record, mFinalColour);
  uint32_t colour = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const float start = static_cast<float>((from >> shift) & 0xFF);
    const float final = static_cast<float>((to >> shift) & 0xFF);
    // From 255 to 0 at f = 0.25 gives 191.25, stored as 191. Past the end of life f exceeds 1 and
    // the byte wraps: from 0 to 200 at f = 1.5 gives 300, stored as 44.
    colour |= ParticleLowByte(start * (1.0f - f) + final * f) << shift;
  }
  At<uint32_t>(record, mColour) = colour;
  return true;
}

// Must give the same colours as calling UpdateParticle on each record. It returns 0 and leaves the
// dead array untouched, as no particle ends here.
int32_t cBehaviourColourFade::UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t*) {
  const cFieldLayout::Handle lifeHandle = mLife, ageHandle = mAge, startHandle = mStartColour,
                             finalHandle = mFinalColour, colourHandle = mColour;
  int32_t k = 0;
#if defined(__SSE2__)
  // Four particles a step, one a lane, each channel (alpha, red, green,
  // blue) a lane vector of UpdateParticle's arithmetic; the finite and range
  // guard once for all of them. A step that fails it goes particle by
  // particle.
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  // These are the floats of largest magnitude below 2^31. Beyond the int32 range, and for NaN,
  // _mm_cvttps_epi32 yields 0x80000000 instead of a usable value, so only lanes strictly between
  // these limits take the fast path.
  const __m128 low = _mm_set1_ps(-2147483520.0f), high = _mm_set1_ps(2147483520.0f);
  const __m128i byteMask = _mm_set1_epi32(0xFF);
  for (; k + 4 <= count; k += 4) {
    char* const r0 = records[k];
    char* const r1 = records[k + 1];
    char* const r2 = records[k + 2];
    char* const r3 = records[k + 3];
    auto floats = [&](cFieldLayout::Handle h) {
      return _mm_setr_ps(At<float>(r0, h), At<float>(r1, h), At<float>(r2, h), At<float>(r3, h));
    };
    auto words = [&](cFieldLayout::Handle h) {
      return _mm_setr_epi32(int(At<uint32_t>(r0, h)), int(At<uint32_t>(r1, h)), int(At<uint32_t>(r2, h)),
                            int(At<uint32_t>(r3, h)));
    };
    const __m128 lives = floats(lifeHandle);
    const __m128 positive = _mm_cmpgt_ps(lives, zero);  // false for NaN
    // Every lane is divided, even one whose life is 0. The mask then discards that lane's infinity
    // or NaN and puts 1.0 in its place, which is the scalar code's choice for a particle without a
    // life.
    const __m128 f =
        _mm_or_ps(_mm_and_ps(positive, _mm_div_ps(floats(ageHandle), lives)), _mm_andnot_ps(positive, one));
    const __m128 keep = _mm_sub_ps(one, f);
    const __m128i starts = words(startHandle), finals = words(finalHandle);
    // Comparing zero with itself sets every bit, so all four lanes start as valid and each
    // channel's check can only clear them.
    __m128 inside = _mm_cmpeq_ps(zero, zero);
    __m128i colours = _mm_setzero_si128();
    for (int shift = 24; shift >= 0; shift -= 8) {
      const __m128i by = _mm_cvtsi32_si128(shift);
      const __m128 start = _mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(starts, by), byteMask));
      const __m128 final = _mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(finals, by), byteMask));
      const __m128 lane = _mm_add_ps(_mm_mul_ps(start, keep), _mm_mul_ps(final, f));
      inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmpgt_ps(lane, low), _mm_cmplt_ps(lane, high)));
      // The conversion truncates toward zero and the mask keeps the low byte, so 300 becomes 44
      // and -1.5 becomes 255. The byte then goes back to the position it was read from.
      colours = _mm_or_si128(colours, _mm_sll_epi32(_mm_and_si128(_mm_cvttps_epi32(lane), byteMask), by));
    }
    // 15 means all four lanes passed for all four channels. No record has been written yet, so
    // UpdateParticle starts from unchanged data when the group falls back.
    if (_mm_movemask_ps(inside) != 15) {
      for (int j = 0; j < 4; ++j) UpdateParticle(seconds, records[k + j]);
      continue;
    }
    alignas(16) uint32_t colour[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(colour), colours);
    At<uint32_t>(r0, colourHandle) = colour[0];
    At<uint32_t>(r1, colourHandle) = colour[1];
    At<uint32_t>(r2, colourHandle) = colour[2];
    At<uint32_t>(r3, colourHandle) = colour[3];
  }
#endif
  // Finishes what is left after the groups of four: with 10 records, the last 2. Without SSE2, k
  // is still 0 and this loop handles them all.
  for (; k < count; ++k) UpdateParticle(seconds, records[k]);
  return 0;
}

float cBehaviourFadeInOut::FadeAt(float life, float age, float fadeIn, float fadeOut) {
  // A fade of no time is instant: fully in from the start, out at the end.
  const float in = fadeIn > 0.0f ? age / fadeIn : 1.0f;
  // Once age passes life, life - age is negative and the clamp below turns it into 0, so an
  // overdue particle stays invisible.
  const float out = fadeOut > 0.0f ? (life - age) / fadeOut : (age < life ? 1.0f : 0.0f);
  // The smaller ramp wins. With life 4, fade-in 1 and fade-out 2, age 0.5 gives min(0.5, 1.75) =
  // 0.5 and age 3 gives min(3, 0.5) = 0.5. When the ramps overlap, full strength is never reached:
  // life 1 with both fades 1 peaks at 0.5.
  float fade = in < out ? in : out;
  if (fade < 0.0f) fade = 0.0f;
  if (fade > 1.0f) fade = 1.0f;
  return fade;
}

bool cBehaviourFadeInOut::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char life[kNameBytes], age[kNameBytes], fade[kNameBytes], in[kNameBytes], out[kNameBytes];
  ReadChannelName(serialiser, "LifeName", kLife, life);
  ReadChannelName(serialiser, "AgeName", kAge, age);
  ReadChannelName(serialiser, "FadeName", kFade, fade);
  ReadChannelName(serialiser, "FadeInTimeName", kFadeInTime, in);
  ReadChannelName(serialiser, "FadeOutTimeName", kFadeOutTime, out);
  cFieldLayout::Handle* handles[] = {&mLife, &mAge, &mFade, &mFadeInTime, &mFadeOutTime};
  const char* names[] = {life, age, fade, in, out};
  if (!BindAll(system, handles, names, 5, kChannelF32)) return false;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourFadeInOut::UpdateParticle(float seconds, char* record) {
  // The fade is overwritten, not scaled, so any value another writer left in this channel is lost.
  At<float>(record, mFade) = FadeAt(At<float>(record, mLife), At<float>(record, mAge), At<float>(record, mFadeInTime),
                                    At<float>(record, mFadeOutTime));
  return true;
}

int32_t cBehaviourFadeInOut::UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t*) {
  const cFieldLayout::Handle fade = mFade, life = mLife, age = mAge, in = mFadeInTime, out = mFadeOutTime;
  int32_t k = 0;
#if defined(__SSE2__)
  // Four particles a step, one a lane, as FadeAt: each choice a mask, and
  // min and max in the operand order that gives FadeAt's results for NaN
  // and signed zeros too.
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  for (; k + 4 <= count; k += 4) {
    char* const r0 = records[k];
    char* const r1 = records[k + 1];
    char* const r2 = records[k + 2];
    char* const r3 = records[k + 3];
    auto floats = [&](cFieldLayout::Handle h) {
      return _mm_setr_ps(At<float>(r0, h), At<float>(r1, h), At<float>(r2, h), At<float>(r3, h));
    };
    const __m128 l = floats(life), a = floats(age), fi = floats(in), fo = floats(out);
    const __m128 hasIn = _mm_cmpgt_ps(fi, zero), hasOut = _mm_cmpgt_ps(fo, zero);
    const __m128 fadeIn = _mm_or_ps(_mm_and_ps(hasIn, _mm_div_ps(a, fi)), _mm_andnot_ps(hasIn, one));
    // ANDing the comparison mask with the bits of 1.0 gives exactly 1.0 while age is below life
    // and 0.0 otherwise.
    const __m128 instant = _mm_and_ps(_mm_cmplt_ps(a, l), one);
    const __m128 fadeOut =
        _mm_or_ps(_mm_and_ps(hasOut, _mm_div_ps(_mm_sub_ps(l, a), fo)), _mm_andnot_ps(hasOut, instant));
    // min(x, y) is x < y ? x : y; max(0, x) is 0 > x ? 0 : x.
    alignas(16) float fades[4];
    // The constants must stay the first operands. The SSE min and max return the second operand
    // when either is NaN, so a NaN fade passes through as it does in FadeAt; with the operands of
    // the max swapped it would become 0.
    _mm_store_ps(fades, _mm_min_ps(one, _mm_max_ps(zero, _mm_min_ps(fadeIn, fadeOut))));
    At<float>(r0, fade) = fades[0];
    At<float>(r1, fade) = fades[1];
    At<float>(r2, fade) = fades[2];
    At<float>(r3, fade) = fades[3];
  }
#endif
  for (; k < count; ++k)
    At<float>(records[k], fade) = FadeAt(At<float>(records[k], life), At<float>(records[k], age),
                                         At<float>(records[k], in), At<float>(records[k], out));
  return 0;
}

bool cBehaviourDelayedFadeInOut::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char life[kNameBytes], age[kNameBytes], fade[kNameBytes], delay[kNameBytes], in[kNameBytes], out[kNameBytes];
  ReadChannelName(serialiser, "LifeName", kLife, life);
  ReadChannelName(serialiser, "AgeName", kAge, age);
  ReadChannelName(serialiser, "FadeName", kFade, fade);
  ReadChannelName(serialiser, "DelayName", kDelay, delay);
  ReadChannelName(serialiser, "FadeInTimeName", kFadeInTime, in);
  ReadChannelName(serialiser, "FadeOutTimeName", kFadeOutTime, out);
  cFieldLayout::Handle* handles[] = {&mLife, &mAge, &mFade, &mDelay, &mFadeInTime, &mFadeOutTime};
  const char* names[] = {life, age, fade, delay, in, out};
  if (!BindAll(system, handles, names, 6, kChannelF32)) return false;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourDelayedFadeInOut::UpdateParticle(float seconds, char* record) {
  // A reference, because the countdown lives in the particle's own record. It is used up as it
  // runs, so each new particle needs its delay set again.
  float& delay = At<float>(record, mDelay);
  // The fade is hidden before the delay is reduced, so the update in which the delay runs out
  // still shows 0. A delay of 0.1 with steps of 0.04 hides three updates, and the fourth is the
  // first to fade.
  if (delay > 0.0f) {
    At<float>(record, mFade) = 0.0f;
    delay -= seconds;
    return true;
  }
  // The delay does not shift the age. If the age has kept running meanwhile, the fade joins its
  // curve partway: at age 1 with a fade-in of 2 it appears at 0.5, not 0.
  At<float>(record, mFade) =
      cBehaviourFadeInOut::FadeAt(At<float>(record, mLife), At<float>(record, mAge), At<float>(record, mFadeInTime),
                                  At<float>(record, mFadeOutTime));
  return true;
}

// ---- Animation --------------------------------------------------------------------------------

bool cBehaviourPlayAnimation::Read(cParticleSystem* system, cSerialiser* serialiser) {
  // The three channel names are fixed here; nothing is read from the serialiser.
  if (!system->BindChannel(mAge, kAge, kChannelF32) || !system->BindChannel(mLife, kLife, kChannelF32) ||
      !system->BindChannel(mIndex, kIndex, kChannelS32))
    return false;
  // Kept so that each update can ask for the renderer's current frame count. The system must
  // therefore outlive any update of this behaviour.
  mpSystem = system;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourPlayAnimation::UpdateParticle(float seconds, char* record) {
  const cParticleRendererBase* renderer = mpSystem->GetRenderer();
  int32_t frames = renderer != nullptr ? renderer->GetFrameCount() : 1;
  // Keeps frames - 1 from going negative, so the index is at least 0 even when the renderer
  // reports no frames.
  if (frames < 1) frames = 1;
  const float life = At<float>(record, mLife);
  // Without a life the animation has ended.
  const int32_t v =
      life > 0.0f ? ParticleTruncate(At<float>(record, mAge) / life * static_cast<float>(frames)) : frames - 1;
  // With 8 frames and life 2, age 0.5 gives frame 2. At age 2 the product is 8, one past the end,
  // so it is held at 7; the last frame also stays up for any later age, and a negative age shows
  // frame 0.
  At<int32_t>(record, mIndex) = v < 0 ? 0 : (v < frames - 1 ? v : frames - 1);
  return true;
}
