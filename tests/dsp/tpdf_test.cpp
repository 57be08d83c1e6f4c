#include "norvik/dsp/tpdf.h"

#include "support/allocation_counter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using norvik::Tpdf;

TEST(Tpdf, FirstValuesAfterReset) {
    Tpdf tpdf;
    EXPECT_EQ(tpdf.noise(0, 16), -9.678895324327641e-06);
    EXPECT_EQ(tpdf.noise(0, 16), 6.511302750311643e-06);
    EXPECT_EQ(tpdf.noise(1, 16), 2.0943054039435083e-05);
    tpdf.reset();
    EXPECT_EQ(tpdf.noise(0, 16), -9.678895324327641e-06);
    EXPECT_EQ(tpdf.noise(1, 16), 2.0943054039435083e-05);
}

TEST(Tpdf, WordLengthIsLimitedTo16To24Bits) {
    struct Case {
        unsigned bits;
        int effective;
    };
    const Case cases[] = {{0, 16}, {8, 16}, {16, 16}, {17, 17}, {20, 20}, {24, 24}, {25, 24}, {32, 24}};
    for (const auto& c : cases) {
        Tpdf tpdf;
        Tpdf reference;
        for (int i = 0; i < 4; ++i) {
            const double u1 = reference.uniform(1);
            const double u2 = reference.uniform(1);
            EXPECT_EQ(tpdf.noise(1, c.bits), (u1 - u2) * std::ldexp(1.0, 1 - c.effective)) << c.bits;
        }
    }
}

TEST(Tpdf, ChannelsHaveIndependentGenerators) {
    Tpdf alone;
    Tpdf mixed;
    for (int i = 0; i < 100; ++i) {
        const double channel0 = alone.noise(0, 20);
        // Channel 1 drawn any number of times leaves channel 0's sequence alone, and
        // channel numbers wrap onto the two generators.
        for (int k = 0; k < i % 3; ++k) mixed.noise(3, 20);
        EXPECT_EQ(mixed.noise(2, 20), channel0) << i;
    }
    Tpdf a;
    Tpdf b;
    EXPECT_NE(a.noise(0, 16), b.noise(1, 16));
}

TEST(Tpdf, ValuesAreTriangularWithinOneLsb) {
    for (unsigned bits : {16u, 20u, 24u}) {
        Tpdf tpdf;
        const double lsb = std::ldexp(1.0, 1 - static_cast<int>(bits));
        const int count = 200000;
        double sum = 0;
        double squares = 0;
        int nearEdge = 0;
        for (int i = 0; i < count; ++i) {
            const double v = tpdf.noise(static_cast<unsigned>(i), bits) / lsb;
            ASSERT_GT(v, -1.0);
            ASSERT_LT(v, 1.0);
            sum += v;
            squares += v * v;
            nearEdge += std::fabs(v) > 0.9;
        }
        // A triangular density on (-1, 1) has mean 0, variance 1/6 and puts 1 % of its
        // values beyond 0.9 in magnitude (a uniform one would put 10 % there).
        EXPECT_NEAR(sum / count, 0.0, 0.005) << bits;
        EXPECT_NEAR(squares / count, 1.0 / 6.0, 0.005) << bits;
        EXPECT_NEAR(nearEdge / double(count), 0.01, 0.002) << bits;
    }
}

TEST(Tpdf, DrawingAllocatesNothing) {
    Tpdf tpdf;
    double sum = 0;
    std::size_t allocations = 0;
    {
        norvik::testing::AllocationCounter counter;
        for (unsigned i = 0; i < 1000; ++i) sum += tpdf.noise(i, 24) + tpdf.uniform(i);
        tpdf.reset();
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
