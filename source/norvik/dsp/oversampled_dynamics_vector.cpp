// The 31-tap interpolation and decimation filters of the oversampled paths in vector form
// (oversampling_kernels*.cpp), with the same outputs and the same circular histories as
// the direct form of oversampled_dynamics.cpp, which stays the reference level.
//
// Why the outputs are the direct form's, bit for bit.
//
// Interpolation. The direct form writes each input sample followed by factor - 1 zeros
// into the history and sums, for each of the factor outputs, float(taps[l] * h[l]) over
// l = 0..30 in double, in the order of l, from +0. A stuffed zero is +0 and the taps are
// finite, so its product is +0 or -0. Adding +-0 changes no sum: x + (+-0) = x for x != 0,
// and +0 + (+-0) = +0; the sum would have to be -0 already for a -0 to stay, and a sum
// that starts at +0 never becomes -0 in round-to-nearest (a sum of two numbers is -0 only
// when both are -0). So the outputs are the same with those terms left out: output phase j
// of frame i sums the products of taps[j + m * factor] with the input samples x[i - m]
// (each made finite or 0 as the direct form stores them), in the order of m; phases with
// fewer taps get zero taps at the end, whose products are again +-0 (the samples are
// finite). Each phase of each channel is one run of the kernel over the block's frames,
// each lane a frame; the runs' outputs are then interleaved into frames. The rule for sums
// that are not finite and the clamp to +-coreInputLimit are the direct form's.
//
// Decimation. Each output sums the same 31 float products in the same order; the samples
// come from copies of the core's output split by phase, so that consecutive outputs read
// consecutive memory.
//
// In both, the kernel leaves the terms with near-zero taps out of its vector sums (about
// half of them at 2x) and sums in full every output whose float they could change
// (oversampling_term_plan.cpp); the outputs are the full sums'.
//
// State. Both forms keep the circular histories: the vector forms read the samples they
// need from them before a block and leave them holding the last 31 samples, at the slots
// and positions the direct form would, so either form may take the next block.
#include "norvik/dsp/oversampled_dynamics.h"

#include "norvik/dsp/oversampling_kernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace norvik {
namespace {

namespace kernels = oversamplingkernels;

// Input frames before a block that the interpolator reads: x[i - m] for m up to 30 / factor.
unsigned interpolationHistory(unsigned factor) { return (filterTaps - 1) / factor; }

// Phase samples before a block that the decimator reads: up to ceil(30 / factor).
unsigned decimationHistory(unsigned factor) { return (filterTaps - 1 + factor - 1) / factor; }

std::size_t paddedFrames(std::size_t frames) {
    return (frames + kernels::outputsPerPass - 1) / kernels::outputsPerPass * kernels::outputsPerPass;
}

// Slot `distance` samples before the next write slot of a circular history (1 <= distance
// <= 31).
std::uint32_t slotBefore(std::uint32_t position, std::uint32_t distance) {
    return (position + static_cast<std::uint32_t>(filterTaps) - distance) % static_cast<std::uint32_t>(filterTaps);
}

// rows[l][i] = frames[i * lanes + l] for i < count and l < lanes: the core's output (frames
// of lanes samples) split into one row per lane, four frames at a time as 4 x 4 transposes.
void splitLanes(const float* frames, std::size_t count, unsigned lanes, float* const* rows) {
    std::size_t i = 0;
    if (lanes == 2) {
        for (; i + 4 <= count; i += 4) {
            const __m128 a = _mm_loadu_ps(frames + 2 * i);
            const __m128 b = _mm_loadu_ps(frames + 2 * i + 4);
            _mm_storeu_ps(rows[0] + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
            _mm_storeu_ps(rows[1] + i, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        }
    } else if (lanes % 4 == 0) {
        for (; i + 4 <= count; i += 4) {
            for (unsigned q = 0; q < lanes; q += 4) {
                __m128 r0 = _mm_loadu_ps(frames + i * lanes + q);
                __m128 r1 = _mm_loadu_ps(frames + (i + 1) * lanes + q);
                __m128 r2 = _mm_loadu_ps(frames + (i + 2) * lanes + q);
                __m128 r3 = _mm_loadu_ps(frames + (i + 3) * lanes + q);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_storeu_ps(rows[q] + i, r0);
                _mm_storeu_ps(rows[q + 1] + i, r1);
                _mm_storeu_ps(rows[q + 2] + i, r2);
                _mm_storeu_ps(rows[q + 3] + i, r3);
            }
        }
    }
    for (; i < count; ++i) {
        for (unsigned l = 0; l < lanes; ++l) {
            rows[l][i] = frames[i * lanes + l];
        }
    }
}

// One run of the filters' kernel at the level's width; returns the outputs summed in full.
std::size_t runFilter(simd::Level level, const kernels::FilterRun& run) {
    return level >= simd::Level::avx512 ? kernels::filterRunAvx512(run)
           : level >= simd::Level::avx2 ? kernels::filterRunAvx2(run)
                                        : kernels::filterRunSse2(run);
}

// Sets every sample that is not finite to 0.
void keepFinite(float* samples, std::size_t count) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 x = _mm_loadu_ps(samples + i);
        _mm_storeu_ps(samples + i, _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, x), infinity), x));
    }
    for (; i < count; ++i) {
        samples[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
    }
}

