#include "render/report_page.h"

#include "render/markup_text.h"

namespace norvikrender {

namespace {

// Plain CSS without '<' or '&', so that the page stays well-formed XML.
constexpr const char* styleSheet = R"(
:root { color-scheme: light; }
body { font-family: system-ui, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; color: #1d232b; background: #fff;
  margin: 24px auto; max-width: 1040px; padding: 0 16px; line-height: 1.4; }
h1 { font-size: 1.6rem; margin: 0 0 6px; }
h2 { font-size: 1.15rem; margin: 28px 0 8px; padding-bottom: 4px; border-bottom: 1px solid #d5dae0; }
p { margin: 4px 0; }
p.line { color: #4a5561; overflow-wrap: anywhere; }
table { border-collapse: collapse; margin: 8px 0 12px; font-size: 0.92rem; }
th, td { text-align: left; padding: 3px 14px 3px 0; vertical-align: top; border-bottom: 1px solid #eceff2; }
th { font-weight: 600; }
td { overflow-wrap: anywhere; }
.figure { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
a { color: #1f5fa8; }
svg.chart { display: block; width: 100%; height: auto; margin: 4px 0 8px; font-size: 12px; }
.plot { fill: #fbfcfd; stroke: #b9c1ca; }
.grid { stroke: #e2e6ea; stroke-width: 1; }
.mark { stroke: #8a949e; stroke-width: 1; }
.tick, .legend, .unit, .panel-name { fill: #3b4652; }
.panel-name { font-weight: 600; }
.unit { font-style: italic; }
.input { --c: #5a7da8; }
.output { --c: #d0661c; }
.reduction { --c: #b3303a; }
.target { --c: #1f8a4c; }
.ceiling { --c: #30363d; }
.limit { --c: #8a3ab9; }
.steps { fill: none; stroke: var(--c); stroke-width: 1.4; stroke-linejoin: round; }
.fill { fill: var(--c); fill-opacity: 0.45; stroke: var(--c); stroke-width: 0.8; }
.band { fill: var(--c); fill-opacity: 0.85; stroke: var(--c); stroke-width: 0.6; }
.reference { fill: none; stroke: var(--c); stroke-width: 1.3; stroke-dasharray: 6 4; }
line.swatch { stroke-width: 3; }
rect.swatch { stroke-width: 1; }
footer { margin-top: 32px; color: #6b7580; font-size: 0.85rem; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
  section { break-inside: avoid; }
  h2 { break-after: avoid; }
  a { color: inherit; text-decoration: none; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
@page { size: A4; margin: 14mm; }
)";

void element(std::string& out, const char* name, const std::string& text, const char* classes = nullptr) {
    out.append("<").append(name);
    if (classes)
        out.append(" class=\"").append(classes).append("\"");
    out.append(">").append(markupText(text)).append("</").append(name).append(">\n");
}

void table(std::string& out, const PageTable& table) {
    out.append("<table>\n");
    if (!table.head.empty()) {
        out.append("<thead><tr>");
        for (const auto& title : table.head)
            out.append("<th>").append(markupText(title)).append("</th>");
        out.append("</tr></thead>\n");
    }
    out.append("<tbody>\n");
    for (const auto& row : table.rows) {
        out.append("<tr>");
        for (std::size_t c = 0; c < row.size(); ++c) {
            const PageCell& cell = row[c];
            const char* tag = table.rowHeadings && c == 0 ? "th" : "td";
            out.append("<").append(tag);
            if (cell.figure)
                out.append(" class=\"figure\"");
            if (table.rowHeadings && c == 0)
                out.append(" scope=\"row\"");
            out.append(">");
            if (!cell.link.empty())
                out.append("<a href=\"").append(fileLink(cell.link)).append("\">");
            out.append(markupText(cell.text));
            if (!cell.link.empty())
                out.append("</a>");
            out.append("</").append(tag).append(">");
        }
        out.append("</tr>\n");
    }
    out.append("</tbody>\n</table>\n");
}

} // namespace

std::string htmlPage(const ReportPage& page) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";
    element(out, "title", page.title);
    out.append("<style>").append(styleSheet).append("</style>\n</head>\n<body>\n<header>\n");
    element(out, "h1", page.heading);
    for (const auto& line : page.lines)
        element(out, "p", line, "line");
    out.append("</header>\n");
    for (const auto& section : page.sections) {
        out.append("<section>\n");
        element(out, "h2", section.heading);
        for (const auto& note : section.notes)
            element(out, "p", note);
        for (const auto& t : section.tables)
            table(out, t);
        for (const auto& chart : section.charts)
            out.append(chart).append("\n");
        out.append("</section>\n");
    }
    if (!page.footer.empty())
        element(out, "footer", page.footer);
    out.append("</body>\n</html>\n");
    return out;
}

} // namespace norvikrender
