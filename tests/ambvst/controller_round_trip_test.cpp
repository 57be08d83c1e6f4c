// Every raw step of every legacy parameter, through each way a value leaves the controller
// for a host or the processor: typed text, the mirror of a restored processor state, and
// what a host does with such a value before it sends it back (keeps it as a float, turns it
// into a plain value and back, types the text it shows). Each must land on exactly the step
// that was typed, shown or stored, as the processor's legacy conversion reads it.
#include "controller_fixture.h"

#include "ambrel/parameters.h"
#include "ambvst/state_stream.h"
#include "norvik/dsp/extras.h"
#include "norvik/editor/surface.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ambvst::testing::ControllerTest;
using ambrel::Parameter;

// The levels are typed in dB, the rest as raw integers.
bool inDecibels(Parameter p) {
    return p == Parameter::threshold || p == Parameter::secondThreshold || p == Parameter::inputLeft ||
           p == Parameter::inputRight || p == Parameter::outputCeiling;
}

// The shortest decimal text of a raw step, as a user types it ("-1.5", "-1", "100").
std::string typedText(Parameter p, int raw) {
    char text[32];
    const auto end = inDecibels(p) ? std::to_chars(text, text + sizeof text, raw / 100.0).ptr
                                   : std::to_chars(text, text + sizeof text, raw).ptr;
    return std::string(text, end);
}

class ControllerRoundTrip : public ControllerTest {
protected:
    // The normalised value the controller reads from a text; NaN when it refuses it.
    double typed(ParamID id, const std::string& text) {
        String128 host{};
        for (std::size_t i = 0; i < text.size(); ++i) host[i] = static_cast<TChar>(text[i]);
        ParamValue v = -1.0;
        return controller->getParamValueByString(id, host, v) == kResultTrue ? v : std::nan("");
    }
    std::string shown(ParamID id, double v) {
        String128 text{};
        EXPECT_EQ(controller->getParamStringByValue(id, v, text), kResultTrue);
        std::string s;
        for (const TChar* c = text; *c != 0; ++c) s.push_back(static_cast<char>(*c));
        return s;
    }
    // The processor state holding these raw values, handed to the controller.
    void mirror(const ambrel::RawParameters& raw) {
        auto stream = owned(new MemoryStream);
        ASSERT_TRUE(ambvst::writeState(stream, raw, false));
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        ASSERT_EQ(controller->setComponentState(stream), kResultOk);
    }
};

// Each parameter walks through all of its steps, the shorter ranges over and over, so one
// state at a time carries a step of every parameter.
TEST_F(ControllerRoundTrip, EveryRawStepLandsOnItself) {
    const ambrel::ParameterInfo* info = ambrel::parameterInfo();
    int longest = 0;
    for (int p = 0; p < ambrel::parameterCount; ++p) longest = std::max(longest, info[p].maximum - info[p].minimum);
    for (int k = 0; k <= longest; ++k) {
        ambrel::RawParameters raw{};
        for (int p = 0; p < ambrel::parameterCount; ++p) {
            raw[p] = info[p].minimum + k % (info[p].maximum - info[p].minimum + 1);
        }
        mirror(raw);
        for (int p = 0; p < ambrel::parameterCount; ++p) {
            const auto which = static_cast<Parameter>(p);
            const auto id = static_cast<ParamID>(p);
            const int step = raw[p];
            // Restored: what the controller now holds and a host sends back as it is.
            const double held = value(id);
            ASSERT_EQ(ambrel::fromNormalized(which, held), step) << "parameter " << p << ": mirrored " << step;
            // A host that keeps values as floats.
            ASSERT_EQ(ambrel::fromNormalized(which, static_cast<float>(held)), step) << "parameter " << p;
            // A host that keeps the plain value and asks for the normalised one again.
            const double plain = controller->normalizedParamToPlain(id, held);
            ASSERT_EQ(ambrel::fromNormalized(which, controller->plainParamToNormalized(id, plain)), step)
                << "parameter " << p << ": plain " << plain;
            // The text shown, typed back, and the number as a user types it.
            const std::string text = shown(id, held);
            ASSERT_EQ(ambrel::fromNormalized(which, typed(id, text)), step) << "parameter " << p << ": '" << text << "'";
            const std::string number = typedText(which, step);
            const double fromNumber = typed(id, number);
            ASSERT_EQ(ambrel::fromNormalized(which, fromNumber), step) << "parameter " << p << ": '" << number << "'";
            ASSERT_EQ(shown(id, fromNumber), text) << "parameter " << p << ": '" << number << "'";
        }
    }
}

