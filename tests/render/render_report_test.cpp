// `render --report FILE` through the command: the page parses (all of it, the SVG
// included, by a strict XML reader), shows the summary's figures, draws every series over
// the whole render and changes nothing that the render writes; files it must not replace
// are refused before anything is written.
#include "render_test_support.h"
#include "report_page_view.h"

#include "render/render_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace {

using namespace norvik::testing;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text of a summary line after its 16-character label ("  input peak      ...").
std::string summaryValue(const std::string& summary, const std::string& label) {
    const auto at = summary.find("\n  " + label + std::string(16 - label.size(), ' '));
    if (at == std::string::npos)
        return "(no line " + label + ")";
    const auto from = at + 3 + 16;
    return summary.substr(from, summary.find('\n', from) - from);
}

// The summary's lines against the page's tables: the same texts, figure for figure.
void expectSummaryFigures(const PageView& page, const std::string& summary) {
    auto cell = [&](const std::string& row, std::size_t column) {
        const auto found = page.rows.find(row);
        return found != page.rows.end() && column < found->second.size() ? found->second[column]
                                                                          : "(no cell " + row + ")";
    };
    for (const auto& [line, column] : {std::pair{"input peak", 0u}, std::pair{"output peak", 1u}})
        EXPECT_EQ(summaryValue(summary, line),
                  cell("Sample peak", column) + " sample, " + cell("True peak (4x)", column) + " true peak (4x)");
    for (const auto& [line, column] : {std::pair{"input loudness", 0u}, std::pair{"output loudness", 1u}})
        EXPECT_EQ(summaryValue(summary, line),
                  cell("Integrated loudness", column) + " integrated, " + cell("Loudness range", column) + " range");
    const std::pair<const char*, const char*> same[] = {
        {"plug-in", "Plug-in"},     {"module", "Module"},       {"sample rate", "Sample rate"},
        {"channels", "Channels"},   {"duration", "Duration"},   {"output format", "Output format"},
        {"latency", "Latency"},     {"processing", "Processing"}, {"gain reduction", "Gain reduction"},
        {"real-time", "Real-time factor"}};
    for (const auto& [line, row] : same)
        EXPECT_EQ(summaryValue(summary, line), cell(row, 0)) << row;
}

// Every path of every chart runs from the plot's left edge to its right edge: the series
// cover the whole duration.
void expectSeriesCoverTheRender(const PageView& page, const std::string& name) {
    for (const auto& chart : page.charts) {
        for (const auto& panel : chart.panels) {
            for (const auto& path : panel.paths) {
                ASSERT_FALSE(path.points.empty()) << name << ": " << panel.name;
                EXPECT_EQ(path.minX(), panel.left) << name << ": " << panel.name << " " << path.classes;
                EXPECT_EQ(path.maxX(), panel.right) << name << ": " << panel.name << " " << path.classes;
            }
        }
    }
}

// What a y coordinate written with one decimal can be off by, in the panel's values.
double drawingTolerance(const DrawnPanel& panel) {
    return std::abs(panel.valueAt(panel.top) - panel.valueAt(panel.top + 0.1)) + 0.006;
}

