#include "ambvst/plugin_ids.h"

namespace ambvst {

const Steinberg::FUID& processorId() {
    static const Steinberg::FUID id(0x5A2E7C41u, 0x9B3D4F68u, 0xA1C05E92u, 0x3F7B6D14u);
    return id;
}

const Steinberg::FUID& controllerId() {
    static const Steinberg::FUID id(0xC83F1A5Du, 0x27E64B90u, 0x8D5C3E71u, 0xB04A92F6u);
    return id;
}

} // namespace ambvst
