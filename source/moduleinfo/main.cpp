// Writes a module's moduleinfo.json from its own factory:
//   moduleinfo MODULE OUTPUT
// MODULE is a bundle folder or a module binary. Exit codes: 0 written, 1 the file cannot be
// written (nothing is left under OUTPUT), 2 bad arguments, 3 the module cannot be loaded.
#include "moduleinfo/module_info.h"

#include "host/command_line.h"
#include "host/shared_library.h"

#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

int run(const std::vector<std::string>& arguments) {
    if (arguments.size() != 2) {
        std::cerr << "usage: moduleinfo MODULE OUTPUT\n";
        return 2;
    }
    std::filesystem::path modulePath = pathFromUtf8(arguments[0]);
    if (!modulePath.has_filename()) // "X.vst3/" names the bundle X.vst3
        modulePath = modulePath.parent_path();
    const std::filesystem::path outputPath = pathFromUtf8(arguments[1]);

    std::string text;
    {
        std::string error;
        auto module = norvikhost::Module::load(modulePath, error);
        if (!module) {
            std::cerr << "moduleinfo: " << error << "\n";
            return 3;
        }
        text = norvikmoduleinfo::moduleInfoJson(norvikmoduleinfo::describeModule(*module, modulePath));
    }

    std::ofstream file(outputPath, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::error_code ignored;
        std::filesystem::remove(outputPath, ignored);
        std::cerr << "moduleinfo: cannot write " << norvikhost::pathText(outputPath) << "\n";
        return 1;
    }
    return 0;
}

} // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) { return run(norvikhost::commandLineArguments(argc, argv)); }
#else
int main(int argc, char** argv) { return run(norvikhost::commandLineArguments(argc, argv)); }
#endif
