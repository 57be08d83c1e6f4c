#pragma once

// Checks inside fuzz targets. A failed check prints what failed and aborts: libFuzzer keeps
// the input as a crash reproducer, and the replay program fails with the input's name.

#include <cstdio>
#include <cstdlib>

namespace norvikfuzz {

[[noreturn]] inline void checkFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace norvikfuzz

#define FUZZ_CHECK(condition) ((condition) ? (void)0 : ::norvikfuzz::checkFailed(#condition, __FILE__, __LINE__))
