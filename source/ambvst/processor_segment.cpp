// One segment of a block through the whole chain: sanitised input, the two EQ banks and
// their blend, the oversampled limiter, alignment and factor cross-fade, the bypass
// switch to the delayed dry input, TPDF dither, the ceiling clip, host output, metering and
// telemetry.
//
// Each stage runs over the whole segment before the next one starts; the arithmetic of
// every sample is that of the frame-by-frame form in processor_segment_reference.cpp (the
// reference level), so the two give the same output, meters and telemetry bit for bit.
// Audio thread only; nothing here locks or allocates.
#include "ambvst/processor.h"

#include "ambvst/ceiling_clip.h"
#include "ambvst/cross_fade.h"
#include "ambvst/segment_kernels.h"
#include "ambvst/value_tables.h"
#include "norvik/dsp/frame_delay.h"
#include "norvik/dsp/telemetry.h"
#include "simd/dispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ambvst {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

unsigned pathIndex(std::uint32_t factor) { return factor == 4 ? 2 : factor == 2 ? 1 : 0; }

float finiteOrZero(float x) { return std::isfinite(x) ? x : 0.0f; }

// One host channel into interleaved slot c of `frames` frames; a sample that is not
// finite as a float becomes 0.
template <class Sample>
void readChannel(const Sample* source, float* interleaved, uint32 channels, std::size_t frames) {
    for (std::size_t k = 0; k < frames; ++k) {
        interleaved[k * channels] = finiteOrZero(static_cast<float>(source[k]));
    }
}

template <class Sample>
void readStereo(const Sample* left, const Sample* right, float* interleaved, std::size_t frames) {
    for (std::size_t k = 0; k < frames; ++k) {
        interleaved[2 * k] = finiteOrZero(static_cast<float>(left[k]));
        interleaved[2 * k + 1] = finiteOrZero(static_cast<float>(right[k]));
    }
}

// Slot c of `frames` interleaved frames into one host channel, clipped at +-ceiling where
// asked.
template <bool Clip, class Sample>
void writeChannel(const float* interleaved, uint32 channels, Sample* target, std::size_t frames, float ceiling) {
    for (std::size_t k = 0; k < frames; ++k) {
        target[k] = Clip ? clipToCeiling(interleaved[k * channels], ceiling) : interleaved[k * channels];
    }
}

template <bool Clip>
void writeChannels(const float* heard, uint32 channels, AudioBusBuffers& output, bool wide, int32 start,
                   std::size_t frames, float ceiling) {
    for (uint32 c = 0; c < channels; ++c) {
        if (wide)
            writeChannel<Clip>(heard + c, channels, output.channelBuffers64[c] + start, frames, ceiling);
        else
            writeChannel<Clip>(heard + c, channels, output.channelBuffers32[c] + start, frames, ceiling);
    }
}

} // namespace

