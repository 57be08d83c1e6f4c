#include "simd/dispatch.h"

#include <algorithm>
#include <atomic>
#include <cpuid.h>

namespace simd {
namespace {

#ifdef NORVIK_SIMD_LEVEL_CAP
constexpr int buildCap = NORVIK_SIMD_LEVEL_CAP;
#else
constexpr int buildCap = static_cast<int>(Level::avx512);
#endif

std::atomic<int> cap{static_cast<int>(Level::avx512)};

// The extended control register XCR0: which register states the operating system saves.
unsigned long long enabledStates() {
    unsigned low = 0;
    unsigned high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}

Level detect() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
        return Level::sse2;
    }
    const bool osSavesExtendedState = (c & bit_OSXSAVE) != 0;
    const bool avx = (c & bit_AVX) != 0;
    if (!osSavesExtendedState || !avx) {
        return Level::sse2;
    }
    // XMM (bit 1) and YMM (bit 2) state must both be saved on context switches.
    if ((enabledStates() & 0x6) != 0x6) {
        return Level::sse2;
    }
    const bool fma = (c & bit_FMA) != 0;  // leaf 1, like AVX itself
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0 || (b & bit_AVX2) == 0) {
        return Level::sse2;
    }
    if (!fma) {
        return Level::avx2;
    }
    // AVX-512 Foundation, with the opmask (bit 5) and both halves of the ZMM state (bits 6
    // and 7) saved as well.
    const bool avx512 = (b & bit_AVX512F) != 0;
    return avx512 && (enabledStates() & 0xE6) == 0xE6 ? Level::avx512 : Level::fma;
}

} // namespace

const char* name(Level level) {
    switch (level) {
    case Level::reference:
        return "reference";
    case Level::sse2:
        return "sse2";
    case Level::avx2:
        return "avx2";
    case Level::fma:
        return "fma";
    case Level::avx512:
        return "avx512";
    }
    return "unknown";
}

std::optional<Level> parseLevel(std::string_view text) {
    for (Level level : levels) {
        if (text == name(level)) {
            return level;
        }
    }
    return std::nullopt;
}

Level supportedLevel() {
    static const Level detected = detect();
    return detected;
}

namespace {
// Detected while the program or module loads, so that the first audio block never pays
// for (or waits on) the one-time initialisation above.
[[maybe_unused]] const Level detectedAtLoad = supportedLevel();
} // namespace

Level highestBuiltLevel() { return static_cast<Level>(buildCap); }

Level activeLevel() {
    const int limit = std::min(cap.load(std::memory_order_relaxed), buildCap);
    return static_cast<Level>(std::min(static_cast<int>(supportedLevel()), limit));
}

Level capLevel(Level newCap) {
    return static_cast<Level>(cap.exchange(static_cast<int>(newCap), std::memory_order_relaxed));
}

} // namespace simd
