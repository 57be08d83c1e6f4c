#include "render/parameter_catalog.h"

#include "host/text.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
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

// The text as a plain number when it is one and nothing else (blanks aside).
bool wholeNumber(const std::string& text, double& value) {
    const std::string t = trimmed(text);
    if (t.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() && errno == 0 && std::isfinite(value);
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

std::string ParameterCatalog::rangeText(const ParameterEntry& entry) const {
    // A stepped parameter with few steps lists every step: what to type, what it means.
    if (entry.stepCount > 0 && entry.stepCount <= 12) {
        std::ostringstream steps;
        for (int32 step = 0; step <= entry.stepCount; ++step) {
            const double normalized = static_cast<double>(step) / entry.stepCount;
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
    double normalized = 0;
    if (!parse(entry->id, value, normalized)) {
        error = "cannot read \"" + value + "\" as a value of \"" + entry->title + "\"" + hint;
        return false;
    }
    // The controller clamps what it reads; a plain number beyond the range is refused here
    // instead, so that a typing slip never becomes an extreme setting.
    double number = 0;
    if (wholeNumber(value, number)) {
        const double low = plain(entry->id, 0.0);
        const double high = plain(entry->id, 1.0);
        const double tolerance = 1e-9 * std::max(1.0, std::abs(high - low));
        if (std::isfinite(low) && std::isfinite(high) &&
            (number < std::min(low, high) - tolerance || number > std::max(low, high) + tolerance)) {
            error = "\"" + value + "\" is outside the range of \"" + entry->title + "\"" + hint;
            return false;
        }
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
            << "\n";
    }
    out << list.size() << " parameters\n";
    return out.str();
}

} // namespace norvikrender
