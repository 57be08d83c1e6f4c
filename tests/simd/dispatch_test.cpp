#include "simd/dispatch.h"
#include "simd/gradual_underflow.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

namespace {

using simd::Level;

Level lower(Level a, Level b) { return static_cast<int>(a) < static_cast<int>(b) ? a : b; }

// What runs without a cap: the CPU's best, unless the build is limited.
Level uncapped() { return lower(simd::supportedLevel(), simd::highestBuiltLevel()); }

TEST(Dispatch, DetectionAgreesWithTheCompilersView) {
    // GCC's own CPU model (which also checks that the system saves the AVX state).
    const bool avx2 = __builtin_cpu_supports("avx2") != 0;
    const bool fma = __builtin_cpu_supports("fma") != 0;
    const bool avx512 = __builtin_cpu_supports("avx512f") != 0;
    EXPECT_EQ(simd::supportedLevel(), !avx2    ? Level::sse2
                                      : !fma   ? Level::avx2
                                      : avx512 ? Level::avx512
                                               : Level::fma);
    EXPECT_EQ(simd::activeLevel(), uncapped());
}

TEST(Dispatch, CapsLimitTheActiveLevelAndRestore) {
    for (Level cap : simd::levels) {
        {
            simd::ScopedLevel scope(cap);
            const Level expected = lower(cap, uncapped());
            EXPECT_EQ(simd::activeLevel(), expected) << simd::name(cap);
            {
                simd::ScopedLevel inner(Level::reference);
                EXPECT_EQ(simd::activeLevel(), Level::reference);
            }
            EXPECT_EQ(simd::activeLevel(), expected) << "inner scope restored";
        }
        EXPECT_EQ(simd::activeLevel(), uncapped());
    }
}

TEST(Dispatch, LevelNames) {
    for (Level level : simd::levels) {
        EXPECT_EQ(simd::parseLevel(simd::name(level)), level);
    }
    for (const char* text : {"", "AVX2", "avx", "sse", "reference ", "avx512f", "AVX512"}) {
        EXPECT_FALSE(simd::parseLevel(text).has_value()) << '"' << text << '"';
    }
}

TEST(GradualUnderflow, ClearsTheFlushModesForItsScopeOnly) {
    constexpr unsigned flushModes = (1u << 15) | (1u << 6);
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(saved | flushModes);
    volatile float tiny = 0x1p-140f;  // subnormal
    {
        simd::GradualUnderflow scope;
        EXPECT_EQ(_mm_getcsr() & flushModes, 0u);
        volatile float half = tiny * 0.5f;
        EXPECT_EQ(half, 0x1p-141f);
    }
    EXPECT_EQ(_mm_getcsr() & flushModes, flushModes);
    volatile float flushed = tiny * 0.5f;
    EXPECT_EQ(flushed, 0.0f);
    _mm_setcsr(saved);
}

} // namespace
