// The renderer owns only what it writes: an OUTPUT or --save-preset that exists and is not
// a regular file (or a link to one) is refused before anything is rendered and left as it
// is (a --report page too); a replaced file keeps its mode; names up to the system's limit
// work; the preset, the report page and the audio are committed together or not at all.
#include "render_test_support.h"

#include "render/file_kind.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#if !defined(_WIN32)
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

using namespace norvik::testing;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct EntryCase {
    const char* name;
    std::filesystem::path entry; // the OUTPUT, or the file of the option
    const char* is;              // what the refusal says it is
    const char* option = nullptr; // "--save-preset", "--report"
};

TEST(OutputTarget, RefusesWhatIsNotARegularFileAndLeavesItAlone) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 2, 300));
#if defined(_WIN32)
    const EntryCase cases[] = {
        {"NUL", "NUL", "a device"},
        {"nul.wav in a folder", folder / "nul.wav", "a device"},
        {"CON", "CON", "a device"},
        {"com1.wav", folder / "com1.wav", "a device"},
        {"a preset to NUL", "NUL", "a device", "--save-preset"},
        {"a report to NUL", "NUL", "a device", "--report"},
    };
#else
    std::filesystem::create_directory(folder / "sub");
    std::filesystem::create_directory_symlink("sub", folder / "sub-link");
    std::vector<EntryCase> cases = {{"a folder through a link", folder / "sub-link", "a folder"}};
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink("fifo", folder / "fifo-link");
    std::filesystem::create_symlink("none.wav", folder / "dangling");
    cases.insert(cases.end(), {
                                  {"a FIFO", folder / "fifo", "a FIFO"},
                                  {"a link to a FIFO", folder / "fifo-link", "a FIFO"},
                                  {"a link to nothing", folder / "dangling", "a symbolic link that leads to no file"},
                                  {"a preset to a FIFO", folder / "fifo", "a FIFO", "--save-preset"},
                                  {"a report to a FIFO", folder / "fifo", "a FIFO", "--report"},
                              });
    // A private copy of the null device; only root may make one.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(mknod((folder / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        cases.push_back({"a character device", folder / "null", "a character device"});
        cases.push_back({"a preset to a character device", folder / "null", "a character device", "--save-preset"});
    }
#endif
    const auto before = folder.entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {text(folder / "in.wav")};
        if (c.option) {
            arguments.insert(arguments.begin(), {c.option, text(c.entry)});
            arguments.push_back(text(folder / "out.wav"));
        } else {
            arguments.push_back(text(c.entry));
        }
        const auto result = runRender(withProbe(arguments));
        EXPECT_EQ(result.code, 2) << result.err;
        EXPECT_NE(result.err.find(std::string(" is ") + c.is + ", not a regular file"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(folder.entries(), before);
    }
#if !defined(_WIN32)
    struct stat status{};
    ASSERT_EQ(lstat((folder / "fifo").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    if (root) {
        ASSERT_EQ(lstat((folder / "null").c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        EXPECT_EQ(status.st_rdev, makedev(1, 3));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "fifo-link"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "dangling"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "sub-link"));
#endif

#if !defined(_WIN32)
    // A link to a regular file is replaced by the render; the file behind it stays.
    std::ofstream(folder / "real.wav") << "behind the link";
    std::filesystem::create_symlink("real.wav", folder / "link.wav");
    ASSERT_EQ(runRender(withProbe({"--quiet", text(folder / "in.wav"), text(folder / "link.wav")})).code, 0);
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "link.wav"));
    EXPECT_EQ(readAudio(folder / "link.wav").frames(), 300u);
    EXPECT_EQ(fileBytes(folder / "real.wav"), "behind the link");
#endif
}

// The names Windows keeps for devices, whatever the extension, case or trailing spaces, and
// names that only look like them.
TEST(OutputTarget, KnowsTheNamesWindowsKeepsForDevices) {
    const std::pair<const char*, bool> names[] = {
        {"NUL", true},         {"nul.wav", true},   {"Con", true},          {"aux.tar.gz", true},
        {"PRN ", true},        {"com1", true},      {"COM9.wav", true},     {"lpt0.wav", true},
        {"conin$", true},      {"CONOUT$.txt", true}, {"LPT\u00b9.wav", true}, {"nul:stream", true},
        {"nullity.wav", false}, {"con2.wav", false}, {"com10.wav", false},  {"xnul.wav", false},
        {"lpt.wav", false},    {".nul", false},     {"com\u00b4.wav", false}, {"out.wav", false},
    };
    for (const auto& [name, device] : names) {
        const std::string spelt = name;
        EXPECT_EQ(norvikrender::windowsDeviceName(std::filesystem::path(std::u8string(spelt.begin(), spelt.end()))), device)
            << name;
    }
}

#if !defined(_WIN32)
// Re-rendering onto an existing OUTPUT (and preset) keeps their modes; as root their owner
// and group too.
TEST(OutputTarget, AReplacedOutputKeepsItsMode) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 2, 300));
    const bool root = geteuid() == 0;
    const std::pair<std::filesystem::path, mode_t> files[] = {{folder / "out.wav", 0600}, {folder / "p.vstpreset", 0640}};
    for (const auto& [file, mode] : files) {
        std::ofstream(file) << "old";
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        if (root) {
            ASSERT_EQ(chown(file.c_str(), 2345, 3456), 0);
        }
    }
    const auto result = runRender(withProbe({"--quiet", "--save-preset", text(folder / "p.vstpreset"),
                                             text(folder / "in.wav"), text(folder / "out.wav")}));
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(readAudio(folder / "out.wav").frames(), 300u);
    for (const auto& [file, mode] : files) {
        struct stat status{};
        ASSERT_EQ(stat(file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode) << text(file);
        if (root) {
            EXPECT_EQ(status.st_uid, 2345u) << text(file);
            EXPECT_EQ(status.st_gid, 3456u) << text(file);
        }
    }
}
#endif

