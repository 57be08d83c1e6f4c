// The limiter core's block at the vector levels: the same arithmetic as processReference()
// in processor.cpp, reorganised so that everything but the envelope runs over whole
// blocks. Each gain stage becomes three passes:
//   1. the stage's input samples in double and the detector level of every sample (double
//      arithmetic, so any order and vector width give the same values);
//   2. sample by sample, the envelope step in extended precision (a serial recurrence,
//      exactly as the legacy code computes it), and at sse2 the library's gain law beside
//      the chain;
//   3. the gains applied: float((gain * sample) * makeup) in extended precision. At sse2
//      a double evaluation with an error bound decides nearly every sample (applyGains
//      below); at avx2 and above the gain law in vector form (reduction_gains_loops.h)
//      gives the gains and the outputs together, keeping only those that are the legacy
//      floats.
// In soft mode at avx2 and above, the two stages run stretch by stretch, the main stage's
// envelopes beside the soft stage's (vectorSoftStages). The remaining loops (make-up, clip,
// meters) are the reference loops specialised for the channel count. At avx2 and above the
// element-wise passes (stage input, detector levels, the main stage's gain pairs, the
// make-up) run four lanes wide (core_kernels_avx2.cpp), each lane with the operations of the
// loop it stands for.
#include "ambrel/processor.h"

#include "ambrel/core_kernels.h"
#include "ambrel/envelope_chains.h"
#include "ambrel/extended_precision.h"
#include "ambrel/gain_law.h"
#include "simd/dispatch.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ambrel {
namespace {

// out[j] = applyGain(gains[j], samples[j], makeup) for j < length.
//
// In double, q = (g * s) * m carries two roundings of at most 2^-53 relative each; the
// extended evaluation r carries two of at most 2^-64 (or 2^-53 where the x87 precision
// control is set to double), so |q - r| < 4.01 * 2^-53 |q|. lo = q (1 - 2^-50) and
// hi = q (1 + 2^-50), each rounded to double, still enclose q +- 4.01 * 2^-53 |q|, so when
// both round to the same float, r rounds to it too (rounding is monotonic) and float(q) is
// the legacy result. Nothing here can underflow or overflow in double: gains, samples and
// the make-up are finite and far from the double range's ends. Float results below the
// normal range take the extended product instead, because a host's flush-to-zero would
// flush float(q), lo and hi alike while the x87 store keeps the subnormal; so does any
// pair of lanes that straddles a float rounding boundary (about one in 10^7).
void applyGains(const double* gains, const double* samples, double makeup, float* out, std::size_t length) {
    const __m128d m = _mm_set1_pd(makeup);
    const __m128d below = _mm_set1_pd(1.0 - 0x1p-50);
    const __m128d above = _mm_set1_pd(1.0 + 0x1p-50);
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffll));
    const __m128d smallestNormal = _mm_set1_pd(0x1p-125);
    const __m128d zero = _mm_setzero_pd();
    std::size_t j = 0;
    for (; j + 2 <= length; j += 2) {
        const __m128d q = _mm_mul_pd(_mm_mul_pd(_mm_loadu_pd(gains + j), _mm_loadu_pd(samples + j)), m);
        const __m128i lo = _mm_castps_si128(_mm_cvtpd_ps(_mm_mul_pd(q, below)));
        const __m128i hi = _mm_castps_si128(_mm_cvtpd_ps(_mm_mul_pd(q, above)));
        const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(lo, hi)));
        const __m128d normal = _mm_or_pd(_mm_cmpge_pd(_mm_and_pd(q, magnitude), smallestNormal), _mm_cmpeq_pd(q, zero));
        const int decided = same & _mm_movemask_pd(normal) & 0x3;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_castps_si128(_mm_cvtpd_ps(q)));
        if (decided != 0x3) {
            for (std::size_t i = 0; i < 2; ++i) {
                if ((decided & (1 << i)) == 0) {
                    out[j + i] = applyGain(gains[j + i], samples[j + i], makeup);
                }
            }
        }
    }
    for (; j < length; ++j) {
        out[j] = applyGain(gains[j], samples[j], makeup);
    }
}

