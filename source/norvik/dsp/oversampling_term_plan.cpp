// Why an output that the vector sum of the kept terms decides is the full sum's.
//
// Let the sum have n <= 31 terms, p_t = float(tap_t * x_t) its products, M the largest
// |x_t| of the output, T the sum of all |tap_t| and S that of the taps left out. Whatever
// the floating-point environment (gradual underflow or flush-to-zero of results, denormal
// inputs read as zero or not), |p_t| <= (1 + 2^-24) |tap_t| M + 2^-126.
//
// Both sums start from +0 and add their floats in double, in the order of the terms. The
// first addition is exact, and no partial sum can fall into double's subnormal range (it
// is 0 or a multiple of 2^-149), so with u = 2^-53 and g = 30u / (1 - 30u) the standard
// bound for recursive summation gives |D - sum of its p_t| <= g * (sum of its |p_t|) for
// either sum. Hence
//   |D_full - D_kept| <= g P + g P + (sum of the |p_t| left out)
//                     <= (1 + 2^-24) (2 g T + S) M + (2 g + 1) n 2^-126,
// where P is the sum of all |p_t|. boundSlope is the factor of M, raised by 2^-20 of
// itself to cover the rounding of T and S here and of slope * M + floor when the kernel
// evaluates it (a few units of 2^-53 each); boundFloor is 2^-120 > 32 * 2^-126. When M is
// 0 every product is +-0, both sums are +0 and the kernel takes B = 0.
//
// So D_full lies in [D_kept - B, D_kept + B]. Rounding to double is monotone and D_full is
// a double, so D_full lies between the doubles nearest D_kept - B and D_kept + B, which the
// kernel computes; rounding to float (with or without flush-to-zero) is monotone too, and
// if both ends give the same float, bit for bit, D_full gives it as well. (Equal zeros
// carry their sign: two ends that give +0 are both >= 0, so D_full >= 0 and, being a sum
// from +0, is not -0; two that give -0 are both < 0.) The rule for non-finite sums and the
// clamp then act on the same float. A sample that is not finite makes M infinite or NaN,
// and the kernel sums every output that reads it in full.
//
// With one kept term, D_kept is one float y (+0 + y, so +0 where y is -0), and a cheaper
// test does: every real within B of y rounds to y if B is less than half the gap between
// y and either neighbour. For a normal y with 2^E <= |y| < 2^(E+1) the smaller gap is at
// least 2^(E-24), and half of it 2^(E-25) > |y| 2^-26; for a subnormal or zero y half a
// gap is 2^-150 > |y| 2^-26. So B <= |y| 2^-26 suffices when B > 0, and B = 0 is the exact
// case above. (An infinite y, from a product that overflows, stays infinite in D_full:
// the other products are finite.)
//
// Which terms to leave out is a matter of cost: the test costs about as much as five
// terms per vector of outputs (measured; the one-term test much less), so planTerms()
// leaves terms out only where all but one are negligible or where at least eight are;
// elsewhere it keeps every term and nothing needs deciding. At 2x that leaves out 16 of
// the decimator's 31 terms and 15 of the interpolator's odd phase's 16; at 4x 8 of the
// decimator's 31 and 7 of the 8 of one interpolator phase.
#include "norvik/dsp/oversampling_term_plan.h"

#include <cmath>

namespace norvik {
namespace {

// The fewest negligible terms worth the general test (see above).
constexpr unsigned worthLeavingOut = 8;

} // namespace

TermPlan planTerms(const float* taps, unsigned terms) {
    TermPlan plan;
    plan.terms = terms < filterTaps ? terms : static_cast<unsigned>(filterTaps);
    double all = 0.0;
    double leftOut = 0.0;
    for (unsigned t = 0; t < plan.terms; ++t) {
        plan.taps[t] = taps[t];
        const double magnitude = std::fabs(static_cast<double>(taps[t]));
        all += magnitude;
        if (std::fabs(taps[t]) <= negligibleTap) {
            leftOut += magnitude;
        } else {
            plan.kept[plan.keptCount++] = t;
        }
    }
    const unsigned leftOutCount = plan.terms - plan.keptCount;
    if (plan.keptCount != 1 && leftOutCount < worthLeavingOut) {
        for (unsigned t = 0; t < plan.terms; ++t) {
            plan.kept[t] = t;
        }
        plan.keptCount = plan.terms;
        return plan;
    }
    if (leftOutCount > 0) {
        const double u = 0x1p-53;
        const double g = 30.0 * u / (1.0 - 30.0 * u);
        plan.boundSlope = (2.0 * g * all + leftOut) * (1.0 + 0x1p-24) * (1.0 + 0x1p-20);
        plan.boundFloor = 0x1p-120;
    }
    return plan;
}

} // namespace norvik