std::string fixedText(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

double leadingNumber(const std::string& text) {
    std::smatch match;
    return std::regex_search(text, match, std::regex("[-+]?[0-9]+\\.[0-9]+")) ? std::stod(match.str()) : NAN;
}

#if defined(NORVIK_HAVE_PRODUCT_MODULE)

struct Rendered {
    CommandResult result;
    PageView page;
};

Rendered renderWithReport(const ScratchFolder& folder, const Audio& audio, std::vector<std::string> arguments) {
    writeAudio(folder / "in.wav", audio);
    arguments.insert(arguments.end(), {"--no-progress", "--report", text(folder / "report.html"), text(folder / "in.wav"),
                                       text(folder / "out.wav")});
    Rendered rendered{runRender(arguments), {}};
    rendered.page = readPage(folder / "report.html");
    return rendered;
}

// A limited render: the page's tables say what the summary says, and its charts draw what
// the summary measured (the deepest gain reduction, the highest true peaks, the
// integrated loudness and sample peaks) at the heights their scales give them.
TEST(RenderReport, ShowsTheSummarysFiguresAndDrawsThemOverTheWholeRender) {
    ScratchFolder folder;
    const auto [result, page] = renderWithReport(folder, testSignal(48000, 2, 4 * 48000), {"--set", "Threshold=-8"});
    ASSERT_EQ(result.code, 0) << result.err;
    ASSERT_TRUE(page.root) << page.error;
    expectSummaryFigures(page, result.out);
    EXPECT_EQ(page.rows.at("Settings (as --set takes them)"), std::vector<std::string>{"--set \"Threshold=-8\""});
    EXPECT_NE(result.out.find("  report          " + text(std::filesystem::absolute(folder / "report.html"))),
              std::string::npos);

    // Self-contained: no script, nothing fetched, no link out (the SVG namespace is a name).
    for (const char* outside : {"<script", "src=", "href=", "url(", "@import", "<link", "<iframe", "<object"})
        EXPECT_EQ(page.source.find(outside), std::string::npos) << outside;
    const std::string svgNamespace = "xmlns=\"http://www.w3.org/2000/svg\"";
    std::size_t http = 0;
    for (std::size_t at = page.source.find("http"); at != std::string::npos; at = page.source.find("http", at + 1), ++http)
        EXPECT_EQ(page.source.compare(at - 7, svgNamespace.size(), svgNamespace), 0);
    EXPECT_EQ(http, page.charts.size());

    ASSERT_EQ(page.charts.size(), 4u);
    expectSeriesCoverTheRender(page, "limited");
    // At most a step per column of the 800 for every series, whatever the length: a page of
    // ten minutes is no larger than this one of four seconds (far below 2 MB).
    for (const auto& chart : page.charts)
        for (const auto& panel : chart.panels)
            for (const auto& path : panel.paths)
                EXPECT_LE(path.points.size(), 4u * 800 + 4) << panel.name << " " << path.classes;
    EXPECT_LT(page.source.size(), 300000u);
    EXPECT_EQ(page.charts[0].timeLabels.front(), "0:00.0");
    EXPECT_EQ(page.charts[0].timeLabels.back(), "0:04.0");

    const DrawnPanel& loudness = page.charts[0].panels.at(0);
    for (const auto& [style, line] : {std::pair{"input", "input loudness"}, std::pair{"output", "output loudness"}}) {
        ASSERT_TRUE(loudness.path(style) && loudness.reference(style)) << style;
        EXPECT_NEAR(loudness.valueAt(*loudness.reference(style)), leadingNumber(summaryValue(result.out, line)),
                    drawingTolerance(loudness))
            << style;
    }

    // The test signal's bursts run to its end: so does the reduction.
    const DrawnPanel& reduction = page.charts[1].panels.at(0);
    ASSERT_TRUE(reduction.path("reduction"));
    const double largest = leadingNumber(summaryValue(result.out, "gain reduction"));
    EXPECT_GT(largest, 1);
    EXPECT_NEAR(-reduction.valueAt(reduction.path("reduction")->maxY()), largest, drawingTolerance(reduction));
    bool reducesNearTheEnd = false;
    for (const Point& p : reduction.path("reduction")->points)
        reducesNearTheEnd |= p.x > reduction.left + 0.95 * (reduction.right - reduction.left) && reduction.valueAt(p.y) < -1;
    EXPECT_TRUE(reducesNearTheEnd);

    const DrawnPanel& truePeak = page.charts[2].panels.at(0);
    for (const auto& [style, line] : {std::pair{"input", "input peak"}, std::pair{"output", "output peak"}}) {
        const std::string value = summaryValue(result.out, line);
        const double expected = leadingNumber(value.substr(value.find(", ")));
        ASSERT_TRUE(truePeak.path(style)) << style;
        EXPECT_NEAR(truePeak.valueAt(truePeak.path(style)->minY()), expected, drawingTolerance(truePeak)) << style;
    }
    ASSERT_TRUE(truePeak.reference("ceiling"));
    EXPECT_NEAR(truePeak.valueAt(*truePeak.reference("ceiling")), 0.0, drawingTolerance(truePeak));

    // Four lanes, each scaled from -1 to full scale; the output's reach its sample peak.
    const auto& lanes = page.charts[3].panels;
    ASSERT_EQ(lanes.size(), 4u);
    EXPECT_EQ(lanes[0].name, "Input L");
    EXPECT_EQ(lanes[3].name, "Output R");
    const double outputPeak = std::pow(10.0, leadingNumber(summaryValue(result.out, "output peak")) / 20);
    double highest = 0;
    for (const auto* lane : {&lanes[2], &lanes[3]}) {
        ASSERT_TRUE(lane->path("band"));
        const double middle = (lane->top + lane->bottom) / 2;
        highest = std::max(highest, (middle - lane->path("band")->minY()) / (middle - lane->top));
    }
    EXPECT_NEAR(highest, outputPeak, 0.01);
}

// The audio and the summary's figures are the same with and without a report, also with
// --quiet, which otherwise measures nothing (the page still shows every figure).
TEST(RenderReport, ChangesNeitherTheAudioNorTheFigures) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(44100, 2, 3 * 44100 + 77));
    const std::string in = text(folder / "in.wav");
    const auto plain = runRender({"--no-progress", "--set", "Threshold=-6", in, text(folder / "plain.wav")});
    const auto reported = runRender({"--no-progress", "--set", "Threshold=-6", "--report", text(folder / "page.html"), in,
                                     text(folder / "reported.wav")});
    const auto quiet = runRender({"--quiet", "--set", "Threshold=-6", "--report", text(folder / "quiet.html"), in,
                                  text(folder / "quiet.wav")});
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_EQ(reported.code, 0) << reported.err;
    ASSERT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    // The samples (the WAV header's PEAK chunk carries the time it was written).
    const std::vector<double> samples = readAudio(folder / "plain.wav").samples;
    EXPECT_EQ(readAudio(folder / "reported.wav").samples, samples);
    EXPECT_EQ(readAudio(folder / "quiet.wav").samples, samples);
    for (const char* line : {"input peak", "output peak", "input loudness", "output loudness", "gain reduction"})
        EXPECT_EQ(summaryValue(reported.out, line), summaryValue(plain.out, line)) << line;
    const PageView page = readPage(folder / "quiet.html");
    ASSERT_TRUE(page.root) << page.error;
    EXPECT_EQ(page.rows.at("Integrated loudness").at(1) + " integrated, " + page.rows.at("Loudness range").at(1) + " range",
              summaryValue(plain.out, "output loudness"));
    EXPECT_EQ(page.rows.at("True peak (4x)").at(0) + " true peak (4x)",
              summaryValue(plain.out, "input peak").substr(summaryValue(plain.out, "input peak").find(", ") + 2));
}