// frames[i * lanes + l] = rows[l][i] for i < count and l < lanes: the inverse of
// splitLanes().
void joinLanes(const float* const* rows, std::size_t count, unsigned lanes, float* frames) {
    std::size_t i = 0;
    if (lanes == 2) {
        for (; i + 4 <= count; i += 4) {
            const __m128 a = _mm_loadu_ps(rows[0] + i);
            const __m128 b = _mm_loadu_ps(rows[1] + i);
            _mm_storeu_ps(frames + 2 * i, _mm_unpacklo_ps(a, b));
            _mm_storeu_ps(frames + 2 * i + 4, _mm_unpackhi_ps(a, b));
        }
    } else if (lanes % 4 == 0) {
        for (; i + 4 <= count; i += 4) {
            for (unsigned q = 0; q < lanes; q += 4) {
                __m128 r0 = _mm_loadu_ps(rows[q] + i);
                __m128 r1 = _mm_loadu_ps(rows[q + 1] + i);
                __m128 r2 = _mm_loadu_ps(rows[q + 2] + i);
                __m128 r3 = _mm_loadu_ps(rows[q + 3] + i);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_storeu_ps(frames + i * lanes + q, r0);
                _mm_storeu_ps(frames + (i + 1) * lanes + q, r1);
                _mm_storeu_ps(frames + (i + 2) * lanes + q, r2);
                _mm_storeu_ps(frames + (i + 3) * lanes + q, r3);
            }
        }
    }
    for (; i < count; ++i) {
        for (unsigned l = 0; l < lanes; ++l) {
            frames[i * lanes + l] = rows[l][i];
        }
    }
}

} // namespace

void OversampledDynamics::prepareVectorForms(Path& path) {
    const unsigned factor = path.factor;
    const unsigned channels = channels_;
    const unsigned terms = interpolationHistory(factor) + 1;
    // Phase j's term m: tap j + m * factor, 0 past the filter.
    for (unsigned j = 0; j < factor; ++j) {
        std::array<float, filterTaps> taps{};
        for (unsigned m = 0; m < terms; ++m) {
            const unsigned l = j + m * factor;
            taps[m] = l < filterTaps ? path.upTaps[l] : 0.0f;
        }
        path.upPlans[j] = planTerms(taps.data(), terms);
    }
    path.downPlan = planTerms(path.downTaps.data(), filterTaps);
    const std::size_t padded = paddedFrames(maximumBlock_);
    path.channelInput.assign((interpolationHistory(factor) + padded) * channels, 0.0f);
    path.interpolated.assign(padded * factor * channels, 0.0f);
    const std::size_t phaseLength = decimationHistory(factor) + padded;
    path.phaseInput.assign(phaseLength * factor * channels, 0.0f);
    path.decimated.assign(padded * channels, 0.0f);
}

void OversampledDynamics::interpolateVector(simd::Level level, Path& path, const float* input, std::size_t frames) {
    const unsigned factor = path.factor;
    const unsigned channels = channels_;
    const unsigned history = interpolationHistory(factor);
    const std::size_t padded = paddedFrames(frames);
    const std::size_t paddedMost = paddedFrames(maximumBlock_);
    const std::size_t rowLength = history + paddedMost;
    const std::uint32_t position = path.upPosition[0];

    // Row k: channel k's x[-history] .. x[-1] (x[-m] is the sample written m * factor
    // slots before the next one), then the block made finite, then zeros to a whole pass.
    float* rows[maximumChannels] = {};
    float* blockRows[maximumChannels] = {};
    for (unsigned k = 0; k < channels; ++k) {
        rows[k] = path.channelInput.data() + k * rowLength;
        blockRows[k] = rows[k] + history;
        for (unsigned m = 1; m <= history; ++m) {
            rows[k][history - m] = path.upHistory[k][slotBefore(position, m * factor)];
        }
    }
    splitLanes(input, frames, channels, blockRows);
    for (unsigned k = 0; k < channels; ++k) {
        keepFinite(blockRows[k], frames);
        std::fill(blockRows[k] + frames, blockRows[k] + padded, 0.0f);
    }

    float* lanes[4 * maximumChannels] = {};  // factors up to 4
    for (unsigned j = 0; j < factor; ++j) {
        const TermPlan& plan = path.upPlans[j];
        for (unsigned k = 0; k < channels; ++k) {
            // Term m multiplies x[i - m].
            const float* sources[filterTaps];
            for (unsigned m = 0; m < plan.terms; ++m) {
                sources[m] = rows[k] + history - m;
            }
            float* lane = path.interpolated.data() + (j * channels + k) * paddedMost;
            lanes[j * channels + k] = lane;
            const kernels::FilterRun run{sources,    plan.taps.data(), plan.terms,      plan.kept.data(),
                                         plan.keptCount, &rows[k],     1,               history,
                                         plan.boundSlope, plan.boundFloor, coreInputLimit, padded,
                                         lane};
            path.fullSums += runFilter(level, run);
        }
    }
    joinLanes(lanes, frames, factor * channels, path.oversampled.data());

    // The history as the direct form leaves it: the last 31 zero-stuffed samples; those
    // written before this block are already in place.
    const std::size_t written = frames * factor;
    const auto next = static_cast<std::uint32_t>((position + written) % filterTaps);
    for (std::uint32_t distance = 1; distance <= filterTaps && distance <= written; ++distance) {
        const std::size_t s = written - distance;
        const std::uint32_t slot = slotBefore(next, distance);
        for (unsigned k = 0; k < channels; ++k) {
            path.upHistory[k][slot] = s % factor == 0 ? rows[k][history + s / factor] : 0.0f;
        }
    }
    for (unsigned k = 0; k < channels; ++k) {
        path.upPosition[k] = next;
    }
}

