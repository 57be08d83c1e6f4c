// Compiled for AVX2 with FMA (every *_fma.cpp is, see cmake/ProjectOptions.cmake); called
// only when simd::activeLevel() is fma. The tap terms enter their sums as fused
// multiply-adds, rounded once; legacy_fir.cpp shows why the bound still holds.
#include "ambrel/legacy_fir_avx2_ops.h"
#include "ambrel/legacy_fir_kernels.h"

namespace ambrel::firkernels {
namespace {

struct Fma : Avx2Operations {
    static V mulAdd(V a, V b, V c) { return _mm256_fmadd_pd(a, b, c); }
};

} // namespace
} // namespace ambrel::firkernels

#include "ambrel/legacy_fir_kernel_loops.h"

void ambrel::firkernels::sumsFma(const SumTask& task) { allGroups<Fma>(task); }