Audio silence(int rate, int channels, std::size_t frames) {
    Audio audio = testSignal(rate, channels, frames);
    std::fill(audio.samples.begin(), audio.samples.end(), 0.0);
    return audio;
}

// Files at the edges: silence, one channel, one second, fewer frames than the charts have
// columns, no frames at all.
TEST(RenderReport, DrawsSilentMonoShortAndEmptyFiles) {
    struct Case {
        const char* name;
        Audio audio;
        std::vector<std::string> lanes;
        const char* lastTime;
    };
    const Case cases[] = {
        {"silence", silence(44100, 2, 2 * 44100), {"Input L", "Input R", "Output L", "Output R"}, "0:02.0"},
        {"mono", testSignal(48000, 1, 5 * 48000), {"Input", "Output"}, "0:05.0"},
        {"one second", testSignal(48000, 2, 48000), {"Input L", "Input R", "Output L", "Output R"}, "0:01.0"},
        {"ten frames", testSignal(44100, 2, 10), {"Input L", "Input R", "Output L", "Output R"}, "0:00.000"},
        {"no frames", testSignal(44100, 1, 0), {"Input", "Output"}, "0:00"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const auto [result, page] = renderWithReport(folder, c.audio, {});
        ASSERT_EQ(result.code, 0) << c.name << ": " << result.err;
        ASSERT_TRUE(page.root) << c.name << ": " << page.error;
        expectSummaryFigures(page, result.out);
        ASSERT_EQ(page.charts.size(), 4u) << c.name;
        std::vector<std::string> lanes;
        for (const auto& lane : page.charts[3].panels)
            lanes.push_back(lane.name);
        EXPECT_EQ(lanes, c.lanes) << c.name;
        EXPECT_EQ(page.charts[0].timeLabels.back(), c.lastTime) << c.name;
        if (c.audio.frames() == 0) {
            for (const auto& chart : page.charts)
                for (const auto& panel : chart.panels)
                    EXPECT_TRUE(panel.paths.empty()) << c.name << ": " << panel.name;
            EXPECT_NE(std::find(page.notes.begin(), page.notes.end(), "The input holds no audio."), page.notes.end());
            continue;
        }
        expectSeriesCoverTheRender(page, c.name);
        if (std::string(c.name) == "silence") {
            // -inf everywhere: at the bottom of every scale, the waveform a line through the middle.
            EXPECT_EQ(page.rows.at("Sample peak"), (std::vector<std::string>{"-inf dBFS", "-inf dBFS"}));
            EXPECT_EQ(page.rows.at("Integrated loudness"), (std::vector<std::string>{"-inf LUFS", "-inf LUFS"}));
            for (const auto* panel : {&page.charts[0].panels[0], &page.charts[2].panels[0]})
                for (const auto& path : panel->paths)
                    EXPECT_EQ(path.minY(), panel->bottom) << panel->name << " " << path.classes;
            const auto& lane = page.charts[3].panels[0];
            EXPECT_EQ(lane.path("band")->minY(), (lane.top + lane.bottom) / 2);
            EXPECT_EQ(lane.path("band")->maxY(), (lane.top + lane.bottom) / 2);
        }
    }
}

// The search's every pass in a table, the same figures the summary lists (the input trims
// too where the search moves them); the target and the true-peak maximum drawn as lines.
TEST(RenderReport, ListsEverySearchPassOfALoudnessTarget) {
    const struct {
        const char* name;
        double gain;    // on the test signal (about -5.4 LUFS)
        double target;  // LUFS
        bool trimmed;   // whether the search moves the input trims
    } cases[] = {{"louder than the input", 0.25, -12, false}, {"quieter than the input", 1.0, -14, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        Audio audio = testSignal(44100, 2, 4 * 44100);
        for (double& v : audio.samples)
            v *= c.gain;
        const auto [result, page] = renderWithReport(
            folder, audio, {"--target-lufs", fixedText(c.target), "--true-peak-max", "-1.5"});
        ASSERT_EQ(result.code, 0) << result.err;
        ASSERT_TRUE(page.root) << page.error;
        const std::regex passLine("\\n    pass ([0-9]+) +threshold +(-?[0-9.]+) dB, ceiling +(-?[0-9.]+) dB"
                                  "(?:, trims +(-?[0-9.]+) dB)?: ([-+][0-9.]+) LUFS, ([-+][0-9.]+) dBTP");
        std::vector<std::vector<double>> expected;
        bool trims = false;
        for (auto it = std::sregex_iterator(result.out.begin(), result.out.end(), passLine); it != std::sregex_iterator();
             ++it) {
            trims |= (*it)[4].matched;
            expected.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                                (*it)[4].matched ? std::stod((*it)[4]) : 0.0, std::stod((*it)[5]), std::stod((*it)[6])});
        }
        ASSERT_GE(expected.size(), 2u) << result.out;
        EXPECT_EQ(trims, c.trimmed) << result.out;
        const auto passes = std::find_if(page.tables.begin(), page.tables.end(),
                                         [](const auto& t) { return !t.empty() && !t[0].empty() && t[0][0] == "pass"; });
        ASSERT_NE(passes, page.tables.end());
        const bool trimColumn = (*passes)[0].size() == 6;
        EXPECT_EQ(trimColumn, c.trimmed);
        std::vector<std::vector<double>> shown;
        for (std::size_t r = 1; r < passes->size(); ++r) {
            std::vector<double> numbers;
            for (const auto& cell : (*passes)[r])
                numbers.push_back(std::stod(cell));
            if (!trimColumn)
                numbers.insert(numbers.begin() + 3, 0.0);
            shown.push_back(numbers);
        }
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(page.rows.at("Target").at(0), summaryValue(result.out, "target"));
        EXPECT_EQ(page.rows.at("Found").at(0), summaryValue(result.out, "found"));
        EXPECT_EQ(page.rows.at("As --set").at(0), summaryValue(result.out, "as --set"));
        EXPECT_EQ(page.rows.at("Result").at(0), summaryValue(result.out, "result"));
        EXPECT_EQ(page.rows.at("Settings (as --set takes them)").at(0), summaryValue(result.out, "as --set"));
        expectSummaryFigures(page, result.out);
        expectSeriesCoverTheRender(page, c.name);

        const DrawnPanel& loudness = page.charts.at(0).panels.at(0);
        ASSERT_TRUE(loudness.reference("target"));
        EXPECT_NEAR(loudness.valueAt(*loudness.reference("target")), c.target, drawingTolerance(loudness));
        const DrawnPanel& truePeak = page.charts.at(2).panels.at(0);
        ASSERT_TRUE(truePeak.reference("limit") && truePeak.reference("ceiling"));
        EXPECT_NEAR(truePeak.valueAt(*truePeak.reference("limit")), -1.5, drawingTolerance(truePeak));
        const std::string arguments = summaryValue(result.out, "as --set");
        EXPECT_NEAR(truePeak.valueAt(*truePeak.reference("ceiling")),
                    leadingNumber(arguments.substr(arguments.find("Ceiling"))), drawingTolerance(truePeak));
    }
}

