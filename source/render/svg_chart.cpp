/*
 * Writes a chart as SVG text, its panels stacked from top to bottom over one time axis. chartSvg
 * adds up the panel heights first, because the viewBox stands at the head of the element, then
 * fixes a Frame for each panel, and then writes the panels and the time labels in order. Values
 * become heights through Frame::y and columns become x positions through columnX. The height sum,
 * the frames and the legend's baseline each ask legendAbove, and they fit together because it
 * gives the same answer for the same panel. Texts and attribute values are escaped in Writer; what
 * is appended to the output directly is fixed markup.
 */
#include "render/svg_chart.h"

#include "render/markup_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace norvikrender {

namespace {

// The chart's geometry in SVG user units (the page scales the whole picture to its width).
constexpr double width = 960;
constexpr double left = 80;   // room for the value labels
constexpr double right = 880; // the plot's right edge; beyond it the second scale's labels
constexpr double header = 22; // above each panel's plot: its name, unit and legend
constexpr double line = 16;   // a second line of the header, for a legend too long to sit beside the name
constexpr double gap = 10;    // between panels
constexpr double footer = 34; // below the last panel: the time labels
constexpr double charWidth = 6.6; // an estimate of a legend character's width at 12 px

// One decimal is a tenth of a user unit. The path functions compare heights in this written form,
// so differences too small to be written count as none.
std::string coordinate(double value) { return fixedNumber(value, 1); }

// Appends elements to a string and keeps no record of what is open. The order is open, then the
// attributes, then either close or text, and text must be given the name that open got. Elements
// with children (svg, g) get their ends by hand in chartSvg.
class Writer {
public:
    explicit Writer(std::string& out) : out(out) {}
    // <name attributes.../> or <name attributes...>text</name>; attribute values are
    // coordinates, class names or escaped texts.
    Writer& open(const char* name) {
        out.append("<").append(name);
        return *this;
    }
    Writer& attribute(const char* name, const std::string& value) {
        out.append(" ").append(name).append("=\"").append(markupText(value)).append("\"");
        return *this;
    }
    Writer& attribute(const char* name, double value) { return attribute(name, coordinate(value)); }
    void close() { out.append("/>"); }
    void text(const std::string& content, const char* name) {
        out.append(">").append(markupText(content)).append("</").append(name).append(">");
    }

private:
    // Not owned: the writers of chartSvg and drawLegend append to the same string, which must
    // outlive them.
    std::string& out;
};

// A panel's plot area, where top is the smaller number because SVG's y grows downwards. scale
// points into the caller's chart and must be set before y is called.
struct Frame {
    double top = 0, bottom = 0;
    const ValueScale* scale = nullptr;
    // Maps a value linearly to a height: with top 22, bottom 222 and a scale from -60 to 0, the
    // value -15 lies at 222 - 200 * 45 / 60 = 72. A scale without span puts everything at the
    // bottom instead of dividing by zero.
    double y(double value) const {
        const double span = scale->high - scale->low;
        double v = value;
        // The negated comparison is true for NaN, which v < scale->low would let through into the
        // path.
        if (!(v >= scale->low)) // below, -inf and NaN
            v = scale->low;
        if (v > scale->high)
            v = scale->high;
        return span > 0 ? bottom - (bottom - top) * (v - scale->low) / span : bottom;
    }
};

// The left edge of a column; column == count gives the plot's right edge. With 4 columns, column 1
// starts at 80 + 800 / 4 = 280.
double columnX(std::size_t column, std::size_t count) {
    return count ? left + (right - left) * static_cast<double>(column) / static_cast<double>(count) : left;
}

// The step edge through values from x(0) to x(count), as path commands after a start point.
void forwardSteps(std::string& d, const std::vector<double>& values, const Frame& frame) {
    const std::size_t n = values.size();
    // Needs at least one value; seriesPath returns before the call when there is none.
    std::string level = coordinate(frame.y(values[0]));
    d.append("M").append(coordinate(columnX(0, n))).append(" ").append(level);
    for (std::size_t c = 1; c < n; ++c) {
        const std::string next = coordinate(frame.y(values[c]));
        // Columns at the same written height join into one horizontal run, which keeps paths
        // short. Four columns at heights 72, 72, 50 and 50 give M80.0 72.0H480.0V50.0H880.0.
        if (next == level)
            continue;
        d.append("H").append(coordinate(columnX(c, n))).append("V").append(next);
        level = next;
    }
    // Carries the last level to the plot's right edge, where the fill and band shapes go on from.
    d.append("H").append(coordinate(columnX(n, n)));
}

// An empty series gives an empty string, for which chartSvg writes no path element.
std::string seriesPath(const ChartSeries& series, const Frame& frame) {
    std::string d;
    const std::size_t n = series.values.size();
    if (n == 0)
        return d;
    forwardSteps(d, series.values, frame);
    switch (series.shape) {
    case ChartSeries::Shape::steps: break;
    case ChartSeries::Shape::fill:
        // From the right edge to the height of base, back to the left edge, and closed up to the
        // start. A base outside the scale is held at the plot's edge like any value.
        d.append("V").append(coordinate(frame.y(series.base))).append("H").append(coordinate(columnX(0, n))).append("Z");
        break;
    case ChartSeries::Shape::band: {
        // Back along the low edge, from the last column to the first (a missing low is the value).
        const auto low = [&](std::size_t c) { return c < series.lows.size() ? series.lows[c] : series.values[c]; };
        // The pen stands at the right edge after forwardSteps, so the low edge starts with the
        // last column.
        std::string level = coordinate(frame.y(low(n - 1)));
        d.append("V").append(level);
        // Going left, the low of column c - 1 begins at the left edge of column c, hence
        // columnX(c). The loop stops at c = 1, so the unsigned c - 1 cannot wrap.
        for (std::size_t c = n - 1; c > 0; --c) {
            const std::string next = coordinate(frame.y(low(c - 1)));
            if (next == level)
                continue;
            d.append("H").append(coordinate(columnX(c, n))).append("V").append(next);
            level = next;
        }
        d.append("H").append(coordinate(columnX(0, n))).append("Z");
        break;
    }
    }
    return d;
}

const char* shapeClass(ChartSeries::Shape shape) {
    switch (shape) {
    case ChartSeries::Shape::steps: return "steps";
    case ChartSeries::Shape::fill: return "fill";
    case ChartSeries::Shape::band: return "band";
    }
    // Reached only by a value outside the enumerators. The names double as CSS classes and as the
    // kinds that drawLegend compares.
    return "steps";
}

// An entry of a panel's legend.
struct Entry {
    std::string label, style;
    // Points to a string literal, so nothing has to keep it alive.
    const char* kind; // how the swatch is drawn: as the series or the line it stands for
};

constexpr double swatch = 16, spacing = 14;

// Series come first, then reference lines, in the panel's order; those without a label are left
// out.
std::vector<Entry> legendEntries(const ChartPanel& panel) {
    std::vector<Entry> entries;
    for (const auto& series : panel.series)
        if (!series.label.empty())
            entries.push_back({series.label, series.style, shapeClass(series.shape)});
    for (const auto& line : panel.lines)
        if (!line.label.empty())
            entries.push_back({line.label, line.style, "reference"});
    return entries;
}

// Adds swatch, 4 units, label and spacing for each entry, less the spacing after the last: labels
// of 5 and 10 characters give 67 + 100 - 14 = 153. The same amounts move x in drawLegend, so
// change both together. Without entries the result is 0, not -14.
double legendWidth(const std::vector<Entry>& entries) {
    double total = 0;
    for (const auto& entry : entries)
        total += swatch + 4 + charWidth * static_cast<double>(entry.label.size()) + spacing;
    return entries.empty() ? 0 : total - spacing;
}

// Whether the legend needs a line of its own above the panel's name.
bool legendAbove(const ChartPanel& panel) {
    const double name = 7.4 * static_cast<double>(panel.name.size()); // bold
    // A name of 10 characters takes 74 units, so a legend wider than 880 - 80 - 74 - 24 = 702
    // moves to its own line.
    return left + name + 24 + legendWidth(legendEntries(panel)) > right;
}

// Right-aligned at the plot's edge: each entry a swatch, then its label.
void drawLegend(std::string& out, const ChartPanel& panel, double baseline) {
    const std::vector<Entry> entries = legendEntries(panel);
    double x = right - legendWidth(entries);
    Writer w(out);
    for (const auto& entry : entries) {
        const std::string style = std::string("swatch ") + entry.kind + " " + entry.style;
        // Kinds drawn as a line in the plot get a line as swatch, the area kinds fill and band a
        // small rectangle.
        if (std::string_view(entry.kind) == "steps" || std::string_view(entry.kind) == "reference")
            w.open("line").attribute("class", style).attribute("x1", x).attribute("y1", baseline - 4)
                .attribute("x2", x + swatch).attribute("y2", baseline - 4).close();
        else
            w.open("rect").attribute("class", style).attribute("x", x).attribute("y", baseline - 9)
                .attribute("width", swatch).attribute("height", 10).close();
        x += swatch + 4;
        w.open("text").attribute("class", "legend").attribute("x", x).attribute("y", baseline).text(entry.label, "text");
        x += charWidth * static_cast<double>(entry.label.size()) + spacing;
    }
}

} // namespace

