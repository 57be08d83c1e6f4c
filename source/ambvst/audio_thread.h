#pragma once

namespace ambvst {

// True while the calling thread is inside Processor::process. The module's allocation
// functions count every heap allocation made while it is set.
extern thread_local bool audioThread;

// Marks the calling thread as the audio thread for the scope's lifetime. The flag is
// restored on every way out of the scope, an exception included, so a thread that
// leaves process() never stays marked.
class AudioThreadScope {
public:
    AudioThreadScope() : previous(audioThread) { audioThread = true; }
    ~AudioThreadScope() { audioThread = previous; }
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;

private:
    bool previous;
};

} // namespace ambvst
