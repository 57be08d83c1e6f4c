// A shared library without the VST 3 entry points, for the host's refusal paths.
#include "pluginterfaces/base/fplatform.h"

extern "C" SMTG_EXPORT_SYMBOL int NorvikNotAModule() { return 42; }
