#pragma once

// Tables of the vector gain law (reduction_gains_loops.h), small enough to be looked up by
// permutes (gathers are slow on many CPUs): eight doubles fill two 256-bit registers or one
// 512-bit register. Filled once when the library is loaded, from extended-precision
// logarithms and powers rounded to double (each within half a unit in the last place, plus
// the extended functions' own error, far below 2^-60).
namespace ambrel::corekernels {

struct ReductionTables {
    static constexpr int logEntries = 8;  // by the mantissa's top 3 bits
    static constexpr int expEntries = 8;  // by the power's last 3 bits, in eighths of an octave
    double inverse[logEntries];     // double(1 / c), c = 1 + (i + 1/2) / 8
    double logInverse[logEntries];  // -ln(inverse[i])
    double powerOfTwo[expEntries];  // 2^(j / 8)
};

extern const ReductionTables reductionTables;

} // namespace ambrel::corekernels
