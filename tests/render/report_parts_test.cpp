// The parts of a report page on their own: escaping, the time axis' labels, the gain
// reduction's columns, and the strict reader the page tests rely on.
#include "xml_reader.h"

#include "render/column_grid.h"
#include "render/markup_text.h"
#include "render/reduction_trace.h"
#include "render/svg_chart.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace norvikrender;

TEST(MarkupText, EscapesMarkupAndReplacesWhatIsNoText) {
    // Each byte that cannot be decoded becomes one U+FFFD (EF BF BD): the surrogate's three bytes
    // give three, the cut sequence's single byte gives one. In the control character case the
    // literal is split after \x01 because a following b would be read as another hex digit, and
    // the NUL is appended separately with an explicit length.
    const struct {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"markup", "<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;&#39;"},
        {"UTF-8 kept", "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x8E\xB5"},
        {"blanks kept", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"control characters", std::string("a\x01" "b\x1F" "c", 5) + std::string(1, '\0'),
         "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD"},
        {"a lone byte", "x\xFFy", "x\xEF\xBF\xBDy"},
        {"a cut sequence", "x\xC3", "x\xEF\xBF\xBD"},
        {"an overlong form", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"U+FFFE", "\xEF\xBF\xBE", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markupText(c.in), c.out) << c.name;
        std::string error;
        // The escaped text must also survive the strict parser inside an element, which catches an
        // expected string that is itself not valid markup.
        EXPECT_TRUE(norvik::testing::parseXml("<p>" + markupText(c.in) + "</p>", error)) << c.name << ": " << error;
    }
    // Unescaped, # would start a fragment and ? a query, so the link would point to another file
    // name.
    EXPECT_EQ(fileLink("a b#1?.html"), "a%20b%231%3F.html");
    // With the colon encoded, a file name cannot be taken for a URL scheme.
    EXPECT_EQ(fileLink("javascript:x"), "javascript%3Ax");
    // Encoding works on the UTF-8 bytes, so one accented letter becomes two escapes.
    EXPECT_EQ(fileLink("caf\xC3\xA9&.html"), "caf%C3%A9%26.html");
}

