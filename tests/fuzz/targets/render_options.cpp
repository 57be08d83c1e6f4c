// The renderer's command line: parseRenderOptions over an argument vector (the input's
// bytes split at NUL bytes, as the arguments of a process arrive), and every --set
// assignment it accepts resolved by the plug-in's own controller (ParameterCatalog). A
// refused command line leaves the options as they were and explains itself; an accepted
// one holds only values within their ranges, in one consistent mode, and written out
// again as arguments reads back to the same options. A refused assignment leaves the
// setting alone; an accepted one gives a value within 0..1 of a parameter that can be set,
// and the text the parameter shows for that value is accepted again.
#include "support/fuzz_check.h"
#include "support/plugin_objects.h"

#include "render/parameter_catalog.h"
#include "render/render_options.h"

#include <charconv>
#include <string>
#include <tuple>
#include <vector>

namespace {

using norvikrender::RenderOptions;

std::vector<std::string> argumentsOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty())
        arguments.push_back(current);
    return arguments;
}

auto fields(const RenderOptions& o) {
    return std::tie(o.help, o.listParameters, o.listPresets, o.demo, o.demoSeconds, o.input, o.output, o.modulePath,
                    o.assignments, o.loadPreset, o.presetName, o.savePreset, o.blockSize, o.wide, o.floatOutput, o.bits,
                    o.compensateLatency, o.progress, o.quiet, o.targetLufs, o.truePeakMax, o.outDir, o.inputs, o.jobs,
                    o.report, o.reportDir);
}

bool operator==(const RenderOptions& a, const RenderOptions& b) { return fields(a) == fields(b); }

std::string text(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string number(double value) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Arguments that say what the options hold.
std::vector<std::string> argumentsFor(const RenderOptions& o) {
    std::vector<std::string> a;
    const auto flag = [&](bool on, const char* name) {
        if (on)
            a.push_back(name);
    };
    const auto pair = [&](const char* name, std::string value) {
        a.push_back(name);
        a.push_back(std::move(value));
    };
    flag(o.help, "--help");
    flag(o.listParameters, "--list-params");
    flag(o.listPresets, "--list-presets");
    flag(o.demo, "--demo");
    pair("--demo-seconds", number(o.demoSeconds));
    if (o.modulePath)
        pair("--module", text(*o.modulePath));
    for (const auto& assignment : o.assignments)
        pair("--set", assignment);
    if (o.loadPreset)
        pair("--load-preset", text(*o.loadPreset));
    if (o.presetName)
        pair("--preset", *o.presetName);
    if (o.savePreset)
        pair("--save-preset", text(*o.savePreset));
    pair("--block-size", std::to_string(o.blockSize));
    if (o.targetLufs)
        pair("--target-lufs", number(*o.targetLufs));
    if (o.targetLufs || o.truePeakMax != RenderOptions{}.truePeakMax)
        pair("--true-peak-max", number(o.truePeakMax));
    if (o.outDir)
        pair("--out-dir", text(*o.outDir));
    if (o.jobs != 0)
        pair("--jobs", std::to_string(o.jobs));
    if (o.report)
        pair("--report", text(*o.report));
    if (o.reportDir)
        pair("--report-dir", text(*o.reportDir));
    flag(o.wide, "--double");
    flag(o.floatOutput, "--float");
    if (o.bits != 0)
        pair("--bits", std::to_string(o.bits));
    flag(!o.compensateLatency, "--no-latency-compensation");
    flag(!o.progress && !o.quiet, "--no-progress");
    flag(o.quiet, "--quiet");
    a.push_back("--");
    for (const auto& input : o.inputs)
        a.push_back(text(input));
    if (o.demo)
        a.push_back(text(o.output));
    else if (!o.input.empty() || !o.output.empty())
        a.insert(a.end(), {text(o.input), text(o.output)});
    return a;
}

void checkAccepted(const RenderOptions& o) {
    using namespace norvikrender;
    FUZZ_CHECK(o.blockSize >= minBlockSize && o.blockSize <= maxBlockSize);
    FUZZ_CHECK(o.demoSeconds >= 0.1 && o.demoSeconds <= 3600);
    FUZZ_CHECK(o.jobs >= 0 && o.jobs <= maxJobs);
    FUZZ_CHECK(o.truePeakMax >= minTruePeakMax && o.truePeakMax <= maxTruePeakMax);
    FUZZ_CHECK(o.bits == 0 || o.bits == 16 || o.bits == 24 || o.bits == 32);
    FUZZ_CHECK(!o.targetLufs || (*o.targetLufs >= minTargetLufs && *o.targetLufs <= maxTargetLufs));
    if (o.help || o.listParameters || o.listPresets)
        return;
    FUZZ_CHECK(!(o.presetName && o.loadPreset));
    FUZZ_CHECK(!o.floatOutput || o.bits == 0 || o.bits == 32);
    FUZZ_CHECK(o.targetLufs || o.truePeakMax == RenderOptions{}.truePeakMax);
    if (o.outDir) {
        FUZZ_CHECK(!o.demo && !o.inputs.empty() && !o.savePreset && !o.report);
        FUZZ_CHECK(o.input.empty() && o.output.empty());
        return;
    }
    FUZZ_CHECK(o.jobs == 0 && o.inputs.empty() && !o.reportDir);
    FUZZ_CHECK(o.demo == o.input.empty());
}

const norvikrender::ParameterCatalog& catalog() {
    static const Steinberg::IPtr<ambvst::Controller> controller = norvikfuzz::newController();
    static const norvikrender::ParameterCatalog parameters(*controller);
    return parameters;
}

void checkAssignment(const std::string& assignment) {
    norvikrender::ParameterSetting setting{9999, "earlier", 0.25};
    std::string error;
    if (!catalog().resolve(assignment, setting, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(setting.id == 9999 && setting.title == "earlier" && setting.normalized == 0.25);
        return;
    }
    FUZZ_CHECK(setting.normalized >= 0.0 && setting.normalized <= 1.0);
    const norvikrender::ParameterEntry* entry = catalog().find(std::to_string(setting.id));
    FUZZ_CHECK(entry != nullptr && !entry->readOnly() && entry->title == setting.title);
    const std::string shown = catalog().text(setting.id, setting.normalized);
    norvikrender::ParameterSetting again;
    FUZZ_CHECK(catalog().resolve(setting.title + "=" + shown, again, error));
    FUZZ_CHECK(again.id == setting.id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> arguments = argumentsOf(data, size);
    // The options as the program starts with them; a refused command line leaves them so.
    RenderOptions fresh;
    std::string error;
    if (!norvikrender::parseRenderOptions(arguments, fresh, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(fresh == RenderOptions{});
        return 0;
    }
    checkAccepted(fresh);
    RenderOptions again;
    FUZZ_CHECK(norvikrender::parseRenderOptions(argumentsFor(fresh), again, error));
    FUZZ_CHECK(again == fresh);
    for (const auto& assignment : fresh.assignments)
        checkAssignment(assignment);
    return 0;
}
