/*
 * Picks oversampling factors that keep any oversampled rate within 384 kHz.
 */
#include "norvik/dsp/oversampling_factor.h"

#include <cmath>

namespace norvik {

unsigned maximumFactor(double rate) {
    if (!(std::isfinite(rate) && rate > 0.0)) {
        return 1;
    }
    if (rate <= 96000.0) return 4;
    if (rate <= 192000.0) return 2;
    return 1;
}

unsigned supportedFactor(double rate, unsigned requested) {
    unsigned f = requested >= 4 ? 4u : (requested >= 2 ? 2u : 1u);
    // Terminates because the maximum is at least 1; 4 at 176400 Hz becomes 2.
    while (f > maximumFactor(rate)) {
        f /= 2;
    }
    return f;
}

} // namespace norvik
