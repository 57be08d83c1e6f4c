// The project's own Markdown files: the top folder's (README.md, DEVELOPERS.md,
// CHANGELOG.md) and the guides in docs/. Every relative link between them, to pictures and
// to files of the tree must resolve, and the README must lead to every guide.

#include "markdown_links.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace docs {
namespace {

const std::filesystem::path root = NORVIK_SOURCE_DIR;

std::vector<std::filesystem::path> markdownIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(root / folder))
        if (entry.is_regular_file() && entry.path().extension() == ".md")
            files.push_back(folder / entry.path().filename());
    std::sort(files.begin(), files.end());
    return files;
}

TEST(ProjectDocs, EveryLinkResolves) {
    auto files = markdownIn(".");
    const auto guides = markdownIn("docs");
    files.insert(files.end(), guides.begin(), guides.end());
    ASSERT_GE(files.size(), 4u) << "no Markdown files under " << root;
    std::ostringstream report;
    const auto problems = checkLinks(root, files);
    for (const auto& p : problems)
        report << p.file.lexically_normal().string() << ":" << p.line << ": (" << p.target << ") " << p.reason << "\n";
    EXPECT_TRUE(problems.empty()) << report.str();
}

TEST(ProjectDocs, ReadmeLinksEveryGuide) {
    std::ifstream in(root / "README.md");
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::filesystem::path> linked;
    for (const auto& link : readMarkdown(text.str()).links)
        linked.push_back(std::filesystem::path(link.target.substr(0, link.target.find('#'))).lexically_normal());
    const auto guides = markdownIn("docs");
    ASSERT_FALSE(guides.empty());
    for (const auto& guide : guides)
        EXPECT_TRUE(std::find(linked.begin(), linked.end(), guide.lexically_normal()) != linked.end())
            << "README.md does not link " << guide.lexically_normal().string();
}

} // namespace
} // namespace docs
