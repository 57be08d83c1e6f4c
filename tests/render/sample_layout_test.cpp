// The conversions between the file's interleaved doubles and the plug-in's planar buffers
// give static_cast's results, bit for bit, at every dispatch level.
#include "render/sample_layout.h"

#include "simd/dispatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using norvikrender::fromPlanar;
using norvikrender::toPlanar;

// Values that round (ties, subnormal results, beyond float range), keep their sign (-0)
// or are not numbers, mixed with ordinary audio.
std::vector<double> awkwardSamples(std::size_t count) {
    const double specials[] = {-0.0,
                               1.0 + 0x1p-24, // halfway between two floats: to even
                               1.0 + 0x1p-23 + 0x1p-24,
                               1e-40,
                               -1e-310,
                               3.5e38,
                               -1e300,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               0.999999999999};
    std::vector<double> x;
    for (std::size_t i = 0; i < count; ++i)
        x.push_back(i % 3 == 0 ? specials[(i / 3) % std::size(specials)] : std::sin(0.37 * static_cast<double>(i)));
    return x;
}

template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    // memcmp must not see the null data of empty vectors.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <typename Sample>
void checkEveryLevel(int channels, std::size_t frames) {
    const auto stride = static_cast<std::size_t>(channels);
    const std::vector<double> interleaved = awkwardSamples(frames * stride);
    // What static_cast gives, sample by sample.
    std::vector<std::vector<Sample>> expectedPlanes(stride, std::vector<Sample>(frames));
    std::vector<double> expectedBack(frames * stride);
    for (std::size_t n = 0; n < frames; ++n) {
        for (std::size_t c = 0; c < stride; ++c) {
            expectedPlanes[c][n] = static_cast<Sample>(interleaved[n * stride + c]);
            expectedBack[n * stride + c] = static_cast<double>(expectedPlanes[c][n]);
        }
    }
    for (const simd::Level level : simd::levels) {
        if (level > simd::supportedLevel())
            continue;
        const simd::ScopedLevel cap(level);
        std::vector<std::vector<Sample>> planes(stride, std::vector<Sample>(frames));
        Sample* out[2] = {planes[0].data(), stride > 1 ? planes[1].data() : nullptr};
        toPlanar(interleaved.data(), channels, frames, out);
        for (std::size_t c = 0; c < stride; ++c)
            EXPECT_TRUE(sameBits(planes[c], expectedPlanes[c]))
                << simd::name(level) << ", " << channels << " channels, " << frames << " frames, channel " << c;
        std::vector<double> back(frames * stride);
        const Sample* in[2] = {planes[0].data(), stride > 1 ? planes[1].data() : nullptr};
        fromPlanar(in, channels, frames, back.data());
        EXPECT_TRUE(sameBits(back, expectedBack)) << simd::name(level) << ", " << channels << " channels, " << frames
                                                  << " frames";
    }
}

TEST(SampleLayout, ConvertsAsStaticCastAtEveryLevel) {
    for (const int channels : {1, 2}) {
        // Lengths around the vector forms' steps of two and four frames.
        for (const std::size_t frames : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 513u}) {
            checkEveryLevel<float>(channels, frames);
            checkEveryLevel<double>(channels, frames);
        }
    }
}

} // namespace
