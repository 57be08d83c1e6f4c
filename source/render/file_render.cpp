#include "render/file_render.h"

#include "render/demo_signal.h"
#include "render/excerpt_render.h"
#include "render/input_file.h"
#include "render/parameter_catalog.h"
#include "render/pending_file.h"
#include "render/render_command.h"
#include "render/render_loop.h"
#include "render/render_report.h"
#include "render/word_length.h"

#include "host/shared_library.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <tuple>
#include <cmath>

namespace norvikrender {

std::shared_ptr<const PluginModule> ModuleSource::get(std::string& error) {
    const std::lock_guard lock(mutex);
    if (!tried && !path_.empty()) {
        tried = true;
        module = PluginModule::load(path_, failure);
    }
    if (!module)
        error = failure;
    return module;
}

namespace {

// The parameters --target-lufs sets: always the first two, the input trims (together)
// only for a target quieter than the input.
constexpr const char* thresholdTitle = "Threshold";
constexpr const char* ceilingTitle = "Output Ceiling";
constexpr const char* trimTitles[2] = {"Input Left", "Input Right"};

std::string quoted(const std::filesystem::path& path) {
    std::string text(1, '"');
    text.append(norvikhost::pathText(path)).push_back('"');
    return text;
}

// A level as the plug-in's parameters take it: two decimals, whatever the locale.
std::string plainNumber(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
    return std::string(buffer, end);
}

// The VALUE of a --set NAME=VALUE as typed, without the blanks around it.
std::string typedValue(const std::string& assignment) {
    std::string value = assignment.substr(assignment.find('=') + 1);
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

// The figures of meters that ran beside a render; the time they still take counts as the
// render's (the summary's real-time factor includes all metering).
LevelFigures finishMeters(SignalMeters& meters, RenderStats& stats) {
    const auto started = std::chrono::steady_clock::now();
    LevelFigures figures = meters.finish();
    stats.elapsedSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return figures;
}

// One file's render: its phases share the reader, the instance maker and the outcome.
class FileRender {
public:
    FileRender(const CommandSetup& setup, const FileTask& task, const FileProgress& progress)
        : setup(setup), options(setup.options), task(task), progress(progress) {}

    FileOutcome run();

private:
    bool interrupted() const { return setup.cancel && setup.cancel->load(); }
    // The figures of input and output that the command reports, and so what their meters
    // measure: nothing with --quiet (but what a loudness target searches on), and no
    // loudness range in a batch, whose table does not show it; everything for a report.
    MeterChoice reported() const {
        if (task.report)
            return {};
        if (options.quiet)
            return MeterChoice::nothing();
        return {.peaks = true, .loudness = true, .range = !options.outDir};
    }
    FileOutcome& fail(int code, std::string message) {
        outcome.code = code;
        outcome.error = std::move(message);
        outcome.facts.reset();
        return outcome;
    }
    FileOutcome& stop() { return fail(exitInterrupted, "interrupted; no output written"); }

    // A reader at the input's start: the demo restarted, or the file as first opened,
    // rewound once it is known to be unchanged; nullptr with code and error set.
    std::unique_ptr<AudioReader> reopen(int& code, std::string& error);
    // False with the reason in error when INPUT changed since it was opened.
    bool inputUnchanged(std::string& error) const;
    // A plug-in instance with the loaded preset applied; nullptr with code and error set.
    std::unique_ptr<PluginHost> instance(int& code, std::string& error) const;
    // Runs the plug-in over reader into sink with these settings; exit code, error set.
    int renderWith(const std::vector<ParameterSetting>& settings, AudioReader& reader, RenderSink& sink,
                   SignalMeters* inputMeters, const std::string& phase, bool compensate, RenderStats& stats,
                   std::string& error, std::string* className = nullptr, PluginHost* given = nullptr,
                   ReductionTrace* reduction = nullptr);
    // The columns of the report's series, and where the gain reduction goes; nullptr
    // without a report.
    const ColumnGrid* seriesGrid() const { return task.report ? &grid : nullptr; }
    ReductionTrace* forReport(ReductionTrace& trace) const { return task.report ? &trace : nullptr; }
    // The "Output Ceiling" of the instance that rendered the output, in dB.
    std::optional<double> renderedCeiling() const;
    // The settings of a render with a limiter setting: the user's, then the search's
    // resolved as --set would resolve them (threshold and ceiling, and both input trims
    // when the setting moves them); applied is what the plug-in makes of them. typed gets
    // the search's as --set arguments.
    bool limiterSettings(const LimiterSetting& setting, std::vector<ParameterSetting>& settings,
                         LimiterSetting& applied, std::string& error,
                         std::vector<std::string>* typed = nullptr) const;
    // The input trims as the user's settings (a preset, then --set) leave them, as shown.
    void readGivenTrims();
    // Reads the whole input once for its figures and the loudness of its windows.
    int analyseInput(LevelFigures& figures, std::vector<double>& windowLufs, std::string& error);
    // The search, the final render and its check; the file goes to output (replaced by a
    // new temporary file when a correction renders again).
    int renderToTarget(std::unique_ptr<PendingFile>& output, RenderStats& stats, std::string& className,
                       std::string& error);

    const CommandSetup& setup;
    const RenderOptions& options;
    const FileTask& task;
    const FileProgress& progress;
    FileOutcome outcome;

    bool demo = false;
    std::unique_ptr<InputFile> input;       // INPUT, opened once for every read of it
    std::unique_ptr<DemoReader> demoSource; // the prepared demo, restarted for every read
    AudioFileInfo info;
    AudioFormat outputFormat;
    std::string sourceName;
    std::shared_ptr<const PluginModule> module;
    std::unique_ptr<ParameterCatalog> catalog;
    std::unique_ptr<PluginHost> catalogHost; // the instance the catalog reads
    std::vector<ParameterSetting> userSettings;
    std::vector<std::string> settingTexts;
    double givenTrims[2] = {0, 0}; // dB, where a loudness target's trims start from
    std::vector<std::string> settingArguments; // as --set takes them
    std::vector<ParameterSetting> lastSettings; // of the render that produced the output
    std::unique_ptr<PluginHost> lastPlugin;     // that render's instance when made for it
    PluginHost* producer = nullptr;             // that render's instance, for --save-preset
    ColumnGrid grid;                            // the report's columns
    RenderSeries series;                        // what the report draws
};

std::unique_ptr<AudioReader> FileRender::reopen(int& code, std::string& error) {
    if (demo)
        return demoSource->restarted();
    code = exitFailed;
    if (!inputUnchanged(error))
        return nullptr;
    auto source = input->fromStart(error);
    if (!source)
        error = "cannot read " + quoted(task.input) + ": " + error + "; no output written";
    return source;
}

bool FileRender::inputUnchanged(std::string& error) const {
    if (demo || input->unchanged(error))
        return true;
    error = "cannot read " + quoted(task.input) + ": " + error + "; no output written";
    return false;
}

std::unique_ptr<PluginHost> FileRender::instance(int& code, std::string& error) const {
    auto plugin = PluginHost::create(module, error);
    if (!plugin) {
        code = exitPlugin;
        return nullptr;
    }
    const auto calls = plugin->mainThreadCalls();
    if (setup.preset &&
        !applyPreset(*setup.preset, plugin->processorClass(), plugin->component(), plugin->controller(), error)) {
        code = exitBadInput;
        error = "cannot load " + quoted(*options.loadPreset) + ": " + error;
        return nullptr;
    }
    return plugin;
}

int FileRender::renderWith(const std::vector<ParameterSetting>& settings, AudioReader& source, RenderSink& sink,
                           SignalMeters* inputMeters, const std::string& phase, bool compensate, RenderStats& stats,
                           std::string& error, std::string* className, PluginHost* given,
                           ReductionTrace* reduction) {
    int code = exitDone;
    std::unique_ptr<PluginHost> made;
    if (!given) {
        made = instance(code, error);
        if (!made)
            return code;
    }
    PluginHost* plugin = given ? given : made.get();
    RenderJob job;
    job.source = demo ? sourceName : quoted(task.input);
    job.blockSize = options.blockSize;
    job.wide = options.wide;
    job.compensateLatency = compensate;
    job.settings = settings;
    const RenderOutcome result = renderAudio(
        *plugin, source, sink, job, setup.cancel,
        [&](std::int64_t done, std::int64_t total) {
            if (progress)
                progress({phase, done, total, info.sampleRate});
        },
        inputMeters, stats, error, reduction);
    // A failure while a stop was asked for counts as the stop (a read cut short by it, say).
    if (result == RenderOutcome::cancelled || interrupted())
        return exitInterrupted;
    switch (result) {
    case RenderOutcome::done: break;
    case RenderOutcome::cancelled: return exitInterrupted;
    case RenderOutcome::refused: return exitPlugin;
    case RenderOutcome::failed:
        if (!inputUnchanged(error))
            return exitFailed;
        error += "; no output written";
        return exitFailed;
    }
    if (className)
        *className = plugin->className();
    lastSettings = settings;
    lastPlugin = std::move(made);
    producer = plugin;
    return exitDone;
}

bool FileRender::limiterSettings(const LimiterSetting& setting, std::vector<ParameterSetting>& settings,
                                 LimiterSetting& applied, std::string& error, std::vector<std::string>* typed) const {
    settings = userSettings;
    applied = setting;
    const auto calls = catalogHost->mainThreadCalls();
    // Resolves TITLE=value and returns the level the plug-in shows for what it took.
    const auto add = [&](const char* title, double value, double& shown) {
        const std::string assignment = std::string(title) + "=" + plainNumber(value);
        ParameterSetting resolved;
        if (!catalog->resolve(assignment, resolved, error))
            return false;
        settings.push_back(resolved);
        if (typed)
            typed->push_back(assignment);
        const std::string text = catalog->text(resolved.id, resolved.normalized);
        double number = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), number).ec == std::errc())
            shown = number;
        return true;
    };
    if (!add(thresholdTitle, setting.threshold, applied.threshold) ||
        !add(ceilingTitle, setting.ceiling, applied.ceiling))
        return false;
    if (setting.trim != 0) {
        // Both trims down by the same amount (ganged), each no lower than its range.
        double shown[2] = {givenTrims[0], givenTrims[1]};
        for (int c = 0; c < 2; ++c) {
            if (!add(trimTitles[c], std::clamp(givenTrims[c] + setting.trim, trimLowest, trimHighest), shown[c]))
                return false;
        }
        // How far the trims went as the plug-in took them: the one that moved the most.
        applied.trim = std::min(shown[0] - givenTrims[0], shown[1] - givenTrims[1]);
    }
    return true;
}

