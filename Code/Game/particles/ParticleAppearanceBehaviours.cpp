// The appearance behaviours (see ParticleAppearanceBehaviours.h).
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "particles/ParticleAppearanceBehaviours.h"

#include "Kiln/cVector.h"
#include "particles/cParticleSystem.h"

namespace {

using namespace ParticleChannel;

template <typename T>
T& At(char* record, cFieldLayout::Handle handle) {
  return cFieldLayout::Field<T>(record, handle);
}

// Binds the channels of names to handles, all of one kind.
bool BindAll(cParticleSystem* system, cFieldLayout::Handle* const* handles, const char* const* names, int count,
             const ParticleChannelKind& kind) {
  for (int i = 0; i < count; ++i)
    if (!system->BindChannel(*handles[i], names[i], kind)) return false;
  return true;
}

}  // namespace

// ---- Size -------------------------------------------------------------------------------------

bool cBehaviourWidenFromCentre::Read(cParticleSystem* system, cSerialiser* serialiser) {
  char width[kNameBytes], rate[kNameBytes];
  ReadChannelName(serialiser, "WidthName", kWidth, width);
  ReadChannelName(serialiser, "WidthRateName", kWidthRate, rate);
  if (!system->BindChannel(mWidth, width, kChannelF32) || !system->BindChannel(mWidthRate, rate, kChannelF32))
    return false;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourWidenFromCentre::UpdateParticle(float seconds, char* record) {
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
  cFieldLayout::Handle* colours[] = {&mStartColour, &mFinalColour, &mColour};
  const char* colourNames[] = {kInitColour, final, colour};
  cFieldLayout::Handle* times[] = {&mLife, &mAge};
  const char* timeNames[] = {life, age};
  if (!BindAll(system, colours, colourNames, 3, kChannelARGB) || !BindAll(system, times, timeNames, 2, kChannelF32))
    return false;
  system->AddBehaviour(this);
  return true;
}

void cBehaviourColourFade::Start(char* record) { At<uint32_t>(record, mStartColour) = At<uint32_t>(record, mColour); }

bool cBehaviourColourFade::UpdateParticle(float seconds, char* record) {
  const float life = At<float>(record, mLife);
  // Without a life the particle is at its end.
  const float f = life > 0.0f ? At<float>(record, mAge) / life : 1.0f;
  const uint32_t from = At<uint32_t>(record, mStartColour), to = At<uint32_t>(record, mFinalColour);
  uint32_t colour = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const float start = static_cast<float>((from >> shift) & 0xFF);
    const float final = static_cast<float>((to >> shift) & 0xFF);
    colour |= ParticleLowByte(start * (1.0f - f) + final * f) << shift;
  }
  At<uint32_t>(record, mColour) = colour;
  return true;
}

void cBehaviourColourFade::UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t* dead) {
  const cFieldLayout::Handle lifeHandle = mLife, ageHandle = mAge, startHandle = mStartColour,
                             finalHandle = mFinalColour, colourHandle = mColour;
  for (int32_t k = 0; k < count; ++k) {
    if (dead[k]) continue;
    char* record = records[k];
    const float life = At<float>(record, lifeHandle);
    const float f = life > 0.0f ? At<float>(record, ageHandle) / life : 1.0f;
    const uint32_t from = At<uint32_t>(record, startHandle), to = At<uint32_t>(record, finalHandle);
    // Four lanes (blue, green, red, alpha) of UpdateParticle's arithmetic;
    // the finite and range guard once for all four.
    uint32_t colour = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    auto channels = [&](uint32_t argb) {
      return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(argb)), zero), zero));
    };
    const __m128 lanes =
        _mm_add_ps(_mm_mul_ps(channels(from), _mm_set1_ps(1.0f - f)), _mm_mul_ps(channels(to), _mm_set1_ps(f)));
    const __m128 inside = _mm_and_ps(_mm_cmpgt_ps(lanes, _mm_set1_ps(-2147483520.0f)),
                                     _mm_cmplt_ps(lanes, _mm_set1_ps(2147483520.0f)));  // false for NaN
    if (_mm_movemask_ps(inside) == 15) {
      const __m128i bytes = _mm_and_si128(_mm_cvttps_epi32(lanes), _mm_set1_epi32(0xFF));
      colour = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(bytes, zero), zero)));
    } else {
      float values[4];
      _mm_storeu_ps(values, lanes);
      for (int lane = 0; lane < 4; ++lane) colour |= ParticleLowByte(values[lane]) << (8 * lane);
    }
#else
    for (int shift = 24; shift >= 0; shift -= 8) {
      const float start = static_cast<float>((from >> shift) & 0xFF);
      const float final = static_cast<float>((to >> shift) & 0xFF);
      colour |= ParticleLowByte(start * (1.0f - f) + final * f) << shift;
    }
#endif
    At<uint32_t>(record, colourHandle) = colour;
  }
}

float cBehaviourFadeInOut::FadeAt(float life, float age, float fadeIn, float fadeOut) {
  // A fade of no time is instant: fully in from the start, out at the end.
  const float in = fadeIn > 0.0f ? age / fadeIn : 1.0f;
  const float out = fadeOut > 0.0f ? (life - age) / fadeOut : (age < life ? 1.0f : 0.0f);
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
  At<float>(record, mFade) = FadeAt(At<float>(record, mLife), At<float>(record, mAge), At<float>(record, mFadeInTime),
                                    At<float>(record, mFadeOutTime));
  return true;
}

void cBehaviourFadeInOut::UpdateRecords(float seconds, char* const* records, int32_t count, uint8_t* dead) {
  const cFieldLayout::Handle fade = mFade, life = mLife, age = mAge, in = mFadeInTime, out = mFadeOutTime;
  for (int32_t k = 0; k < count; ++k)
    if (!dead[k])
      At<float>(records[k], fade) = FadeAt(At<float>(records[k], life), At<float>(records[k], age),
                                           At<float>(records[k], in), At<float>(records[k], out));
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
  float& delay = At<float>(record, mDelay);
  if (delay > 0.0f) {
    At<float>(record, mFade) = 0.0f;
    delay -= seconds;
    return true;
  }
  At<float>(record, mFade) =
      cBehaviourFadeInOut::FadeAt(At<float>(record, mLife), At<float>(record, mAge), At<float>(record, mFadeInTime),
                                  At<float>(record, mFadeOutTime));
  return true;
}

// ---- Animation --------------------------------------------------------------------------------

bool cBehaviourPlayAnimation::Read(cParticleSystem* system, cSerialiser* serialiser) {
  if (!system->BindChannel(mAge, kAge, kChannelF32) || !system->BindChannel(mLife, kLife, kChannelF32) ||
      !system->BindChannel(mIndex, kIndex, kChannelS32))
    return false;
  mpSystem = system;
  system->AddBehaviour(this);
  return true;
}

bool cBehaviourPlayAnimation::UpdateParticle(float seconds, char* record) {
  const cParticleRendererBase* renderer = mpSystem->GetRenderer();
  int32_t frames = renderer != nullptr ? renderer->GetFrameCount() : 1;
  if (frames < 1) frames = 1;
  const float life = At<float>(record, mLife);
  // Without a life the animation has ended.
  const int32_t v =
      life > 0.0f ? ParticleTruncate(At<float>(record, mAge) / life * static_cast<float>(frames)) : frames - 1;
  At<int32_t>(record, mIndex) = v < 0 ? 0 : (v < frames - 1 ? v : frames - 1);
  return true;
}
