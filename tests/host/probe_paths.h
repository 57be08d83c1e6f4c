#pragma once

#include "host/shared_library.h"

#include <filesystem>

namespace norvik::testing {

// The probe module bundle and the library that is no module, both built next to this program.
inline std::filesystem::path probePath() {
    return norvikhost::executablePath().parent_path() / "norvik_probe.vst3";
}

inline std::filesystem::path notAModulePath() {
#if defined(_WIN32)
    return norvikhost::executablePath().parent_path() / "not_a_module.dll";
#else
    return norvikhost::executablePath().parent_path() / "not_a_module.so";
#endif
}

} // namespace norvik::testing
