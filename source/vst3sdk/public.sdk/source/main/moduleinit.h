// Functions run once when the module is entered for the first time and once when the last
// matching exit leaves it (InitDll/ExitDll on Windows, ModuleEntry/ModuleExit on Linux).
//
//     static ModuleInitializer setUpTables ([] () { buildTables (); });
//     static ModuleTerminator freeTables ([] () { releaseTables (); });
//
// Functions of lower priority run first; equal priorities run in registration order.
#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <functional>
#include <limits>

#if SMTG_OS_WINDOWS
using HINSTANCE = struct HINSTANCE__*;
namespace Steinberg { using PlatformModuleHandle = HINSTANCE; }
#elif SMTG_OS_LINUX
namespace Steinberg { using PlatformModuleHandle = void*; }
#endif

namespace Steinberg {

using ModuleInitFunction = std::function<void ()>;
using ModuleInitPriority = uint32;
static constexpr ModuleInitPriority DefaultModulePriority =
    std::numeric_limits<ModuleInitPriority>::max () / 2;

struct ModuleInitializer
{
    ModuleInitializer (ModuleInitFunction&& func, ModuleInitPriority prio = DefaultModulePriority);
};

struct ModuleTerminator
{
    ModuleTerminator (ModuleInitFunction&& func, ModuleInitPriority prio = DefaultModulePriority);
};

// The module's handle as the system loader knows it (null before the module is entered on
// Linux, where the host passes it to ModuleEntry).
PlatformModuleHandle getPlatformModuleHandle ();

} // namespace Steinberg
