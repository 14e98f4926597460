// The oscillators' inner loop with AVX-512: eight lanes, masks in mask registers.

#include <immintrin.h>

#include "spectra/oscillator_kernel.h"

namespace tav {

namespace {

struct Avx512Ops {
  using V = __m512d;
  using M = __mmask8;
  static constexpr std::size_t W = 8;
  static V load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, V x) { _mm512_storeu_pd(p, x); }
  static V splat(double x) { return _mm512_set1_pd(x); }
  static V add(V a, V b) { return _mm512_add_pd(a, b); }
  static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
  static V div(V a, V b) { return _mm512_div_pd(a, b); }
  // Xor with INT64_MIN flips only the sign bit, matching scalar negation bit for bit.
  static V neg(V a) {
    return _mm512_castsi512_pd(
        _mm512_xor_si512(_mm512_castpd_si512(a), _mm512_set1_epi64(INT64_MIN)));
  }
  // With all eight mask bits set, every lane gets its square root, as with an unmasked one.
  static V sqrt(V a) { return _mm512_maskz_sqrt_pd(static_cast<__mmask8>(0xFF), a); }
  static V abs(V a) { return _mm512_abs_pd(a); }
  static V larger(V size, V peak) {
    // mask_blend takes its third operand where the mask is set, so size wins only where it is
    // strictly greater; a NaN size leaves peak.
    return _mm512_mask_blend_pd(_mm512_cmp_pd_mask(size, peak, _CMP_GT_OQ), peak, size);
  }
  static M greater(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static M equal(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static M signsDiffer(V a, V b) {
    // movepi64_mask gathers each lane's top bit of the xor, so a lane is set exactly where the
    // signs differ.
    return _mm512_movepi64_mask(_mm512_xor_si512(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
  }
  static M both(M a, M b) { return static_cast<M>(a & b); }
  static M either(M a, M b) { return static_cast<M>(a | b); }
  // The mask has one bit per lane, so complementing it flips all eight lanes and nothing more.
  static M negate(M a) { return static_cast<M>(~a); }
  static M none() { return 0; }
  static bool any(M m) { return m != 0; }
  // Lane i is bit i, the same layout the AVX2 movemask gives.
  static unsigned lanes(M m) { return m; }
  static V select(M m, V a, V b) { return _mm512_mask_blend_pd(m, b, a); }
};

}  // namespace

void stepBlockAvx512(const KernelBlock& block) {
  stepBlockWith<Avx512Ops>(block);
}

}  // namespace tav