#endif // NORVIK_HAVE_PRODUCT_MODULE

// Names from outside, with markup characters and bytes that are no UTF-8, reach the page
// as text: it still parses and reads them back (invalid bytes as U+FFFD).
TEST(RenderReport, EscapesNamesFromOutside) {
    ScratchFolder folder;
#if defined(_WIN32)
    const std::string name = "in & it's";
    const std::string shown = name;
#else
    const std::string name = "in <&> \"it's\" \xff";
    const std::string shown = "in <&> \"it's\" \xEF\xBF\xBD";
#endif
    const auto input = folder.path() / norvikrender::pathFromUtf8(name + ".wav");
    writeAudio(input, testSignal(44100, 1, 4410));
    const auto page = folder.path() / norvikrender::pathFromUtf8(name + ".html");
    const auto result = runRender(withProbe({"--quiet", "--report", text(page), text(input), text(folder / "out.wav")}));
    ASSERT_EQ(result.code, 0) << result.err;
    const PageView view = readPage(page);
    ASSERT_TRUE(view.root) << view.error;
    const std::string shownInput = text(folder.path() / norvikrender::pathFromUtf8(shown + ".wav"));
    EXPECT_EQ(view.rows.at("Input").at(0), shownInput);
    EXPECT_EQ(view.root->descendants("title").at(0)->allText(), "Mastering report: " + shownInput);
    // The probe module reports no gain reduction and has no ceiling.
    EXPECT_EQ(view.rows.at("Gain reduction").at(0), "not reported by the plug-in");
    EXPECT_NE(std::find(view.notes.begin(), view.notes.end(), "The plug-in does not report its gain reduction."),
              view.notes.end());
    EXPECT_TRUE(view.charts.at(1).panels.at(0).paths.empty());
}

