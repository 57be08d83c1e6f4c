// The module's class factory: one factory object for the whole module, with the processor
// class and (registered after it) the controller class.
#include "ambvst/controller.h"
#include "ambvst/factory_info.h"
#include "ambvst/plugin_ids.h"
#include "ambvst/processor.h"

#include "public.sdk/source/main/pluginfactory.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

using namespace Steinberg;

namespace {

// One class's record: many instances, no class flags, no vendor of its own.
PClassInfo2 classInfo(const FUID& id, const char* category, const char* name, const char* subCategories) {
    TUID cid;
    id.toTUID(cid);
    return PClassInfo2(cid, PClassInfo::kManyInstances, category, name, 0, subCategories, nullptr,
                       ambvst::pluginVersion, ambvst::sdkVersionText);
}

} // namespace

// The first call creates the factory and hands out the reference gPluginFactory holds;
// every later call adds a reference to the same object.
SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory() {
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static PFactoryInfo factoryInfo(ambvst::vendorName, "", "", PFactoryInfo::kUnicode);
    gPluginFactory = new CPluginFactory(factoryInfo);

    static const PClassInfo2 processorInfo = classInfo(ambvst::processorId(), kVstAudioEffectClass,
                                                       ambvst::pluginName, ambvst::processorSubCategories);
    gPluginFactory->registerClass(&processorInfo, &ambvst::Processor::create);
    static const PClassInfo2 controllerInfo = classInfo(ambvst::controllerId(), kVstComponentControllerClass,
                                                        ambvst::controllerName, "");
    gPluginFactory->registerClass(&controllerInfo, &ambvst::Controller::create);
    return gPluginFactory;
}
