#include "render/render_options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace norvikrender {

namespace {

bool parseInteger(const std::string& text, long long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
}

bool parseNumber(const std::string& text, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(value);
}

} // namespace

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

namespace {

bool parseInto(const std::vector<std::string>& arguments, RenderOptions& options, std::string& error) {
    std::vector<std::string> positional;
    bool truePeakGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        std::string text;
        // A file name as an option's value; an empty one names no file.
        auto pathValue = [&](std::optional<std::filesystem::path>& out) {
            if (!value(text))
                return false;
            if (text.empty()) {
                error = argument + " needs a file name, not an empty argument";
                return false;
            }
            out = pathFromUtf8(text);
            return true;
        };
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--list-params") {
            options.listParameters = true;
        } else if (argument == "--list-presets") {
            options.listPresets = true;
        } else if (argument == "--demo") {
            options.demo = true;
        } else if (argument == "--demo-seconds") {
            if (!value(text))
                return false;
            if (!parseNumber(text, options.demoSeconds) || options.demoSeconds < 0.1 || options.demoSeconds > 3600) {
                error = "--demo-seconds takes a length from 0.1 to 3600 seconds, not \"" + text + "\"";
                return false;
            }
        } else if (argument == "--module") {
            if (!pathValue(options.modulePath))
                return false;
        } else if (argument == "--set") {
            if (!value(text))
                return false;
            if (text.find('=') == std::string::npos) {
                error = "--set takes NAME=VALUE, not \"" + text + "\"";
                return false;
            }
            options.assignments.push_back(text);
        } else if (argument == "--load-preset") {
            if (!pathValue(options.loadPreset))
                return false;
        } else if (argument == "--preset") {
            if (!value(text))
                return false;
            options.presetName = text;
        } else if (argument == "--save-preset") {
            if (!pathValue(options.savePreset))
                return false;
        } else if (argument == "--block-size") {
            if (!value(text))
                return false;
            long long size = 0;
            if (!parseInteger(text, size) || size < minBlockSize || size > maxBlockSize) {
                error = "--block-size takes a frame count from " + std::to_string(minBlockSize) + " to " +
                        std::to_string(maxBlockSize) + ", not \"" + text + "\"";
                return false;
            }
            options.blockSize = static_cast<int>(size);
        } else if (argument == "--target-lufs" || argument == "--true-peak-max") {
            if (!value(text))
                return false;
            const bool target = argument == "--target-lufs";
            const double low = target ? minTargetLufs : minTruePeakMax;
            const double high = target ? maxTargetLufs : maxTruePeakMax;
            double level = 0;
            if (!parseNumber(text, level) || level < low || level > high) {
                error = argument + " takes a level from " + std::to_string(static_cast<int>(low)) + " to " +
                        std::to_string(static_cast<int>(high)) + (target ? " LUFS" : " dBTP") + ", not \"" + text + "\"";
                return false;
            }
            if (target)
                options.targetLufs = level;
            else
                options.truePeakMax = level;
            truePeakGiven = truePeakGiven || !target;
        } else if (argument == "--out-dir") {
            if (!pathValue(options.outDir))
                return false;
        } else if (argument == "--report") {
            if (!pathValue(options.report))
                return false;
        } else if (argument == "--report-dir") {
            if (!pathValue(options.reportDir))
                return false;
        } else if (argument == "--jobs" || argument == "-j") {
            if (!value(text))
                return false;
            long long jobs = 0;
            if (!parseInteger(text, jobs) || jobs < 1 || jobs > maxJobs) {
                error = argument + " takes a count from 1 to " + std::to_string(maxJobs) + ", not \"" + text + "\"";
                return false;
            }
            options.jobs = static_cast<int>(jobs);
        } else if (argument == "--double") {
            options.wide = true;
        } else if (argument == "--float") {
            options.floatOutput = true;
        } else if (argument == "--bits") {
            if (!value(text))
                return false;
            if (text != "16" && text != "24" && text != "32") {
                error = "--bits takes 16, 24 or 32 (bits of PCM), not \"" + text + "\"";
                return false;
            }
            options.bits = std::stoi(text);
        } else if (argument == "--no-latency-compensation") {
            options.compensateLatency = false;
        } else if (argument == "--no-progress") {
            options.progress = false;
        } else if (argument == "--quiet" || argument == "-q") {
            options.quiet = true;
            options.progress = false;
        } else if (argument == "--") {
            positional.insert(positional.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
            break;
        } else if (argument.size() > 1 && argument[0] == '-') {
            error = "unknown option " + argument + " (--help lists the options)";
            return false;
        } else {
            positional.push_back(argument);
        }
    }
    if (options.help || options.listParameters || options.listPresets)
        return true;
    // Float samples have one word length here: --float writes 32-bit float.
    if (options.floatOutput && options.bits != 0 && options.bits != 32) {
        error = "--float writes 32-bit float samples, not " + std::to_string(options.bits) +
                "-bit ones: give --float or --bits " + std::to_string(options.bits);
        return false;
    }
    // An empty INPUT (an unset variable in a script, say) must not fall back to the demo.
    if (std::find(positional.begin(), positional.end(), std::string()) != positional.end()) {
        error = "an empty argument is not a file name";
        return false;
    }
    if (options.presetName && options.loadPreset) {
        error = "--preset and --load-preset both name the preset to start from: give one";
        return false;
    }
    if (truePeakGiven && !options.targetLufs) {
        error = "--true-peak-max goes with --target-lufs";
        return false;
    }
    if (options.report && options.outDir) {
        error = "--report writes the page of one render; a batch writes its pages with --report-dir DIR";
        return false;
    }
    if (options.reportDir && !options.outDir) {
        error = "--report-dir goes with --out-dir (the page of one render: --report FILE)";
        return false;
    }
    if (options.outDir) {
        if (options.demo) {
            error = "--out-dir renders input files, not the demo";
            return false;
        }
        if (positional.empty()) {
            error = "--out-dir needs at least one INPUT";
            return false;
        }
        if (options.savePreset) {
            error = "--save-preset saves one render's settings; it does not go with --out-dir";
            return false;
        }
        for (const auto& input : positional)
            options.inputs.push_back(pathFromUtf8(input));
        return true;
    }
    if (options.jobs > 0) {
        error = "--jobs goes with --out-dir";
        return false;
    }

