#pragma once

#include "host/connection.h"
#include "host/host_context.h"
#include "host/module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <memory>
#include <string>

namespace norvikhost {

// One plug-in as a host sets it up: the component created and initialised, its edit
// controller created (from the component's controller class, or the component itself when
// it is its own controller) and initialised, the two connected through proxies, the
// controller given the component's state, and the controller paired with the processor
// for data exchange.
//
// The destructor undoes it in reverse (stopping processing and deactivating first when they
// were switched on through this object). The module and the host context must outlive the
// instance.
class PluginInstance {
public:
    static std::unique_ptr<PluginInstance> create(const Module& module, const Steinberg::FUID& classId,
                                                  HostContext& host, std::string& error);
    ~PluginInstance();

    PluginInstance(const PluginInstance&) = delete;
    PluginInstance& operator=(const PluginInstance&) = delete;

    Steinberg::Vst::IComponent* component() const { return componentPart; }
    Steinberg::Vst::IAudioProcessor* processor() const { return processorPart; }
    Steinberg::Vst::IEditController* controller() const { return controllerPart; }

    // setActive on the component and setProcessing on the processor, remembered so that the
    // destructor can undo them.
    Steinberg::tresult setActive(bool state);
    Steinberg::tresult setProcessing(bool state);

    // Copies the component's current state to the controller (setComponentState).
    Steinberg::tresult syncControllerState();

private:
    PluginInstance(HostContext& host);

    HostContext& host;
    Steinberg::IPtr<Steinberg::Vst::IComponent> componentPart;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorPart;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPart;
    bool separateController = false;
    bool componentInitialized = false;
    bool controllerInitialized = false;
    bool active = false;
    bool processing = false;
    std::unique_ptr<Connection> connection;
};

} // namespace norvikhost