// Copies the interleaved block into one buffer per channel and raises peaks[k] to the
// largest float(|trims[k] * x|) of channel k. Maxima of finite non-negative floats do not
// depend on the order in which they are taken, so four lanes at a time give the same peaks.
template <unsigned Channels>
void deinterleave(const float* buffer, std::size_t n, float* const* channel, const double* trims, float* peaks) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    // Lane k of the trims for stereo frames (left, right), or the one trim twice for mono.
    const __m128d trim = _mm_set_pd(trims[Channels - 1], trims[0]);
    __m128 largest = _mm_setzero_ps();
    std::size_t i = 0;  // sample index
    const std::size_t samples = n * Channels;
    for (; i + 4 <= samples; i += 4) {
        const __m128 x = _mm_loadu_ps(buffer + i);
        const __m128 low = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(x), trim));
        const __m128 high = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), trim));
        largest = _mm_max_ps(largest, _mm_and_ps(_mm_movelh_ps(low, high), magnitude));
        if constexpr (Channels == 2) {
            _mm_storel_pi(reinterpret_cast<__m64*>(channel[0] + i / 2), _mm_shuffle_ps(x, x, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storel_pi(reinterpret_cast<__m64*>(channel[1] + i / 2), _mm_shuffle_ps(x, x, _MM_SHUFFLE(3, 1, 3, 1)));
        } else {
            _mm_storeu_ps(channel[0] + i, x);
        }
    }
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, largest);
    for (unsigned lane = 0; lane < 4; ++lane) {
        const unsigned k = lane % Channels;
        peaks[k] = std::max(peaks[k], lanes[lane]);
    }
    for (; i < samples; ++i) {
        const unsigned k = static_cast<unsigned>(i % Channels);
        const float x = buffer[i];
        channel[k][i / Channels] = x;
        peaks[k] = std::max(peaks[k], static_cast<float>(std::fabs(trims[k] * x)));
    }
}

// The ceiling clip of processReference for stereo, four frames at a time: every sample
// above the ceiling in magnitude becomes the ceiling with its sign, and its gain becomes
// float(double(ceiling) * gain / double(magnitude)), lane by lane the reference's own
// comparison, copysign and double arithmetic. Writes the interleaved output and returns the
// frames done; the caller finishes the rest with the reference loop.
std::size_t clipStereo(const float* left, const float* right, float* buffer, float* gains, std::size_t n,
                       float ceiling) {
    const __m128 limit = _mm_set1_ps(ceiling);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128d wideLimit = _mm_set1_pd(static_cast<double>(ceiling));
    const auto clip = [&](__m128 x, float* out, float* g) {
        const __m128 magnitude = _mm_andnot_ps(sign, x);
        const __m128 over = _mm_cmpgt_ps(magnitude, limit);
        if (_mm_movemask_ps(over) != 0) {
            const __m128 gain = _mm_loadu_ps(g);
            const __m128d low = _mm_div_pd(_mm_mul_pd(wideLimit, _mm_cvtps_pd(gain)), _mm_cvtps_pd(magnitude));
            const __m128d high = _mm_div_pd(_mm_mul_pd(wideLimit, _mm_cvtps_pd(_mm_movehl_ps(gain, gain))),
                                            _mm_cvtps_pd(_mm_movehl_ps(magnitude, magnitude)));
            const __m128 scaled = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
            _mm_storeu_ps(g, _mm_or_ps(_mm_and_ps(over, scaled), _mm_andnot_ps(over, gain)));
            x = _mm_or_ps(_mm_and_ps(over, _mm_or_ps(_mm_and_ps(x, sign), limit)), _mm_andnot_ps(over, x));
        }
        _mm_storeu_ps(out, x);
    };
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 l = _mm_loadu_ps(left + i);
        const __m128 r = _mm_loadu_ps(right + i);
        clip(_mm_unpacklo_ps(l, r), buffer + 2 * i, gains + 2 * i);
        clip(_mm_unpackhi_ps(l, r), buffer + 2 * i + 4, gains + 2 * i + 4);
    }
    return i;
}