void FileRender::readGivenTrims() {
    const auto calls = catalogHost->mainThreadCalls();
    for (int c = 0; c < 2; ++c) {
        const ParameterEntry* entry = catalog->find(trimTitles[c]);
        double normalized = catalogHost->controller().getParamNormalized(entry->id);
        for (const ParameterSetting& setting : userSettings) {
            if (setting.id == entry->id)
                normalized = setting.normalized;
        }
        const std::string text = catalog->text(entry->id, normalized);
        double number = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), number).ec == std::errc())
            givenTrims[c] = std::clamp(number, trimLowest, trimHighest);
    }
}

int FileRender::analyseInput(LevelFigures& figures, std::vector<double>& windowLufs, std::string& error) {
    int code = exitDone;
    auto source = reopen(code, error);
    if (!source)
        return code;
    // A window's loudness is the mean of its short-term halves' (ungated: the mean power).
    static_assert(excerptSeconds == 2 * LoudnessMeter::shortTermSeconds);
    const auto half = static_cast<std::int64_t>(std::llround(LoudnessMeter::shortTermSeconds * info.sampleRate));
    // The search needs the input's loudness, its windows' and (for a silent input) its true peak.
    SignalMeters meters(info.sampleRate, info.channels, {.peaks = true, .loudness = true, .range = reported().range},
                        seriesGrid());
    std::vector<double> block(static_cast<std::size_t>(chunkFrames) * static_cast<std::size_t>(info.channels));
    std::int64_t read = 0, inHalf = 0;
    double firstHalf = 0;
    bool haveFirstHalf = false;
    const std::int64_t total = std::max<std::int64_t>(info.frames, 0);
    while (read < total) {
        if (interrupted())
            return exitInterrupted;
        const std::int64_t want = std::min({chunkFrames, total - read, half - inHalf});
        const std::int64_t got = source->read(block.data(), want);
        if (got != want) {
            // A file that was changed under the render says so rather than look truncated.
            if (!inputUnchanged(error))
                return exitFailed;
            error = "cannot read " + (demo ? sourceName : quoted(task.input)) +
                    (got < 0 ? ": a read error after " : ": it ends after ") +
                    std::to_string(read + std::max<std::int64_t>(got, 0)) + " of the " + std::to_string(total) +
                    " frames its header promises; no output written";
            return exitFailed;
        }
        meters.handOver(block, static_cast<std::size_t>(got));
        read += got;
        inHalf += got;
        if (inHalf == half) {
            const double power = std::pow(10.0, meters.shortTerm() / 10);
            if (haveFirstHalf)
                windowLufs.push_back(10 * std::log10((firstHalf + power) / 2));
            else
                firstHalf = power;
            haveFirstHalf = !haveFirstHalf;
            inHalf = 0;
        }
        if (progress)
            progress({"analysing", read, total, info.sampleRate});
    }
    figures = meters.finish();
    series.input = meters.series();
    return exitDone;
}

