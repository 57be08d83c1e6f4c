/*
 * Registers the plug-in's parameters for the host, relays edits and keeps two switchable snapshots
 * of settings. Telemetry arrives as data exchange blocks, or through notify as messages, is
 * checked for size and finite numbers, and goes into a mailbox that readTelemetry reads. User-side
 * changes pass through edit, which wraps setParamNormalized and performEdit in one gesture; a
 * snapshot switch is a group of such edits. initialize must have registered the parameters before
 * snapshots are taken, since a snapshot is read from the parameter objects.
 */
#include "ambvst/controller.h"

#include "ambvst/controller_view.h"
#include "ambvst/extra_parameter.h"
#include "ambvst/parameter_text.h"
#include "ambvst/plain_parameter.h"
#include "ambvst/plugin_ids.h"
#include "ambvst/raw_parameter.h"
#include "norvik/dsp/extras.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ambvst {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Output parameters written by the processor at the end of every block: ID, title, step
// count and default. The host sample rate is normalised over 384000 Hz.
struct OutputParameter {
    ParamID id;
    const char* title;
    int32 stepCount;
    ParamValue defaultValue;
};

constexpr OutputParameter outputParameters[] = {
    {inputLeftMeterId, "Input L meter", 0, 0.0},
    {inputRightMeterId, "Input R meter", 0, 0.0},
    {attenuationMeterId, "Attenuation meter", 0, 0.0},
    {outputLeftMeterId, "Output L meter", 0, 0.0},
    {outputRightMeterId, "Output R meter", 0, 0.0},
    {formatRate, "Host sample rate", 0, 44100.0 / 384000.0},
    {formatChannels, "Host stereo format", 1, 1.0},
};

// A record in which every number is finite; anything else did not come from our processor.
bool finiteRecord(const norvik::Telemetry& t) {
    // The count is in floats, not bytes; one NaN or infinity in an array rejects the whole record.
    const auto finite = [](const float* values, std::size_t count) {
        return std::all_of(values, values + count, [](float v) { return std::isfinite(v); });
    };
    return std::isfinite(t.sampleRate) && finite(t.inputPeak, 2) && finite(t.inputRms, 2) &&
           finite(t.outputPeak, 2) && finite(t.outputRms, 2) && std::isfinite(t.attenuation) &&
           finite(t.waveLeft, norvik::telemetryWaveLength) && finite(t.waveRight, norvik::telemetryWaveLength);
}

} // namespace

Controller::Controller() : dataExchangeReceiver(this) {}

Controller::~Controller() = default;

// The cast picks one of several FUnknown bases; converting the object directly would be ambiguous.
FUnknown* Controller::create(void*) { return static_cast<IEditController*>(new Controller); }

tresult PLUGIN_API Controller::initialize(FUnknown* context) {
    const tresult result = EditController::initialize(context);
    if (result != kResultOk) return result;
    // The base refuses a second initialize only when it was given a host context; without
    // one the parameters would be registered twice.
    if (parameters.getParameterCount() != 0) return kResultFalse;
    registerParameters();
    // Taken after registration, because an unregistered parameter would read as 0.0 instead of its
    // default. Both slots start with these values, so the first switch to slot 1 brings the
    // defaults back.
    const Snapshot defaults = currentSnapshot();
    snapshots = {defaults, defaults};
    currentSlot = 0;
    return kResultOk;
}

void Controller::registerParameters() {
    for (int p = 0; p < ambrel::parameterCount; ++p) {
        parameters.addParameter(new RawParameter(static_cast<ambrel::Parameter>(p)));
    }
    parameters.addParameter(
        new PlainParameter("Bypass", bypassId, 1, 0.0, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass));
    for (const OutputParameter& output : outputParameters) {
        parameters.addParameter(
            new PlainParameter(output.title, output.id, output.stepCount, output.defaultValue, ParameterInfo::kIsReadOnly));
    }
    for (std::uint32_t i = 0; i < norvik::extraCount; ++i) {
        parameters.addParameter(new ExtraParameter(i));
    }
}

tresult PLUGIN_API Controller::notify(IMessage* message) {
    // Without a host data exchange service the blocks arrive as messages.
    if (dataExchangeReceiver.onMessage(message)) return kResultOk;
    return EditController::notify(message);
}

// NaN has to be refused here because clamping does not remove it: every comparison with NaN is
// false.
tresult PLUGIN_API Controller::setParamNormalized(ParamID tag, ParamValue value) {
    if (!std::isfinite(value)) return kInvalidArgument;
    return EditController::setParamNormalized(tag, value);
}