void OversampledDynamics::decimateVector(simd::Level level, Path& path, float* output, std::size_t frames) {
    const unsigned factor = path.factor;
    const unsigned channels = channels_;
    const unsigned history = decimationHistory(factor);
    const std::size_t padded = paddedFrames(frames);
    const std::size_t phaseLength = decimationHistory(factor) + paddedFrames(maximumBlock_);
    const float* oversampled = path.oversampled.data();
    const std::uint32_t position = path.downPosition[0];

    // Phase p of channel k: sample i * factor + p of the core's output at index history + i,
    // the samples before the block (read from the history) in front of it, zeros after it.
    // Row p * channels + k is lane p * channels + k of the core's output frames.
    float* rows[4 * maximumChannels] = {};  // factors up to 4
    for (unsigned p = 0; p < factor; ++p) {
        for (unsigned k = 0; k < channels; ++k) {
            float* phase = path.phaseInput.data() + (p * channels + k) * phaseLength;
            for (unsigned q = 1; q <= history; ++q) {
                const std::uint32_t distance = q * factor - p;
                phase[history - q] = distance <= filterTaps ? path.downHistory[k][slotBefore(position, distance)] : 0.0f;
            }
            rows[p * channels + k] = phase + history;
            std::fill(phase + history + frames, phase + history + padded, 0.0f);
        }
    }
    splitLanes(oversampled, frames, factor * channels, rows);

    for (unsigned k = 0; k < channels; ++k) {
        // Tap l multiplies sample i * factor - l: phase (-l) mod factor, q samples back.
        const float* sources[filterTaps];
        const float* phases[4];
        for (unsigned p = 0; p < factor; ++p) {
            phases[p] = path.phaseInput.data() + (p * channels + k) * phaseLength;
        }
        for (unsigned l = 0; l < filterTaps; ++l) {
            const unsigned p = (factor - l % factor) % factor;
            const unsigned q = (l + p) / factor;
            sources[l] = phases[p] + history - q;
        }
        const TermPlan& plan = path.downPlan;
        const kernels::FilterRun run{sources,         plan.taps.data(), plan.terms,
                                     plan.kept.data(), plan.keptCount,  phases,
                                     factor,          history,          plan.boundSlope,
                                     plan.boundFloor, std::numeric_limits<float>::infinity(),
                                     padded,          path.decimated.data() + k * padded};
        path.fullSums += runFilter(level, run);
    }
    std::size_t i = 0;
    if (channels == 2) {
        const float* left = path.decimated.data();
        const float* right = left + padded;
        for (; i + 4 <= frames; i += 4) {
            const __m128 l = _mm_loadu_ps(left + i);
            const __m128 r = _mm_loadu_ps(right + i);
            _mm_storeu_ps(output + 2 * i, _mm_unpacklo_ps(l, r));
            _mm_storeu_ps(output + 2 * i + 4, _mm_unpackhi_ps(l, r));
        }
    }
    for (unsigned k = 0; k < channels; ++k) {
        const float* decimated = path.decimated.data() + k * padded;
        for (std::size_t j = i; j < frames; ++j) {
            output[j * channels + k] = decimated[j];
        }
    }

    // The history as the direct form leaves it: the last 31 samples of the core's output.
    const std::size_t written = frames * factor;
    const auto next = static_cast<std::uint32_t>((position + written) % filterTaps);
    for (std::uint32_t distance = 1; distance <= filterTaps && distance <= written; ++distance) {
        const std::uint32_t slot = slotBefore(next, distance);
        for (unsigned k = 0; k < channels; ++k) {
            path.downHistory[k][slot] = oversampled[(written - distance) * channels + k];
        }
    }
    for (unsigned k = 0; k < channels; ++k) {
        path.downPosition[k] = next;
    }
}

} // namespace norvik