// Rounds before formatting, so halves go away from zero: 0.25 with one decimal becomes 0.3, where
// to_chars alone would write 0.2.
std::string fixedNumber(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    // -0.0 == 0 holds, so this replaces a negative zero: -0.04 with one decimal rounds to -0.0 and
    // is written "0.0".
    if (rounded == 0)
        rounded = 0; // no "-0.0"
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
    // A number too long for the buffer is written as "0".
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
}

std::string minutesSeconds(double seconds, int decimals) {
    std::int64_t unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    // Counting in whole units of the last decimal lets rounding carry into the minutes: 59.96 with
    // one decimal is 600 tenths, written "1:00.0" and not "0:60.0". Negative times count as 0.
    const auto total = static_cast<std::int64_t>(std::llround(std::max(seconds, 0.0) * static_cast<double>(unit)));
    const std::int64_t minutes = total / (60 * unit);
    const std::int64_t rest = total % (60 * unit);
    std::string text = std::to_string(minutes) + ":";
    const std::int64_t whole = rest / unit;
    if (whole < 10)
        text += "0";
    text += std::to_string(whole);
    if (decimals > 0) {
        const std::string fraction = std::to_string(rest % unit);
        // The fraction needs its leading zeros: 2.05 with two decimals leaves 5 hundredths,
        // written "0:02.05".
        text.append(".").append(static_cast<std::size_t>(decimals) - fraction.size(), '0').append(fraction);
    }
    return text;
}

