#pragma once

#include <string>
#include <vector>

namespace norvikhost {

// The arguments after the program's own name, as UTF-8. Windows hands them over as UTF-16
// (wmain); elsewhere they are passed on byte for byte.
#if defined(_WIN32)
std::vector<std::string> commandLineArguments(int argc, wchar_t** argv);
#else
std::vector<std::string> commandLineArguments(int argc, char** argv);
#endif

} // namespace norvikhost
