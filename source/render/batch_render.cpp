#include "render/batch_render.h"

#include "render/batch_index.h"
#include "render/file_identity.h"
#include "render/pending_file.h"
#include "render/progress_bar.h"

#include "host/shared_library.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

namespace norvikrender {

namespace {

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "\"" + std::string.
std::string quoted(const std::filesystem::path& path) {
    std::string text(1, '"');
    text.append(norvikhost::pathText(path)).push_back('"');
    return text;
}

std::string fixed(const char* pattern, double value) {
    if (!std::isfinite(value))
        return value < 0 ? "-inf" : "-";
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string resultText(const FileOutcome& outcome) {
    switch (outcome.code) {
    case exitDone:
        if (outcome.target && !outcome.target->met)
            return "done, target missed (warning)";
        return "done";
    case exitInterrupted: return "interrupted";
    default: return "failed (exit " + std::to_string(outcome.code) + ")";
    }
}

// A folder the batch writes into, made when missing (its parent must exist); made says
// whether this call made it.
bool prepareFolder(const char* option, const std::filesystem::path& folder, bool& made, std::string& error) {
    std::error_code ec;
    made = false;
    if (std::filesystem::is_directory(folder, ec))
        return true;
    if (std::filesystem::exists(folder, ec)) {
        error = std::string(option) + " " + quoted(folder) + " is not a folder";
        return false;
    }
    if (!std::filesystem::create_directory(folder, ec)) {
        error = "cannot make the folder " + quoted(folder) + ": " + ec.message();
        return false;
    }
    made = true;
    return true;
}

// Refusals that concern the batch as a whole; false with the reason in error.
bool checkOutputs(const RenderOptions& options, std::vector<FileTask>& tasks, std::string& error);

// The tasks, with the folders they write into; a folder made here for a batch that is then
// refused is removed again.
bool planOutputs(const RenderOptions& options, std::vector<FileTask>& tasks, std::string& error) {
    bool madeOutputs = false, madeReports = false;
    if (!prepareFolder("--out-dir", *options.outDir, madeOutputs, error))
        return false;
    // Outputs are compared as files, which needs their folders.
    if ((!options.reportDir || prepareFolder("--report-dir", *options.reportDir, madeReports, error)) &&
        checkOutputs(options, tasks, error))
        return true;
    std::error_code ec;
    if (madeReports)
        std::filesystem::remove(*options.reportDir, ec);
    if (madeOutputs)
        std::filesystem::remove(*options.outDir, ec);
    return false;
}

bool checkOutputs(const RenderOptions& options, std::vector<FileTask>& tasks, std::string& error) {
    const std::filesystem::path& folder = *options.outDir;
    for (const auto& input : options.inputs) {
        if (!input.has_filename()) {
            error = "no file name in the INPUT " + quoted(input);
            return false;
        }
        FileTask task{input, folder / input.filename(), std::nullopt, std::nullopt};
        if (options.reportDir) {
            std::filesystem::path page = input.filename();
            page += ".html";
            task.report = *options.reportDir / page;
        }
        tasks.push_back(task);
    }
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        for (std::size_t j = 0; j < tasks.size(); ++j) {
            if (sameFile(tasks[i].output, tasks[j].input)) {
                error = "the output " + quoted(tasks[i].output) + " would replace the INPUT " + quoted(tasks[j].input);
                return false;
            }
            if (j > i && sameFile(tasks[i].output, tasks[j].output)) {
                error = "the INPUTs " + quoted(tasks[i].input) + " and " + quoted(tasks[j].input) +
                        " would both be written to " + quoted(tasks[i].output);
                return false;
            }
        }
        if (options.loadPreset && sameFile(tasks[i].output, *options.loadPreset)) {
            error = "the output " + quoted(tasks[i].output) + " would replace the --load-preset file";
            return false;
        }
    }
    if (!options.reportDir)
        return true;
    // The pages (one per output, so as distinct as the outputs) and the index, against
    // every file the batch reads or writes.
    std::vector<std::filesystem::path> pages;
    for (const auto& task : tasks)
        pages.push_back(*task.report);
    pages.push_back(*options.reportDir / batchIndexName);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string page = (i + 1 < pages.size() ? "the report page " : "the index page ") + quoted(pages[i]);
        for (const auto& task : tasks) {
            if (sameFile(pages[i], task.input) || sameFile(pages[i], task.output)) {
                error = page + " would replace " +
                        (sameFile(pages[i], task.input) ? "the INPUT " + quoted(task.input) : "the output " + quoted(task.output));
                return false;
            }
        }
        if (options.loadPreset && sameFile(pages[i], *options.loadPreset)) {
            error = page + " would replace the --load-preset file";
            return false;
        }
        if (i + 1 < pages.size() && sameFile(pages[i], pages.back())) {
            error = page + " would replace the index page";
            return false;
        }
    }
    return true;
}

// Writes the index page of the batch's reports; false with the reason in error.
bool writeIndex(const std::filesystem::path& folder, const std::vector<BatchRow>& rows, bool withTarget,
                std::string& error) {
    const auto cells = batchCells(rows, withTarget);
    std::vector<IndexRow> indexRows;
    for (std::size_t i = 0; i < rows.size(); ++i)
        indexRows.push_back({cells[i + 1], rows[i].page});
    std::vector<bool> figures(cells[0].size(), true);
    figures.front() = false;
    figures.back() = false;
    const std::string html =
        batchIndexPage(cells[0], figures, indexRows, std::string("Written by ") + programName + " " + versionText() + ".");
    const auto path = folder / batchIndexName;
    auto page = PendingFile::create(path, error);
    if (!page) {
        error = "cannot write " + quoted(path) + ": " + error;
        return false;
    }
    if (!page->writeAll(html)) {
        error = "cannot write " + quoted(path) + " (disk full?)";
        return false;
    }
    return page->commit(error);
}

} // namespace

