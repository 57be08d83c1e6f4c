// Ctrl-C and SIGTERM stop the real render program in any phase: it exits with 130 soon
// after the signal and leaves no file; SIGKILL, which it cannot answer, leaves no file
// either. Linux only: the test sends POSIX signals.
#if !defined(_WIN32)

#include "render_test_support.h"
#include "report_page_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// How many files the render is writing in folder: named temporary files there, and files
// without a name that the process holds open (/proc shows them in their folder as
// "#inode (deleted)").
int filesBeingWritten(pid_t pid, const std::filesystem::path& folder) {
    int count = 0;
    for (const auto& name : ScratchFolder::entriesOf(folder))
        count += name.find(".partial-") != std::string::npos ? 1 : 0;
    const std::string prefix = text(folder) + "/#";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code gone;
        const std::string target = text(std::filesystem::read_symlink(entry.path(), gone));
        count += !gone && target.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

// Waits up to 20 s for the render to write count files in folder.
bool started(pid_t pid, const std::filesystem::path& folder, int count = 1) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (filesBeingWritten(pid, folder) < count && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    return filesBeingWritten(pid, folder) >= count;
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
        arguments.insert(arguments.end(), {"--quiet", "--save-preset", text(folder / "p.vstpreset"), "--report",
                                           text(folder / "page.html")});
        if (c.fromFile)
            arguments.push_back(text(source / "in.wav"));
        else
            arguments.push_back("--demo");
        arguments.push_back(text(folder / "out.wav"));
        const pid_t pid = start(arguments);
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(started(pid, folder.path())) << c.phase << ": the render never started";
        std::this_thread::sleep_for(c.after);
        ASSERT_EQ(kill(pid, c.signal), 0);
        EXPECT_EQ(waitFor(pid, 20s), 130) << c.phase << " with signal " << c.signal;
        EXPECT_TRUE(folder.entries().empty()) << c.phase << ": " << folder.entries().size() << " files left";
    }
}

// Ctrl-C in a batch stops every running job and starts no other: no file is written, no
// temporary file stays; the report folder gets its index, every file listed as stopped.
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
    arguments.insert(arguments.end(), {"--out-dir", text(folder / "out"), "--report-dir", text(folder / "pages")});
    const pid_t pid = start(arguments);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(started(pid, folder / "out", 2)) << "the jobs never started";
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(kill(pid, SIGINT), 0);
    EXPECT_EQ(waitFor(pid, 20s), 130);
    EXPECT_TRUE(ScratchFolder::entriesOf(folder / "out").empty());
    EXPECT_EQ(ScratchFolder::entriesOf(folder / "pages"), std::vector<std::string>{"index.html"});
    const PageView index = readPage(folder / "pages" / "index.html");
    ASSERT_TRUE(index.root) << index.error;
    ASSERT_EQ(index.tables.size(), 1u);
    ASSERT_EQ(index.tables[0].size(), 4u); // the head and the three files
    for (std::size_t row = 1; row < 4; ++row)
        EXPECT_EQ(index.tables[0][row].back(), "interrupted") << row;
    EXPECT_TRUE(index.links.empty());
}

// A render killed outright while it writes, as an out-of-memory kill or a power cut would
// end it, leaves nothing where the file system can make files without a name.
TEST(Interrupt, AKilledRenderLeavesNoFile) {
    ScratchFolder folder;
    const int probe = open(folder.path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (probe < 0)
        GTEST_SKIP() << "the file system of " << text(folder.path()) << " makes no nameless files";
    close(probe);
    Audio input = testSignal(44100, 2, 180 * 44100);
    input.format.sample = norvikrender::SampleFormat::pcm16;
    writeAudio(folder / "in.wav", input);
    std::ofstream(folder / "out.wav") << "keep me";
    const pid_t pid = start({"--quiet", "--set", "HARD / SOFT=soft", "--set", "Dynamics oversampling=2", "--save-preset",
                             text(folder / "p.vstpreset"), text(folder / "in.wav"), text(folder / "out.wav")});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(started(pid, folder.path(), 2)) << "the render never started";
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(waitFor(pid, 20s), 1000 + SIGKILL);
    auto entries = folder.entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"in.wav", "out.wav"}));
    std::ifstream kept(folder / "out.wav");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "keep me");
}

} // namespace

#endif
