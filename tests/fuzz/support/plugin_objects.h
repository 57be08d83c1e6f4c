#pragma once

// The plug-in's processor and controller as a host holds them, and the byte forms of their
// states, for the fuzz targets of the state readers.

#include "ambvst/controller.h"
#include "ambvst/processor.h"

#include "pluginterfaces/base/smartpointer.h"
#include "public.sdk/source/common/memorystream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvikfuzz {

using Bytes = std::vector<char>;

// A stream that reads size bytes at data without copying them, positioned at the start, as
// a host hands a stored state to the plug-in.
Steinberg::IPtr<Steinberg::MemoryStream> readStream(const void* data, std::size_t size);
inline Steinberg::IPtr<Steinberg::MemoryStream> readStream(const Bytes& bytes) {
    return readStream(bytes.data(), bytes.size());
}

// A new processor, initialised with its stereo buses (not set up for processing).
Steinberg::IPtr<ambvst::Processor> newProcessor();
// A new controller, initialised.
Steinberg::IPtr<ambvst::Controller> newController();

// What getState writes; the check fails when getState does.
Bytes stateOf(ambvst::Processor& processor);
Bytes stateOf(ambvst::Controller& controller);

// Every parameter's normalised value, in the controller's index order.
std::vector<double> parameterValues(Steinberg::Vst::IEditController& controller);

// Valid states with every value away from its default and the two snapshots distinct
// (slot B current), so that a change made by a refused input cannot go unnoticed.
Bytes distinctProcessorState();
Bytes distinctControllerState();

} // namespace norvikfuzz
