#include "render/meter_pipe.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace norvikrender {

struct MeterPipe::Worker {
    struct Chunk {
        std::vector<double> samples;
        std::size_t frames = 0;
    };

    std::mutex mutex;
    std::condition_variable changed;
    // The waiting chunks: a ring, which never allocates (a deque would, every few chunks).
    std::array<Chunk, depth> queue;
    std::size_t first = 0, waiting = 0;
    std::vector<std::vector<double>> spare;
    bool busy = false;
    bool stop = false;
    std::thread thread;
};

MeterPipe::MeterPipe(int channels, Consumer consume) : channels(channels), consumer(std::move(consume)) {
    auto helper = std::make_unique<Worker>();
    try {
        helper->thread = std::thread([this, w = helper.get()] {
            std::unique_lock lock(w->mutex);
            for (;;) {
                w->changed.wait(lock, [w] { return w->stop || w->waiting > 0; });
                if (w->stop)
                    return;
                Worker::Chunk chunk = std::move(w->queue[w->first]);
                w->first = (w->first + 1) % depth;
                --w->waiting;
                w->busy = true;
                lock.unlock();
                consumer(chunk.samples.data(), chunk.frames);
                lock.lock();
                w->busy = false;
                w->spare.push_back(std::move(chunk.samples));
                w->changed.notify_all();
            }
        });
        worker = std::move(helper);
    } catch (const std::system_error&) {
        // No thread: the chunks are measured as they come.
    }
}

MeterPipe::~MeterPipe() {
    if (!worker)
        return;
    {
        const std::lock_guard lock(worker->mutex);
        worker->stop = true;
    }
    worker->changed.notify_all();
    worker->thread.join();
}

void MeterPipe::enqueue(std::vector<double> chunk, std::size_t frames) {
    std::unique_lock lock(worker->mutex);
    worker->changed.wait(lock, [&] { return worker->waiting < depth; });
    worker->queue[(worker->first + worker->waiting) % depth] = {std::move(chunk), frames};
    ++worker->waiting;
    worker->changed.notify_all();
}

std::vector<double> MeterPipe::spareBuffer(std::size_t samples) {
    std::vector<double> free;
    {
        const std::lock_guard lock(worker->mutex);
        if (!worker->spare.empty()) {
            free = std::move(worker->spare.back());
            worker->spare.pop_back();
        }
    }
    if (free.size() < samples)
        free.resize(samples);
    return free;
}

void MeterPipe::copy(const double* interleaved, std::size_t frames) {
    if (frames == 0)
        return;
    if (!worker) {
        consumer(interleaved, frames);
        return;
    }
    std::vector<double> chunk = spareBuffer(0);
    chunk.assign(interleaved, interleaved + frames * static_cast<std::size_t>(channels));
    enqueue(std::move(chunk), frames);
}

void MeterPipe::handOver(std::vector<double>& buffer, std::size_t frames) {
    if (frames == 0)
        return;
    if (!worker) {
        consumer(buffer.data(), frames);
        return;
    }
    const std::size_t samples = buffer.size();
    enqueue(std::move(buffer), frames);
    buffer = spareBuffer(samples);
}

void MeterPipe::drain() {
    if (!worker)
        return;
    std::unique_lock lock(worker->mutex);
    worker->changed.wait(lock, [&] { return worker->waiting == 0 && !worker->busy; });
}

} // namespace norvikrender
