#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <typeinfo>

namespace norvik::testing {

// Succeeds when f() throws exactly Exception (not a derived type) with exactly the
// given message. Use as EXPECT_TRUE(throwsWith<std::invalid_argument>([&] { ... }, "..."));
template <typename Exception, typename F>
::testing::AssertionResult throwsWith(F&& f, const char* message) {
    try {
        f();
    } catch (const std::exception& e) {
        if (typeid(e) != typeid(Exception)) {
            return ::testing::AssertionFailure()
                   << "threw " << typeid(e).name() << " \"" << e.what() << "\", expected "
                   << typeid(Exception).name() << " \"" << message << "\"";
        }
        if (std::strcmp(e.what(), message) != 0) {
            return ::testing::AssertionFailure()
                   << "message \"" << e.what() << "\", expected \"" << message << "\"";
        }
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "nothing thrown, expected \"" << message << "\"";
}

} // namespace norvik::testing
