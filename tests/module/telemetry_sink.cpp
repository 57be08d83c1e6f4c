#include "telemetry_sink.h"

#include <cstring>

namespace moduletest {

using namespace Steinberg;
using namespace Steinberg::Vst;

void PLUGIN_API TelemetrySink::queueOpened(DataExchangeUserContextID userContextID, uint32 blockSize, TBool&) {
    opened.push_back({userContextID, blockSize});
}

void PLUGIN_API TelemetrySink::queueClosed(DataExchangeUserContextID) { ++closed; }

void PLUGIN_API TelemetrySink::onDataExchangeBlocksReceived(DataExchangeUserContextID userContextID, uint32 numBlocks,
                                                            DataExchangeBlock* blocks, TBool) {
    for (uint32 i = 0; i < numBlocks; ++i) {
        contexts.push_back(userContextID);
        sizes.push_back(blocks[i].size);
        norvik::Telemetry record{};
        if (blocks[i].size >= sizeof record)
            std::memcpy(&record, blocks[i].data, sizeof record);
        records.push_back(record);
    }
}

} // namespace moduletest
