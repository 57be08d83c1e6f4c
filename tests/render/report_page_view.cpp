/*
 * Reads a report page back into values that tests can compare. readPage loads the bytes and hands
 * them to readPageText, which parses them into a tree and then walks it once per kind of content:
 * headings, notes, tables, charts. Each chart panel goes through panelOf, which keeps positions in
 * the drawing's own coordinates. DrawnPanel::valueAt then converts such a position into a value on
 * the left scale, using the tick labels as drawn, so a test checks what the page shows.
 */
#include "report_page_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

namespace norvik::testing {

// Starting from infinity lets the first point replace it. A path without points gives +inf here
// and -inf from maxX, so its extent is visibly impossible rather than zero.
double DrawnPath::minX() const {
    double v = std::numeric_limits<double>::infinity();
    for (const auto& p : points)
        v = std::min(v, p.x);
    return v;
}
double DrawnPath::maxX() const {
    double v = -std::numeric_limits<double>::infinity();
    for (const auto& p : points)
        v = std::max(v, p.x);
    return v;
}
// SVG's y axis points down: the smallest y is the highest point drawn, and on a scale that rises
// upwards it is the largest value.
double DrawnPath::minY() const {
    double v = std::numeric_limits<double>::infinity();
    for (const auto& p : points)
        v = std::min(v, p.y);
    return v;
}
double DrawnPath::maxY() const {
    double v = -std::numeric_limits<double>::infinity();
    for (const auto& p : points)
        v = std::max(v, p.y);
    return v;
}

namespace {

bool number(const std::string& text, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be the number, so "12 dB" is refused, as are the "inf" and "nan" that
    // strtod accepts.
    return *end == '\0' && std::isfinite(value);
}

double attributeNumber(const XmlElement& element, const char* name) {
    const std::string* text = element.attribute(name);
    // A missing attribute stays NaN, which fails any closeness check, whereas a zero could pass
    // for a real position.
    double value = std::numeric_limits<double>::quiet_NaN();
    if (text)
        number(*text, value);
    return value;
}

// Absolute M, H, V, L and Z commands, as the charts write them.
std::vector<Point> pathPoints(const std::string& d) {
    std::vector<Point> points;
    // The current position carries over between commands, since H and V give one coordinate only:
    // "M10 20H30V5" yields (10,20), (30,20), (30,5).
    Point at;
    std::size_t i = 0;
    const auto readNumber = [&]() {
        while (i < d.size() && (d[i] == ' ' || d[i] == ','))
            ++i;
        char* end = nullptr;
        const double v = std::strtod(d.c_str() + i, &end);
        // strtod stops at the first character that is not part of the number, which may be the
        // next command letter with no blank before it.
        i = static_cast<std::size_t>(end - d.c_str());
        return v;
    };
    while (i < d.size()) {
        const char command = d[i++];
        // Every command needs its own letter. A bare further pair, as in "L1 2 3 4", reaches the
        // default case at the 3 and empties the result, so a test sees no path instead of half of
        // one.
        switch (command) {
        case 'M':
        case 'L':
            at.x = readNumber();
            at.y = readNumber();
            break;
        case 'H': at.x = readNumber(); break;
        case 'V': at.y = readNumber(); break;
        // continue goes on with the while loop and skips the push_back below, so closing a path or
        // a blank adds no point.
        case 'Z':
        case ' ': continue;
        default: return {}; // a command the charts never write
        }
        points.push_back(at);
    }
    return points;
}

DrawnPanel panelOf(const XmlElement& group) {
    DrawnPanel panel;
    for (const auto* text : group.descendants("text"))
        if (text->hasClass("panel-name"))
            panel.name = text->allText();
    for (const auto* rect : group.descendants("rect")) {
        if (rect->hasClass("plot")) {
            panel.left = attributeNumber(*rect, "x");
            panel.top = attributeNumber(*rect, "y");
            panel.right = panel.left + attributeNumber(*rect, "width");
            panel.bottom = panel.top + attributeNumber(*rect, "height");
        }
    }
    for (const auto* g : group.descendants("g")) {
        if (!g->hasClass("y-tick"))
            continue;
        const auto lines = g->descendants("line");
        const auto texts = g->descendants("text");
        if (lines.empty() || texts.empty())
            continue;
        // Right-hand ticks are kept apart because valueAt must interpolate on the left scale
        // alone.
        DrawnTick tick{attributeNumber(*lines[0], "y1"), texts[0]->allText()};
        (g->hasClass("right") ? panel.rightTicks : panel.ticks).push_back(tick);
    }
    for (const auto* path : group.descendants("path"))
        panel.paths.push_back({*path->attribute("class"), pathPoints(*path->attribute("d"))});
    for (const auto* line : group.descendants("line"))
        if (line->hasClass("reference") && !line->hasClass("swatch")) // not the legend's sample of it
            panel.references.push_back({*line->attribute("class"), attributeNumber(*line, "y1")});
    return panel;
}

bool hasClassIn(const std::string& classes, const std::string& name) {
    // The added blanks make this match whole names only: "tick" is found in "tick right" but not
    // in "y-tick".
    return (" " + classes + " ").find(" " + name + " ") != std::string::npos;
}

} // namespace

double DrawnPanel::valueAt(double y) const {
    std::vector<std::pair<double, double>> known; // y, value
    for (const auto& tick : ticks) {
        double value = 0;
        if (number(tick.label, value))
            known.push_back({tick.y, value});
    }
    if (known.size() < 2)
        return std::numeric_limits<double>::quiet_NaN();
    const auto& [y0, v0] = known.front();
    const auto& [y1, v1] = known.back();
    // Linear interpolation through the first and last numeric ticks. With 0 at y 100 and -20 at y
    // 200, y 150 gives 0 + 50 * -20 / 100 = -10. Positions outside the two ticks are extrapolated.
    return v0 + (y - y0) * (v1 - v0) / (y1 - y0);
}

const DrawnPath* DrawnPanel::path(const std::string& className) const {
    for (const auto& p : paths)
        if (hasClassIn(p.classes, className))
            return &p;
    return nullptr;
}

const double* DrawnPanel::reference(const std::string& className) const {
    // Bound by reference so that the returned pointer leads into the panel's own list; it is valid
    // only while the panel lives and the list is unchanged.
    for (const auto& [classes, y] : references)
        if (hasClassIn(classes, className))
            return &y;
    return nullptr;
}

PageView readPageText(const std::string& page) {
    PageView view;
    view.source = page;
    view.root = parseXml(page, view.error);
    if (!view.root)
        return view;
    for (const auto* h2 : view.root->descendants("h2"))
        view.sectionHeadings.push_back(h2->allText());
    // Only paragraphs directly under a section count; one nested deeper is passed over.
    for (const auto* section : view.root->descendants("section"))
        for (const auto& child : section->children)
            if (child->name == "p")
                view.notes.push_back(child->allText());
    for (const auto* table : view.root->descendants("table")) {
        std::vector<std::vector<std::string>> cells;
        for (const auto* tr : table->descendants("tr")) {
            std::vector<std::string> row;
            for (const auto& cell : tr->children) {
                row.push_back(cell->allText());
                // A link text that occurs again replaces the earlier entry.
                for (const auto* a : cell->descendants("a"))
                    view.links[a->allText()] = a->attribute("href") ? *a->attribute("href") : "";
            }
            // A first cell that is a th with a scope attribute, whatever its value, names the row.
            // "Peak", "-1.0", "-0.5" becomes rows["Peak"] = {"-1.0", "-0.5"}. A name repeated in a
            // later table overwrites the earlier row.
            if (!tr->children.empty() && tr->children[0]->name == "th" && tr->children[0]->attribute("scope"))
                view.rows[row[0]] = std::vector<std::string>(row.begin() + 1, row.end());
            cells.push_back(row);
        }
        view.tables.push_back(cells);
    }
    for (const auto* svg : view.root->descendants("svg")) {
        DrawnChart chart;
        for (const auto* g : svg->descendants("g"))
            if (g->hasClass("panel"))
                chart.panels.push_back(panelOf(*g));
        // Time labels are gathered from the whole drawing, as they belong to the chart and not to
        // one panel.
        for (const auto* text : svg->descendants("text"))
            if (text->hasClass("time"))
                chart.timeLabels.push_back(text->allText());
        view.charts.push_back(std::move(chart));
    }
    return view;
}

PageView readPage(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    PageView view = readPageText(std::string(std::istreambuf_iterator<char>(in), {}));
    // Stream buffer iterators do not touch the stream's state, so reaching the end leaves it good
    // and only a failed open shows here. A message from the parser takes precedence.
    if (!in && view.error.empty())
        view.error = "cannot read the page";
    return view;
}

} // namespace norvik::testing