int FileRender::renderToTarget(std::unique_ptr<PendingFile>& output, RenderStats& stats, std::string& className,
                               std::string& error) {
    TargetReport report;
    report.goal = {*options.targetLufs, options.truePeakMax};
    report.sampleRate = info.sampleRate;
    report.inputSeconds = static_cast<double>(info.frames) / info.sampleRate;

    LevelFigures inputFigures;
    std::vector<double> windowLufs;
    if (const int code = analyseInput(inputFigures, windowLufs, error); code != exitDone)
        return code;
    report.plan = planExcerpts(windowLufs, info.frames, inputFigures.integrated, info.sampleRate);
    readGivenTrims();

    // Each pass is a render of its own with a new instance, exactly as the final render
    // runs, so that a whole-file pass measures what that render writes.
    int passCode = exitDone;
    std::string passError;
    const TargetPassFunction pass = [&](const LimiterSetting& setting) -> std::optional<Measurement> {
        if (interrupted()) {
            passCode = exitInterrupted;
            return std::nullopt;
        }
        std::vector<ParameterSetting> settings;
        LimiterSetting applied;
        if (!limiterSettings(setting, settings, applied, passError)) {
            passCode = exitPlugin;
            return std::nullopt;
        }
        auto source = reopen(passCode, passError);
        if (!source)
            return std::nullopt;
        std::unique_ptr<ExcerptSink> sink;
        if (report.plan.wholeFile) {
            sink = std::make_unique<ExcerptSink>(info.sampleRate, info.channels);
        } else {
            source = std::make_unique<ExcerptReader>(std::move(source), report.plan.excerpts);
            sink = std::make_unique<ExcerptSink>(info.sampleRate, info.channels, report.plan.excerpts);
        }
        RenderStats passStats;
        const std::string phase = "pass " + std::to_string(report.search.passes.size() + 1);
        passCode = renderWith(settings, *source, *sink, nullptr, phase,
                              report.plan.wholeFile ? options.compensateLatency : true, passStats, passError);
        if (passCode != exitDone)
            return std::nullopt;
        Measurement measured = sink->finish();
        measured.applied = applied;
        return measured;
    };
    if (std::isfinite(inputFigures.integrated)) {
        report.search = searchTarget(report.goal, inputFigures.integrated, pass);
    } else {
        report.search.verdict = TargetVerdict::silent;
        report.search.setting = {thresholdHighest, std::clamp(report.goal.truePeakMax, ceilingLowest, ceilingHighest)};
        report.search.measured = {inputFigures.integrated, decibels(inputFigures.truePeak), std::nullopt};
    }
    if (report.search.verdict == TargetVerdict::stopped) {
        error = passError;
        return passCode == exitDone ? exitFailed : passCode;
    }

    // The final render writes the file and measures it; a setting found on excerpts that
    // misses on the whole file is corrected and rendered again (twice at most).
    constexpr int maxCorrections = 2;
    LimiterSetting setting = report.search.setting;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            output = PendingFile::create(task.output, error);
            if (!output) {
                error = "cannot write " + quoted(task.output) + ": " + error;
                return exitBadInput;
            }
        }
        std::vector<ParameterSetting> settings;
        LimiterSetting applied;
        report.setArguments.clear();
        if (!limiterSettings(setting, settings, applied, error, &report.setArguments))
            return exitPlugin;
        int code = exitDone;
        auto source = reopen(code, error);
        if (!source)
            return code;
        auto writer = createAudioWriter(output->descriptor(), info.sampleRate, info.channels, outputFormat, error);
        if (!writer) {
            error = "cannot write " + quoted(task.output) + ": " + error;
            return exitBadInput;
        }
        // The check against the target needs the output's loudness and true peak.
        SignalMeters outputMeters(info.sampleRate, info.channels,
                                  {.peaks = true, .loudness = true, .range = reported().range}, seriesGrid());
        FileSink sink(*writer, outputMeters);
        ReductionTrace reduction(grid);
        code = renderWith(settings, *source, sink, nullptr, "rendering", options.compensateLatency, stats, error,
                          &className, nullptr, forReport(reduction));
        if (code != exitDone)
            return code;
        if (!writer->finish()) {
            error = "cannot finish " + quoted(task.output) + " (disk full?); no output written";
            return exitFailed;
        }
        stats.input = inputFigures;
        stats.output = finishMeters(outputMeters, stats);
        series.output = outputMeters.series();
        series.reduction = reduction.columns();
        series.reductionKnown = reduction.known();
        ++report.fullRenders;
        report.rendered = applied;
        report.measured = {stats.output.integrated, decibels(stats.output.truePeak), applied};
        report.met = meetsGoal(report.goal, report.measured);
        if (report.met || report.search.verdict != TargetVerdict::reached || attempt == maxCorrections)
            break;
        const LimiterSetting corrected = correctSetting(report.goal, setting, report.measured, report.search.slope);
        if (corrected == setting)
            break;
        setting = corrected;
    }
    // The last read must have been of the file as first opened too.
    if (!inputUnchanged(error))
        return exitFailed;
    {
        // The search's settings follow the user's in the final render's list.
        const auto calls = catalogHost->mainThreadCalls();
        for (std::size_t i = userSettings.size(); i < lastSettings.size(); ++i) {
            const ParameterSetting& applied = lastSettings[i];
            report.settingTexts.push_back(applied.title + " = " + catalog->text(applied.id, applied.normalized));
        }
    }
    if (const std::string warning = targetWarning(report); !warning.empty())
        outcome.warnings.push_back(warning);
    outcome.target = std::move(report);
    return exitDone;
}

