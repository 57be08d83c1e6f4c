#pragma once

#include <stdexcept>

namespace ambrel {

// Every legacy block is designed for the same range of rates; anything else
// (including NaN and infinities) is refused with one fixed message.
inline void requireReconstructionRate(double rate) {
    if (!(rate >= 8000.0 && rate <= 384000.0)) {
        throw std::invalid_argument("supported reconstruction rates: 8000..384000 Hz");
    }
}

} // namespace ambrel