// The base class tells the host first, and its result is returned whether or not the message below
// can be sent.
tresult PLUGIN_API Controller::performEdit(ParamID tag, ParamValue valueNormalized) {
    const tresult result = EditController::performEdit(tag, valueNormalized);
    const Parameter* parameter = parameters.getParameter(tag);
    // Either flag is enough to skip the message. Bypass, for example, can be automated, so its
    // edits end with the base call.
    const int32 hostHandled = ParameterInfo::kCanAutomate | ParameterInfo::kIsReadOnly;
    if (parameter == nullptr || (parameter->getInfo().flags & hostHandled) != 0 || !std::isfinite(valueNormalized))
        return result;
    // owned takes over the reference that allocateMessage returns, so the message is released on
    // leaving this scope.
    if (IPtr<IMessage> message = owned(allocateMessage())) {
        message->setMessageID(storedSettingMessage);
        IAttributeList* attributes = message->getAttributes();
        // Sent only with both the ID and the value in place, never half filled.
        if (attributes != nullptr && attributes->setInt(storedSettingIdKey, tag) == kResultOk &&
            attributes->setFloat(storedSettingValueKey, valueNormalized) == kResultOk) {
            sendMessage(message);
        }
    }
    return result;
}

IPlugView* PLUGIN_API Controller::createView(FIDString name) {
    if (name == nullptr || std::strcmp(name, ViewType::kEditor) != 0) return nullptr;
    return makeEditor(this);
}

void PLUGIN_API Controller::queueOpened(DataExchangeUserContextID, uint32, TBool& dispatchOnBackgroundThread) {
    dispatchOnBackgroundThread = false;
}

void PLUGIN_API Controller::queueClosed(DataExchangeUserContextID) {
    // The meters fall to rest while no processor is sending.
    mailbox.publish(norvik::neutralTelemetry());
}

void PLUGIN_API Controller::onDataExchangeBlocksReceived(DataExchangeUserContextID userContextID, uint32 numBlocks,
                                                         DataExchangeBlock* blocks, TBool) {
    if (userContextID != telemetryContextId || numBlocks == 0 || blocks == nullptr) return;
    for (uint32 i = 0; i < numBlocks; ++i) {
        const DataExchangeBlock& block = blocks[i];
        // A block of the wrong size is skipped and the loop goes on with the next one; the exact
        // match also keeps the copy below within the block.
        if (block.size != sizeof(norvik::Telemetry) || block.data == nullptr) continue;
        // Copied out first: a block's memory need not be aligned for the record.
        norvik::Telemetry record;
        std::memcpy(&record, block.data, sizeof record);
        if (finiteRecord(record)) mailbox.publish(record);
    }
}

TBool PLUGIN_API Controller::readTelemetry(norvik::Telemetry* out) {
    if (out == nullptr) return false;
    return mailbox.read(*out);
}

Snapshot Controller::currentSnapshot() const {
    Snapshot values{};
    for (int position = 0; position < snapshotSize; ++position) {
        // Slots are indexed by position, not by parameter ID; snapshotParamId maps one to the
        // other, here and in changeSnapshot.
        const Parameter* parameter = parameters.getParameter(snapshotParamId(position));
        values[static_cast<std::size_t>(position)] = parameter != nullptr ? parameter->getNormalized() : 0.0;
    }
    return values;
}

// Bad input is refused before beginEdit, so no gesture is left open. Finite values are clamped:
// 1.2 is stored and sent as 1.0. The controller's own value is set before the host is told.
tresult Controller::edit(ParamID id, ParamValue value) {
    if (!std::isfinite(value) || parameters.getParameter(id) == nullptr) return kInvalidArgument;
    const ParamValue v = std::clamp(value, 0.0, 1.0);
    beginEdit(id);
    setParamNormalized(id, v);
    performEdit(id, v);
    endEdit(id);
    return kResultOk;
}

void Controller::changeSnapshot(int which) {
    // The live values are saved before the slot changes, or edits made since the last switch would
    // be lost.
    snapshots[static_cast<std::size_t>(currentSlot)] = currentSnapshot();
    // Negative toggles, zero picks slot 0 and positive picks slot 1: from slot 1, -1 gives 1 - 1 =
    // 0. Picking the current slot sends the values just saved again.
    currentSlot = which < 0 ? 1 - currentSlot : (which > 0 ? 1 : 0);
    const Snapshot& target = snapshots[static_cast<std::size_t>(currentSlot)];
    // Every value is sent, changed or not, so the host records the whole switch as one step.
    startGroupEdit();
    for (int position = 0; position < snapshotSize; ++position) {
        edit(snapshotParamId(position), target[static_cast<std::size_t>(position)]);
    }
    finishGroupEdit();
}

// Makes both slots equal to the live values without changing the slot or sending edits, so a
// switch straight afterwards changes no value.
void Controller::copySnapshot() {
    const auto current = static_cast<std::size_t>(currentSlot);
    snapshots[current] = currentSnapshot();
    snapshots[1 - current] = snapshots[current];
}

} // namespace ambvst
