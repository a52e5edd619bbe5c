// The textured span loop with AVX-512 (F and BW), chosen at run time.
#include <algorithm>
#include <bit>
#include <cstring>

#include "Platform/GraphicsRasterAvx2.h"
#include "Platform/GraphicsRasterLocal.h"

namespace Platform {
using namespace raster;
namespace raster {

#if defined(ZORVEX_RASTER_AVX2)

// ---- The textured span loop on AVX-512 ---------------------------------------------------
// The lane-generic loop (GraphicsRasterLanes.h) for one triangle's span,
// sixteen pixels at a time, reading the triangle's constants that
// PrepareTexturedAvx2 made (each widened to sixteen lanes as it is read).
// Pairs of spans keep the AVX2 loop. The file is built without contraction,
// so no product is fused into a sum here either.

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx2,popcnt")
// The compiler's own AVX-512 headers start some results from an undefined
// register, which its flow analysis takes for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

}  // namespace raster
}  // namespace Platform
#include "Platform/GraphicsRasterLanes.h"
namespace Platform {
namespace raster {

namespace {

// The AVX-512 set's lanes for the lane-generic loop (GraphicsRasterLanes.h):
// sixteen 32-bit lanes, masks in mask registers. The triangle's eight-lane
// constants are widened by repeating them (each holds one value).
struct Avx512Lanes {
  static constexpr int kWidth = 16;
  using F = __m512;
  using I = __m512i;
  using M = __mmask16;

  static F SetF(float v) { return _mm512_set1_ps(v); }
  static I SetI32(int v) { return _mm512_set1_epi32(v); }
  static I SetI16(int v) { return _mm512_set1_epi16(int16_t(v)); }
  static F Wide(__m256 v) { return _mm512_castpd_ps(_mm512_broadcast_f64x4(_mm256_castps_pd(v))); }
  static I Wide(__m256i v) { return _mm512_broadcast_i64x4(v); }
  // A constant of all ones or all zeros as all sixteen lanes or none.
  static M WideMask(__m256i v) { return _mm256_testz_si256(v, v) ? 0 : 0xFFFF; }
  static lanes::LevelLanes<Avx512Lanes> Level(const LevelLanes8& l) { return lanes::LevelLanes<Avx512Lanes>(l); }
  static I LaneIndices() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }
  static M NoLanes() { return 0; }

  static F AddF(F a, F b) { return _mm512_add_ps(a, b); }
  static F SubF(F a, F b) { return _mm512_sub_ps(a, b); }
  static F MulF(F a, F b) { return _mm512_mul_ps(a, b); }
  static F DivF(F a, F b) { return _mm512_div_ps(a, b); }
  static F MinF(F a, F b) { return _mm512_min_ps(a, b); }
  static F MaxF(F a, F b) { return _mm512_max_ps(a, b); }
  static I TruncateF(F v) { return _mm512_cvttps_epi32(v); }
  static F ToFloat(I v) { return _mm512_cvtepi32_ps(v); }
  static M GreaterF(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
  static M LessF(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }

  static I And(I a, I b) { return _mm512_and_si512(a, b); }
  static I Or(I a, I b) { return _mm512_or_si512(a, b); }
  static I AndNot(I a, I b) { return _mm512_andnot_si512(a, b); }  // ~a & b
  static I AddI32(I a, I b) { return _mm512_add_epi32(a, b); }
  static I SubI32(I a, I b) { return _mm512_sub_epi32(a, b); }
  static I MinI32(I a, I b) { return _mm512_min_epi32(a, b); }
  static I MaxI32(I a, I b) { return _mm512_max_epi32(a, b); }
  static I MulloI32(I a, I b) { return _mm512_mullo_epi32(a, b); }
  static I SrliI32(I v, unsigned n) { return _mm512_srli_epi32(v, n); }
  static I SlliI32(I v, unsigned n) { return _mm512_slli_epi32(v, n); }
  static I SraiI32(I v, unsigned n) { return _mm512_srai_epi32(v, n); }
  static I AddI16(I a, I b) { return _mm512_add_epi16(a, b); }
  static I SubI16(I a, I b) { return _mm512_sub_epi16(a, b); }
  static I MulloI16(I a, I b) { return _mm512_mullo_epi16(a, b); }
  static I MulhiU16(I a, I b) { return _mm512_mulhi_epu16(a, b); }
  static I SrliI16(I v, unsigned n) { return _mm512_srli_epi16(v, n); }
  static I MinU8(I a, I b) { return _mm512_min_epu8(a, b); }
  static I MaxU8(I a, I b) { return _mm512_max_epu8(a, b); }
  static I SubsU8(I a, I b) { return _mm512_subs_epu8(a, b); }

  static M Greater(I a, I b) { return _mm512_cmpgt_epi32_mask(a, b); }
  static M Equal(I a, I b) { return _mm512_cmpeq_epi32_mask(a, b); }
  static M AndM(M a, M b) { return M(a & b); }
  static M OrM(M a, M b) { return M(a | b); }
  static uint32_t Bits(M m) { return m; }
  static bool All(M m) { return m == 0xFFFF; }
  static M FromBits(uint32_t bits) { return M(bits); }
  static I Select(M m, I v) { return _mm512_maskz_mov_epi32(m, v); }        // v where m, else 0
  static F BlendF(M m, F a, F b) { return _mm512_mask_blend_ps(m, a, b); }  // b where m
  static I BlendI(M m, I a, I b) { return _mm512_mask_blend_epi32(m, a, b); }
  static I BlendEvenI16(I a, I b) { return _mm512_mask_blend_epi16(0x55555555u, a, b); }  // b's even 16-bit lanes
  static bool NoneOf(I a, I b) { return _mm512_test_epi32_mask(a, b) == 0; }              // a & b == 0

  static I Load(const void* p) { return _mm512_loadu_si512(p); }
  static void Store(void* p, I v) { _mm512_storeu_si512(p, v); }
  static I LoadMasked(const int32_t* p, M m) { return _mm512_maskz_loadu_epi32(m, p); }
  static void StoreMasked(int32_t* p, M m, I v) { _mm512_mask_storeu_epi32(p, m, v); }

  // The left and right texels of sixteen rows of footprints, as the AVX2
  // set loads eight.
  [[gnu::always_inline]] static void Texels(const uint8_t* bits, const int32_t* rows, const int32_t* across,
                                            bool adjacent, I* left, I* right) {
    if (adjacent) [[likely]] {
      auto pair = [&](int i) {
        return _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + rows[i]))),
                         reinterpret_cast<const double*>(bits + rows[i + 1])));
      };
      auto four = [&](int i) {
        return _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_set_m128i(pair(i + 4), pair(i))),
                                  _mm256_set_m128i(pair(i + 12), pair(i + 8)), 1);
      };
      const __m512 a = _mm512_castsi512_ps(four(0));
      const __m512 b = _mm512_castsi512_ps(four(2));
      *left = _mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
      *right = _mm512_castps_si512(_mm512_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
      return;
    }
    const __m512i offsets = _mm512_loadu_si512(rows);
    const __m512i steps = _mm512_loadu_si512(across);
    *left = _mm512_i32gather_epi32(offsets, bits, 1);
    *right = _mm512_i32gather_epi32(_mm512_add_epi32(offsets, steps), bits, 1);
  }
};

}  // namespace

TexturedChunkLoop TexturedLoopForAvx512(int addressing, bool two, bool texels) {
  return LoopByAddressing<lanes::ChunkLoops<Avx512Lanes>>(addressing, two, texels);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#endif

}  // namespace raster

}  // namespace Platform