TEST(TimeAxis, LabelsMinutesAndSecondsAtRoundSteps) {
    EXPECT_EQ(minutesSeconds(0, 0), "0:00");
    EXPECT_EQ(minutesSeconds(65, 0), "1:05");
    // Rounding has to come before the split into minutes and seconds: 3599.6 becomes 3600 and
    // reads 60:00, where the other order would give 59:60. There is no hours field.
    EXPECT_EQ(minutesSeconds(3599.6, 0), "60:00");
    EXPECT_EQ(minutesSeconds(2.5, 1), "0:02.5");
    // The same carry with decimals: 59.996 to two places is 60.00, which moves into the minutes.
    EXPECT_EQ(minutesSeconds(59.996, 2), "1:00.00");
    EXPECT_EQ(minutesSeconds(0.007, 3), "0:00.007");
    // The last label is the last whole step within the duration, so 185 s in steps of 30 ends at
    // 3:00 and 4000 s in steps of 600 ends at 60:00. A duration that is itself a multiple keeps
    // its final tick, as 0.03 does at 0:00.030. All labels of an axis share the number of decimals
    // its step needs, and a zero duration still has its tick at 0.
    const struct {
        double seconds;
        std::vector<std::string> labels;
    } cases[] = {
        {600, {"0:00", "1:00", "2:00", "3:00", "4:00", "5:00", "6:00", "7:00", "8:00", "9:00", "10:00"}},
        {185, {"0:00", "0:30", "1:00", "1:30", "2:00", "2:30", "3:00"}},
        {1, {"0:00.0", "0:00.1", "0:00.2", "0:00.3", "0:00.4", "0:00.5", "0:00.6", "0:00.7", "0:00.8", "0:00.9", "0:01.0"}},
        {0.03, {"0:00.000", "0:00.005", "0:00.010", "0:00.015", "0:00.020", "0:00.025", "0:00.030"}},
        {4000, {"0:00", "10:00", "20:00", "30:00", "40:00", "50:00", "60:00"}},
        {0, {"0:00"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> labels;
        for (const Tick& tick : timeTicks(c.seconds))
            labels.push_back(tick.label);
        EXPECT_EQ(labels, c.labels) << c.seconds;
    }
}

// A block's reduction lands in every column its frames overlap; the settling second's
// blocks in none, the flush's in the last.
TEST(ReductionTrace, PutsEachBlockInTheColumnsItCovers) {
    const ColumnGrid grid = ColumnGrid::over(1000, 4); // columns of 250 frames
    // A block covers from up to but not including from + frames. Frames 0 to 250 therefore touch
    // the second column by one frame, while a block of 250 starting at 250 ends before frame 500
    // and leaves the third alone. A block at -512 of 512 frames ends before frame 0, and one
    // starting at 1000, past the last frame, counts for the last column.
    const struct {
        const char* name;
        std::int64_t from, frames;
        std::vector<double> columns;
    } cases[] = {
        {"inside one column", 10, 100, {3, 0, 0, 0}},
        {"across two", 200, 100, {3, 3, 0, 0}},
        {"to the first frame of the next", 0, 251, {3, 3, 0, 0}},
        {"ending on a column's end", 250, 250, {0, 3, 0, 0}},
        {"over all", -50, 2000, {3, 3, 3, 3}},
        {"settling", -512, 512, {0, 0, 0, 0}},
        {"partly settling", -100, 300, {3, 0, 0, 0}},
        {"the flush", 1000, 512, {0, 0, 0, 3}},
    };
    for (const auto& c : cases) {
        // A fresh trace for each case, since columns keep their largest value and would carry it
        // into the next case.
        ReductionTrace trace(grid);
        trace.add(c.from, c.frames, 3);
        EXPECT_EQ(trace.columns(), c.columns) << c.name;
        // Holds for the settling block too, although it reached no column: a trace that was given
        // blocks is known even when it shows only zeros.
        EXPECT_TRUE(trace.known());
    }
    // Frames 300 to 309 lie in the second column. The largest reduction, 4, must remain although 2
    // comes after it.
    ReductionTrace largest(grid);
    for (const double reduction : {1.0, 4.0, 2.0})
        largest.add(300, 10, reduction);
    EXPECT_EQ(largest.columns(), (std::vector<double>{0, 4, 0, 0}));
    EXPECT_FALSE(ReductionTrace(grid).known());
    // There are never more columns than frames, so 3 frames asked for 800 columns get 3, and an
    // empty signal gets none.
    EXPECT_EQ(ColumnGrid::over(3, 800).count, 3);
    EXPECT_EQ(ColumnGrid::over(0, 800).count, 0);
}

// The reader the page tests rest on refuses what is not well-formed XML.
TEST(XmlReader, RefusesWhatIsNotWellFormed) {
    std::string error;
    // One accepted document first, so that a reader refusing everything could not pass. It has a
    // doctype, both kinds of quotes, a comment and a self-closed element.
    const auto root = norvik::testing::parseXml(
        "<!DOCTYPE html>\n<html a='1' b=\"&lt;&#x41;&#66;\"><!-- c --><p>x &amp; y<br/></p></html>\n", error);
    ASSERT_TRUE(root) << error;
    // A named, a hexadecimal and a decimal reference in one value: 0x41 is 65, the letter A, and
    // 66 is B.
    EXPECT_EQ(*root->attribute("b"), "<AB");
    EXPECT_EQ(root->descendants("p").at(0)->allText(), "x & y");
    // Some entries are fine in HTML, such as &nbsp; and an open meta element, but XML predefines
    // only five entities and wants every element closed. CDATA sections and processing
    // instructions are legal XML, yet this reader refuses them as well.
    const struct {
        const char* name;
        const char* document;
    } bad[] = {
        {"unclosed", "<a><b></a>"},
        {"crossed", "<a><b></a></b>"},
        {"two roots", "<a/><b/>"},
        {"bare ampersand", "<a>x & y</a>"},
        {"HTML entity", "<a>&nbsp;</a>"},
        {"less-than in text", "<a>1 < 2</a>"},
        {"unquoted attribute", "<a b=1/>"},
        {"duplicate attribute", "<a b='1' b='2'/>"},
        {"less-than in a value", "<a b='<'/>"},
        {"malformed UTF-8", "<a>\xC3</a>"},
        {"control character", "<a>\x01</a>"},
        {"reference to NUL", "<a>&#0;</a>"},
        {"CDATA", "<a><![CDATA[x]]></a>"},
        {"processing instruction", "<a><?x?></a>"},
        {"double dash in a comment", "<a><!-- a -- b --></a>"},
        {"void element left open", "<head><meta charset='utf-8'></head>"},
    };
    for (const auto& c : bad) {
        // Cleared for each document, or the message from the previous one would satisfy the check
        // that a refusal gives a reason.
        error.clear();
        EXPECT_FALSE(norvik::testing::parseXml(c.document, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

} // namespace