    if (options.demo || positional.empty()) {
        options.demo = true;
        if (positional.size() > 1) {
            error = "the demo takes at most one file, its OUTPUT";
            return false;
        }
        options.output = pathFromUtf8(positional.empty() ? defaultDemoOutput : positional[0]);
        return true;
    }
    if (positional.size() == 1) {
        error = "missing OUTPUT after INPUT (for the built-in demo: --demo [OUTPUT])";
        return false;
    }
    if (positional.size() > 2) {
        error = "too many files: give INPUT and OUTPUT, or INPUT... --out-dir DIR";
        return false;
    }
    options.input = pathFromUtf8(positional[0]);
    options.output = pathFromUtf8(positional[1]);
    return true;
}

} // namespace

bool parseRenderOptions(const std::vector<std::string>& arguments, RenderOptions& options, std::string& error) {
    // Read into a copy: options seen before the one refused must not stay behind.
    RenderOptions parsed = options;
    if (!parseInto(arguments, parsed, error))
        return false;
    options = std::move(parsed);
    return true;
}

std::string usageText() {
    return R"(usage: quenmar-render [options] INPUT OUTPUT
       quenmar-render [options] INPUT... --out-dir DIR
       quenmar-render [options] [--demo] [OUTPUT]
       quenmar-render --list-params [--module PATH]
       quenmar-render --list-presets [--module PATH]

Runs the plug-in over an audio file (WAV, AIFF or FLAC; mono or stereo; 8000 to
384000 Hz) and writes the result. With --out-dir it renders every INPUT into DIR
under the input's file name. Without INPUT it renders a built-in demo mix to
OUTPUT (default demo-limited.wav).

options:
  --set NAME=VALUE           set a parameter by title or ID, as typed in a host
                             (repeatable; --list-params shows titles and ranges)
  --preset NAME              start from the installed preset NAME (a factory preset
                             or one saved into the plug-in's preset folders)
  --load-preset FILE         start from a .vstpreset file
  --save-preset FILE         save the settings of this render as a .vstpreset file
  --target-lufs L            find the Threshold (and, where the true peak needs it,
                             the Output Ceiling) that bring the output to integrated
                             loudness L (-60 to 0 LUFS, within 0.1 LU)
  --true-peak-max T          with --target-lufs: the output's true peak stays at or
                             below T (-30 to 0 dBTP, default -1)
  --out-dir DIR              render every INPUT into DIR (never over an input)
  --jobs N                   with --out-dir: files rendered at once (default: cores)
  --report FILE              also write a report page of the render (HTML, no script):
                             its figures, and pictures over time of loudness, gain
                             reduction, true peak and the waveform before and after
  --report-dir DIR           with --out-dir: a report page per file into DIR, and
                             index.html with the batch table linking to them
  --block-size N             frames per process call, 1 to 1048576 (default 512)
  --double                   process 64-bit samples (default 32-bit)
  --float                    write 32-bit float samples (default: the input's format)
  --bits N                   write N-bit PCM samples: 16, 24 or 32 (FLAC: 16 or 24);
                             a warning says when that shortens the input's samples
                             and no dither for N bits is on
  --no-latency-compensation  keep the plug-in's delay (output starts `latency` frames late)
  --module PATH              the plug-in module (default: next to this program, then
                             where it is installed; if none is found, the error lists
                             every place tried)
  --demo                     render the built-in demo
  --demo-seconds S           length of the demo (default 8)
  --no-progress              no progress bar
  --quiet                    no progress bar and no summary
  --list-params              list the plug-in's parameters and exit
  --list-presets             list the presets (what each is for, where it is) and exit
  --version                  print the version and exit
  --help                     this text

exit codes: 0 done (also when a loudness target is out of reach: a warning says so),
            1 failed while rendering, 2 bad arguments or input, 3 plug-in module
            missing or refusing, 130 interrupted; a batch exits with the largest
            code of its files
)";
}

} // namespace norvikrender
