/*
 * Collects the functions handed in by ModuleInitializer and ModuleTerminator objects and runs them
 * when the platform's entry code calls InitModule or DeinitModule. The constructors just append to
 * one of two lists, so static objects can register before the module is entered.
 */
#include "public.sdk/source/main/moduleinit.h"

#include <algorithm>
#include <utility>
#include <vector>

// Defined by the platform's entry code.
extern void* moduleHandle;

namespace Steinberg {
namespace {

using FunctionList = std::vector<std::pair<ModuleInitPriority, ModuleInitFunction>>;

// Function-local lists, so registrations from static objects in any unit find them built.
FunctionList& initFunctions ()
{
    static FunctionList list;
    return list;
}

FunctionList& termFunctions ()
{
    static FunctionList list;
    return list;
}

void runByPriority (FunctionList& list)
{
    // Stable, so equal priorities keep their registration order: 5, 1, 5 run as 1, first 5, second
    // 5. The list is not cleared, so entering the module again after its last exit runs it again.
    std::stable_sort (list.begin (), list.end (),
                      [] (const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : list)
        entry.second ();
}

} // namespace

ModuleInitializer::ModuleInitializer (ModuleInitFunction&& func, ModuleInitPriority prio)
{
    initFunctions ().emplace_back (prio, std::move (func));
}

ModuleTerminator::ModuleTerminator (ModuleInitFunction&& func, ModuleInitPriority prio)
{
    termFunctions ().emplace_back (prio, std::move (func));
}

PlatformModuleHandle getPlatformModuleHandle ()
{
    return reinterpret_cast<PlatformModuleHandle> (moduleHandle);
}

} // namespace Steinberg

bool InitModule ()
{
    Steinberg::runByPriority (Steinberg::initFunctions ());
    return true;
}

bool DeinitModule ()
{
    Steinberg::runByPriority (Steinberg::termFunctions ());
    return true;
}
