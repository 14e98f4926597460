// The oscillators' inner loop with AVX2: four lanes, masks held in the lanes' sign bits.

#include <immintrin.h>

#include "spectra/oscillator_kernel.h"

namespace tav {

namespace {

// Supplies the lane operations that stepBlockWith is written against, four doubles per vector, so
// the shared kernel runs four oscillators at once.
struct Avx2Ops {
  using V = __m256d;
  using M = __m256d;  // a lane is set where its sign bit is
  static constexpr std::size_t W = 4;
  static V load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, V x) { _mm256_storeu_pd(p, x); }
  static V splat(double x) { return _mm256_set1_pd(x); }
  static V add(V a, V b) { return _mm256_add_pd(a, b); }
  static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  static V div(V a, V b) { return _mm256_div_pd(a, b); }
  // Flipping only the sign bit gives the same bits as scalar negation, zeros and NaNs included.
  static V neg(V a) { return _mm256_xor_pd(a, _mm256_set1_pd(-0.0)); }
  static V sqrt(V a) { return _mm256_sqrt_pd(a); }
  static V abs(V a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
  static V larger(V size, V peak) {
    // The ordered compare is false for NaN, so such a lane keeps peak, as the scalar ternary does.
    return _mm256_blendv_pd(peak, size, _mm256_cmp_pd(size, peak, _CMP_GT_OQ));
  }
  static M greater(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static M equal(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  // The xor's sign bit is set exactly where the signs differ; the other bits don't matter, since
  // masks are read only by their sign bits.
  static M signsDiffer(V a, V b) { return _mm256_xor_pd(a, b); }
  static M both(M a, M b) { return _mm256_and_pd(a, b); }
  static M either(M a, M b) { return _mm256_or_pd(a, b); }
  static M negate(M a) { return _mm256_xor_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(-1))); }
  static M none() { return _mm256_setzero_pd(); }
  static bool any(M m) { return _mm256_movemask_pd(m) != 0; }
  static unsigned lanes(M m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
  // blendv takes its second operand where the mask is set, hence the swapped order.
  static V select(M m, V a, V b) { return _mm256_blendv_pd(b, a, m); }
};

}  // namespace

void stepBlockAvx2(const KernelBlock& block) {
  stepBlockWith<Avx2Ops>(block);
}

}  // namespace tav
