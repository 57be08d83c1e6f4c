#include "host/plugin_instance.h"

#include "public.sdk/source/common/memorystream.h"

namespace norvikhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

PluginInstance::PluginInstance(HostContext& host) : host(host) {}

std::unique_ptr<PluginInstance> PluginInstance::create(const Module& module, const FUID& classId, HostContext& host,
                                                       std::string& error) {
    std::unique_ptr<PluginInstance> instance(new PluginInstance(host));
    module.setHostContext(static_cast<IHostApplication*>(&host));

    instance->componentPart = module.create<IComponent>(classId);
    if (!instance->componentPart) {
        error = "the factory creates no component of that class";
        return nullptr;
    }
    if (instance->componentPart->initialize(static_cast<IHostApplication*>(&host)) != kResultOk) {
        error = "the component refused to initialise";
        return nullptr;
    }
    instance->componentInitialized = true;
    instance->processorPart = FUnknownPtr<IAudioProcessor>(instance->componentPart);
    if (!instance->processorPart) {
        error = "the component is no audio processor";
        return nullptr;
    }

    instance->controllerPart = FUnknownPtr<IEditController>(instance->componentPart);
    if (!instance->controllerPart) {
        TUID controllerCid;
        if (instance->componentPart->getControllerClassId(controllerCid) != kResultTrue) {
            error = "the component names no controller class";
            return nullptr;
        }
        instance->controllerPart = module.create<IEditController>(FUID::fromTUID(controllerCid));
        if (!instance->controllerPart) {
            error = "the factory creates no controller of the component's controller class";
            return nullptr;
        }
        if (instance->controllerPart->initialize(static_cast<IHostApplication*>(&host)) != kResultOk) {
            instance->controllerPart = nullptr;
            error = "the controller refused to initialise";
            return nullptr;
        }
        instance->controllerInitialized = true;
        instance->separateController = true;

        FUnknownPtr<IConnectionPoint> componentPoint(instance->componentPart);
        FUnknownPtr<IConnectionPoint> controllerPoint(instance->controllerPart);
        if (componentPoint && controllerPoint) {
            // Paired before connecting: the processor may open its queue as soon as it is connected.
            FUnknownPtr<IDataExchangeReceiver> receiver(instance->controllerPart);
            if (receiver)
                host.dataExchange().bind(instance->componentPart, receiver);
            instance->connection = std::make_unique<Connection>(componentPoint, controllerPoint);
        }
    }

    if (instance->syncControllerState() != kResultOk) {
        error = "the controller refused the component's state";
        return nullptr;
    }
    return instance;
}

PluginInstance::~PluginInstance() {
    if (processing)
        processorPart->setProcessing(false);
    if (active)
        componentPart->setActive(false);
    connection.reset();
    if (componentPart)
        host.dataExchange().unbind(componentPart);
    if (controllerInitialized)
        controllerPart->terminate();
    if (componentInitialized)
        componentPart->terminate();
    controllerPart = nullptr;
    processorPart = nullptr;
    componentPart = nullptr;
}

tresult PluginInstance::setActive(bool state) {
    const tresult result = componentPart->setActive(state);
    if (result == kResultOk)
        active = state;
    return result;
}

tresult PluginInstance::setProcessing(bool state) {
    const tresult result = processorPart->setProcessing(state);
    if (result == kResultOk)
        processing = state;
    return result;
}

// A single-component plug-in keeps its own state, and a component with no state to give or
// a controller that takes none leaves nothing to copy.
tresult PluginInstance::syncControllerState() {
    if (!separateController)
        return kResultOk;
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    if (componentPart->getState(stream) != kResultOk)
        return kResultOk;
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    const tresult result = controllerPart->setComponentState(stream);
    return result == kNotImplemented ? kResultOk : result;
}

} // namespace norvikhost
