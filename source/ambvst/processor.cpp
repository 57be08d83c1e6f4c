// The processor's object and set-up: construction, buses, sample sizes, preparation,
// activation, latency and tail reports, and the connection that carries telemetry.
#include "ambvst/processor.h"

#include "ambvst/plugin_ids.h"
#include "ambvst/value_tables.h"
#include "norvik/dsp/oversampling_factor.h"
#include "norvik/dsp/telemetry.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace ambvst {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr double lowestRate = 8000.0;
constexpr double highestRate = 384000.0;
constexpr int32 largestHostBlock = 1048576;
constexpr uint32 telemetryBlocks = 4;

} // namespace

Processor::Processor()
    : dataExchange(this,
                   [](DataExchangeHandler::Config& config, const ProcessSetup&) {
                       config.blockSize = sizeof(norvik::Telemetry);
                       config.numBlocks = telemetryBlocks;
                       config.userContextID = telemetryContextId;
                       return true;
                   }),
      extras(norvik::defaultExtras()),
      raw(ambrel::defaultRawParameters()) {
    for (int i = 0; i < norvik::extraCount; ++i) {
        stateExtras[static_cast<std::size_t>(i)].store(extras[static_cast<std::size_t>(i)]);
        pendingExtras[static_cast<std::size_t>(i)].store(extras[static_cast<std::size_t>(i)]);
    }
    for (int p = 0; p < ambrel::parameterCount; ++p) {
        stateRaw[static_cast<std::size_t>(p)].store(raw[static_cast<std::size_t>(p)]);
        pendingRaw[static_cast<std::size_t>(p)].store(raw[static_cast<std::size_t>(p)]);
    }
    setControllerClass(controllerId());
}

Processor::~Processor() = default;

FUnknown* Processor::create(void*) { return static_cast<IAudioProcessor*>(new Processor); }

tresult PLUGIN_API Processor::initialize(FUnknown* context) {
    const tresult result = AudioEffect::initialize(context);
    if (result == kResultOk) {
        addAudioInput(STR16("Input"), SpeakerArr::kStereo);
        addAudioOutput(STR16("Output"), SpeakerArr::kStereo);
    }
    return result;
}

tresult PLUGIN_API Processor::connect(IConnectionPoint* other) {
    const tresult result = AudioEffect::connect(other);
    if (result == kResultOk)
        dataExchange.onConnect(other, getHostContext());
    return result;
}

tresult PLUGIN_API Processor::disconnect(IConnectionPoint* other) {
    dataExchange.onDisconnect(other);
    return AudioEffect::disconnect(other);
}

tresult PLUGIN_API Processor::notify(IMessage* message) {
    if (message == nullptr || message->getMessageID() == nullptr ||
        std::strcmp(message->getMessageID(), storedSettingMessage) != 0)
        return AudioEffect::notify(message);
    // A value of a parameter that hosts do not automate, edited in the controller: only the
    // state that getState writes takes it, as a host's point would leave it there; no block
    // of the signal chain reads these parameters. Any other ID is refused: what changes the
    // sound reaches the audio thread as the host's parameter points only.
    IAttributeList* attributes = message->getAttributes();
    int64 id = 0;
    double value = 0.0;
    if (attributes == nullptr || attributes->getInt(storedSettingIdKey, id) != kResultOk ||
        attributes->getFloat(storedSettingValueKey, value) != kResultOk || !std::isfinite(value))
        return kResultFalse;
    value = std::clamp(value, 0.0, 1.0);
    if (id == static_cast<int64>(ambrel::Parameter::secondThreshold) ||
        id == static_cast<int64>(ambrel::Parameter::legacySelector)) {
        const auto which = static_cast<ambrel::Parameter>(id);
        stateRaw[ambrel::index(which)].store(ambrel::fromNormalized(which, value), std::memory_order_relaxed);
        return kResultOk;
    }
    if (id == static_cast<int64>(norvik::extraIds[norvik::extra::uiScale])) {
        stateExtras[norvik::extra::uiScale].store(value, std::memory_order_relaxed);
        return kResultOk;
    }
    return kResultFalse;
}

tresult PLUGIN_API Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts) {
    if (numIns != 1 || numOuts != 1 || inputs == nullptr || outputs == nullptr || inputs[0] != outputs[0])
        return kResultFalse;
    if (inputs[0] != SpeakerArr::kStereo && inputs[0] != SpeakerArr::kMono)
        return kResultFalse;
    const uint32 count = inputs[0] == SpeakerArr::kMono ? 1 : 2;
    if (count != channels)
        prepared = false;
    channels = count;
    return AudioEffect::setBusArrangements(inputs, numIns, outputs, numOuts);
}

tresult PLUGIN_API Processor::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API Processor::getLatencySamples() { return latency; }

uint32 PLUGIN_API Processor::getTailSamples() {
    if (stateRaw[ambrel::index(ambrel::Parameter::dither)].load() == 0)
        return kInfiniteTail;
    if (eqTail.load())
        return static_cast<uint32>(processSetup.sampleRate * 20.0);
    return 2 * latency + 4;
}