std::vector<std::vector<std::string>> batchCells(const std::vector<BatchRow>& rows, bool withTarget) {
    std::vector<std::vector<std::string>> lines;
    std::vector<std::string> head = {"file", "duration", "in LUFS", "in dBTP", "out LUFS", "out dBTP", "max GR"};
    if (withTarget)
        head.insert(head.end(), {"threshold", "ceiling", "trims"});
    head.push_back("result");
    lines.push_back(head);
    for (const auto& row : rows) {
        std::vector<std::string> cells = {row.name};
        if (row.outcome.facts) {
            const SummaryFacts& facts = *row.outcome.facts;
            const RenderStats& stats = facts.stats;
            cells.push_back(fixed("%.2f s", static_cast<double>(stats.frames) / facts.input.sampleRate));
            cells.push_back(fixed("%.2f", stats.input.integrated));
            cells.push_back(fixed("%.2f", decibels(stats.input.truePeak)));
            cells.push_back(fixed("%.2f", stats.output.integrated));
            cells.push_back(fixed("%.2f", decibels(stats.output.truePeak)));
            cells.push_back(stats.gainReductionKnown ? fixed("%.2f dB", stats.maxGainReduction) : "-");
            if (withTarget) {
                const auto& target = row.outcome.target;
                cells.push_back(target ? fixed("%.2f dB", target->rendered.threshold) : "-");
                cells.push_back(target ? fixed("%.2f dB", target->rendered.ceiling) : "-");
                cells.push_back(target ? fixed("%.2f dB", target->rendered.trim) : "-");
            }
        } else {
            cells.resize(withTarget ? 10 : 7, "-");
        }
        cells.push_back(resultText(row.outcome));
        lines.push_back(cells);
    }
    return lines;
}

std::string batchTable(const std::vector<BatchRow>& rows, bool withTarget) {
    const auto lines = batchCells(rows, withTarget);
    const auto& head = lines.front();
    std::vector<std::size_t> widths(head.size(), 0);
    for (const auto& cells : lines)
        for (std::size_t c = 0; c < cells.size(); ++c)
            widths[c] = std::max(widths[c], cells[c].size());
    std::ostringstream out;
    for (const auto& cells : lines) {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::size_t pad = widths[c] - cells[c].size();
            // The file name and the result read from the left, figures from the right.
            const bool left = c == 0 || c + 1 == cells.size();
            if (c)
                out << "  ";
            if (left)
                out << cells[c] << (c + 1 == cells.size() ? "" : std::string(pad, ' '));
            else
                out << std::string(pad, ' ') << cells[c];
        }
        out << "\n";
    }
    return out.str();
}

int runBatch(const CommandSetup& setup, const CommandEnvironment& env) {
    const RenderOptions& options = setup.options;
    std::vector<FileTask> tasks;
    std::string error;
    if (!planOutputs(options, tasks, error)) {
        env.err << programName << ": " << error << "\n";
        return exitBadInput;
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t jobs =
        std::min<std::size_t>(tasks.size(), options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : cores);

    std::vector<BatchRow> rows(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i)
        rows[i].name = norvikhost::pathText(tasks[i].input);
    BatchProgress progress(env.err, jobs);
    const bool drawProgress = options.progress && env.errIsTerminal;
    std::atomic<std::size_t> next{0};
    const auto work = [&](std::size_t line) {
        for (std::size_t i = next++; i < tasks.size(); i = next++) {
            if (setup.cancel && setup.cancel->load()) {
                rows[i].outcome.code = exitInterrupted;
                rows[i].outcome.error = "not started";
                continue;
            }
            rows[i].outcome = renderFile(setup, tasks[i], [&](const ProgressPoint& point) {
                if (drawProgress)
                    progress.update(line, rows[i].name, point);
            });
            if (rows[i].outcome.code == exitDone && tasks[i].report)
                rows[i].page = norvikhost::pathText(tasks[i].report->filename());
            if (drawProgress)
                progress.release(line);
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t line = 1; line < jobs; ++line)
        threads.emplace_back(work, line);
    work(0);
    for (auto& thread : threads)
        thread.join();
    if (drawProgress)
        progress.finish();

    int code = exitDone;
    for (const auto& row : rows) {
        code = std::max(code, row.outcome.code);
        if (row.outcome.code != exitDone && row.outcome.code != exitInterrupted)
            env.err << programName << ": " << row.name << ": " << row.outcome.error << "\n";
        for (const auto& warning : row.outcome.warnings)
            env.err << programName << ": warning: " << row.name << ": " << warning << "\n";
    }
    if (code == exitInterrupted)
        env.err << programName << ": interrupted; the files not finished were not written\n";
    // The index lists every file, also after an interruption (the pages finished stay).
    if (options.reportDir && !writeIndex(*options.reportDir, rows, options.targetLufs.has_value(), error)) {
        env.err << programName << ": " << error << "\n";
        code = std::max<int>(code, exitFailed);
    }
    if (!options.quiet)
        env.out << batchTable(rows, options.targetLufs.has_value());
    return code;
}

} // namespace norvikrender
