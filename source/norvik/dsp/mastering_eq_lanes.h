#pragma once

#include <cstddef>

// The mastering EQ's vector form (mastering_eq_lanes.cpp): up to four channels' filter
// chains, from one or two equalisers, run side by side with one vector lane per channel.
// Internal to norvik/dsp.
namespace norvik::eqlanes {

inline constexpr unsigned laneCount = 4;
inline constexpr unsigned bandCount = 4;

// Every filter of the lanes as structure of arrays, [band][lane]. The kernels run each
// lane with exactly the operations, in exactly the order, of MasteringEq's scalar loop.
struct alignas(32) Bank {
    double g[bandCount][laneCount];
    double k[bandCount][laneCount];
    double m[bandCount][laneCount];
    double targetG[bandCount][laneCount];
    double targetK[bandCount][laneCount];
    double targetM[bandCount][laneCount];
    double s1[bandCount][laneCount];
    double s2[bandCount][laneCount];
    // While settled: the three filter coefficients every sample computes from g and k.
    double a1[bandCount][laneCount];
    double a2[bandCount][laneCount];
    double a3[bandCount][laneCount];
    double smoothing[laneCount];
};

// Runs `frames` frames, four floats per frame (lane by lane), from in to out (distinct
// buffers), updating s1 and s2 and, unless settled, g, k and m. settled promises that no
// coefficient moves any more (each glide step leaves g, k and m as they are) and that a1,
// a2 and a3 hold their values.
//
// The kernels leave out the scalar loop's per-sample test for a filter that blew up and
// return false instead when anything in the run was not finite, or when an output does
// not fit single precision; the caller then discards the bank and runs the scalar loop
// over the same input (see mastering_eq_lanes.cpp for why that test suffices).
bool runSse2(Bank& bank, bool settled, const float* in, float* out, std::size_t frames);
bool runAvx2(Bank& bank, bool settled, const float* in, float* out, std::size_t frames);

// Settled coefficients only, the two kernels above with the flush proven idle instead of
// applied (see mastering_eq_avx512.cpp): the same outputs and states whenever they return
// true; false, leaving the bank as it was, for runs in which a state of the first usedLanes
// lanes came near flushTiny's threshold, or that the kernels above report. The caller
// checks provenRunApplies() first.
bool runProvenSse2(Bank& bank, unsigned usedLanes, const float* in, float* out, std::size_t frames);
bool runProvenAvx2(Bank& bank, unsigned usedLanes, const float* in, float* out, std::size_t frames);
// Whether the coefficients of the first usedLanes lanes lie in the proven kernels' ranges
// (the 512-bit one's below included) and their states start at 1e-24 or more in magnitude.
bool provenRunApplies(const Bank& bank, unsigned usedLanes);

// Settled coefficients only, at avx512, after provenRunApplies(): the same outputs and
// states as the kernels above whenever it returns true. Returns false, leaving the bank as
// it was (out then holds nothing of use), for runs it cannot vouch for: states coming near
// flushTiny's threshold, inputs that are not finite, and whatever the other kernels report.
// Only the first usedLanes lanes are held to that; the others are ignored.
bool runSettledAvx512(Bank& bank, unsigned usedLanes, const float* in, float* out, std::size_t frames);

} // namespace norvik::eqlanes