std::vector<Tick> timeTicks(double seconds) {
    // Round steps in seconds, with the decimals their labels need.
    static constexpr struct {
        double step;
        int decimals;
    } steps[] = {{0.001, 3}, {0.002, 3}, {0.005, 3}, {0.01, 2}, {0.02, 2}, {0.05, 2}, {0.1, 1},   {0.2, 1},
                 {0.5, 1},   {1, 0},     {2, 0},     {5, 0},    {10, 0},   {15, 0},   {30, 0},    {60, 0},
                 {120, 0},   {300, 0},   {600, 0},   {900, 0},  {1800, 0}, {3600, 0}, {7200, 0},  {18000, 0},
                 {36000, 0}, {86400, 0}};
    std::vector<Tick> ticks;
    // The negated test also catches NaN; the axis then has a single label at 0.
    if (!(seconds > 0))
        return {{0, minutesSeconds(0, 0)}};
    // The fallback for durations over ten days, where no step gives ten intervals or fewer; day
    // steps then give more than ten.
    auto chosen = steps[std::size(steps) - 1];
    for (const auto& s : steps) {
        // The steps ascend, so the first that fits is the finest: 95 seconds give 19 intervals of
        // 5 but 9.5 of 10, so the ticks run from 0 to 90.
        if (seconds / s.step <= 10) {
            chosen = s;
            break;
        }
    }
    for (std::int64_t k = 0;; ++k) {
        const double t = static_cast<double>(k) * chosen.step;
        // The margin keeps a tick at the very end despite rounding: for 0.3 seconds the step is
        // 0.05, and 6 * 0.05 comes out slightly above 0.3.
        if (t > seconds * (1 + 1e-9))
            break;
        ticks.push_back({t, minutesSeconds(t, chosen.decimals)});
    }
    return ticks;
}

std::vector<Tick> evenTicks(double low, double high, double step, int decimals, bool signedLabels) {
    std::vector<Tick> ticks;
    // Written as negations so that NaN also gives no ticks; a step of 0 would divide by zero
    // below.
    if (!(step > 0) || !(high >= low))
        return ticks;
    // Counts in whole multiples, so rounding errors do not add up from tick to tick. From -35 to 0
    // by 10, k starts at ceil(-3.5) = -3 and the ticks are -30, -20, -10 and 0. The small margins
    // keep multiples that rounding puts just outside the ends.
    for (auto k = static_cast<std::int64_t>(std::ceil(low / step - 1e-9)); static_cast<double>(k) * step <= high + 1e-9;
         ++k) {
        const double value = static_cast<double>(k) * step;
        std::string label = fixedNumber(value, decimals);
        // Tests the value as rounded for the label, so 0.04 with one decimal stays "0.0" without a
        // plus sign.
        if (signedLabels && label.front() != '-' && std::round(value * std::pow(10.0, decimals)) != 0)
            label.insert(label.begin(), '+');
        ticks.push_back({value, label});
    }
    return ticks;
}

