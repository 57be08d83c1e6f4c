// The probe module's entry: its factory and a class that reports module-wide facts.
#include "probe/probe_controller.h"
#include "probe/probe_interfaces.h"
#include "probe/probe_processor.h"

#include "base/source/fobject.h"
#include "public.sdk/source/main/moduleinit.h"
#include "public.sdk/source/main/pluginfactory.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cstring>

#if SMTG_OS_WINDOWS
#include <windows.h>
// Filled in by the SDK's Windows entry code; moduleFolder reads both.
extern HINSTANCE ghInst;
extern Steinberg::tchar gPath[];
#endif

namespace norvik::probe {
namespace {

using namespace Steinberg;

// Shared by all ModuleState objects and never reset, so readers compare differences.
int initialisations = 0;
int terminations = 0;

// Constructing these statics while the library loads only registers the lambdas; they run later,
// from the module's entry and exit functions.
ModuleInitializer countInit([] { ++initialisations; });
ModuleTerminator countExit([] { ++terminations; });

class ModuleState : public FObject, public IModuleState {
public:
    // FObject and IModuleState both derive from FUnknown, so the cast decides which base is
    // returned.
    static FUnknown* create(void*) { return static_cast<IModuleState*>(new ModuleState); }

    int32 PLUGIN_API initCount() override { return initialisations; }
    int32 PLUGIN_API termCount() override { return terminations; }
    void* PLUGIN_API platformHandle() override { return reinterpret_cast<void*>(getPlatformModuleHandle()); }
    tresult PLUGIN_API moduleFolder(Vst::String128 folder) override {
        folder[0] = 0;
#if SMTG_OS_WINDOWS
        // A handle that differs from the one the entry code stored gives a failure and an empty
        // string.
        if (ghInst != getPlatformModuleHandle())
            return kResultFalse;
        // Copies at most 127 units and writes the terminator after each, so the last write goes to
        // folder[127], the end of a String128. A longer path is cut but stays terminated.
        for (int i = 0; i < 127 && gPath[i] != 0; ++i) {
            folder[i] = gPath[i];
            folder[i + 1] = 0;
        }
#endif
        return kResultOk;
    }
    // No reference is added, so the result is good for comparing addresses and must not be
    // released.
    void* PLUGIN_API moduleFactory() override { return gPluginFactory; }

    OBJ_METHODS(ModuleState, FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE(IModuleState)
    END_DEFINE_INTERFACES(FObject)
    REFCOUNT_METHODS(FObject)
};

} // namespace
} // namespace norvik::probe

using namespace Steinberg;

// Builds the factory on the first call and returns the same one while it exists. The first caller
// receives the reference the factory is born with; later callers get one added, so each caller
// releases exactly once.
SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory() {
    using namespace norvik::probe;
    if (gPluginFactory) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static PFactoryInfo factoryInfo("Norvik Probe", "", "", PFactoryInfo::kUnicode);
    gPluginFactory = new CPluginFactory(factoryInfo);

    TUID cid;
    // cid is refilled for each class, which works because the class info constructors copy the
    // bytes.
    processorId.toTUID(cid);
    static PClassInfo2 processorInfo(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, "Probe Effect", 0,
                                     "Fx", nullptr, "1.0.0", "VST 3.8.1");
    gPluginFactory->registerClass(&processorInfo, &ProbeProcessor::create);

    controllerId.toTUID(cid);
    static PClassInfo2 controllerInfo(cid, PClassInfo::kManyInstances, kVstComponentControllerClass,
                                      "Probe Effect Controller", 0, "", nullptr, "1.0.0", "VST 3.8.1");
    gPluginFactory->registerClass(&controllerInfo, &ProbeController::create);

    moduleStateId.toTUID(cid);
    // PClassInfoW holds UTF-16 text, so the accented letter is registered without conversion. The
    // casts are needed where the SDK's char16 is a different type from char16_t.
    static PClassInfoW stateInfo(cid, PClassInfo::kManyInstances, "Service",
                                 reinterpret_cast<const char16*>(u"Probe Modul\u00e9 State"), 0, "", nullptr,
                                 reinterpret_cast<const char16*>(u"1.0.0"),
                                 reinterpret_cast<const char16*>(u"VST 3.8.1"));
    gPluginFactory->registerClass(&stateInfo, &ModuleState::create);
    return gPluginFactory;
}