// The meters of one block: the smallest gain of the channels in use and the largest output
// magnitude per channel, again independent of the order.
template <unsigned Channels>
void meters(const std::array<float, 2>* gains, const float* buffer, std::size_t n, float& minimumGain, float* peaks) {
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const float* g = gains[0].data();
    // Two accumulators each, so that the minima and maxima of neighbouring vectors overlap;
    // the second one's lanes hold the same channels as the first's.
    __m128 smallest = _mm_set1_ps(minimumGain);
    __m128 smallestToo = smallest;
    __m128 largest = _mm_setzero_ps();
    __m128 largestToo = largest;
    std::size_t i = 0;  // frame index
    const auto used = [](__m128 two) {  // frames i and i + 1, both channels
        if constexpr (Channels == 1) {
            two = _mm_shuffle_ps(two, two, _MM_SHUFFLE(2, 0, 2, 0));
        }
        return two;
    };
    for (; i + 4 <= n; i += 4) {
        smallest = _mm_min_ps(smallest, used(_mm_loadu_ps(g + 2 * i)));
        smallestToo = _mm_min_ps(smallestToo, used(_mm_loadu_ps(g + 2 * i + 4)));
    }
    for (; i + 2 <= n; i += 2) {
        smallest = _mm_min_ps(smallest, used(_mm_loadu_ps(g + 2 * i)));
    }
    smallest = _mm_min_ps(smallest, smallestToo);
    std::size_t s = 0;
    for (; s + 8 <= n * Channels; s += 8) {
        largest = _mm_max_ps(largest, _mm_and_ps(_mm_loadu_ps(buffer + s), magnitude));
        largestToo = _mm_max_ps(largestToo, _mm_and_ps(_mm_loadu_ps(buffer + s + 4), magnitude));
    }
    for (; s + 4 <= n * Channels; s += 4) {
        largest = _mm_max_ps(largest, _mm_and_ps(_mm_loadu_ps(buffer + s), magnitude));
    }
    largest = _mm_max_ps(largest, largestToo);
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, smallest);
    for (float lane : lanes) {
        minimumGain = std::min(minimumGain, lane);
    }
    for (; i < n; ++i) {
        for (unsigned k = 0; k < Channels; ++k) {
            minimumGain = std::min(minimumGain, gains[i][k]);
        }
    }
    _mm_store_ps(lanes, largest);
    for (unsigned lane = 0; lane < 4; ++lane) {
        peaks[lane % Channels] = std::max(peaks[lane % Channels], lanes[lane]);
    }
    for (std::size_t s = n * Channels / 4 * 4; s < n * Channels; ++s) {
        peaks[s % Channels] = std::max(peaks[s % Channels], std::fabs(buffer[s]));
    }
}

// advanceEnvelope() applied to every level in turn from `envelope`, handing each envelope to
// take(j, envelope after sample j); returns the last envelope. The envelope is a chain of x87
// steps, each rounded to double; it is carried in extended form (holding exactly the double
// value, so every step starts from the same number as advanceEnvelope's), which spares the
// chain a trip through the SSE registers on every sample; level > envelope compares the same
// two values either way. Whatever take() computes (the gain law's pow) runs beside the chain.
template <class Take>
double envelopeSteps(const double* levels, std::size_t length, double envelope, double attack, Take take) {
    Extended e = envelope;
    const Extended a = attack;
    for (std::size_t j = 0; j < length; ++j) {
        const Extended level = levels[j];
        const double next = level > e ? static_cast<double>(e + (level - e) * a) : static_cast<double>(e * releaseFactor);
        take(j, next);
        e = next;
    }
    return static_cast<double>(e);
}

