#include "render/batch_render.h"

#include "render/file_identity.h"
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

// Refusals that concern the batch as a whole; false with the reason in error. A folder made
// here for a batch that is then refused is removed again.
bool checkOutputs(const RenderOptions& options, std::vector<FileTask>& tasks, std::string& error);

bool planOutputs(const RenderOptions& options, std::vector<FileTask>& tasks, std::string& error) {
    const std::filesystem::path& folder = *options.outDir;
    std::error_code ec;
    bool made = false;
    if (!std::filesystem::is_directory(folder, ec)) {
        if (std::filesystem::exists(folder, ec)) {
            error = "--out-dir " + quoted(folder) + " is not a folder";
            return false;
        }
        if (!std::filesystem::create_directory(folder, ec)) {
            error = "cannot make the folder " + quoted(folder) + ": " + ec.message();
            return false;
        }
        made = true;
    }
    // Outputs are compared as files, which needs their folder.
    if (checkOutputs(options, tasks, error))
        return true;
    if (made)
        std::filesystem::remove(folder, ec);
    return false;
}

bool checkOutputs(const RenderOptions& options, std::vector<FileTask>& tasks, std::string& error) {
    const std::filesystem::path& folder = *options.outDir;
    for (const auto& input : options.inputs) {
        if (!input.has_filename()) {
            error = "no file name in the INPUT " + quoted(input);
            return false;
        }
        tasks.push_back({input, folder / input.filename(), std::nullopt});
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
    return true;
}

} // namespace

std::string batchTable(const std::vector<BatchRow>& rows, bool withTarget) {
    std::size_t nameWidth = 4;
    for (const auto& row : rows)
        nameWidth = std::max(nameWidth, row.name.size());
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
    if (!options.quiet)
        env.out << batchTable(rows, options.targetLufs.has_value());
    return code;
}

} // namespace norvikrender
