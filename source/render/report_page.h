#pragma once

#include <string>
#include <vector>

namespace norvikrender {

// A report as one self-contained HTML page: its styles inline, its pictures inline SVG
// (svg_chart.h), no script and nothing fetched from anywhere, laid out for a screen and
// for print. The page knows nothing of files or the plug-in: it writes the texts it is
// given, every one escaped. It is well-formed XML as well as HTML, so that a strict
// reader can check it.
//
// The chart styles the page defines (ChartSeries::style, ReferenceLine::style): "input",
// "output", "reduction", "target", "ceiling" and "limit".

struct PageCell {
    std::string text;
    std::string link;    // a file name in the page's own folder, or empty
    bool figure = false; // a number: aligned to the right
};

struct PageTable {
    std::vector<std::string> head; // the column titles (none when empty)
    std::vector<std::vector<PageCell>> rows;
    bool rowHeadings = false;      // each row's first cell names the row
};

struct PageSection {
    std::string heading;
    std::vector<std::string> notes; // paragraphs before the content
    std::vector<PageTable> tables;
    std::vector<std::string> charts; // chartSvg's output, placed as it is
};

struct ReportPage {
    std::string title;              // the document's title
    std::string heading;
    std::vector<std::string> lines; // under the heading
    std::vector<PageSection> sections;
    std::string footer;
};

std::string htmlPage(const ReportPage& page);

} // namespace norvikrender
