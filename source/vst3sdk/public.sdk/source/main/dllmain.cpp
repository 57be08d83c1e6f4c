// Windows module entry: the DLL entry point and the exported InitDll/ExitDll pair.
#include "pluginterfaces/base/fplatform.h"
#include "pluginterfaces/base/ftypes.h"

#include <windows.h>

#include <cwchar>

// Module-wide data other parts of the module read: the instance handle (window classes,
// resources) and the module's folder, UTF-16 and ending with a backslash.
HINSTANCE ghInst = nullptr;
void* moduleHandle = nullptr;
#define VST_MAX_PATH 2048
Steinberg::tchar gPath[VST_MAX_PATH] = {0};

// Run the module initialisers and terminators.
bool InitModule ();
bool DeinitModule ();

namespace {

int moduleCounter = 0;

} // namespace

extern "C" {

// Every call counts; the first runs the module initialisers.
SMTG_EXPORT_SYMBOL bool InitDll ()
{
    if (++moduleCounter == 1)
        return InitModule ();
    return true;
}

// The call that brings the count back to zero runs the terminators. A call without a
// matching InitDll returns false and leaves the count at zero, so that a later InitDll
// still initialises the module.
SMTG_EXPORT_SYMBOL bool ExitDll ()
{
    if (moduleCounter <= 0)
        return false;
    if (--moduleCounter == 0)
        return DeinitModule ();
    return true;
}

// The module path is kept only when it fits MAX_PATH characters whole: a truncated path
// would name the wrong folder.
BOOL WINAPI DllMain (HINSTANCE hInst, DWORD reason, LPVOID /*reserved*/)
{
    if (reason == DLL_PROCESS_ATTACH)
    {
        ghInst = hInst;
        moduleHandle = hInst;
        auto* path = reinterpret_cast<wchar_t*> (gPath);
        const DWORD length = GetModuleFileNameW (hInst, path, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
        {
            gPath[0] = 0;
        }
        else if (wchar_t* slash = std::wcsrchr (path, L'\\'))
        {
            slash[1] = L'\0';
        }
    }
    return TRUE;
}

} // extern "C"
