// The module's class factory: the factory information and a list of registered classes,
// each with a function that creates an instance.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <vector>

namespace Steinberg {

class CPluginFactory : public IPluginFactory3
{
public:
    CPluginFactory (const PFactoryInfo& info);
    virtual ~CPluginFactory ();

    // Registers a class; false when info or createFunc is missing. context is handed to
    // createFunc on every creation. Classes are reported in registration order.
    bool registerClass (const PClassInfo* info, FUnknown* (*createFunc) (void*),
                        void* context = nullptr);
    bool registerClass (const PClassInfo2* info, FUnknown* (*createFunc) (void*),
                        void* context = nullptr);
    bool registerClass (const PClassInfoW* info, FUnknown* (*createFunc) (void*),
                        void* context = nullptr);

    bool isClassRegistered (const FUID& cid);
    void removeAllClasses ();

    DECLARE_FUNKNOWN_METHODS

    //--- IPluginFactory
    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) SMTG_OVERRIDE;
    int32 PLUGIN_API countClasses () SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) SMTG_OVERRIDE;
    tresult PLUGIN_API createInstance (FIDString cid, FIDString _iid, void** obj) SMTG_OVERRIDE;

    //--- IPluginFactory2
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) SMTG_OVERRIDE;

    //--- IPluginFactory3
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) SMTG_OVERRIDE;
    // On Linux a context that offers the host's run loop (Linux::IRunLoop) becomes the source
    // of the module's timers (see Timer::create); any other context withdraws it.
    tresult PLUGIN_API setHostContext (FUnknown* context) SMTG_OVERRIDE;

protected:
    struct PClassEntry
    {
        PClassInfo2 info8;
        PClassInfoW info16;
        FUnknown* (*createFunc) (void*);
        void* context;
        bool isUnicode;
    };

    PFactoryInfo factoryInfo;
    std::vector<PClassEntry> classes;

private:
    const PClassEntry* entryAt (int32 index) const;
};

// The module's factory, created by GetPluginFactory; the destructor clears it.
extern CPluginFactory* gPluginFactory;

} // namespace Steinberg