void Processor::segment(ProcessData& data, int32 start, int32 count) {
    if (simd::activeLevel() == simd::Level::reference) {
        segmentReference(data, start, count);
        return;
    }
    const uint32 ch = channels;
    const bool wide = data.symbolicSampleSize == kSample64;
    // Stereo passes four lanes at a time (segment_kernels_avx2.cpp).
    const bool vectors = ch == 2 && simd::activeLevel() >= simd::Level::avx2;
    const bool wideVectors = ch == 2 && simd::activeLevel() >= simd::Level::avx512;
    const AudioBusBuffers& input = data.inputs[0];
    AudioBusBuffers& output = data.outputs[0];
    const auto frames = static_cast<std::size_t>(count);

    // Input, sanitised: silenced channels read as zeros, non-finite samples become 0. The
    // whole segment is read before anything is written, so the host may process in place.
    const auto silent = [&](uint32 c) { return (input.silenceFlags & (uint64{1} << c)) != 0; };
    if (ch == 2 && !silent(0) && !silent(1)) {
        if (wide)
            readStereo(input.channelBuffers64[0] + start, input.channelBuffers64[1] + start, work.data(), frames);
        else if (vectors)
            segmentkernels::readStereoAvx2(input.channelBuffers32[0] + start, input.channelBuffers32[1] + start,
                                           work.data(), frames);
        else
            readStereo(input.channelBuffers32[0] + start, input.channelBuffers32[1] + start, work.data(), frames);
    } else {
        for (uint32 c = 0; c < ch; ++c) {
            if (silent(c)) {
                for (std::size_t k = 0; k < frames; ++k)
                    work[k * ch + c] = 0.0f;
            } else if (wide) {
                readChannel(input.channelBuffers64[c] + start, work.data() + c, ch, frames);
            } else {
                readChannel(input.channelBuffers32[c] + start, work.data() + c, ch, frames);
            }
        }
    }
    std::memcpy(dry.data(), work.data(), frames * ch * sizeof(float));
    monitor.inputBlock(work.data(), ch, frames);

    // The two EQ banks, on left/right and on mid/side, in one pass over frames of four
    // lanes: left, right, mid, side.
    const double a = std::exp(-1.0 / (processSetup.sampleRate * 0.005));
    double g = msBlend;
    if (ch == 1) {
        stereoEq.process(work.data(), frames);
        // "EQ channel" glides all the same.
        for (std::size_t k = 0; k < frames && g != msBlendTarget; ++k) {
            g = (msBlendTarget - g) * (1.0 - a) + g;
            if (std::fabs(msBlendTarget - g) < 1e-8)
                g = msBlendTarget;
        }
    } else {
        float* lanes = eqLanes.data();
        if (wideVectors) {
            segmentkernels::fourLanesAvx512(work.data(), lanes, frames, sqrtHalf);
        } else if (vectors) {
            segmentkernels::fourLanesAvx2(work.data(), lanes, frames, sqrtHalf);
        } else {
            for (std::size_t k = 0; k < frames; ++k) {
                const float l = work[2 * k];
                const float r = work[2 * k + 1];
                const double left = l;
                const double right = r;
                lanes[4 * k] = l;
                lanes[4 * k + 1] = r;
                lanes[4 * k + 2] = static_cast<float>((left + right) * sqrtHalf);
                lanes[4 * k + 3] = static_cast<float>((left - right) * sqrtHalf);
            }
        }
        norvik::MasteringEq::processFourLanes(stereoEq, midSideEq, lanes, frames);

        // "EQ channel" glides between the two banks over about 5 ms. Once the glide has
        // reached its target, each step gives the target back: the gain is then constant.
        std::size_t k = 0;
        for (; k < frames && g != msBlendTarget; ++k) {
            g = (msBlendTarget - g) * (1.0 - a) + g;
            if (std::fabs(msBlendTarget - g) < 1e-8)
                g = msBlendTarget;
            const double m = lanes[4 * k + 2];
            const double s = lanes[4 * k + 3];
            work[2 * k] = static_cast<float>((m + s) * sqrtHalf * g + lanes[4 * k] * (1.0 - g));
            work[2 * k + 1] = static_cast<float>((m - s) * sqrtHalf * g + lanes[4 * k + 1] * (1.0 - g));
        }
        const double held = g;
        const double rest = 1.0 - held;
        if (wideVectors) {
            segmentkernels::blendAvx512(lanes + 4 * k, work.data() + 2 * k, frames - k, sqrtHalf, held, rest);
            k = frames;
        } else if (vectors) {
            segmentkernels::blendAvx2(lanes + 4 * k, work.data() + 2 * k, frames - k, sqrtHalf, held, rest);
            k = frames;
        }
        for (; k < frames; ++k) {
            const double m = lanes[4 * k + 2];
            const double s = lanes[4 * k + 3];
            work[2 * k] = static_cast<float>((m + s) * sqrtHalf * held + lanes[4 * k] * rest);
            work[2 * k + 1] = static_cast<float>((m - s) * sqrtHalf * held + lanes[4 * k + 1] * rest);
        }
    }
    msBlend = g;

    // The limiter at the heard factor and, during a fade, at the factor fading in.
    dynamics.process(activeFactor, work.data(), pathOutput[pathIndex(activeFactor)].data(), frames);
    if (fadeRemaining != 0)
        dynamics.process(targetFactor, work.data(), pathOutput[pathIndex(targetFactor)].data(), frames);
    monitor.observeGain(bypass ? 1.0 : dynamics.diagnostics(activeFactor).minimumGain);

    // Alignment. A fade that ends inside the segment hands over to the target path, whose
    // output was computed (and is aligned) for the whole segment; the outgoing path is
    // aligned for the frames it is heard in.
    const bool soft = raw[ambrel::index(ambrel::Parameter::hardSoft)] != 0;
    const std::size_t fading = std::min<std::size_t>(fadeRemaining, frames);
    float* activeOutput = pathOutput[pathIndex(activeFactor)].data();
    float* targetOutput = pathOutput[pathIndex(targetFactor)].data();
    if (fading != 0) {
        dynamics.alignBlock(activeFactor, activeOutput, fading, soft);
        dynamics.alignBlock(targetFactor, targetOutput, frames, soft);
    } else {
        dynamics.alignBlock(activeFactor, activeOutput, frames, soft);
    }

    // The bypass delay: afterwards `dry` holds the input of `latency` frames ago.
    norvik::delayFrames(delayLine.data(), latency, delayIndex, ch, dry.data(), frames);

    // What the host hears: the delayed dry input while bypassed; else the heard path, mixed
    // with the path fading in while a fade runs, and the TPDF dither, clipped at the
    // ceiling last of all.
    //
    // While bypassed everything above has run all the same: the EQ filters, the blend, the
    // limiter paths with their resamplers, envelopes and filter histories, the alignment and
    // the fade all carry state without end (recursive filters and envelopes never forget
    // exactly), so switching bypass off can only sound as if the chain had never stopped if
    // it never did. What bypass leaves out is what only the heard output needs: the mix of
    // the fade, the dither (whose generator, as before, does not advance while bypassed) and
    // the ceiling clip: bypassed, the host hears its own input, untouched, and bypass
    // switches without a cross-fade, so no mix of the two ever meets the clip.
    // A bypassed block therefore costs what the same settings cost unbypassed, a little less.
    const float* heard = dry.data();
    if (!bypass) {
        float* mix = work.data();
        for (std::size_t k = 0; k < fading; ++k) {
            const std::uint32_t remaining = fadeRemaining - static_cast<std::uint32_t>(k);
            const float u = static_cast<float>(fadeLength - remaining + 1) / static_cast<float>(fadeLength);
            for (uint32 c = 0; c < ch; ++c)
                mix[k * ch + c] = crossFade(activeOutput[k * ch + c], targetOutput[k * ch + c], u);
        }
        const float* rest = fading != 0 ? targetOutput : activeOutput;
        std::memcpy(mix + fading * ch, rest + fading * ch, (frames - fading) * ch * sizeof(float));
        if (raw[ambrel::index(ambrel::Parameter::dither)] == 0 && tpdfActive()) {
            const uint32 bits = tpdfBits[static_cast<std::size_t>(
                norvik::plain(norvik::extra::tpdfTargetBits, extras[norvik::extra::tpdfTargetBits]))];
            tpdf.addNoise(mix, ch, frames, bits);
        }
        heard = mix;
    }
    // The ceiling clip goes with the writing, for every heard sample. The paths' outputs
    // are within their ceiling already (the core clips there, the oversampled paths clip
    // again after decimation, the cross-fade stays between its two ends), so what it takes
    // off is dither noise on top of samples at the ceiling, and, for the `latency` frames
    // after the ceiling comes down, what the alignment delays still hold from before.
    const bool clip = !bypass;
    const float ceiling = dynamics.ceiling(activeFactor);
    if (vectors && !wide && clip)
        segmentkernels::writeStereoClippedAvx2(heard, output.channelBuffers32[0] + start,
                                               output.channelBuffers32[1] + start, frames, ceiling);
    else if (vectors && !wide)
        segmentkernels::writeStereoAvx2(heard, output.channelBuffers32[0] + start, output.channelBuffers32[1] + start,
                                        frames);
    else if (clip)
        writeChannels<true>(heard, ch, output, wide, start, frames, ceiling);
    else
        writeChannels<false>(heard, ch, output, wide, start, frames, ceiling);

    // Metering reads the output back from the host's buffers, as the frame-by-frame form
    // does. A fade ending inside the segment changes the factor the telemetry names, so the
    // frames before and after its end are metered apart.
    if (fading != 0) {
        meterOutput(output, wide, start, static_cast<int32>(fading));
        fadeRemaining -= static_cast<std::uint32_t>(fading);
        if (fadeRemaining == 0)
            activeFactor = fadeFactor = targetFactor;
    }
    meterOutput(output, wide, start + static_cast<int32>(fading), static_cast<int32>(frames - fading));
}

