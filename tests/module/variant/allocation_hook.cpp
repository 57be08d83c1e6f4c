// Compiled only into the test variant of the module: allocates inside the module, through
// every allocation function the module replaces, so a test can watch the module's own
// count move (or stay still when the thread is not marked).
#include "ambvst/audio_thread.h"

#include "pluginterfaces/base/fplatform.h"

#include <cstdint>
#include <new>
#include <optional>
#include <vector>

namespace {

// Every pointer passes through here, so that no allocation can be optimised away.
void* volatile lastBlock = nullptr;

struct alignas(64) WideBlock {
    unsigned char bytes[64];
};

bool alignedTo64(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 64 == 0; }

} // namespace

// Makes six allocations (two of zero bytes, an array, an over-aligned object, an array of
// them and a vector's buffer), with the calling thread marked as the audio thread when
// markAudioThread is not 0. Returns 6, or -1 when an allocation broke its promise (zero-byte
// blocks that are not distinct, over-aligned blocks that are not aligned).
extern "C" SMTG_EXPORT_SYMBOL int NorvikTestAllocate(int markAudioThread) {
    std::optional<ambvst::AudioThreadScope> scope;
    if (markAudioThread != 0)
        scope.emplace();
    bool sound = true;

    void* first = ::operator new(0);
    lastBlock = first;
    void* second = ::operator new(0);
    lastBlock = second;
    sound = sound && first != nullptr && second != nullptr && first != second;
    ::operator delete(first);
    ::operator delete(second);

    char* array = new char[24];
    lastBlock = array;
    delete[] array;

    auto* wide = new WideBlock;
    lastBlock = wide;
    sound = sound && alignedTo64(wide);
    delete wide;

    auto* wideArray = new WideBlock[3];
    lastBlock = wideArray;
    sound = sound && alignedTo64(wideArray);
    delete[] wideArray;

    std::vector<int> values;
    values.push_back(1);
    lastBlock = values.data();
    return sound ? 6 : -1;
}