// One envelope chain of envelopeSteps, replacing each level by the envelope after it; at fma
// and above carried on predicted steps (envelope_chains.h).
double envelopeRun(double* levels, std::size_t length, double envelope, double attack, std::uint64_t& missed) {
    if (simd::activeLevel() >= simd::Level::fma) {
        EnvelopeRun run{levels, length, envelope, attack};
        missed += corekernels::envelopeRunFma(run);
        return run.envelope;
    }
    return envelopeSteps(levels, length, envelope, attack, [levels](std::size_t j, double e) { levels[j] = e; });
}

// Two independent runs at once, each step exactly envelopeSteps' step. Each chain waits on
// the latency of its own multiply, add and rounding to double; taking the two in one loop
// lets the processor work on both at the same time. Returns the runs' last envelopes in
// their `envelope` fields.
void twoEnvelopeRuns(EnvelopeRun& first, EnvelopeRun& second, std::uint64_t& missed) {
    if (simd::activeLevel() >= simd::Level::fma) {
        missed += corekernels::twoEnvelopeRunsFma(first, second);
        return;
    }
    const std::size_t common = std::min(first.length, second.length);
    Extended e1 = first.envelope;
    Extended e2 = second.envelope;
    const Extended a1 = first.attack;
    const Extended a2 = second.attack;
    double* const l1 = first.levels;
    double* const l2 = second.levels;
    for (std::size_t j = 0; j < common; ++j) {
        const Extended level1 = l1[j];
        const Extended level2 = l2[j];
        const double next1 =
            level1 > e1 ? static_cast<double>(e1 + (level1 - e1) * a1) : static_cast<double>(e1 * releaseFactor);
        const double next2 =
            level2 > e2 ? static_cast<double>(e2 + (level2 - e2) * a2) : static_cast<double>(e2 * releaseFactor);
        l1[j] = next1;
        l2[j] = next2;
        e1 = next1;
        e2 = next2;
    }
    first.envelope = static_cast<double>(e1);
    second.envelope = static_cast<double>(e2);
    for (EnvelopeRun* run : {&first, &second}) {
        double* levels = run->levels;
        run->envelope = envelopeSteps(levels + common, run->length - common, run->envelope, run->attack,
                                      [levels, common](std::size_t j, double e) { levels[common + j] = e; });
    }
}

// The soft-knee stage's output feeds the main stage's detector, so within a block the main
// stage's envelopes can start on a stretch of samples as soon as the soft stage's gains have
// been applied to it. The soft stage's first stretch and the main stage's last one run
// alone, so shorter stretches leave less of the chains unpaired, while every stretch costs
// its passes' set-up once more: 64 samples measured best, ahead of 128 (by about 1 %) and
// 32.
constexpr std::size_t stretchLength = 64;

} // namespace

Processor::StageScratch Processor::stageScratch(unsigned which) {
    const std::size_t offset = which * 2 * maximumFrames_;
    return {{stageSamples_[0].data() + offset, stageSamples_[1].data() + offset},
            stageLevels_.data() + offset,
            stageGains_.data() + offset};
}

template <unsigned Channels>
void Processor::stageInputs(std::array<float*, 2> work, std::size_t begin, std::size_t end, bool trimmed,
                            const StageScratch& scratch) {
    const Coefficients& c = coefficients_;
    const double trims[2] = {trimmed ? c.leftGain : 1.0, trimmed ? c.rightGain : 1.0};
    const std::size_t length = end - begin;
    double* levels = scratch.levels + begin;
    const bool wide = simd::activeLevel() >= simd::Level::avx2;
    if (Channels == 2 && wide) {
        corekernels::stereoStageInputsAvx2(work[0] + begin, work[1] + begin, trims, scratch.samples[0] + begin,
                                           scratch.samples[1] + begin, levels, length);
        return;
    }
    // Multiplying by a trim of 1 changes no sample, as the reference's untrimmed path.
    for (unsigned k = 0; k < Channels; ++k) {
        const float* x = work[k] + begin;
        double* s = scratch.samples[k] + begin;
        const double trim = trims[k];
        if (wide) {
            corekernels::widenAvx2(x, trim, s, length);
            continue;
        }
        for (std::size_t j = 0; j < length; ++j) {
            s[j] = static_cast<double>(x[j]) * trim;
        }
    }
    if (wide) {
        corekernels::levelsAvx2(scratch.samples[0] + begin, Channels == 2 ? scratch.samples[1] + begin : nullptr,
                                levels, length);
        return;
    }
    for (std::size_t j = 0; j < length; ++j) {
        double level = std::max(0.0, std::fabs(scratch.samples[0][begin + j]));
        if constexpr (Channels == 2) {
            level = std::max(level, std::fabs(scratch.samples[1][begin + j]));
        }
        levels[j] = level;
    }
}