void Processor::meterOutput(const AudioBusBuffers& output, bool wide, int32 first, int32 count) {
    const bool stereo = channels == 2;
    auto remaining = static_cast<std::size_t>(count);
    std::size_t at = static_cast<std::size_t>(first);
    while (remaining != 0) {
        bool completed = false;
        const std::size_t taken =
            wide ? monitor.outputRun(output.channelBuffers64[0] + at, stereo ? output.channelBuffers64[1] + at : nullptr,
                                     remaining, completed)
                 : monitor.outputRun(output.channelBuffers32[0] + at, stereo ? output.channelBuffers32[1] + at : nullptr,
                                     remaining, completed);
        if (completed)
            sendTelemetry();
        at += taken;
        remaining -= taken;
    }
}

// A completed metering window goes to the controller in one data-exchange block; with no
// block free (or one too small to hold the record) the window is dropped and audio goes on.
void Processor::sendTelemetry() {
    const DataExchangeBlock block = dataExchange.getCurrentOrNewBlock();
    if (block.blockID == InvalidDataExchangeBlockID) {
        monitor.discardWindow();
        return;
    }
    if (block.data == nullptr || block.size < sizeof(norvik::Telemetry)) {
        dataExchange.discardCurrentBlock();
        monitor.discardWindow();
        return;
    }
    const norvik::Telemetry record = monitor.frame(attenuation(fadeRemaining != 0 ? fadeFactor : activeFactor));
    std::memcpy(block.data, &record, sizeof record);
    dataExchange.sendCurrentBlock();
}

} // namespace ambvst
