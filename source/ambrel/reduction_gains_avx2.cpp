// Compiled for AVX2 without FMA (see cmake/ProjectOptions.cmake); called only when
// simd::activeLevel() is avx2 or above. The kernel and its error bound are in
// reduction_gains_loops.h.
#include "ambrel/reduction_gains_four_lanes.h"

namespace ambrel::corekernels {
namespace {

using W = FourLanes<false>;

} // namespace
} // namespace ambrel::corekernels

#include "ambrel/reduction_gains_loops.h"

std::size_t ambrel::corekernels::reductionGainsAvx2(const double* envelopes, std::size_t length,
                                                    const ReductionLaw& law, const double* left, const double* right,
                                                    double makeup, const float* pairs, double* gains,
                                                    float* outLeft, float* outRight) {
    return reductionGains(envelopes, length, law, left, right, makeup, pairs, gains, outLeft, outRight);
}