std::string chartSvg(const Chart& chart) {
    double heightTotal = 0;
    for (const auto& panel : chart.panels)
        heightTotal += header + (legendAbove(panel) ? line : 0) + panel.height + gap;
    // The loop added a gap after the last panel too, which is taken off again. One panel 200 high
    // without a legend line gives 22 + 200 + 10 + 34 - 10 = 256.
    heightTotal += footer - gap;
    std::string out;
    Writer w(out);
    w.open("svg").attribute("xmlns", "http://www.w3.org/2000/svg").attribute("class", "chart")
        .attribute("viewBox", "0 0 " + coordinate(width) + " " + coordinate(heightTotal)).attribute("role", "img");
    out.append(">");
    w.open("title").text(chart.title, "title");

    std::vector<Frame> frames;
    double top = 0;
    for (const auto& panel : chart.panels) {
        const double above = header + (legendAbove(panel) ? line : 0);
        // The frames point to the scales inside chart, which stays unchanged during the call. The
        // sums here must match those of heightTotal, or the last panel and the time labels would
        // not fit the viewBox.
        frames.push_back({top + above, top + above + panel.height, &panel.scale});
        top += above + panel.height + gap;
    }
    const double plotBottom = frames.empty() ? 0 : frames.back().bottom;
    // Computed once, so that the grid lines of all panels and the labels below them share the same
    // times.
    const std::vector<Tick> times = timeTicks(chart.seconds);

    for (std::size_t p = 0; p < chart.panels.size(); ++p) {
        const ChartPanel& panel = chart.panels[p];
        const Frame& frame = frames[p];
        out.append("<g class=\"panel\">");
        // The name and unit above the plot, the legend beside them.
        w.open("text").attribute("class", "unit").attribute("x", left - 8).attribute("y", frame.top - 7)
            .attribute("text-anchor", "end").text(panel.scale.unit, "text");
        w.open("text").attribute("class", "panel-name").attribute("x", left).attribute("y", frame.top - 7)
            .text(panel.name, "text");
        if (!panel.rightUnit.empty())
            w.open("text").attribute("class", "unit").attribute("x", right + 8).attribute("y", frame.top - 7)
                .text(panel.rightUnit, "text");
        drawLegend(out, panel, frame.top - 7 - (legendAbove(panel) ? line : 0));
        // SVG paints in document order: the background must come before the grid, the series lie
        // over the grid, and the reference lines lie over the series.
        w.open("rect").attribute("class", "plot").attribute("x", left).attribute("y", frame.top)
            .attribute("width", right - left).attribute("height", frame.bottom - frame.top).close();
        // Grid and labels of the value scales.
        // Each tick a group of its line and its label.
        for (const auto& tick : panel.scale.ticks) {
            const double y = frame.y(tick.value);
            out.append("<g class=\"y-tick\">");
            w.open("line").attribute("class", "grid").attribute("x1", left).attribute("y1", y).attribute("x2", right)
                .attribute("y2", y).close();
            w.open("text").attribute("class", "tick").attribute("x", left - 8).attribute("y", y + 4)
                .attribute("text-anchor", "end").text(tick.label, "text");
            out.append("</g>");
        }
        for (const auto& tick : panel.rightTicks) {
            // The second scale has no range of its own: tick.value is in the units of panel.scale,
            // and only the label carries the right-hand reading.
            const double y = frame.y(tick.value);
            out.append("<g class=\"y-tick right\">");
            w.open("line").attribute("class", "mark").attribute("x1", right).attribute("y1", y).attribute("x2", right + 4)
                .attribute("y2", y).close();
            w.open("text").attribute("class", "tick").attribute("x", right + 8).attribute("y", y + 4).text(tick.label, "text");
            out.append("</g>");
        }
        for (const auto& tick : times) {
            // With no duration there is just the tick at 0, and the test avoids dividing by zero.
            // The labels under the last panel use the same formula, so they stand below their grid
            // lines.
            const double x = chart.seconds > 0 ? left + (right - left) * tick.value / chart.seconds : left;
            w.open("line").attribute("class", "grid").attribute("x1", x).attribute("y1", frame.top).attribute("x2", x)
                .attribute("y2", frame.bottom).close();
        }
        for (const auto& series : panel.series) {
            const std::string d = seriesPath(series, frame);
            if (!d.empty())
                w.open("path").attribute("class", std::string(shapeClass(series.shape)) + " " + series.style)
                    .attribute("d", d).close();
        }
        for (const auto& line : panel.lines) {
            const double y = frame.y(line.value);
            w.open("line").attribute("class", "reference " + line.style).attribute("x1", left).attribute("y1", y)
                .attribute("x2", right).attribute("y2", y).close();
        }
        out.append("</g>");
    }
    // The time axis under the last panel.
    w.open("text").attribute("class", "unit").attribute("x", left - 24).attribute("y", plotBottom + 18)
        .attribute("text-anchor", "end").text("min:s", "text");
    for (const auto& tick : times) {
        const double x = chart.seconds > 0 ? left + (right - left) * tick.value / chart.seconds : left;
        w.open("text").attribute("class", "tick time").attribute("x", x).attribute("y", plotBottom + 18)
            .attribute("text-anchor", "middle").text(tick.label, "text");
    }
    out.append("</svg>");
    return out;
}

} // namespace norvikrender
