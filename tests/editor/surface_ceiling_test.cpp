// The Output Ceiling read-out: every gesture of a value read-out, on "Output Ceiling"
// alone (the threshold's read-out, which it copies, also moves the second threshold).

#include "editor/edit_recorder.h"
#include "norvik/editor/control_table.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace norvik::testing;
using norvik::Surface;
using Edits = std::vector<Edit>;

// Two numberings meet here: this one is the parameter, used in edits and as the index into
// legacyValues, while the one below is the control, used for hit points and focus.
constexpr std::int64_t ceiling = 6;
constexpr int index = norvik::ceilingControl;

// The one value a gesture sends: the start value moved by `by`, or `to` when it is set.
struct Sent {
    double by = 0.0;
    // A negative value means unset, which works because normalised values start at 0. Home
    // therefore counts as set with 0.0.
    double to = -1.0;
};

struct GestureCase {
    const char* name;
    std::function<void(Surface&)> gesture;
    Sent sent;
};
void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

class CeilingReadout : public ::testing::TestWithParam<GestureCase> {};

// Starts from -10 dB, inside the range, so that small moves up and down are not clamped, then
// expects one begin, one value and one end.
TEST_P(CeilingReadout, EditsTheCeilingAloneInOneGesture) {
    Surface s;
    EditRecorder recorder;
    recorder.attach(s);
    const double start = ambrel::toNormalized(ambrel::Parameter::outputCeiling, -1000);
    s.legacyValues[ceiling] = start;
    const auto before = s.legacyValues;

    GetParam().gesture(s);
    const Sent sent = GetParam().sent;
    const double v = sent.to >= 0.0 ? sent.to : start + sent.by;
    EXPECT_EQ(recorder.take(), (Edits{begin(ceiling), value(ceiling, v), end(ceiling)}));
    EXPECT_DOUBLE_EQ(s.legacyValues[ceiling], v);
    auto others = s.legacyValues;
    // Putting the start value back lets one comparison of the whole array show whether any other
    // parameter moved.
    others[ceiling] = start;
    EXPECT_EQ(others, before) << "no other parameter moved";
    EXPECT_EQ(s.focus, index);
    EXPECT_EQ(s.activeCount, 0u);
}

// A negative distance drags down, as y grows downwards. ASSERT_TRUE leaves just this helper, which
// must return void for it, and the calling test goes on.
void dragUp(Surface& s, float distance, bool fine) {
    const auto p = pointIn(s, index);
    ASSERT_TRUE(s.mouseDown(p.x, p.y, 1600, 800));
    s.mouseMove(p.x, p.y - distance, 1600, 800, fine);
    s.mouseUp();
}

void wheel(Surface& s, float notches) {
    const auto p = pointIn(s, index);
    ASSERT_TRUE(s.wheel(p.x, p.y, 1600, 800, notches));
}

// Keys act on the focused control, so focus is set first.
void key(Surface& s, std::uint32_t code, bool shift, bool command) {
    s.focus = index;
    ASSERT_TRUE(s.key(code, shift, command));
}

// A drag of 30 gives 0.1, or 0.01 when fine, so 600 would add 2.0 and stops at 1.0. A wheel notch
// or an arrow is 0.005; command makes an arrow ten times larger, shift ten times smaller.
INSTANTIATE_TEST_SUITE_P(
    Panel, CeilingReadout,
    ::testing::Values(
        GestureCase{"dragUp", [](Surface& s) { dragUp(s, 30, false); }, Sent{0.1}},
        GestureCase{"fineDragDown", [](Surface& s) { dragUp(s, -30, true); }, Sent{-0.01}},
        GestureCase{"dragPastTheTop", [](Surface& s) { dragUp(s, 600, false); }, Sent{0, 1.0}},
        GestureCase{"wheelUp", [](Surface& s) { wheel(s, 1); }, Sent{0.005}},
        GestureCase{"wheelDownTwoNotches", [](Surface& s) { wheel(s, -2); }, Sent{-0.01}},
        GestureCase{"arrowUp", [](Surface& s) { key(s, Surface::keyUp, false, false); }, Sent{0.005}},
        GestureCase{"coarseArrowDown", [](Surface& s) { key(s, Surface::keyDown, false, true); }, Sent{-0.05}},
        GestureCase{"fineArrowRight", [](Surface& s) { key(s, Surface::keyRight, true, false); }, Sent{0.0005}},
        GestureCase{"home", [](Surface& s) { key(s, Surface::keyHome, false, false); }, Sent{0, 0.0}},
        GestureCase{"end", [](Surface& s) { key(s, Surface::keyEnd, false, false); }, Sent{0, 1.0}},
        // The default ceiling is 0 dB, the top of the range.
        GestureCase{"doubleClickResets",
                    [](Surface& s) {
                        const auto p = pointIn(s, index);
                        s.doubleClick(p.x, p.y, 1600, 800);
                    },
                    Sent{0, 1.0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
