#pragma once

#include "recording_handler.h"

#include "ambvst/controller.h"

#include "pluginterfaces/base/smartpointer.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace ambvst::testing {

// An initialised controller as a host holds it, with a recording component handler.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest() : controller(Steinberg::owned(new Controller)) {
        EXPECT_EQ(controller->initialize(&application), Steinberg::kResultOk);
        controller->setComponentHandler(&handler);
    }
    ~ControllerTest() override { controller->terminate(); }

    double value(Steinberg::Vst::ParamID id) { return controller->getParamNormalized(id); }

    Steinberg::Vst::HostApplication application;
    RecordingHandler handler;
    Steinberg::IPtr<Controller> controller;
};

// Bytes of a stream, built up field by field in little-endian order.
class StreamBytes {
public:
    StreamBytes& u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    StreamBytes& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    StreamBytes& f64(double v) {
        char raw[8];
        std::memcpy(raw, &v, 8);
        bytes.insert(bytes.end(), raw, raw + 8);
        return *this;
    }
    StreamBytes& text(const char* s) {
        bytes.insert(bytes.end(), s, s + std::strlen(s));
        return *this;
    }
    StreamBytes& cut(std::size_t count) {
        bytes.resize(bytes.size() - count);
        return *this;
    }

    // A memory stream holding the bytes, positioned at the start.
    Steinberg::IPtr<Steinberg::MemoryStream> stream() const {
        auto s = Steinberg::owned(new Steinberg::MemoryStream);
        Steinberg::int32 written = 0;
        if (!bytes.empty()) s->write(const_cast<char*>(bytes.data()), static_cast<Steinberg::int32>(bytes.size()), &written);
        s->seek(0, Steinberg::IBStream::kIBSeekSet, nullptr);
        return s;
    }

    std::vector<char> bytes;
};

} // namespace ambvst::testing