// The steps whose legacy values read one step lower, and the defaults, restored from a
// state and recalled from a snapshot: the host is sent exactly the stored steps.
TEST_F(ControllerRoundTrip, SnapshotRecallsSendTheStoredSteps) {
    ambrel::RawParameters raw = ambrel::defaultRawParameters();
    raw[ambrel::index(Parameter::threshold)] = -150;
    raw[ambrel::index(Parameter::outputCeiling)] = -100;
    raw[ambrel::index(Parameter::legacySelector)] = 7;
    mirror(raw);
    controller->copySnapshot();
    mirror(ambrel::defaultRawParameters());
    handler.events.clear();
    controller->changeSnapshot(1);
    for (int p = 0; p < ambrel::parameterCount; ++p) {
        const auto which = static_cast<Parameter>(p);
        EXPECT_EQ(ambrel::fromNormalized(which, handler.lastPerformed(static_cast<ParamID>(p))), raw[p]) << p;
    }
    // The defaults the slot left behind (the release default among them) come back as well.
    controller->changeSnapshot(0);
    const ambrel::RawParameters defaults = ambrel::defaultRawParameters();
    for (int p = 0; p < ambrel::parameterCount; ++p) {
        const auto which = static_cast<Parameter>(p);
        EXPECT_EQ(ambrel::fromNormalized(which, handler.lastPerformed(static_cast<ParamID>(p))), defaults[p]) << p;
    }
}

// The editor's drags, as the view hands them to the controller: the step the panel shows
// for each value sent is the step the processor reads, also after a host that keeps plain
// values has turned it into one and back, and what the panel shows once the controller holds
// the host's value again.
TEST_F(ControllerRoundTrip, WhatAGestureShowsIsWhatTheProcessorUses) {
    norvik::Surface surface;
    surface.onBeginEdit = [&](std::uint32_t id) { controller->beginEdit(id); };
    surface.onValue = [&](std::uint32_t id, double v) {
        controller->setParamNormalized(id, v);
        controller->performEdit(id, v);
    };
    surface.onEndEdit = [&](std::uint32_t id) { controller->endEdit(id); };
    // The threshold read-out moves both thresholds; the ceiling's moves the ceiling alone.
    const std::pair<ParamID, std::vector<ParamID>> faders[] = {{0, {0, 1}}, {6, {6}}};
    int checked = 0;
    for (const auto& [faderId, moved] : faders) {
        const auto wanted = static_cast<std::int32_t>(faderId);
        const auto fader = std::find_if(surface.controls.begin(), surface.controls.end(), [wanted](const norvik::Control& c) {
            return c.id == wanted && c.kind == norvik::ControlKind::drag;
        });
        ASSERT_NE(fader, surface.controls.end()) << faderId;
        const float x = fader->rect.x + 0.5f * fader->rect.w;
        const float y = fader->rect.y + 0.5f * fader->rect.h;
        for (const bool fine : {false, true}) {
            for (ParamID id : moved) surface.legacyValues[id] = 0.0;
            surface.mouseDown(x, y, 1600, 800);
            // Quarter-unit travel: the values fall anywhere within the steps.
            for (int quarter = 1; quarter <= 1200; ++quarter) {
                surface.mouseMove(x, y - 0.25f * static_cast<float>(quarter), 1600, 800, fine);
                for (ParamID id : moved) {
                    const auto which = static_cast<Parameter>(id);
                    const double sent = handler.lastPerformed(id);
                    const int panel = ambrel::fromNormalized(which, surface.legacyValues[id]);
                    ASSERT_EQ(ambrel::fromNormalized(which, sent), panel) << id;
                    const double stored =
                        controller->plainParamToNormalized(id, controller->normalizedParamToPlain(id, sent));
                    ASSERT_EQ(ambrel::fromNormalized(which, stored), panel)
                        << "the host stores " << shown(id, stored) << " while the panel shows " << shown(id, sent);
                    controller->setParamNormalized(id, stored);
                    ASSERT_EQ(ambrel::fromNormalized(which, value(id)), panel) << id;
                    ++checked;
                }
            }
            surface.mouseUp();
        }
    }
    EXPECT_EQ(checked, 2 * 3 * 1200);
}

} // namespace
