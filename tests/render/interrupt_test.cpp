// Ctrl-C and SIGTERM stop the real render program in any phase: it exits with 130 soon
// after the signal and leaves no file. Linux only: the test sends POSIX signals.
#if !defined(_WIN32)

#include "render_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace norvik::testing;
using namespace std::chrono_literals;

pid_t start(const std::vector<std::string>& arguments) {
    const std::string program = text(buildRoot() / "render");
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

// The exit status, or -1 when the program is still running after limit (it is then killed).
int waitFor(pid_t pid, std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

bool holdsTemporaryFile(const ScratchFolder& folder) {
    for (const auto& name : folder.entries()) {
        if (name.find(".partial-") != std::string::npos)
            return true;
    }
    return false;
}

struct StopCase {
    const char* phase;
    int signal;
    bool fromFile;                    // render in.wav, else the demo
    std::vector<std::string> options; // what makes the phase long
    std::chrono::milliseconds after;  // from the temporary file's appearance
};

// The bound on the stop is generous for a loaded machine; the demo's preparation alone
// takes over a minute.
TEST(Interrupt, StopsEveryPhaseAndLeavesNoFile) {
    const StopCase cases[] = {
        // An hour of demo takes well over a minute to prepare.
        {"demo preparation", SIGTERM, false, {"--demo-seconds", "3600"}, 300ms},
        {"demo preparation", SIGINT, false, {"--demo-seconds", "3600"}, 300ms},
        // Three minutes at 4x SOFT take a few seconds to render, even at the fastest; a
        // render that ignored the signal would end with 0.
        {"rendering", SIGINT, true, {"--set", "HARD / SOFT=soft", "--set", "Dynamics oversampling=2"}, 300ms},
        {"rendering", SIGTERM, true, {"--set", "HARD / SOFT=soft", "--set", "Dynamics oversampling=2"}, 300ms},
    };
    ScratchFolder source;
    Audio input = testSignal(44100, 2, 180 * 44100);
    input.format.sample = norvikrender::SampleFormat::pcm16;
    writeAudio(source / "in.wav", input);
    for (const auto& c : cases) {
        ScratchFolder folder;
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"--quiet", "--save-preset", text(folder / "p.vstpreset")});
        if (c.fromFile)
            arguments.push_back(text(source / "in.wav"));
        else
            arguments.push_back("--demo");
        arguments.push_back(text(folder / "out.wav"));
        const pid_t pid = start(arguments);
        ASSERT_GT(pid, 0);
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!holdsTemporaryFile(folder) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(holdsTemporaryFile(folder)) << c.phase << ": the render never started";
        std::this_thread::sleep_for(c.after);
        ASSERT_EQ(kill(pid, c.signal), 0);
        EXPECT_EQ(waitFor(pid, 20s), 130) << c.phase << " with signal " << c.signal;
        EXPECT_TRUE(folder.entries().empty()) << c.phase << ": " << folder.entries().size() << " files left";
    }
}

// Ctrl-C in a batch stops every running job and starts no other: no file is written, no
// temporary file stays.
TEST(Interrupt, StopsEveryJobOfABatch) {
    ScratchFolder folder;
    Audio input = testSignal(44100, 2, 180 * 44100);
    input.format.sample = norvikrender::SampleFormat::pcm16;
    std::vector<std::string> arguments = {"--quiet", "--set", "HARD / SOFT=soft", "--set", "Dynamics oversampling=2",
                                          "--jobs", "2"};
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        writeAudio(folder / name, input);
        arguments.push_back(text(folder / name));
    }
    std::filesystem::create_directory(folder / "out");
    arguments.insert(arguments.end(), {"--out-dir", text(folder / "out")});
    const pid_t pid = start(arguments);
    ASSERT_GT(pid, 0);
    auto temporaries = [&] {
        int count = 0;
        for (const auto& name : ScratchFolder::entriesOf(folder / "out"))
            count += name.find(".partial-") != std::string::npos ? 1 : 0;
        return count;
    };
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (temporaries() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(temporaries(), 2) << "the jobs never started";
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(waitFor(pid, 20s), 130);
    EXPECT_TRUE(ScratchFolder::entriesOf(folder / "out").empty());
}

} // namespace

#endif
