#include "render/true_peak_kernels.h"

#include "simd/dispatch.h"

namespace norvikrender::truepeak {

double peakReference(const double* taps, const double* x, std::size_t frames) {
    double peak = 0;
    for (std::size_t n = 0; n < frames; ++n) {
        for (std::size_t p = 0; p < interpolatingPhases; ++p) {
            const double* phaseTaps = taps + p * tapsPerPhase;
            const double* at = x + n;
            double y = phaseTaps[0] * at[0];
            for (std::size_t k = 1; k < tapsPerPhase; ++k)
                y = y + phaseTaps[k] * at[-static_cast<std::ptrdiff_t>(k)];
            const double magnitude = y < 0 ? -y : y;
            peak = magnitude > peak ? magnitude : peak;
        }
    }
    return peak;
}

PeakForm activeForm() {
    switch (simd::activeLevel()) {
    case simd::Level::avx512: // the filter has no fused or wider form
    case simd::Level::fma:
    case simd::Level::avx2: return &peakAvx2;
    case simd::Level::sse2: return &peakSse2;
    case simd::Level::reference: break;
    }
    return &peakReference;
}

} // namespace norvikrender::truepeak
