#pragma once

#include "xml_reader.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace norvik::testing {

// A report page as a reader sees it, read back from its markup: its tables' texts and
// its charts as drawn (the plot frames, the ticks with their labels, the paths' points).

struct Point {
    double x = 0, y = 0;
};

struct DrawnPath {
    std::string classes;
    std::vector<Point> points; // every corner, in order
    double minX() const;
    double maxX() const;
    double minY() const;
    double maxY() const;
};

struct DrawnTick {
    double y = 0;
    std::string label;
};

struct DrawnPanel {
    std::string name;
    double left = 0, top = 0, right = 0, bottom = 0; // the plot's frame
    std::vector<DrawnTick> ticks, rightTicks;
    std::vector<DrawnPath> paths;
    std::vector<std::pair<std::string, double>> references; // class, y
    // The value that the left scale puts at y (from two ticks labelled with numbers).
    double valueAt(double y) const;
    // The path or reference line with this class among its classes; nullptr when none.
    const DrawnPath* path(const std::string& className) const;
    const double* reference(const std::string& className) const;
};

struct DrawnChart {
    std::vector<DrawnPanel> panels;
    std::vector<std::string> timeLabels;
};

struct PageView {
    std::unique_ptr<XmlElement> root; // nullptr when the page does not parse
    std::string error;
    std::string source;                 // the page as written
    // Rows of the tables whose rows are named: the name, then the row's other cells.
    std::map<std::string, std::vector<std::string>> rows;
    // Every table: its head (if any) and rows of cell texts.
    std::vector<std::vector<std::vector<std::string>>> tables;
    // The href of the links in each table's first column, by the link's text.
    std::map<std::string, std::string> links;
    std::vector<DrawnChart> charts; // in the page's order
    std::vector<std::string> sectionHeadings;
    std::vector<std::string> notes; // the sections' paragraphs
};

PageView readPage(const std::filesystem::path& path);
PageView readPageText(const std::string& page);

} // namespace norvik::testing
