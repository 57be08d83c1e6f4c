#include "ambrel/reduction_gains_tables.h"

#include "ambrel/extended_precision.h"

#include <cmath>

namespace ambrel::corekernels {
namespace {

ReductionTables makeTables() {
    ReductionTables t{};
    for (int i = 0; i < ReductionTables::logEntries; ++i) {
        t.inverse[i] = 1.0 / (1.0 + (i + 0.5) / ReductionTables::logEntries);
        t.logInverse[i] = static_cast<double>(-std::log(static_cast<Extended>(t.inverse[i])));
    }
    for (int j = 0; j < ReductionTables::expEntries; ++j) {
        t.powerOfTwo[j] = static_cast<double>(std::exp2(static_cast<Extended>(j) / ReductionTables::expEntries));
    }
    return t;
}

} // namespace

const ReductionTables reductionTables = makeTables();

} // namespace ambrel::corekernels
