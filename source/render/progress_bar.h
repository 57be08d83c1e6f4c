#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

namespace norvikrender {

// A one-line progress bar redrawn in place (carriage return) at most ten times a second.
class ProgressBar {
public:
    ProgressBar(std::ostream& stream, int sampleRate) : stream(stream), sampleRate(sampleRate) {}
    void update(std::int64_t done, std::int64_t total);
    // Clears the line.
    void finish();

private:
    std::ostream& stream;
    int sampleRate;
    bool drawn = false;
    std::chrono::steady_clock::time_point last{};
};

} // namespace norvikrender
