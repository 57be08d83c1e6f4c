// Compiled for AVX2 with FMA (see cmake/ProjectOptions.cmake); called only when
// simd::activeLevel() is fma. The same kernel as reduction_gains_avx2.cpp with its multiply
// and add steps fused; reduction_gains_loops.h shows why its error bound still holds.
#include "ambrel/reduction_gains_four_lanes.h"

namespace ambrel::corekernels {
namespace {

using W = FourLanes<true>;

} // namespace
} // namespace ambrel::corekernels

#include "ambrel/reduction_gains_loops.h"

std::size_t ambrel::corekernels::reductionGainsFma(const double* envelopes, std::size_t length,
                                                   const ReductionLaw& law, const double* left, const double* right,
                                                   double makeup, const float* pairs, double* gains,
                                                   float* outLeft, float* outRight) {
    return reductionGains(envelopes, length, law, left, right, makeup, pairs, gains, outLeft, outRight);
}
