/*
 * Stands at the receiving end of a connection and keeps what it is sent, so that tests can inspect
 * messages by position. The reading helpers throw on an index past the end and return an empty
 * optional when an attribute cannot be read.
 */
#pragma once

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvik::testing {

// A connection point that keeps every message it is sent. Not reference counted: it lives
// on the test's stack.
class RecordingConnection : public Steinberg::Vst::IConnectionPoint {
public:
    std::vector<Steinberg::IPtr<Steinberg::Vst::IMessage>> messages;

    Steinberg::tresult PLUGIN_API connect(IConnectionPoint*) override { return Steinberg::kResultTrue; }
    Steinberg::tresult PLUGIN_API disconnect(IConnectionPoint*) override { return Steinberg::kResultTrue; }
    Steinberg::tresult PLUGIN_API notify(Steinberg::Vst::IMessage* message) override {
        // Storing the raw pointer in an IPtr adds a reference, so the message outlives the
        // sender's own.
        messages.push_back(message);
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::string id(std::size_t index) const { return messages.at(index)->getMessageID(); }

    // An absent key compares unequal to any expected number, so the test fails without a separate
    // check.
    std::optional<std::int64_t> integer(std::size_t index, const char* key) const {
        Steinberg::int64 value = 0;
        if (messages.at(index)->getAttributes()->getInt(key, value) != Steinberg::kResultTrue)
            return std::nullopt;
        return value;
    }

    std::optional<std::vector<unsigned char>> binary(std::size_t index, const char* key) const {
        const void* data = nullptr;
        Steinberg::uint32 size = 0;
        if (messages.at(index)->getAttributes()->getBinary(key, data, size) != Steinberg::kResultTrue)
            return std::nullopt;
        // The bytes belong to the message, so they are copied out.
        const auto* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    }
};

} // namespace norvik::testing