tresult PLUGIN_API Processor::setupProcessing(ProcessSetup& setup) {
    if (!std::isfinite(setup.sampleRate) || setup.sampleRate < lowestRate || setup.sampleRate > highestRate ||
        setup.maxSamplesPerBlock < 1 || setup.maxSamplesPerBlock > largestHostBlock)
        return kInvalidArgument;
    const tresult accepted = AudioEffect::setupProcessing(setup);
    if (accepted != kResultOk)
        return accepted;

    const double rate = processSetup.sampleRate;
    // Everything below may allocate; a failure leaves the processor unprepared rather
    // than letting an exception reach the host.
    prepared = false;
    try {
        if (!dynamics.prepare(rate, channels, maximumSegment, raw))
            return kInvalidArgument;
        for (int p = 0; p < ambrel::parameterCount; ++p)
            dynamics.setRaw(static_cast<ambrel::Parameter>(p), raw[static_cast<std::size_t>(p)]);
        if (extras[norvik::extra::ditherAlgorithm] >= 0.5)
            dynamics.setRaw(ambrel::Parameter::dither, 1);
        latency = dynamics.latency();

        activeFactor = targetFactor = fadeFactor = resolveFactors();
        fadeRemaining = 0;
        const auto length = static_cast<uint32>(0.01 * rate);
        fadeLength = length < 2 ? 1 : length;

        msBlend = msBlendTarget = extras[norvik::extra::eqChannel] >= 0.25 ? 1.0 : 0.0;
        stereoEq.prepare(rate, channels);
        midSideEq.prepare(rate, 2);
        eqTail.exchange(false);
        updateEq(true);

        tpdf.reset();
        monitor.prepare(rate, channels);

        const std::size_t samples = std::size_t{channels} * maximumSegment;
        work.assign(samples, 0.0f);
        dry = work;
        stereoBuffer = work;
        midSideBuffer = work;
        eqLanes.assign(4 * std::size_t{maximumSegment}, 0.0f);
        for (auto& buffer : pathOutput)
            buffer.assign(samples, 0.0f);
        delayLine.assign(std::size_t{channels} * latency, 0.0f);
        delayIndex = 0;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
    prepared = true;
    return kResultOk;
}

tresult PLUGIN_API Processor::setActive(TBool state) {
    if (state) {
        if (!prepared) {
            ProcessSetup stored = processSetup;
            const tresult result = setupProcessing(stored);
            if (result != kResultOk)
                return result;
        }
        dataExchange.onActivate(processSetup, false);
    } else {
        dataExchange.onDeactivate();
    }
    return AudioEffect::setActive(state);
}

// A restart during an oversampling fade ends the fade on the factor that "Dynamics
// oversampling" names, so that what is heard after the restart always matches the stored
// setting. Every path is reset here anyway, so no path needs to be kept running.
tresult PLUGIN_API Processor::setProcessing(TBool state) {
    if (!state)
        return kResultOk;
    if (prepared) {
        dynamics.reset();
        std::fill(delayLine.begin(), delayLine.end(), 0.0f);
        delayIndex = 0;
        activeFactor = targetFactor = fadeFactor = resolveFactors();
        fadeRemaining = 0;
    }
    stereoEq.reset();
    midSideEq.reset();
    tpdf.reset();
    monitor.prepare(processSetup.sampleRate, channels);
    return kResultOk;
}

uint32 Processor::resolveFactor(double& value) const {
    const auto choice = static_cast<uint32>(std::trunc(norvik::plain(norvik::extra::dynamicsOversampling, value)));
    const uint32 requested = factorTable[std::min<uint32>(choice, 2)];
    const uint32 factor = norvik::supportedFactor(processSetup.sampleRate, requested);
    const uint32 used = factor == 1 ? 0 : factor == 2 ? 1 : 2;
    if (used != choice)
        value = norvik::normalized(norvik::extra::dynamicsOversampling, used);
    return factor;
}

uint32 Processor::resolveFactors() {
    const uint32 factor = resolveFactor(extras[norvik::extra::dynamicsOversampling]);
    double stored = stateExtras[norvik::extra::dynamicsOversampling].load(std::memory_order_relaxed);
    const double before = stored;
    resolveFactor(stored);
    if (stored != before)
        stateExtras[norvik::extra::dynamicsOversampling].store(stored, std::memory_order_relaxed);
    return factor;
}

void Processor::updateEq(bool immediate) {
    const auto band = [this](int first) {
        const auto i = static_cast<unsigned>(first);
        norvik::Band settings;
        settings.frequency = norvik::plain(i, extras[i]);
        settings.gain = norvik::plain(i + 1, extras[i + 1]);
        settings.q = norvik::plain(i + 2, extras[i + 2]);
        settings.enabled = extras[i + 3] >= 0.5;
        return settings;
    };
    bool gain = false;
    for (unsigned b = 0; b < norvik::MasteringEq::bandCount; ++b) {
        const int j = static_cast<int>(4 * b);
        const norvik::Band stereo = band(norvik::extra::stereoBank + j);
        const norvik::Band mid = band(norvik::extra::midBank + j);
        const norvik::Band side = band(norvik::extra::sideBank + j);
        stereoEq.setBand(b, stereo, immediate);
        midSideEq.setChannelBand(0, b, mid, immediate);
        midSideEq.setChannelBand(1, b, side, immediate);
        // A gain that is not a number also counts: the EQ cannot be assumed silent.
        for (const double g : {stereo.gain, mid.gain, side.gain})
            gain = gain || !(g == 0.0);
    }
    if (gain)
        eqTail.store(true);
    const bool enabled = extras[norvik::extra::eqEnable] >= 0.5;
    stereoEq.setEnabled(enabled, immediate);
    midSideEq.setEnabled(enabled, immediate);
}

} // namespace ambvst