// OUTPUT names up to 255 bytes render, new and over an existing file (on Windows the whole
// path must also stay within what the system takes; Wine sets no such limit).
TEST(OutputTarget, TakesNamesUpToTheLimit) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 1, 200));
    for (const std::size_t length : {230u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'x') + ".wav";
        for (const bool exists : {false, true}) {
            const auto result = runRender(withProbe({"--quiet", text(folder / "in.wav"), text(folder / name)}));
            ASSERT_EQ(result.code, 0) << (exists ? "replacing: " : "new: ") << result.err;
            EXPECT_EQ(readAudio(folder / name).frames(), 200u);
        }
        EXPECT_EQ(folder.entries().size(), length == 230u ? 2u : 3u);
    }
}

// A preset that cannot be committed leaves OUTPUT as it was: here the --save-preset path
// becomes a folder while the audio renders.
TEST(OutputTarget, APresetThatFailsLeavesTheOutputAsItWas) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 2, 40000));
    std::ofstream(folder / "out.wav") << "keep me";
    bool made = false;
    const auto result = renderWithHook(withProbe({"--save-preset", text(folder / "p.vstpreset"), text(folder / "in.wav"),
                                                  text(folder / "out.wav")}),
                                       [&](const norvikrender::ProgressPoint& point) {
                                           if (!made && point.phase == "rendering")
                                               made = std::filesystem::create_directory(folder / "p.vstpreset");
                                       });
    ASSERT_TRUE(made);
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("became a folder"), std::string::npos) << result.err;
    EXPECT_EQ(fileBytes(folder / "out.wav"), "keep me");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "p.vstpreset"));
    EXPECT_EQ(folder.entries().size(), 3u);
}

#if defined(__linux__)
// Sets or clears a file's immutable flag, which even root cannot rename over; false where
// this process or the file system cannot.
bool setImmutable(const std::filesystem::path& path, bool on) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
}

// When the audio cannot replace OUTPUT after the preset and the report page were committed,
// both are put back: the old ones where there were some, none where there were none.
TEST(OutputTarget, APresetIsPutBackWhenTheOutputFails) {
    for (const bool presetExists : {true, false}) {
        SCOPED_TRACE(presetExists ? "over an old preset" : "new preset");
        ScratchFolder folder;
        writeAudio(folder / "in.wav", testSignal(48000, 2, 300));
        std::ofstream(folder / "out.wav") << "immutable";
        if (presetExists) {
            std::ofstream(folder / "p.vstpreset") << "old preset";
            std::ofstream(folder / "page.html") << "old page";
        }
        if (!setImmutable(folder / "out.wav", true))
            GTEST_SKIP() << "no immutable files here (needs root and a file system that has them)";
        const auto result = runRender(withProbe({"--save-preset", text(folder / "p.vstpreset"), "--report",
                                                 text(folder / "page.html"), text(folder / "in.wav"),
                                                 text(folder / "out.wav")}));
        ASSERT_TRUE(setImmutable(folder / "out.wav", false));
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("cannot move the finished file onto"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("p.vstpreset was left as it was"), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("page.html was left as it was"), std::string::npos) << result.err;
        EXPECT_EQ(fileBytes(folder / "out.wav"), "immutable");
        if (presetExists) {
            EXPECT_EQ(fileBytes(folder / "p.vstpreset"), "old preset");
            EXPECT_EQ(fileBytes(folder / "page.html"), "old page");
        } else {
            EXPECT_FALSE(std::filesystem::exists(folder / "p.vstpreset"));
            EXPECT_FALSE(std::filesystem::exists(folder / "page.html"));
        }
        EXPECT_EQ(folder.entries().size(), presetExists ? 4u : 2u);
    }
}
#endif

} // namespace
