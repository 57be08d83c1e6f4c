#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace norvikrender {

// Runs the metering of one signal on a thread of its own, so that it overlaps the render:
// chunks of interleaved frames go in, in order, and the consumer measures them there, in
// the same order. A chunk is either copied in (copy) or handed over with its buffer
// (handOver), which the pipe swaps for a free buffer: the render loop and the output file
// hand over their chunks, so the meters copy no sample. At most `depth` chunks wait; the
// producer waits while they do, so the buffers in use stay few and are reused (no
// allocation per chunk once the first few have gone round). Where no thread can be
// started, the consumer runs in the producer's own calls.
class MeterPipe {
public:
    using Consumer = std::function<void(const double* interleaved, std::size_t frames)>;
    static constexpr std::size_t depth = 4;

    MeterPipe(int channels, Consumer consumer);
    // Stops the thread; chunks not yet measured are dropped.
    ~MeterPipe();
    MeterPipe(const MeterPipe&) = delete;
    MeterPipe& operator=(const MeterPipe&) = delete;

    void copy(const double* interleaved, std::size_t frames);
    // Measures the first `frames` frames of buffer, which the pipe takes; buffer comes back
    // as a free buffer of the same size, its contents unspecified.
    void handOver(std::vector<double>& buffer, std::size_t frames);
    // Waits until every chunk handed in has been measured.
    void drain();

private:
    struct Worker;
    // Queues chunk, whose first `frames` frames are to be measured, once fewer than depth wait.
    void enqueue(std::vector<double> chunk, std::size_t frames);
    // A buffer the consumer is done with (or a new one), of at least `samples` samples.
    std::vector<double> spareBuffer(std::size_t samples);

    int channels;
    Consumer consumer;
    std::unique_ptr<Worker> worker;
};

} // namespace norvikrender
