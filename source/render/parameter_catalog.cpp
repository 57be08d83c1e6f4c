#include "render/parameter_catalog.h"

#include "host/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <iomanip>
#include <numeric>
#include <sstream>

namespace norvikrender {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::string lowered(const std::string& text) {
    std::string result = text;
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A decimal number at the start of text, as parameters print numbers and users type them:
// an optional sign, digits with an optional point, an optional exponent; rest is what
// follows. Read with std::from_chars, so the process locale never changes the decimal
// point. False when text starts with no number or the number is not finite ("inf",
// "nan", an overflow); hexadecimal is not decimal ("0x10" is 0 followed by "x10").
bool leadingNumber(std::string_view text, double& value, std::string_view& rest) {
    // from_chars takes a minus sign only; a plus sign is read here, but not before another sign.
    const bool plus = !text.empty() && text[0] == '+';
    const std::size_t at = plus ? 1 : 0;
    const std::size_t digitsFrom = at + (!plus && !text.empty() && text[0] == '-' ? 1 : 0);
    if (digitsFrom >= text.size() || !(std::isdigit(static_cast<unsigned char>(text[digitsFrom])) || text[digitsFrom] == '.'))
        return false;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    if (ec != std::errc() || !std::isfinite(value))
        return false;
    rest = text.substr(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool equalIgnoringCase(const std::string& a, const std::string& b) { return lowered(a) == lowered(b); }

// The unit in a shown value ("dB" in "-6.00 dB"): what follows its number, blanks aside;
// empty when it shows no number first.
std::string unitOf(const std::string& shown) {
    double number = 0;
    std::string_view rest;
    return leadingNumber(shown, number, rest) ? trimmed(std::string(rest)) : std::string();
}

std::string joinedTitles(const std::vector<std::string>& titles) {
    std::string result;
    for (const auto& title : titles)
        result += (result.empty() ? "\"" : ", \"") + title + "\"";
    return result;
}

} // namespace

ParameterCatalog::ParameterCatalog(IEditController& controller) : controller(controller) {
    const int32 count = controller.getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        if (controller.getParameterInfo(i, info) != kResultOk)
            continue;
        ParameterEntry entry;
        entry.id = info.id;
        entry.title = norvikhost::utf8FromUtf16(info.title, 128);
        entry.stepCount = info.stepCount;
        entry.defaultNormalized = info.defaultNormalizedValue;
        entry.flags = info.flags;
        list.push_back(entry);
    }
}

const ParameterEntry* ParameterCatalog::find(const std::string& name) const {
    const std::string wanted = lowered(trimmed(name));
    for (const auto& entry : list) {
        if (lowered(entry.title) == wanted)
            return &entry;
    }
    if (!wanted.empty() && std::all_of(wanted.begin(), wanted.end(), [](unsigned char c) { return std::isdigit(c); }) &&
        wanted.size() <= 10) {
        const unsigned long long id = std::strtoull(wanted.c_str(), nullptr, 10);
        for (const auto& entry : list) {
            if (entry.id == id)
                return &entry;
        }
    }
    return nullptr;
}

std::vector<std::string> ParameterCatalog::nearestTitles(const std::string& name, std::size_t count) const {
    const std::string wanted = lowered(trimmed(name));
    std::vector<std::pair<std::size_t, std::string>> scored;
    for (const auto& entry : list)
        scored.emplace_back(editDistance(wanted, lowered(entry.title)), entry.title);
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> result;
    for (std::size_t i = 0; i < scored.size() && i < count; ++i)
        result.push_back(scored[i].second);
    return result;
}

std::string ParameterCatalog::text(ParamID id, double normalized) const {
    String128 buffer{};
    if (controller.getParamStringByValue(id, normalized, buffer) != kResultOk)
        return "?";
    return norvikhost::utf8FromUtf16(buffer, 128);
}

bool ParameterCatalog::parse(ParamID id, const std::string& text, double& normalized) const {
    String128 buffer{};
    norvikhost::utf16FromUtf8(text, buffer, 128);
    ParamValue value = 0;
    if (controller.getParamValueByString(id, buffer, value) != kResultOk || !std::isfinite(value))
        return false;
    normalized = std::clamp(value, 0.0, 1.0);
    return true;
}

double ParameterCatalog::plain(ParamID id, double normalized) const {
    return controller.normalizedParamToPlain(id, normalized);
}

double ParameterCatalog::current(ParamID id) const { return controller.getParamNormalized(id); }

std::string ParameterCatalog::rangeText(const ParameterEntry& entry) const {
    // A stepped parameter with few steps lists every step: what to type, what it means. Each
    // step is the value the controller reads from the step's number, as --set takes it (the
    // step's share of the range, step / stepCount, may read as the step below where the
    // plug-in's conversion truncates).
    if (entry.stepCount > 0 && entry.stepCount <= 12) {
        std::ostringstream steps;
        for (int32 step = 0; step <= entry.stepCount; ++step) {
            double normalized = static_cast<double>(step) / entry.stepCount;
            parse(entry.id, std::to_string(step), normalized);
            const double plainValue = plain(entry.id, normalized);
            steps << (step ? ", " : "") << std::setprecision(6) << plainValue << " = " << text(entry.id, normalized);
        }
        return steps.str();
    }
    return text(entry.id, 0.0) + " .. " + text(entry.id, 1.0);
}

bool ParameterCatalog::resolve(const std::string& assignment, ParameterSetting& setting, std::string& error) const {
    const auto equals = assignment.find('=');
    if (equals == std::string::npos) {
        error = "\"" + assignment + "\" is not NAME=VALUE";
        return false;
    }
    const std::string name = trimmed(assignment.substr(0, equals));
    const std::string value = trimmed(assignment.substr(equals + 1));
    const ParameterEntry* entry = find(name);
    if (!entry) {
        error = "unknown parameter \"" + name + "\"; nearest titles: " + joinedTitles(nearestTitles(name, 3)) +
                " (--list-params lists them all)";
        return false;
    }
    if (entry->readOnly()) {
        error = "\"" + entry->title + "\" is a read-only output parameter";
        return false;
    }
    const std::string hint = " (\"" + entry->title + "\" takes " + rangeText(*entry) + "; default " +
                             text(entry->id, entry->defaultNormalized) + ")";
    const std::string unreadable = "cannot read \"" + value + "\" as a value of \"" + entry->title + "\"";
    double normalized = 0;
    const bool read = parse(entry->id, value, normalized);
    // A text the parameter itself shows for the value read (a word, a label, a number as
    // printed) is taken as it stands.
    if (read && equalIgnoringCase(trimmed(text(entry->id, normalized)), value)) {
        setting = {entry->id, entry->title, normalized};
        return true;
    }
    // Otherwise it must be a number, in the parameter's own terms: stepped parameters take
    // the step; others the plain value, followed at most by the unit exactly as the
    // parameter prints it (blanks between number and unit aside). Whatever else a
    // controller may read ("-6,5", "-0x10", a unit it does not print) is refused, and so is
    // a number beyond the range: controllers clamp what they read, and a typing slip must
    // not become an extreme setting.
    double number = 0;
    std::string_view rest;
    const bool numeric = leadingNumber(value, number, rest);
    const std::string after = trimmed(std::string(rest));
    const std::string unit = entry->stepCount == 0 ? unitOf(trimmed(text(entry->id, entry->defaultNormalized))) : "";
    if (numeric && !after.empty() && (unit.empty() || after != unit)) {
        error = unreadable + ": " +
                (unit.empty() ? "a number stands alone" : "a number is followed by nothing but \"" + unit + "\"") +
                hint;
        return false;
    }
    // A stepped parameter takes whole steps: "6.5" is no step, nor is "1.9999999999", which
    // a controller might round or truncate to a neighbour.
    if (numeric && entry->stepCount > 0 && std::floor(number) != number) {
        error = "\"" + value + "\" is no step of \"" + entry->title + "\": a stepped parameter takes whole steps only" +
                hint;
        return false;
    }
    if (!read || !numeric) {
        error = unreadable + hint;
        return false;
    }
    // The range is checked on the number as typed, before the controller rounds it to its
    // resolution: a number beyond an end is refused however close it comes ("-30.004" and
    // "-30.000000001" for a range ending at -30 alike), so that the rounding never decides
    // whether a number is taken. The tolerance only covers the binary rounding of the ends
    // themselves (a logarithmic range's end computed as a power).
    const double low = plain(entry->id, 0.0);
    const double high = plain(entry->id, 1.0);
    const double tolerance = 1e-12 * std::max(1.0, std::abs(high - low));
    if (std::isfinite(low) && std::isfinite(high) &&
        (number < std::min(low, high) - tolerance || number > std::max(low, high) + tolerance)) {
        error = "\"" + value + "\" is outside the range of \"" + entry->title + "\"" + hint;
        return false;
    }
    setting.id = entry->id;
    setting.title = entry->title;
    setting.normalized = normalized;
    return true;
}

std::string ParameterCatalog::listing() const {
    std::ostringstream out;
    out << std::left << std::setw(6) << "ID" << std::setw(30) << "title" << std::setw(18) << "default"
        << "range\n";
    for (const auto& entry : list) {
        out << std::left << std::setw(6) << entry.id << std::setw(30) << entry.title << std::setw(18)
            << text(entry.id, entry.defaultNormalized) << (entry.readOnly() ? "read-only: " : "") << rangeText(entry)
            << (entry.readOnly() || entry.automatable() ? "" : " (not automatable)") << "\n";
    }
    out << list.size() << " parameters\n";
    return out.str();
}

} // namespace norvikrender
