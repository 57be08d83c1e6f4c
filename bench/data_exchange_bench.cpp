#include "host/host_context.h"

#include "public.sdk/source/vst/utility/dataexchange.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Telemetry hand-over as the audio thread does it each block (take the current block, fill
// it, send it), four blocks per iteration, followed by the host's delivery of the four on
// its main thread. Items are audio blocks.
void sendBlockThroughHost(benchmark::State& state) {
    IPtr<norvikhost::HostContext> host = norvikhost::HostContext::create();
    IPtr<AudioEffect> processor = owned(new AudioEffect);

    struct Sink : IDataExchangeReceiver {
        void PLUGIN_API queueOpened(DataExchangeUserContextID, uint32, TBool&) override {}
        void PLUGIN_API queueClosed(DataExchangeUserContextID) override {}
        void PLUGIN_API onDataExchangeBlocksReceived(DataExchangeUserContextID, uint32, DataExchangeBlock*,
                                                     TBool) override {}
        tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
            *obj = nullptr;
            return kNoInterface;
        }
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
    } sink;
    host->dataExchange().bind(processor->unknownCast(), &sink);

    DataExchangeHandler handler(processor, [](DataExchangeHandler::Config& config, const ProcessSetup&) {
        config = {8248, 4, 32, 1};
        return true;
    });
    handler.onConnect(nullptr, static_cast<IHostApplication*>(host.get()));
    handler.onActivate(ProcessSetup{kRealtime, kSample32, 512, 48000.0});

    int counter = 0;
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            const DataExchangeBlock block = handler.getCurrentOrNewBlock();
            if (block.blockID != InvalidDataExchangeBlockID) {
                std::memset(block.data, ++counter, 64);
                handler.sendCurrentBlock();
            }
        }
        benchmark::DoNotOptimize(host->pump());
    }
    state.SetItemsProcessed(state.iterations() * 4);
    handler.onDeactivate();
}
BENCHMARK(sendBlockThroughHost);

} // namespace
