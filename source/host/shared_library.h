#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace norvikhost {

// A loaded shared library (dlopen on Linux, LoadLibraryW on Windows), unloaded on destruction.
class SharedLibrary {
public:
    // The library at path, or nullptr with the system's reason in error.
    static std::unique_ptr<SharedLibrary> open(const std::filesystem::path& path, std::string& error);
    ~SharedLibrary();

    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The exported symbol, or nullptr.
    void* symbol(const char* name) const;

    // The exported function of type F (a function pointer type), or nullptr.
    template <typename F>
    F function(const char* name) const {
        return reinterpret_cast<F>(symbol(name));
    }

    // The system's handle (a dlopen handle or an HMODULE).
    void* handle() const { return nativeHandle; }

    const std::filesystem::path& path() const { return libraryPath; }

private:
    SharedLibrary(void* handle, std::filesystem::path path);

    void* nativeHandle;
    std::filesystem::path libraryPath;
};

// The path as UTF-8 text, for messages.
std::string pathText(const std::filesystem::path& path);

// Full path of the running program.
std::filesystem::path executablePath();

} // namespace norvikhost
