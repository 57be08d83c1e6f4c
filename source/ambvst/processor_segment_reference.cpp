// One segment of a block through the whole chain, frame by frame, as the chain was first
// written: the reference level, which the block passes of processor_segment.cpp match bit
// for bit. Audio thread only; nothing here locks or allocates.
#include "ambvst/processor.h"

#include "ambvst/ceiling_clip.h"
#include "ambvst/cross_fade.h"
#include "ambvst/value_tables.h"
#include "norvik/dsp/telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ambvst {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

unsigned pathIndex(std::uint32_t factor) { return factor == 4 ? 2 : factor == 2 ? 1 : 0; }

float readSample(const AudioBusBuffers& bus, bool wide, uint32 channel, int32 frame) {
    if (wide)
        return static_cast<float>(bus.channelBuffers64[channel][frame]);
    return bus.channelBuffers32[channel][frame];
}

void writeSample(AudioBusBuffers& bus, bool wide, uint32 channel, int32 frame, float value) {
    if (wide)
        bus.channelBuffers64[channel][frame] = value;
    else
        bus.channelBuffers32[channel][frame] = value;
}

double readBack(const AudioBusBuffers& bus, bool wide, uint32 channel, int32 frame) {
    if (wide)
        return bus.channelBuffers64[channel][frame];
    return bus.channelBuffers32[channel][frame];
}

} // namespace

void Processor::segmentReference(ProcessData& data, int32 start, int32 count) {
    const uint32 ch = channels;
    const bool wide = data.symbolicSampleSize == kSample64;
    const AudioBusBuffers& input = data.inputs[0];
    AudioBusBuffers& output = data.outputs[0];
    const auto frames = static_cast<std::size_t>(count);

    // Input, sanitised: silenced channels read as zeros, non-finite samples become 0.
    for (std::size_t k = 0; k < frames; ++k) {
        for (uint32 c = 0; c < ch; ++c) {
            float x = 0.0f;
            if ((input.silenceFlags & (uint64{1} << c)) == 0)
                x = readSample(input, wide, c, start + static_cast<int32>(k));
            work[k * ch + c] = std::isfinite(x) ? x : 0.0f;
        }
    }
    std::memcpy(dry.data(), work.data(), frames * ch * sizeof(float));
    for (std::size_t k = 0; k < frames; ++k)
        monitor.input(work[k * ch], ch == 2 ? work[k * ch + 1] : 0.0);

    // The two EQ banks, on left/right and on mid/side.
    std::memcpy(stereoBuffer.data(), work.data(), frames * ch * sizeof(float));
    stereoEq.process(stereoBuffer.data(), frames);
    if (ch == 2) {
        for (std::size_t k = 0; k < frames; ++k) {
            const double left = work[2 * k];
            const double right = work[2 * k + 1];
            midSideBuffer[2 * k] = static_cast<float>((left + right) * sqrtHalf);
            midSideBuffer[2 * k + 1] = static_cast<float>((left - right) * sqrtHalf);
        }
        midSideEq.process(midSideBuffer.data(), frames);
    }

    // "EQ channel" glides between the two banks over about 5 ms.
    const double a = std::exp(-1.0 / (processSetup.sampleRate * 0.005));
    double g = msBlend;
    for (std::size_t k = 0; k < frames; ++k) {
        g = (msBlendTarget - g) * (1.0 - a) + g;
        if (std::fabs(msBlendTarget - g) < 1e-8)
            g = msBlendTarget;
        if (ch == 1) {
            work[k] = stereoBuffer[k];
            continue;
        }
        const double m = midSideBuffer[2 * k];
        const double s = midSideBuffer[2 * k + 1];
        work[2 * k] = static_cast<float>((m + s) * sqrtHalf * g + stereoBuffer[2 * k] * (1.0 - g));
        work[2 * k + 1] = static_cast<float>((m - s) * sqrtHalf * g + stereoBuffer[2 * k + 1] * (1.0 - g));
    }
    msBlend = g;

    // The limiter at the heard factor and, during a fade, at the factor fading in.
    dynamics.process(activeFactor, work.data(), pathOutput[pathIndex(activeFactor)].data(), frames);
    if (fadeRemaining != 0)
        dynamics.process(targetFactor, work.data(), pathOutput[pathIndex(targetFactor)].data(), frames);
    monitor.observeGain(bypass ? 1.0 : dynamics.diagnostics(activeFactor).minimumGain);

    const bool soft = raw[ambrel::index(ambrel::Parameter::hardSoft)] != 0;
    const bool dither = !bypass && raw[ambrel::index(ambrel::Parameter::dither)] == 0 && tpdfActive();
    const uint32 bits = tpdfBits[static_cast<std::size_t>(
        norvik::plain(norvik::extra::tpdfTargetBits, extras[norvik::extra::tpdfTargetBits]))];
    const float ceiling = dynamics.ceiling(activeFactor);
    for (std::size_t k = 0; k < frames; ++k) {
        // A fade that ends inside the segment hands over to the target path, whose output
        // was computed for the whole segment.
        const bool fading = fadeRemaining != 0;
        float* activeFrame = pathOutput[pathIndex(activeFactor)].data() + k * ch;
        float* targetFrame = pathOutput[pathIndex(targetFactor)].data() + k * ch;
        dynamics.align(activeFactor, activeFrame, ch, soft);
        float u = 0.0f;
        if (fading) {
            dynamics.align(targetFactor, targetFrame, ch, soft);
            u = static_cast<float>(fadeLength - fadeRemaining + 1) / static_cast<float>(fadeLength);
        }
        const int32 frame = start + static_cast<int32>(k);
        for (uint32 c = 0; c < ch; ++c) {
            const float y = fading ? crossFade(activeFrame[c], targetFrame[c], u) : activeFrame[c];
            float& delayed = delayLine[std::size_t{delayIndex} * ch + c];
            const float d = delayed;
            delayed = dry[k * ch + c];
            float out = y;
            if (bypass)
                out = d;
            else if (dither)
                out = static_cast<float>(static_cast<double>(y) + tpdf.noise(c, bits));
            // The ceiling clip is the last stage every heard sample meets, after both dithers.
            if (!bypass)
                out = clipToCeiling(out, ceiling);
            writeSample(output, wide, c, frame, out);
        }

        const double left = readBack(output, wide, 0, frame);
        const double right = ch == 2 ? readBack(output, wide, 1, frame) : 0.0;
        if (monitor.output(left, right))
            sendTelemetry();

        delayIndex = delayIndex + 1 == latency ? 0 : delayIndex + 1;
        if (fading && --fadeRemaining == 0)
            activeFactor = fadeFactor = targetFactor;
    }
}

} // namespace ambvst
