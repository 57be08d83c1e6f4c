#pragma once

#include "ambvst/recording_handler.h"

#include <gtest/gtest.h>

namespace ambvst::testing {

// One bracketed gesture on a parameter: begin, at least one perform, end, and nothing after
// the end.
inline void expectGesture(const RecordingHandler& handler, Steinberg::Vst::ParamID id) {
    using Kind = RecordingHandler::Kind;
    const std::vector<Kind> kinds = handler.kindsFor(id);
    ASSERT_GE(kinds.size(), 3u) << "parameter " << id;
    EXPECT_EQ(kinds.front(), Kind::begin) << "parameter " << id;
    EXPECT_EQ(kinds.back(), Kind::end) << "parameter " << id;
    for (std::size_t k = 1; k + 1 < kinds.size(); ++k) EXPECT_EQ(kinds[k], Kind::perform) << "parameter " << id;
}

} // namespace ambvst::testing
