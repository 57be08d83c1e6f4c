#include "ambvst/audio_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

TEST(AudioThreadScope, MarksTheThreadForItsLifetimeOnly) {
    EXPECT_FALSE(ambvst::audioThread);
    {
        const ambvst::AudioThreadScope scope;
        EXPECT_TRUE(ambvst::audioThread);
        bool elsewhere = true;
        std::thread([&] { elsewhere = ambvst::audioThread; }).join();
        EXPECT_FALSE(elsewhere) << "the mark belongs to one thread";
    }
    EXPECT_FALSE(ambvst::audioThread);
}

TEST(AudioThreadScope, ClearsTheMarkWhenLeftByAnException) {
    try {
        const ambvst::AudioThreadScope scope;
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(ambvst::audioThread);
}

TEST(AudioThreadScope, NestedScopesKeepTheOuterMark) {
    const ambvst::AudioThreadScope outer;
    { const ambvst::AudioThreadScope inner; }
    EXPECT_TRUE(ambvst::audioThread);
}

} // namespace
