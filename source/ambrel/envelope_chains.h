#pragma once

#include <cstddef>

// The limiter core's envelope chains at the fma level and above (processor_vector.cpp).
// Internal to ambrel.
namespace ambrel {

// One envelope chain over a run of detector levels: each level is replaced by the envelope
// after it (advanceEnvelope's step from the envelope before it), and `envelope`, the
// envelope before the run, becomes the one after it.
struct EnvelopeRun {
    double* levels;
    std::size_t length;
    double envelope;
    double attack;
};

namespace corekernels {

// Each step of an x87 envelope chain waits on its multiply, add and the store and reload
// that round it to double. These kernels carry the chain on a prediction of each step
// instead, computed with fused multiply-adds in the SSE registers (a much shorter latency),
// and compute the x87 step itself beside it, from the same envelope: the step's own result
// is what they store, and the prediction goes on only where it has the same bits. So every
// envelope is the x87 step from the x87 envelope before it, whatever the prediction did;
// where they differ (rarely: a few hundred steps in a million on the signals measured, in
// either x87 precision) the chain goes on from the step's result, after waiting for it.
// Each returns the number of steps whose prediction differed. Called only when
// simd::activeLevel() is fma or above.
std::size_t envelopeRunFma(EnvelopeRun& run);
// Two independent chains in one loop, so that their latencies overlap.
std::size_t twoEnvelopeRunsFma(EnvelopeRun& first, EnvelopeRun& second);

} // namespace corekernels
} // namespace ambrel
