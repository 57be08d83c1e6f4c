// Compiled for AVX2 (every *_avx2.cpp is, see cmake/ProjectOptions.cmake); called only
// when simd::activeLevel() says the CPU runs it.
#include "ambrel/legacy_fir_avx2_ops.h"
#include "ambrel/legacy_fir_kernels.h"

namespace ambrel::firkernels {
namespace {

struct Avx2 : Avx2Operations {
    static V mulAdd(V a, V b, V c) { return add(c, mul(a, b)); }
};

} // namespace
} // namespace ambrel::firkernels

#include "ambrel/legacy_fir_kernel_loops.h"

void ambrel::firkernels::sumsAvx2(const SumTask& task) { allGroups<Avx2>(task); }
