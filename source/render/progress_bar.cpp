#include "render/progress_bar.h"

#include <cstdio>
#include <string>

namespace norvikrender {

void ProgressBar::update(std::int64_t done, std::int64_t total) {
    const auto now = std::chrono::steady_clock::now();
    if (drawn && done < total && now - last < std::chrono::milliseconds(100))
        return;
    last = now;
    constexpr int width = 40;
    const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0;
    const int filled = static_cast<int>(share * width);
    char line[128];
    std::snprintf(line, sizeof line, "\r[%s%s] %3d%%  %.1f of %.1f s", std::string(static_cast<std::size_t>(filled), '#').c_str(),
                  std::string(static_cast<std::size_t>(width - filled), '-').c_str(), static_cast<int>(share * 100),
                  static_cast<double>(done) / sampleRate, static_cast<double>(total) / sampleRate);
    stream << line << std::flush;
    drawn = true;
}

void ProgressBar::finish() {
    if (drawn)
        stream << "\r" << std::string(72, ' ') << "\r" << std::flush;
    drawn = false;
}

} // namespace norvikrender