std::optional<double> FileRender::renderedCeiling() const {
    const ParameterEntry* ceiling = catalog->find(ceilingTitle);
    if (!ceiling || !producer)
        return std::nullopt;
    const auto calls = producer->mainThreadCalls();
    const std::string text = catalog->text(ceiling->id, producer->controller().getParamNormalized(ceiling->id));
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return std::nullopt;
    return value;
}

// The phases run in this order: checks that need no module (files, formats), the temporary
// files, the module and its settings, the demo's preparation, the render (with a loudness
// target: the input's analysis, the search and the final render), and the files'
// completion. A refusal or an interruption at any point returns before anything is
// committed; the pending files' destructors remove the temporary files.
FileOutcome FileRender::run() {
    std::string error;
    demo = task.input.empty();
    if (demo) {
        info = DemoReader::describe(demoSampleRate, options.demoSeconds);
        sourceName = "built-in demo";
    } else {
        input = InputFile::open(task.input, error);
        if (!input)
            return fail(exitBadInput, "cannot read " + quoted(task.input) + ": " + error);
        info = input->info();
        sourceName = norvikhost::pathText(task.input);
    }
    if (info.channels < 1 || info.channels > 2)
        return fail(exitBadInput, sourceName + " has " + std::to_string(info.channels) +
                                      " channels; the renderer takes mono or stereo");
    if (info.sampleRate < minSampleRate || info.sampleRate > maxSampleRate)
        return fail(exitBadInput, sourceName + " runs at " + std::to_string(info.sampleRate) +
                                      " Hz; the renderer takes 8000 to 384000 Hz");

    outputFormat = outputFormatFor(info, task.output, options.floatOutput, options.bits);
    if (!canWriteFormat(outputFormat, error))
        return fail(exitBadInput, "cannot write " + quoted(task.output) + ": " + error);

    auto output = PendingFile::create(task.output, error);
    if (!output)
        return fail(exitBadInput, "cannot write " + quoted(task.output) + ": " + error);
    std::unique_ptr<PendingFile> preset;
    if (task.savePreset) {
        preset = PendingFile::create(*task.savePreset, error);
        if (!preset)
            return fail(exitBadInput, "cannot write " + quoted(*task.savePreset) + ": " + error);
    }
    std::unique_ptr<PendingFile> page;
    if (task.report) {
        page = PendingFile::create(*task.report, error);
        if (!page)
            return fail(exitBadInput, "cannot write " + quoted(*task.report) + ": " + error);
        grid = ColumnGrid::over(info.frames, reportColumns);
    }
    if (interrupted())
        return stop();

    module = setup.module.get(error);
    if (interrupted())
        return stop();
    if (!module)
        return fail(exitPlugin, error);
    int code = exitDone;
    catalogHost = instance(code, error);
    if (!catalogHost)
        return fail(code, error);
    auto calls = catalogHost->mainThreadCalls();
    catalog = std::make_unique<ParameterCatalog>(catalogHost->controller());
    for (const auto& assignment : options.assignments) {
        ParameterSetting setting;
        if (!catalog->resolve(assignment, setting, error))
            return fail(exitBadInput, "--set " + assignment + ": " + error);
        if (options.targetLufs && (setting.title == thresholdTitle || setting.title == ceilingTitle))
            return fail(exitBadInput, "--set " + assignment + ": --target-lufs chooses the " + setting.title +
                                          " itself; leave it out");
        userSettings.push_back(setting);
        settingTexts.push_back(setting.title + " = " + catalog->text(setting.id, setting.normalized));
        settingArguments.push_back(setting.title + "=" + typedValue(assignment));
    }
    // Shorter samples than the input's want a dither for their word length.
    if (std::string warning = wordLengthWarning(info, outputFormat, ditherOf(*catalog, userSettings)); !warning.empty())
        outcome.warnings.push_back(std::move(warning));
    if (options.targetLufs) {
        for (const char* title : {thresholdTitle, ceilingTitle, trimTitles[0], trimTitles[1]}) {
            if (!catalog->find(title))
                return fail(exitPlugin, std::string("--target-lufs needs the plug-in's \"") + title +
                                            "\" parameter, which " + catalogHost->className() + " does not have");
        }
    }
    calls.unlock();

    if (demo) {
        demoSource = DemoReader::prepare(demoSampleRate, options.demoSeconds, setup.cancel);
        if (!demoSource)
            return stop();
    }
    if (interrupted())
        return stop();

    RenderStats stats;
    std::string className;
    if (options.targetLufs) {
        code = renderToTarget(output, stats, className, error);
        if (code == exitInterrupted || interrupted())
            return stop();
        if (code != exitDone)
            return fail(code, error);
    } else {
        auto writer = createAudioWriter(output->descriptor(), info.sampleRate, info.channels, outputFormat, error);
        if (!writer)
            return fail(exitBadInput, "cannot write " + quoted(task.output) + ": " + error);
        SignalMeters inputMeters(info.sampleRate, info.channels, reported(), seriesGrid());
        SignalMeters outputMeters(info.sampleRate, info.channels, reported(), seriesGrid());
        FileSink sink(*writer, outputMeters);
        auto source = reopen(code, error);
        if (!source)
            return fail(code, error);
        ReductionTrace reduction(grid);
        // The instance the settings were resolved on renders.
        code = renderWith(userSettings, *source, sink, &inputMeters, "rendering", options.compensateLatency, stats,
                          error, &className, catalogHost.get(), forReport(reduction));
        if (code == exitInterrupted)
            return stop();
        if (code != exitDone)
            return fail(code, error);
        if (!writer->finish())
            return fail(exitFailed, "cannot finish " + quoted(task.output) + " (disk full?); no output written");
        stats.input = finishMeters(inputMeters, stats);
        stats.output = finishMeters(outputMeters, stats);
        series.input = inputMeters.series();
        series.output = outputMeters.series();
        series.reduction = reduction.columns();
        series.reductionKnown = reduction.known();
    }

    if (preset) {
        std::vector<char> bytes;
        const auto calls = producer->mainThreadCalls();
        if (!presetBytes(producer->processorClass(), producer->component(), producer->controller(), bytes, error))
            return fail(exitFailed, "cannot save the preset: " + error);
        if (!preset->writeAll(bytes))
            return fail(exitFailed, "cannot write " + quoted(*task.savePreset));
    }
    SummaryFacts facts;
    facts.source = sourceName;
    facts.destination = norvikhost::pathText(std::filesystem::absolute(task.output));
    facts.plugin = className;
    facts.settings = settingTexts;
    facts.arguments = settingArguments;
    facts.preset = setup.presetText;
    facts.module = norvikhost::pathText(std::filesystem::absolute(setup.module.path()).lexically_normal());
    facts.input = info;
    facts.output = outputFormat;
    facts.blockSize = options.blockSize;
    facts.wide = options.wide;
    facts.compensated = options.compensateLatency;
    facts.stats = stats;
    if (page) {
        series.ceiling = renderedCeiling();
        const std::string html = renderReport(facts, outcome.target ? &*outcome.target : nullptr, series);
        if (!page->writeAll(html))
            return fail(exitFailed, "cannot write " + quoted(*task.report) + " (disk full?); no output written");
    }
    if (interrupted())
        return stop();
    // The preset, the page and the audio replace their targets together or not at all.
    std::vector<PendingFile*> files;
    for (PendingFile* file : {preset.get(), page.get(), output.get()})
        if (file)
            files.push_back(file);
    if (!commitTogether(files, error))
        return fail(exitFailed, error);
    outcome.facts = std::move(facts);
    return outcome;
}

} // namespace

FileOutcome renderFile(const CommandSetup& setup, const FileTask& task, const FileProgress& progress) {
    return FileRender(setup, task, progress).run();
}

} // namespace norvikrender
