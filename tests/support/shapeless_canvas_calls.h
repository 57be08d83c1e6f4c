#pragma once

// Canvas calls whose arguments describe no shape. Every backend draws nothing for them
// and stays usable afterwards. Each backend's own test runs this table against its
// store, reading the whole surface at once; the per-pixel contract suite could not
// afford a full-surface scan for every case.

#include "norvik/editor/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace norvik::testing {

struct ShapelessCall {
    const char* name;
    std::function<void(Canvas&)> call;
};

// `ink` is the colour the calls would draw with if they drew anything. The canvas is
// expected to hold the test artwork without background (image 1 present).
inline std::vector<ShapelessCall> shapelessCalls(std::uint32_t ink) {
    const float nan = std::nanf("");
    const float inf = INFINITY;
    return {
        {"line with a NaN end", [=](Canvas& c) { c.line(nan, 400, 1600, 400, ink, 4); }},
        {"line to infinity", [=](Canvas& c) { c.line(0, 400, inf, 400, ink, 4); }},
        {"line of negative width", [=](Canvas& c) { c.line(0, 400, 1600, 400, ink, -3); }},
        {"line of NaN width", [=](Canvas& c) { c.line(0, 400, 1600, 400, ink, nan); }},
        {"box with a NaN corner", [=](Canvas& c) { c.box({nan, 0, 1600, 800}, 4, ink, ink, ink); }},
        {"box of infinite width", [=](Canvas& c) { c.box({0, 0, inf, 800}, 4, ink, ink, ink); }},
        {"ellipse of NaN height", [=](Canvas& c) { c.ellipse({0, 0, 1600, nan}, ink, ink, ink); }},
        {"arc from a NaN angle", [=](Canvas& c) { c.arc({0, 0, 1600, 800}, nan, 90, ink, 10); }},
        {"arc of infinite sweep", [=](Canvas& c) { c.arc({0, 0, 1600, 800}, 0, inf, ink, 10); }},
        {"arc of negative width", [=](Canvas& c) { c.arc({0, 0, 1600, 800}, 0, 90, ink, -10); }},
        {"arc without sweep", [=](Canvas& c) { c.arc({0, 0, 1600, 800}, 0, 0, ink, 10); }},
        {"text in a NaN rectangle", [=](Canvas& c) { c.text("NORVIK", {0, nan, 1600, 800}, 40, ink, false, 0); }},
        {"text of NaN size", [=](Canvas& c) { c.text("NORVIK", {0, 0, 1600, 800}, nan, ink, false, 0); }},
        {"text of size 0", [=](Canvas& c) { c.text("NORVIK", {0, 0, 1600, 800}, 0, ink, false, 0); }},
        {"text in a rectangle without width", [=](Canvas& c) { c.text("NORVIK", {800, 0, 0, 800}, 40, ink, false, 0); }},
        {"text of an empty string", [=](Canvas& c) { c.text("", {0, 0, 1600, 800}, 40, ink, false, 0); }},
        {"text starting with NUL", [=](Canvas& c) { c.text(std::string("\0AB", 3), {0, 0, 1600, 800}, 40, ink, false, 0); }},
        {"layer over a NaN rectangle, drawn into", [=](Canvas& c) {
             EXPECT_TRUE(c.layer(300, {nan, 0, 100, 100}, 0));
             c.box({0, 0, 1600, 800}, 0, ink, ink, 0);
             c.endLayer();
         }},
        {"layer without area, drawn into", [=](Canvas& c) {
             EXPECT_TRUE(c.layer(300, {800, 400, 0, 100}, 0));
             c.box({0, 0, 1600, 800}, 0, ink, ink, 0);
             c.endLayer();
         }},
        {"endLayer without a layer", [](Canvas& c) { c.endLayer(); }},
        {"image of NaN size", [=](Canvas& c) { EXPECT_FALSE(c.image(1, {0, 0, nan, 100})); }},
        {"image larger than any surface", [](Canvas& c) { EXPECT_FALSE(c.image(1, {0, 0, 1.0e6f, 100})); }},
        {"image far outside the surface", [](Canvas& c) { EXPECT_TRUE(c.image(1, {1.0e12f, 0, 102, 102})); }},
    };
}

} // namespace norvik::testing