// A page that would replace a file the command reads or writes, a folder, a missing
// folder, and the report options where they do not belong: refused (exit 2) before
// anything is written.
TEST(RenderReport, RefusesWhatItMustNotWriteOver) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(44100, 2, 2000));
    writeAudio(folder / "old.wav", testSignal(44100, 2, 100));
    std::ofstream(folder / "some.vstpreset") << "not read: refused before";
    std::filesystem::create_directory(folder / "sub");
    const std::string in = text(folder / "in.wav"), out = text(folder / "out.wav");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"the input", {"--report", in, in, out}, "is the INPUT file"},
        {"the output", {"--report", text(folder / "old.wav"), in, text(folder / "old.wav")}, "is the OUTPUT file"},
        {"the output, spelt otherwise", {"--report", text(folder / "sub/../old.wav"), in, text(folder / "old.wav")},
         "is the OUTPUT file"},
        {"the loaded preset", {"--report", text(folder / "some.vstpreset"), "--load-preset", text(folder / "some.vstpreset"), in, out},
         "is the --load-preset file"},
        {"the saved preset", {"--report", text(folder / "p.vstpreset"), "--save-preset", text(folder / "p.vstpreset"), in, out},
         "is the --save-preset file"},
        {"a folder", {"--report", text(folder / "sub"), in, out}, "is a folder"},
        {"a missing folder", {"--report", text(folder / "none/page.html"), in, out}, "no such folder"},
        {"in a batch", {"--report", text(folder / "page.html"), in, "--out-dir", text(folder / "sub")}, "--report-dir"},
        {"a report folder without a batch", {"--report-dir", text(folder / "sub"), in, out}, "goes with --out-dir"},
        {"no file name", {"--report", "", in, out}, "needs a file name"},
    };
    const auto before = folder.entries();
    const std::string oldBytes = fileBytes(folder / "old.wav");
    for (const auto& c : cases) {
        const auto result = runRender(withProbe(c.arguments));
        EXPECT_EQ(result.code, 2) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
        EXPECT_EQ(folder.entries(), before) << c.name;
        EXPECT_TRUE(ScratchFolder::entriesOf(folder / "sub").empty()) << c.name;
    }
    EXPECT_EQ(fileBytes(folder / "old.wav"), oldBytes);
}

// A render that fails half-way leaves neither the audio nor the page, and no temporary file.
TEST(RenderReport, AFailedRenderLeavesNoPage) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(44100, 2, 44100));
    std::filesystem::resize_file(folder / "in.wav", std::filesystem::file_size(folder / "in.wav") - 8000);
    const auto before = folder.entries();
    const auto result = runRender(withProbe({"--quiet", "--report", text(folder / "page.html"), text(folder / "in.wav"),
                                             text(folder / "out.wav")}));
    EXPECT_EQ(result.code, 1) << result.err;
    EXPECT_EQ(folder.entries(), before);
}

} // namespace
