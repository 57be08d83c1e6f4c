#include "render/loudness_meter.h"

#include "render/sample_scan.h"

#include <ebur128.h>

#include <cmath>
#include <limits>
#include <new>

namespace norvikrender {

namespace {

double orMinusInfinity(int status, double value) {
    // libebur128 answers -HUGE_VAL for loudness below its gates.
    if (status != EBUR128_SUCCESS || !std::isfinite(value))
        return -std::numeric_limits<double>::infinity();
    return value;
}

} // namespace

struct LoudnessMeter::State {
    explicit State(ebur128_state* handle) : handle(handle) {}
    ~State() {
        if (handle)
            ebur128_destroy(&handle);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    ebur128_state* handle;
};

LoudnessMeter::LoudnessMeter(int sampleRate, int channels, Options options) : channels(channels), options(options) {
    // The short-term mode costs nothing per sample, but its 3 s buffer sets where libebur128
    // wraps round its sums of squares, and with that the order in which it adds them: with
    // it in every mode, a meter with the loudness range and one without read the same
    // integrated loudness to the bit, so leaving the range out where it is not reported
    // never changes a figure the loudness target's search decides on. (Longer windows
    // would need ebur128_set_max_window, which in libebur128 1.2.6 allocates a thousand
    // times the window's samples; the renderer never calls it.)
    const int mode = EBUR128_MODE_I | EBUR128_MODE_S | (options.range ? EBUR128_MODE_LRA : 0);
    state = std::make_unique<State>(
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate), mode));
    if (!state->handle)
        throw std::bad_alloc();
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::process(const double* interleaved, std::size_t frames) {
    const std::size_t samples = frames * static_cast<std::size_t>(channels);
    // libebur128 widens every sample to double before it filters, so float samples give
    // the figures their double values give, bit for bit; it filters float input about a
    // tenth faster. 32-bit processing and float, 16 and 24-bit files give such chunks.
    narrow.resize(samples);
    if (narrowExactly(interleaved, samples, narrow.data())) {
        ebur128_add_frames_float(state->handle, narrow.data(), frames);
        return;
    }
    if (!allFinite(interleaved, samples)) {
        clean.assign(interleaved, interleaved + samples);
        for (double& x : clean)
            x = std::isfinite(x) ? x : 0.0;
        interleaved = clean.data();
    }
    ebur128_add_frames_double(state->handle, interleaved, frames);
}

double LoudnessMeter::integrated() const {
    double value = 0;
    const int status = ebur128_loudness_global(state->handle, &value);
    return orMinusInfinity(status, value);
}

double LoudnessMeter::range() const {
    if (!options.range)
        return 0;
    double value = 0;
    return ebur128_loudness_range(state->handle, &value) == EBUR128_SUCCESS && std::isfinite(value) ? value : 0.0;
}

double LoudnessMeter::shortTerm() const {
    double value = 0;
    const int status = ebur128_loudness_shortterm(state->handle, &value);
    return orMinusInfinity(status, value);
}

double LoudnessMeter::windowLoudness(unsigned milliseconds) const {
    double value = 0;
    const int status = ebur128_loudness_window(state->handle, milliseconds, &value);
    return orMinusInfinity(status, value);
}

} // namespace norvikrender
