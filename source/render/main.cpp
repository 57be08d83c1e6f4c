// The offline renderer: runs the plug-in module over an audio file (see --help).
#include "render/render_command.h"

#include "host/command_line.h"
#include "host/shared_library.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

std::atomic<bool> interrupted{false};

// A stop request sets the flag that the render command polls between its phases and
// blocks; the command then removes its temporary files and exits with 130. Linux: Ctrl-C
// (SIGINT) and SIGTERM. Windows: Ctrl-C and Ctrl-Break; closing the console window, logging
// off and shutting down, which end the process once the handler returns, wait for the
// command to clean up (up to a few seconds, within the time Windows allows).
#if defined(_WIN32)
HANDLE finished = nullptr;

BOOL WINAPI onConsoleEvent(DWORD event) {
    interrupted.store(true);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    if (finished)
        WaitForSingleObject(finished, 4000);
    return TRUE;
}

void catchStopRequests() {
    finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void cleanedUp() {
    if (finished)
        SetEvent(finished);
}
#else
extern "C" void onStopSignal(int) { interrupted.store(true); }

void catchStopRequests() {
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted, so that a signal never fails a read or write half-way: the flag is polled.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void cleanedUp() {}
#endif

bool stderrIsTerminal() {
#if defined(_WIN32)
    // The batch's progress lines move the cursor with VT100 sequences, which the console
    // takes once asked to.
    const HANDLE console = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    if (GetConsoleMode(console, &mode))
        SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

int run(const std::vector<std::string>& arguments) {
    catchStopRequests();
    const norvikrender::CommandEnvironment environment{std::cout, std::cerr, stderrIsTerminal(), &interrupted,
                                                       norvikhost::executablePath().parent_path()};
    const int code = norvikrender::runRenderCommand(arguments, environment);
    cleanedUp();
    return code;
}

} // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t** argv) { return run(norvikhost::commandLineArguments(argc, argv)); }
#else
int main(int argc, char** argv) { return run(norvikhost::commandLineArguments(argc, argv)); }
#endif
