// `render INPUT... --out-dir DIR --report-dir PAGES`: a page per file rendered and an index
// with the batch table, each name linking to its page; files the pages would replace are
// refused before anything is rendered.
#include "render_test_support.h"
#include "report_page_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

namespace {

using namespace norvik::testing;

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

// The printed batch table's cells: columns apart by two blanks or more.
std::vector<std::vector<std::string>> tableCells(const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        const std::regex gap(" {2,}");
        for (auto it = std::sregex_token_iterator(line.begin(), line.end(), gap, -1); it != std::sregex_token_iterator(); ++it)
            if (!it->str().empty())
                cells.push_back(*it);
        rows.push_back(cells);
    }
    return rows;
}

TEST(BatchReport, WritesAPagePerFileAndAnIndexLinkingThem) {
    ScratchFolder folder;
    writeAudio(folder / "a.wav", testSignal(48000, 2, 3000));
    writeAudio(folder / "b b.wav", testSignal(44100, 1, 2000));
    writeAudio(folder / "c.wav", testSignal(48000, 3, 500)); // refused: three channels
    const std::string in = text(folder.path());
    const auto result = runRender(withProbe({"--set", "Gain=0.5", "--jobs", "2", in + "/a.wav", in + "/b b.wav", in + "/c.wav",
                                             "--out-dir", in + "/out", "--report-dir", in + "/pages"}));
    EXPECT_EQ(result.code, 2) << result.err;
    EXPECT_EQ(sorted(ScratchFolder::entriesOf(folder / "pages")),
              (std::vector<std::string>{"a.wav.html", "b b.wav.html", "index.html"}));

    const PageView index = readPage(folder / "pages" / "index.html");
    ASSERT_TRUE(index.root) << index.error;
    ASSERT_EQ(index.tables.size(), 1u);
    EXPECT_EQ(index.tables[0], tableCells(result.out));
    EXPECT_EQ(index.links, (std::map<std::string, std::string>{{in + "/a.wav", "a.wav.html"}, {in + "/b b.wav", "b%20b.wav.html"}}));

    // Each page is that file's: its input, its figures as the table gives them.
    for (const auto& [name, page] : {std::pair{"a.wav", "a.wav.html"}, std::pair{"b b.wav", "b b.wav.html"}}) {
        const PageView view = readPage(folder / "pages" / page);
        ASSERT_TRUE(view.root) << name << ": " << view.error;
        EXPECT_EQ(view.rows.at("Input").at(0), in + "/" + name);
        const std::string input = in + "/" + name;
        const auto row = std::find_if(index.tables[0].begin(), index.tables[0].end(),
                                      [&](const auto& cells) { return cells.at(0) == input; });
        ASSERT_NE(row, index.tables[0].end());
        EXPECT_EQ(view.rows.at("Integrated loudness").at(1), row->at(4) + " LUFS") << name;
        EXPECT_EQ(view.rows.at("True peak (4x)").at(1), row->at(5) + " dBTP") << name;
        EXPECT_EQ(view.charts.size(), 4u);
    }
}

// Pages that would replace an input, the index over an input, a report folder that is a
// file: the batch is refused as a whole and nothing is made.
TEST(BatchReport, RefusesPagesOverFilesItMustKeep) {
    ScratchFolder folder;
    std::filesystem::create_directories(folder / "in");
    writeAudio(folder / "in" / "a.wav", testSignal(48000, 2, 300));
    writeAudio(folder / "in" / "index", testSignal(48000, 2, 300));
    writeAudio(folder / "in" / "a.wav.html", testSignal(48000, 2, 300));
    std::ofstream(folder / "file") << "not a folder";
    const std::string a = text(folder / "in" / "a.wav");
    const std::string out = text(folder / "out");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"a page over an input", {a, text(folder / "in" / "a.wav.html"), "--out-dir", out, "--report-dir", text(folder / "in")},
         "would replace the INPUT"},
        {"a page over the index", {text(folder / "in" / "index"), "--out-dir", out, "--report-dir", text(folder / "pages")},
         "would replace the index page"},
        {"the report folder is a file", {a, "--out-dir", out, "--report-dir", text(folder / "file")}, "is not a folder"},
        {"no parent for the report folder", {a, "--out-dir", out, "--report-dir", text(folder / "no" / "such")},
         "cannot make the folder"},
    };
    const auto before = folder.entries();
    for (const auto& c : cases) {
        const auto result = runRender(withProbe(c.arguments));
        EXPECT_EQ(result.code, 2) << c.name;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(folder.entries(), before) << c.name;
        EXPECT_EQ(ScratchFolder::entriesOf(folder / "in").size(), 3u) << c.name;
    }
}

} // namespace
