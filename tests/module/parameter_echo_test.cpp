// The product's controller and processor as a host holds them when it restores a project or
// takes a typed value: whatever normalised value the controller gives out for a raw step,
// sent back to the processor, is stored there as that step, so no setting drifts from one
// restore to the next.
#include "limiter_instance.h"
#include "state_bytes.h"

#include "ambvst/plugin_ids.h"

#include "host/host_context.h"
#include "host/plugin_instance.h"
#include "host/process_buffers.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using moduletest::product;

class ParameterEcho : public ::testing::Test {
protected:
    ParameterEcho() : host(norvikhost::HostContext::create({"Norvik Host", true})) {
        std::string error;
        instance = norvikhost::PluginInstance::create(product(), ambvst::processorId(), *host, error);
        EXPECT_TRUE(instance) << error;
        norvikhost::ProcessBuffers::Layout layout;
        layout.maxSamples = 64;
        buffers = std::make_unique<norvikhost::ProcessBuffers>(layout);
    }

    IEditController& controller() { return *instance->controller(); }

    // A project restore: the processor gets the stored state, the controller its mirror.
    void restore(const ambrel::RawParameters& raw) {
        const std::vector<char> bytes = moduletest::processorState(raw, false);
        auto stream = owned(new MemoryStream);
        int32 written = 0;
        stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(instance->component()->setState(stream), kResultOk);
        ASSERT_EQ(instance->syncControllerState(), kResultOk);
    }

    // The host hands the processor the given values of the legacy parameters, in a block
    // without audio, as hosts do to bring it in line with the controller.
    void send(const std::array<double, ambrel::parameterCount>& values) {
        ASSERT_TRUE(buffers->beginBlock(0));
        buffers->inputChanges().clear();
        for (int p = 0; p < ambrel::parameterCount; ++p) {
            ASSERT_TRUE(buffers->inputChanges().add(static_cast<ParamID>(p), 0, values[static_cast<std::size_t>(p)]));
        }
        ASSERT_EQ(instance->processor()->process(buffers->data()), kResultOk);
    }

    ambrel::RawParameters stored() {
        auto stream = owned(new MemoryStream);
        EXPECT_EQ(instance->component()->getState(stream), kResultOk);
        const auto state =
            moduletest::parseState(std::vector<char>(stream->getData(), stream->getData() + stream->getSize()));
        EXPECT_TRUE(state);
        return state ? state->raw : ambrel::RawParameters{};
    }

    IPtr<norvikhost::HostContext> host;
    std::unique_ptr<norvikhost::PluginInstance> instance;
    std::unique_ptr<norvikhost::ProcessBuffers> buffers;
};

// Every step of every legacy parameter but the release (the shorter ranges over and over,
// so that each restore carries a step of every parameter), and 3001 release steps spread
// over its range, restored and echoed back, some three times. The controller's tests go
// through all 100000 release steps.
TEST_F(ParameterEcho, ARestoredStateSurvivesTheHostSendingItBack) {
    ASSERT_TRUE(instance);
    const ambrel::ParameterInfo* info = ambrel::parameterInfo();
    constexpr int walk = 3000;  // the span of the levels
    const auto release = ambrel::index(ambrel::Parameter::release);
    for (int k = 0; k <= walk; ++k) {
        ambrel::RawParameters raw{};
        for (int p = 0; p < ambrel::parameterCount; ++p) {
            const int span = info[p].maximum - info[p].minimum;
            raw[static_cast<std::size_t>(p)] =
                info[p].minimum + (static_cast<std::size_t>(p) == release ? (k * span + walk / 2) / walk : k % (span + 1));
        }
        restore(raw);
        for (int again = 0; again < (k % 100 == 0 ? 3 : 1); ++again) {
            std::array<double, ambrel::parameterCount> mirrored{};
            for (int p = 0; p < ambrel::parameterCount; ++p) {
                mirrored[static_cast<std::size_t>(p)] = controller().getParamNormalized(static_cast<ParamID>(p));
            }
            send(mirrored);
            ASSERT_EQ(stored(), raw) << "step " << k << ", echo " << again;
            ASSERT_EQ(instance->syncControllerState(), kResultOk);
        }
    }
}

// Typed into the host, as a user types them, the values the legacy conversion once lowered
// by a step reach the processor as typed.
TEST_F(ParameterEcho, TypedValuesReachTheProcessorAsTyped) {
    ASSERT_TRUE(instance);
    const struct {
        ParamID id;
        const char16_t* text;
        int raw;
    } cases[] = {
        {0, u"-1.5", -150}, {6, u"-1", -100}, {2, u"100", 100}, {9, u"7", 7}, {9, u"9", 9}, {0, u"-19.6", -1960},
    };
    for (const auto& c : cases) {
        String128 text{};
        for (std::size_t i = 0; c.text[i] != 0; ++i) text[i] = static_cast<TChar>(c.text[i]);
        ParamValue v = -1;
        ASSERT_EQ(controller().getParamValueByString(c.id, text, v), kResultTrue);
        std::array<double, ambrel::parameterCount> values{};
        for (int p = 0; p < ambrel::parameterCount; ++p) values[static_cast<std::size_t>(p)] = controller().getParamNormalized(static_cast<ParamID>(p));
        values[c.id] = v;
        send(values);
        EXPECT_EQ(stored()[c.id], c.raw) << "parameter " << c.id;
    }
}

} // namespace
