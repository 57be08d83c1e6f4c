/*
 * Pins down the Markdown reader and link checker from the outside, by tables of input and expected
 * result. headingAnchor and readMarkdown are fed literal strings and touch no disk. checkLinks
 * needs real files, so its fixture builds a small tree in the temporary folder before each test
 * and removes it afterwards. Its single-link cases rewrite a.md and compare the one problem
 * reported, or its absence.
 */
#include "markdown_links.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace docs {
namespace {

TEST(HeadingAnchor, FollowsGitHubsRules) {
    // Dropped characters leave no dash behind, while spaces and existing dashes each keep one. So
    // "A/B" gives "ab", and "cmake --install" gives three dashes in a row: one from the space and
    // two of its own.
    const struct {
        const char* heading;
        const char* anchor;
    } cases[] = {
        {"Where the renderer looks", "where-the-renderer-looks"},
        {"`cmake --install`", "cmake---install"},
        {"From a build: `cmake --install`", "from-a-build-cmake---install"},
        {"The Windows renderer's libraries", "the-windows-renderers-libraries"},
        {"Release (raw): the legacy units", "release-raw-the-legacy-units"},
        {"A/B snapshots", "ab-snapshots"},
        {"EQ (IDs 300 to 316 and 340 to 372)", "eq-ids-300-to-316-and-340-to-372"},
        {"snake_case and dashed-name", "snake_case-and-dashed-name"},
        {"A link: [the guide](guide.md) here", "a-link-the-guide-here"},
        {"Artwork, presets and the guides' pictures", "artwork-presets-and-the-guides-pictures"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(headingAnchor(c.heading), c.anchor) << c.heading;
}

// Keeps document order and drops the line numbers, so a table row can be compared with a plain
// list.
std::vector<std::string> targets(const Document& doc) {
    std::vector<std::string> out;
    for (const auto& link : doc.links)
        out.push_back(link.target);
    return out;
}

TEST(ReadMarkdown, FindsLinksOutsideCode) {
    using List = std::vector<std::string>;
    // Four leading spaces mean code only at the start of the text or after a blank line; straight
    // after a text line they continue the paragraph, and the link counts. A code span ends at a
    // run of backticks as long as the one that opened it, so the single ticks inside the
    // double-tick span do not close it, and an unclosed tick hides nothing.
    const struct {
        const char* text;
        List links;
    } cases[] = {
        {"See [a](x.md) and ![p](images/p.png).\n", {"x.md", "images/p.png"}},
        {"[a](x.md \"Its title\")\n", {"x.md"}},
        {"[a](<with space.md>)\n", {"with space.md"}},
        {"[a](f(1).md)\n", {"f(1).md"}},
        {"| cell | [a](t.md#anchor) |\n", {"t.md#anchor"}},
        {"[a](#here)\n", {"#here"}},
        {"[not a link\\](x.md)\n", {}},
        {"`[a](x.md)` in a code span\n", {}},
        {"``two `ticks` [a](x.md)`` then [b](y.md)\n", {"y.md"}},
        {"an unclosed ` tick [a](x.md)\n", {"x.md"}},
        {"```\n[a](x.md)\n```\n[b](y.md)\n", {"y.md"}},
        {"~~~sh\n[a](x.md)\n~~~\n", {}},
        {"text\n\n    [a](x.md)\n    [b](y.md)\n", {}},
        {"text\n    [a](x.md) continues the paragraph\n", {"x.md"}},
        {"    [a](x.md) code at the start\n", {}},
        {"- item\n  [a](x.md) in the item\n", {"x.md"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(targets(readMarkdown(c.text)), c.links) << c.text;
}

TEST(ReadMarkdown, GivesLinksTheirLines) {
    const auto doc = readMarkdown("# Title\n\nfirst [a](x.md)\r\nsecond [b](y.md) [c](z.md)");
    ASSERT_EQ(doc.links.size(), 3u);
    EXPECT_EQ(doc.links[0].line, 3u);
    EXPECT_EQ(doc.links[1].line, 4u);
    EXPECT_EQ(doc.links[2].line, 4u);
}

TEST(ReadMarkdown, NumbersRepeatedHeadingsAndSkipsWhatIsNoHeading) {
    const auto doc = readMarkdown("# Part\n"
                                  "## Part\n"
                                  "### `code` Part ###\n"
                                  "text with # inside\n"
                                  "#NoSpace\n"
                                  "\n"
                                  "    # indented code\n"
                                  "```\n"
                                  "# fenced\n"
                                  "```\n"
                                  "  ## Part\n"
                                  "####### seven\n");
    // The closing hashes of the third heading are not part of its text. "code-part" is a different
    // anchor, so it does not advance the numbering of "part", and the heading indented by two
    // spaces becomes "part-2".
    EXPECT_EQ(doc.anchors, (std::vector<std::string>{"part", "part-1", "code-part", "part-2"}));
}

// A scratch tree: root/guide.md with two headings, a picture, a folder, a text file, a file
// whose name has a space, and a Markdown file beside the root (outside it).
class CheckLinks : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        // The random number keeps test processes running at once from sharing a tree, which one of
        // them would delete under the other.
        base = std::filesystem::temp_directory_path() / ("docs_links_" + std::to_string(seed()));
        root = base / "tree";
        // Also creates base and root on the way; the writes below need their folders to exist,
        // since opening a stream creates none.
        std::filesystem::create_directories(root / "images");
        std::filesystem::create_directories(root / "sub");
        write(root / "guide.md", "# Guide\n\n## Second part\n");
        write(root / "images/p.png", "png");
        write(root / "notes.txt", "text");
        write(root / "my guide.md", "# Mine\n");
        // The file really exists, so a link to it can only be refused for lying outside root, not
        // for being missing.
        write(base / "outside.md", "# Outside\n");
    }
    // Removes base rather than root, because outside.md lies beside root.
    void TearDown() override { std::filesystem::remove_all(base); }

    static void write(const std::filesystem::path& path, const std::string& text) {
        // Binary mode keeps the line ends as given. The temporary stream is closed at the end of
        // the statement, so the text is on disk before checkLinks reads it, and an existing file
        // is replaced.
        std::ofstream(path, std::ios::binary) << text;
    }

    // The problems of a.md holding one heading and one link to target.
    std::vector<Problem> check(const std::string& target) {
        write(root / "a.md", "# Local\n\nsee [it](" + target + ")\n");
        return checkLinks(root, {"a.md"});
    }

    std::filesystem::path base, root;
};

TEST_F(CheckLinks, ResolvesPathsAndAnchors) {
    // Anchors compare case-sensitively, "%20" stands for the space in the file's name, and a ".."
    // is fine as long as the resolved path stays inside root.
    const struct {
        const char* target;
        const char* reason; // "" when the link resolves
    } cases[] = {
        {"guide.md", ""},
        {"guide.md#second-part", ""},
        {"./guide.md#guide", ""},
        {"guide.md#third-part", "no heading with the anchor #third-part"},
        {"guide.md#Second-part", "no heading with the anchor #Second-part"},
        {"#local", ""},
        {"#elsewhere", "no heading with the anchor #elsewhere"},
        {"missing.md", "no such file or folder"},
        {"images/p.png", ""},
        {"images/q.png", "no such file or folder"},
        {"sub/", ""},
        {"my%20guide.md#mine", ""},
        {"notes.txt#L3", "an anchor into a file that is not Markdown"},
        {"https://example.org/missing.md", ""},
        {"mailto:someone@example.org", ""},
        {"/guide.md", "a path from the top; write it relative to the file"},
        {"../outside.md", "outside the repository"},
        {"sub/../guide.md", ""},
        {"", "empty link"},
    };
    for (const auto& c : cases) {
        const auto problems = check(c.target);
        if (*c.reason == '\0') {
            EXPECT_TRUE(problems.empty()) << c.target << ": " << (problems.empty() ? "" : problems[0].reason);
            continue;
        }
        // Stops the whole test on a wrong count, since the checks below index the first problem.
        ASSERT_EQ(problems.size(), 1u) << c.target;
        EXPECT_EQ(problems[0].reason, c.reason) << c.target;
        EXPECT_EQ(problems[0].file, std::filesystem::path("a.md"));
        EXPECT_EQ(problems[0].line, 3u);
        EXPECT_EQ(problems[0].target, c.target);
    }
}

TEST_F(CheckLinks, ReportsEveryBrokenLinkOfEveryFile) {
    // This a.md has no heading, so the link from b.md to a.md#gone finds the file but not the
    // anchor.
    write(root / "a.md", "[one](missing.md) [two](guide.md#nowhere)\n[three](guide.md)\n");
    write(root / "b.md", "\n\n[four](a.md#gone)\n");
    // Problems come in the order of the files given, then of the links in each: two from a.md, one
    // from b.md, and one for absent.md itself, which was never written.
    const auto problems = checkLinks(root, {"a.md", "b.md", "absent.md"});
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0].target, "missing.md");
    EXPECT_EQ(problems[1].target, "guide.md#nowhere");
    EXPECT_EQ(problems[2].file, std::filesystem::path("b.md"));
    EXPECT_EQ(problems[2].line, 3u);
    EXPECT_EQ(problems[3].file, std::filesystem::path("absent.md"));
    EXPECT_EQ(problems[3].reason, "cannot read the file");
}

} // namespace
} // namespace docs
