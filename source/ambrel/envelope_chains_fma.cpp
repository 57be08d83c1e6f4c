// Compiled for AVX2 with FMA (every *_fma.cpp is, see cmake/ProjectOptions.cmake); called
// only when simd::activeLevel() is fma or above. No proof of a bound is needed here: every
// stored envelope is the x87 step's own result, and a prediction is kept only where it has
// the same bits (envelope_chains.h).
#include "ambrel/envelope_chains.h"

#include "ambrel/extended_precision.h"
#include "ambrel/gain_law.h"

#include <cstdint>
#include <immintrin.h>

namespace ambrel::corekernels {
namespace {

// releaseFactor as the unevaluated sum of two doubles (its 64-bit significand needs both).
constexpr double releaseHigh = static_cast<double>(releaseFactor);
constexpr double releaseLow = static_cast<double>(releaseFactor - static_cast<Extended>(releaseHigh));

// The step as the reference computes it (advanceEnvelope; the levels compared in extended
// form, as envelopeSteps compares them: the same two values).
inline double x87Step(double levelValue, double envelope, Extended attack) {
    const Extended level = levelValue;
    const Extended e = envelope;
    return level > e ? static_cast<double>(e + (level - e) * attack) : static_cast<double>(e * releaseFactor);
}

// The prediction: the attack's e + (level - e) * attack with one rounding after the
// product, the release's product with both parts of the factor. Each is the correctly
// rounded exact value, or next to it, nearly always what the x87's roundings give.
inline __m128d predictedStep(__m128d level, __m128d e, __m128d attack) {
    if (_mm_comigt_sd(level, e)) {
        return _mm_fmadd_sd(_mm_sub_sd(level, e), attack, e);
    }
    return _mm_fmadd_sd(e, _mm_set_sd(releaseHigh), _mm_mul_sd(e, _mm_set_sd(releaseLow)));
}

inline std::uint64_t bits(double x) { return __builtin_bit_cast(std::uint64_t, x); }
inline std::uint64_t bits(__m128d x) { return bits(_mm_cvtsd_f64(x)); }

} // namespace
} // namespace ambrel::corekernels

std::size_t ambrel::corekernels::envelopeRunFma(EnvelopeRun& run) {
    double* const levels = run.levels;
    const std::size_t length = run.length;
    const __m128d attack = _mm_set_sd(run.attack);
    const Extended attackExtended = run.attack;
    __m128d e = _mm_set_sd(run.envelope);
    std::size_t missed = 0;
    std::size_t j = 0;
    while (j < length) {
        // The chain goes on from the prediction while it holds; a miss leaves this loop
        // (a branch, not a select, so that a kept prediction never waits on the x87 step).
        for (; j < length; ++j) {
            const double envelope = _mm_cvtsd_f64(e);
            const __m128d predicted = predictedStep(_mm_load_sd(levels + j), e, attack);
            const double step = x87Step(levels[j], envelope, attackExtended);
            levels[j] = step;
            if (bits(step) != bits(predicted)) [[unlikely]] {
                e = _mm_set_sd(step);
                ++missed;
                ++j;
                break;
            }
            e = predicted;
        }
    }
    run.envelope = _mm_cvtsd_f64(e);
    return missed;
}

std::size_t ambrel::corekernels::twoEnvelopeRunsFma(EnvelopeRun& first, EnvelopeRun& second) {
    const std::size_t common = first.length < second.length ? first.length : second.length;
    double* const l1 = first.levels;
    double* const l2 = second.levels;
    const __m128d a1 = _mm_set_sd(first.attack);
    const __m128d a2 = _mm_set_sd(second.attack);
    const Extended x1 = first.attack;
    const Extended x2 = second.attack;
    __m128d e1 = _mm_set_sd(first.envelope);
    __m128d e2 = _mm_set_sd(second.envelope);
    std::size_t missed = 0;
    std::size_t j = 0;
    while (j < common) {
        for (; j < common; ++j) {
            const double envelope1 = _mm_cvtsd_f64(e1);
            const double envelope2 = _mm_cvtsd_f64(e2);
            const __m128d p1 = predictedStep(_mm_load_sd(l1 + j), e1, a1);
            const __m128d p2 = predictedStep(_mm_load_sd(l2 + j), e2, a2);
            const double s1 = x87Step(l1[j], envelope1, x1);
            const double s2 = x87Step(l2[j], envelope2, x2);
            l1[j] = s1;
            l2[j] = s2;
            if (((bits(s1) ^ bits(p1)) | (bits(s2) ^ bits(p2))) != 0) [[unlikely]] {
                missed += (bits(s1) != bits(p1)) + (bits(s2) != bits(p2));
                e1 = _mm_set_sd(s1);
                e2 = _mm_set_sd(s2);
                ++j;
                break;
            }
            e1 = p1;
            e2 = p2;
        }
    }
    first.envelope = _mm_cvtsd_f64(e1);
    second.envelope = _mm_cvtsd_f64(e2);
    // The longer run's remainder alone.
    const auto remainder = [common](EnvelopeRun& run) {
        EnvelopeRun rest{run.levels + common, run.length - common, run.envelope, run.attack};
        const std::size_t restMissed = envelopeRunFma(rest);
        run.envelope = rest.envelope;
        return restMissed;
    };
    missed += remainder(first);
    missed += remainder(second);
    return missed;
}
