#pragma once

namespace norvik {

// Largest oversampling factor a sample rate allows: 4 up to 96 kHz, 2 up to 192 kHz,
// 1 above that and for any rate that is not a positive finite number.
unsigned maximumFactor(double rate);

// The requested factor (1, 2 or 4) limited by maximumFactor(rate).
unsigned supportedFactor(double rate, unsigned requested);

} // namespace norvik
