#include "editor_snapshot/snapshot_options.h"

#include "ambrel/parameters.h"
#include "norvik/dsp/extras.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace norvik::snapshot {

namespace {

// The whole of text as a finite double.
std::optional<double> number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    if (in.fail() || !in.eof() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// The whole of text as an int in [low, high].
std::optional<int> integer(const std::string& text, int low, int high) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) return std::nullopt;
    return v;
}

// Comma-separated finite numbers, exactly `count` of them.
std::optional<std::vector<double>> numberList(const std::string& text, std::size_t count) {
    std::vector<double> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const auto v = number(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!v) return std::nullopt;
        values.push_back(*v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != count) return std::nullopt;
    return values;
}

// A parameter the panel mirrors: a legacy one (0 ... 9) or an extra.
bool knownParameter(std::uint32_t id) {
    return id < static_cast<std::uint32_t>(ambrel::parameterCount) || extraIndex(id) >= 0;
}

std::optional<std::pair<std::uint32_t, double>> assignment(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return std::nullopt;
    const auto id = integer(text.substr(0, equals), 0, 1000000);
    const auto v = number(text.substr(equals + 1));
    if (!id || !v || *v < 0.0 || *v > 1.0 || !knownParameter(static_cast<std::uint32_t>(*id))) return std::nullopt;
    return std::make_pair(static_cast<std::uint32_t>(*id), *v);
}

// Linear amplitude of a dBFS value; -160 dB and below is silence.
double amplitude(double db) { return db <= -160.0 ? 0.0 : std::pow(10.0, db / 20.0); }

} // namespace

const char* usage() {
    return "usage: editor_snapshot [options]\n"
           "  --out FILE          PNG file to write (editor.png)\n"
           "  --artwork FOLDER    draw over the artwork in FOLDER (default: the procedural panel)\n"
           "  --size WxH          window size in pixels (1600x800)\n"
           "  --page N            0 main panel, 1 EQ detail, 2 settings\n"
           "  --set ID=VALUE      normalised value (0 to 1) of parameter ID; repeatable\n"
           "  --meters a,b,c,d,e  input L, input R (dBFS), reduction (dB), output L, output R (dBFS)\n"
           "  --holds a,b,c,d     peak holds of input L/R and output L/R (dBFS; default the levels)\n"
           "  --rate HZ           host sample rate (48000)\n"
           "  --mono              a mono track\n"
           "  --slot A|B          the snapshot slot shown as current\n"
           "  --hover N           control index under the pointer\n"
           "  --focus N           control index with keyboard focus\n"
           "  --list-controls     print the control table and exit\n";
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--mono") {
            o.stereo = false;
            continue;
        }
        if (flag == "--list-controls") {
            o.listControls = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = flag.rfind("--", 0) == 0 ? flag + " needs a value" : "unknown argument " + flag;
            return std::nullopt;
        }
        const std::string& value = args[++i];
        bool ok = true;
        if (flag == "--out") {
            o.output = value;
        } else if (flag == "--artwork") {
            o.artwork = value;
        } else if (flag == "--size") {
            const std::size_t x = value.find('x');
            const auto w = x == std::string::npos ? std::nullopt : integer(value.substr(0, x), 1, 16384);
            const auto h = x == std::string::npos ? std::nullopt : integer(value.substr(x + 1), 1, 16384);
            ok = w && h;
            if (ok) o.width = *w, o.height = *h;
        } else if (flag == "--page") {
            const auto p = integer(value, 0, 2);
            ok = p.has_value();
            if (ok) o.page = *p;
        } else if (flag == "--set") {
            const auto a = assignment(value);
            ok = a.has_value();
            if (ok) o.values.push_back(*a);
        } else if (flag == "--meters") {
            const auto m = numberList(value, 5);
            ok = m.has_value();
            if (ok) std::copy(m->begin(), m->end(), o.meters.begin());
        } else if (flag == "--holds") {
            const auto h = numberList(value, 4);
            ok = h.has_value();
            if (ok) o.holds = std::array<double, 4>{(*h)[0], (*h)[1], (*h)[2], (*h)[3]};
        } else if (flag == "--rate") {
            const auto r = number(value);
            ok = r && *r >= 1000.0 && *r <= 768000.0;
            if (ok) o.sampleRate = *r;
        } else if (flag == "--slot") {
            ok = value == "A" || value == "B";
            o.slot = value == "B" ? 1 : 0;
        } else if (flag == "--hover" || flag == "--focus") {
            const auto n = integer(value, -1, 1000000);
            ok = n.has_value();
            if (ok) (flag == "--hover" ? o.hover : o.focus) = *n;
        } else {
            error = "unknown argument " + flag;
            return std::nullopt;
        }
        if (!ok) {
            error = "bad value for " + flag + ": " + value;
            return std::nullopt;
        }
    }
    return o;
}

std::optional<Surface> makeSurface(const Options& options, std::string& error) {
    Surface s;
    const auto controlCount = static_cast<int>(s.controls.size());
    for (const int index : {options.hover, options.focus}) {
        if (index >= controlCount) {
            error = "control index " + std::to_string(index) + " is outside the table (0 to " +
                    std::to_string(controlCount - 1) + ")";
            return std::nullopt;
        }
    }
    for (const auto& [id, v] : options.values) {
        if (id < static_cast<std::uint32_t>(ambrel::parameterCount)) {
            s.legacyValues[id] = v;
        } else {
            s.extraValues[static_cast<std::size_t>(extraIndex(id))] = v;
        }
    }
    const std::array<double, 4> holds =
        options.holds.value_or(std::array<double, 4>{options.meters[0], options.meters[1], options.meters[3],
                                                     options.meters[4]});
    s.meterLevel = {amplitude(options.meters[0]), amplitude(options.meters[1]), std::max(options.meters[2], 0.0),
                    amplitude(options.meters[3]), amplitude(options.meters[4])};
    s.meterPeak = {amplitude(holds[0]), amplitude(holds[1]), 0.0, amplitude(holds[2]), amplitude(holds[3])};
    s.hostSampleRate = options.sampleRate;
    s.hostStereo = options.stereo;
    s.snapshotSlot = options.slot;
    s.page = options.page;
    s.hover = options.hover;
    s.focus = options.focus;
    return s;
}

} // namespace norvik::snapshot
