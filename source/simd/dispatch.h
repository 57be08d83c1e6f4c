#pragma once

#include <optional>
#include <string_view>

// Run-time choice between the scalar code and its vector forms. Every kernel that has
// vector forms keeps its scalar form as the "reference" level and produces bit-identical
// results at every level; the level only changes speed. Kernels ask activeLevel() when
// they start a block and pick their form from it.
namespace simd {

// Ordered: a CPU that runs a level runs every lower one.
enum class Level : int {
    reference = 0,  // the scalar code
    sse2 = 1,       // 128-bit vectors: every x86-64 CPU
    avx2 = 2,       // 256-bit vectors: AVX2 with the operating system saving the YMM state
    fma = 3,        // avx2, and fused multiply-adds where a kernel has proved them exact
    avx512 = 4,     // fma, and 512-bit vectors (AVX-512F with the operating system saving the ZMM state)
};

inline constexpr Level levels[] = {Level::reference, Level::sse2, Level::avx2, Level::fma, Level::avx512};

const char* name(Level level);
// The level of that name ("reference", "sse2", "avx2", "fma", "avx512"), nothing for any other text.
std::optional<Level> parseLevel(std::string_view text);

// The best level this CPU and operating system run, detected once.
Level supportedLevel();

// The highest level this build may run (the NORVIK_SIMD_LEVEL option; avx512 by default).
Level highestBuiltLevel();

// The level kernels use now: the supported level, limited by the cap below and by the
// build's NORVIK_SIMD_LEVEL option. Lock-free; safe on the audio thread.
Level activeLevel();

// Limits activeLevel() for the whole process (module), for tests, benchmarks and the
// reference variant of the plug-in module; a cap above the supported level runs the
// supported level. Returns the previous cap. Call it between blocks, not while another
// thread is inside a kernel.
Level capLevel(Level cap);

// Holds a cap for one scope and restores the previous cap when it ends.
class ScopedLevel {
public:
    explicit ScopedLevel(Level cap) : previous_(capLevel(cap)) {}
    ~ScopedLevel() { capLevel(previous_); }
    ScopedLevel(const ScopedLevel&) = delete;
    ScopedLevel& operator=(const ScopedLevel&) = delete;

private:
    Level previous_;
};

} // namespace simd
