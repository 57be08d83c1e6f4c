#pragma once

#include <atomic>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace norvikrender {

enum ExitCode : int {
    exitDone = 0,
    exitFailed = 1,      // reading, processing or writing failed during the render
    exitBadInput = 2,    // arguments, input file, parameters, presets or output location
    exitPlugin = 3,      // the module is missing, cannot be loaded or refuses the set-up
    exitInterrupted = 130,
};

// The program's name, which also starts every message it writes to standard error.
inline const char* programName = "quenmar-render";

// The product's version, from the build (cmake/ProductVersion.cmake): "1.2.0".
const char* versionText();

// The module file name the renderer looks for (install_places.h says where).
inline const char* moduleFileName = "NorvikQuenmarMasteringLimiter.vst3";

struct CommandEnvironment {
    std::ostream& out;
    std::ostream& err;
    bool errIsTerminal = false;               // draw the progress bar
    const std::atomic<bool>* cancel = nullptr; // set to stop a render between blocks
    std::filesystem::path programFolder;      // where the search for the module starts
};

// The whole render command: arguments after the program name in, exit code out.
int runRenderCommand(const std::vector<std::string>& arguments, const CommandEnvironment& environment);

} // namespace norvikrender