// At avx2 and above: the stage's gains from its envelopes and its outputs from the gains,
// both by the vector law where it decides them; the rest from the law itself and applyGain.
template <unsigned Channels, bool Soft>
void Processor::gainsAndOutputs(std::array<float*, 2> work, std::size_t begin, std::size_t end,
                                const StageScratch& scratch) {
    const Coefficients& c = coefficients_;
    const std::size_t length = end - begin;
    const double* envelopes = scratch.levels + begin;
    double* stageGains = scratch.gains + begin;
    const double* samples[2] = {scratch.samples[0] + begin, scratch.samples[1] + begin};
    float* out[2] = {work[0] + begin, work[1] + begin};
    const corekernels::ReductionLaw reduction =
        Soft ? corekernels::ReductionLaw{c.kneeLow, c.kneeHigh, c.slopeGain}
             : corekernels::ReductionLaw{c.mainThreshold, std::nextafter(c.mainThreshold, HUGE_VAL), c.slopeGain};
    // The soft stage's meter value is float(gain); the main stage's scales the pair.
    const float* pairs = Soft ? nullptr : gains_[begin].data();
    const simd::Level level = simd::activeLevel();
    const auto kernel = level >= simd::Level::avx512 ? corekernels::reductionGainsAvx512
                        : level >= simd::Level::fma  ? corekernels::reductionGainsFma
                                                     : corekernels::reductionGainsAvx2;
    const bool stereo = Channels == 2;
    if (kernel(envelopes, length, reduction, samples[0], stereo ? samples[1] : nullptr, c.makeup, pairs, stageGains,
               out[0], stereo ? out[1] : nullptr) == 0) {
        return;
    }
    for (std::size_t j = 0; j < length; ++j) {
        const bool lawLeft = std::isnan(stageGains[j]);
        if (lawLeft) {
            stageGains[j] = Soft ? softKneeGain(envelopes[j], c) : mainGain(envelopes[j], c);
        }
        if (lawLeft || std::isnan(out[0][j])) {
            for (unsigned k = 0; k < Channels; ++k) {
                out[k][j] = applyGain(stageGains[j], samples[k][j], c.makeup);
            }
        }
    }
}

// The gain meter's pairs from the stage gains: the soft stage sets both channels to
// float(gain), the main stage scales them.
template <unsigned Channels, bool Soft>
void Processor::stageGainPairs(std::size_t begin, std::size_t end, const StageScratch& scratch) {
    const std::size_t length = end - begin;
    const double* stageGains = scratch.gains + begin;
    std::array<float, 2>* gains = gains_.data() + begin;
    if (!Soft && Channels == 2 && simd::activeLevel() >= simd::Level::avx2) {
        corekernels::scaleGainPairsAvx2(stageGains, gains[0].data(), length);
        return;
    }
    for (std::size_t j = 0; j < length; ++j) {
        if constexpr (Soft) {
            const float g = static_cast<float>(stageGains[j]);
            gains[j] = {g, g};
        } else {
            for (unsigned k = 0; k < Channels; ++k) {
                gains[j][k] = static_cast<float>(stageGains[j] * gains[j][k]);
            }
        }
    }
}

