#pragma once

// Reads the links and headings of Markdown files as GitHub renders them, and checks that
// every relative link between them resolves. What is read: ATX headings (`# ...`), inline
// links and images (`[text](target)`, `![alt](target)`) outside code spans, fenced code
// blocks and indented code blocks. Setext headings, reference-style links and HTML anchors
// are not read (the project's files use none).

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace docs {

// The anchor GitHub gives a heading: its text as shown (code spans and links reduced to
// their text), lower-cased, every character but letters, digits, '-', '_' and spaces
// dropped, each space made a '-'. Characters outside ASCII are kept as they are.
std::string headingAnchor(std::string_view headingText);

struct Link {
    std::size_t line = 0; // 1-based
    std::string target;   // as written, without a title
};

struct Document {
    std::vector<std::string> anchors; // in order; a repeated heading's anchor gets -1, -2, ...
    std::vector<Link> links;
};

Document readMarkdown(std::string_view text);

struct Problem {
    std::filesystem::path file; // relative to the root given to checkLinks
    std::size_t line = 0;
    std::string target;
    std::string reason;
};

// Checks every link of the files (paths relative to root). Links with a scheme (https:,
// mailto:) are left alone; a relative path must name a file or folder inside root, and an
// anchor (`#name`, `file.md#name`) a heading of that Markdown file. Paths from the top
// (`/x`) are refused: they break outside the repository's web view.
std::vector<Problem> checkLinks(const std::filesystem::path& root, const std::vector<std::filesystem::path>& files);

} // namespace docs
