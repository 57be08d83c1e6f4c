#pragma once

#include "ambrel/parameters.h"

namespace ambrel {

// Every coefficient of the legacy transfer law for one rate and raw parameter set.
struct Coefficients {
    double leftGain;
    double rightGain;
    double linearThreshold;
    double mainThreshold;
    double kneeThreshold;
    double softAttack;
    double mainAttack;
    double releaseStep;
    double slopeGain;
    double kneeLow;
    double kneeHigh;
    double makeup;
    float ceiling;
};

// The fixed per-sample release decrement of the legacy envelope.
inline constexpr double releaseStep = 0.0001841764560172;

// Throws std::invalid_argument("supported reconstruction rates: 8000..384000 Hz")
// unless 8000 <= rate <= 384000.
Coefficients recoverCoefficients(double rate, const RawParameters& raw);

// One sample of the peak envelope: attack towards a larger level, fixed release otherwise.
double advanceEnvelope(double level, double envelope, double attack);

// Gain of the soft-knee stage for an envelope value.
double softKneeGain(double envelope, const Coefficients& c);

// Gain of the 50:1 main stage for an envelope value.
double mainGain(double envelope, const Coefficients& c);

} // namespace ambrel
