// Linux module entry: the exported ModuleEntry/ModuleExit pair a host calls after loading
// the shared library and before unloading it.
#include "pluginterfaces/base/fplatform.h"

// The handle the host passed to the first ModuleEntry; null while the module is not entered.
void* moduleHandle = nullptr;

// Run the module initialisers and terminators.
bool InitModule ();
bool DeinitModule ();

namespace {

int moduleCounter = 0;

} // namespace

extern "C" {

// Every call counts; the first runs the module initialisers.
SMTG_EXPORT_SYMBOL bool ModuleEntry (void* sharedLibraryHandle)
{
    if (++moduleCounter == 1)
    {
        moduleHandle = sharedLibraryHandle;
        return InitModule ();
    }
    return true;
}

// The call that brings the count back to zero runs the terminators. A call without a
// matching ModuleEntry returns false and leaves the count at zero, so that a later
// ModuleEntry still initialises the module.
SMTG_EXPORT_SYMBOL bool ModuleExit ()
{
    if (moduleCounter <= 0)
        return false;
    if (--moduleCounter == 0)
    {
        moduleHandle = nullptr;
        return DeinitModule ();
    }
    return true;
}

} // extern "C"