template <unsigned Channels, bool Soft>
void Processor::vectorStage(std::array<float*, 2> work, std::size_t length, bool trimmed) {
    const Coefficients& c = coefficients_;
    const StageScratch scratch = stageScratch(0);
    stageInputs<Channels>(work, 0, length, trimmed, scratch);

    double& envelope = Soft ? diagnostics_.softEnvelope : diagnostics_.mainEnvelope;
    const double attack = Soft ? c.softAttack : c.mainAttack;
    double* levels = scratch.levels;
    if (simd::activeLevel() >= simd::Level::avx2) {
        // The envelopes first, then the gain law and the outputs over the whole block.
        envelope = envelopeRun(levels, length, envelope, attack, missedEnvelopePredictions_);
        gainsAndOutputs<Channels, Soft>(work, 0, length, scratch);
    } else {
        double* stageGains = scratch.gains;
        const auto law = [&c](double e) { return Soft ? softKneeGain(e, c) : mainGain(e, c); };
        envelope = envelopeSteps(levels, length, envelope, attack,
                                 [stageGains, &law](std::size_t j, double e) { stageGains[j] = law(e); });
        for (unsigned k = 0; k < Channels; ++k) {
            applyGains(stageGains, scratch.samples[k], c.makeup, work[k], length);
        }
    }
    stageGainPairs<Channels, Soft>(0, length, scratch);
}

// Both stages of the soft mode at avx2 and above, stretch by stretch: while the soft stage's
// envelopes run over one stretch, the main stage's run over the stretch before it, whose
// soft gains have been applied. Every value is computed as vectorStage computes it; only
// the order of the passes differs. The main stage's gain law and gains run over the whole
// block at the end, once every soft gain pair they scale is in place.
template <unsigned Channels>
void Processor::vectorSoftStages(std::array<float*, 2> work, std::size_t length) {
    const Coefficients& c = coefficients_;
    const StageScratch soft = stageScratch(0);
    const StageScratch main = stageScratch(1);
    stageInputs<Channels>(work, 0, length, true, soft);

    std::size_t ahead = std::min(stretchLength, length);  // soft envelopes done up to here
    double* const softLevels = soft.levels;
    diagnostics_.softEnvelope =
        envelopeRun(softLevels, ahead, diagnostics_.softEnvelope, c.softAttack, missedEnvelopePredictions_);
    for (std::size_t begin = 0; begin < length;) {
        const std::size_t end = ahead;
        gainsAndOutputs<Channels, true>(work, begin, end, soft);
        stageGainPairs<Channels, true>(begin, end, soft);
        stageInputs<Channels>(work, begin, end, false, main);

        ahead = std::min(end + stretchLength, length);
        EnvelopeRun softRun{soft.levels + end, ahead - end, diagnostics_.softEnvelope, c.softAttack};
        EnvelopeRun mainRun{main.levels + begin, end - begin, diagnostics_.mainEnvelope, c.mainAttack};
        twoEnvelopeRuns(softRun, mainRun, missedEnvelopePredictions_);
        diagnostics_.softEnvelope = softRun.envelope;
        diagnostics_.mainEnvelope = mainRun.envelope;
        begin = end;
    }
    gainsAndOutputs<Channels, false>(work, 0, length, main);
    stageGainPairs<Channels, false>(0, length, main);
}

template <unsigned Channels>
void Processor::processVector(float* buffer, std::size_t n) {
    const Coefficients& c = coefficients_;
    const double trims[2] = {c.leftGain, c.rightGain};
    float* channel[2] = {channelBuffers_[0].data(), channelBuffers_[1].data()};

    const bool wide = simd::activeLevel() >= simd::Level::avx2;
    std::size_t split = 0;
    if (Channels == 2 && wide) {
        split = corekernels::splitStereoAvx2(buffer, n, channel[0], channel[1], trims, diagnostics_.inputPeak.data());
    }
    float* rest[2] = {channel[0] + split, channel[1] + split};
    deinterleave<Channels>(buffer + split * Channels, n - split, rest, trims, diagnostics_.inputPeak.data());

    const bool soft = parameters_[index(Parameter::hardSoft)] == 1;
    std::array<float*, 2> work{channel[0], channel[1]};
    std::size_t length = n;
    if (soft) {
        for (unsigned k = 0; k < Channels; ++k) {
            upsamplers_[k].process(channel[k], n, oversampledBuffers_[k].data(), oversampledBuffers_[k].size());
            work[k] = oversampledBuffers_[k].data();
        }
        length = 2 * n;
        // The soft-knee stage trims; the main stage takes its output as it is.
        if (wide) {
            vectorSoftStages<Channels>(work, length);
        } else {
            vectorStage<Channels, true>(work, length, true);
            vectorStage<Channels, false>(work, length, false);
        }
    } else {
        std::fill_n(gains_.begin(), length, std::array<float, 2>{1.0f, 1.0f});
        vectorStage<Channels, false>(work, length, true);
    }

    // The make-up gain is applied a second time here, so the static make-up is the full
    // ceiling-minus-threshold difference.
    if (soft) {
        for (unsigned k = 0; k < Channels; ++k) {
            const std::uint64_t produced =
                downsamplers_[k].process(oversampledBuffers_[k].data(), length, channel[k], channelBuffers_[k].size());
            if (produced != n) {
                throw std::logic_error("unexpected resampler frame count");
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            gains_[i] = gains_[2 * i];
        }
    } else {
        const double makeup = c.makeup;
        for (unsigned k = 0; k < Channels; ++k) {
            float* x = channel[k];
            if (wide) {
                corekernels::makeupAvx2(x, makeup, n);
                continue;
            }
            for (std::size_t j = 0; j < n; ++j) {
                x[j] = static_cast<float>(makeup * x[j]);
            }
        }
    }

    const float ceiling = c.ceiling;
    std::array<float, 2>* gains = gains_.data();
    std::size_t i = 0;
    if constexpr (Channels == 2) {
        if (wide) {
            i = corekernels::clipStereoAvx2(channel[0], channel[1], buffer, gains[0].data(), n, ceiling);
        }
        i += clipStereo(channel[0] + i, channel[1] + i, buffer + 2 * i, gains[i].data(), n - i, ceiling);
    }
    for (; i < n; ++i) {
        for (unsigned k = 0; k < Channels; ++k) {
            float x = channel[k][i];
            const float magnitude = std::fabs(x);
            if (magnitude > ceiling) {
                gains[i][k] =
                    static_cast<float>(static_cast<double>(ceiling) * gains[i][k] / static_cast<double>(magnitude));
                x = std::copysign(ceiling, x);
            }
            buffer[i * Channels + k] = x;
        }
    }

    if (parameters_[index(Parameter::dither)] == 0) {
        dither_.process(buffer, n, Channels);
    }

    std::size_t metered = 0;
    if (Channels == 2 && wide) {
        metered = corekernels::stereoMetersAvx2(gains[0].data(), buffer, n, diagnostics_.minimumGain,
                                                diagnostics_.outputPeak.data());
    }
    meters<Channels>(gains + metered, buffer + metered * Channels, n - metered, diagnostics_.minimumGain,
                     diagnostics_.outputPeak.data());
}

// No sample has the all-ones exponent of infinities and NaNs; four at a time, without an
// early exit (a block that fails is refused as a whole anyway).
bool Processor::allFinite(const float* samples, std::size_t count) {
    const __m128i exponent = _mm_set1_epi32(0x7f800000);
    __m128i special = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        special = _mm_or_si128(special, _mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent));
    }
    bool finite = _mm_movemask_epi8(special) == 0;
    for (; i < count; ++i) {
        finite = finite && std::isfinite(samples[i]);
    }
    return finite;
}

template void Processor::processVector<1>(float*, std::size_t);
template void Processor::processVector<2>(float*, std::size_t);

} // namespace ambrel
