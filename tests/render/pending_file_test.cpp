// The renderer's files in the making: nameless where the system can (Linux), otherwise
// created exclusively under unpredictable names, never through a file or symbolic link
// planted under a name they might use; committed whole, or put back as they were.
#include "render_test_support.h"

#include "render/pending_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace norvik::testing;
using norvikrender::PendingFile;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

long processId() {
#if defined(_WIN32)
    return static_cast<long>(GetCurrentProcessId());
#else
    return static_cast<long>(getpid());
#endif
}

// A planted entry under a name the file might take: a file of someone else's, or (where the
// test may make them) a symbolic link to one.
void plant(const std::filesystem::path& at, const std::filesystem::path& victim, bool link) {
#if !defined(_WIN32)
    if (link) {
        std::filesystem::create_symlink(victim, at);
        return;
    }
#endif
    (void)victim;
    (void)link;
    std::ofstream(at) << "planted";
}

PendingFile::Options named(PendingFile::RandomSource random = PendingFile::systemRandom) {
    return {std::move(random), false};
}

PendingFile::Options nameless(PendingFile::RandomSource random = PendingFile::systemRandom) {
    return {std::move(random), true};
}

// Both ways of making the file, the second falling back to the first where it must.
struct Way {
    const char* name;
    bool nameless;
};
constexpr Way ways[] = {{"named", false}, {"nameless", true}};

std::unique_ptr<PendingFile> make(const std::filesystem::path& target, const Way& way, std::string& error,
                                  PendingFile::RandomSource random = PendingFile::systemRandom) {
    return PendingFile::create(target, error, way.nameless ? nameless(std::move(random)) : named(std::move(random)));
}

// Names that exist are skipped: the next random name is drawn, and the planted entries
// keep what they hold. A nameless file draws a name only to replace an existing target.
TEST(PendingFile, DrawsAnotherNameWhenOneExists) {
    for (const Way& way : ways) {
        for (const bool targetExists : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (targetExists ? ", replacing" : ", new"));
            ScratchFolder folder;
            std::ofstream(folder / "victim.txt") << "precious";
            if (targetExists)
                std::ofstream(folder / "out.wav") << "old";
            plant(folder / ".out.wav.partial-0000000000000001", folder / "victim.txt", false);
            plant(folder / ".out.wav.partial-00000000000000ff", folder / "victim.txt", true);
            std::uint64_t draws[] = {1, 0xff, 0xabc};
            std::size_t next = 0;
            std::string error;
            auto file = make(folder / "out.wav", way, error, [&] { return draws[next++]; });
            ASSERT_TRUE(file) << error;
            EXPECT_EQ(file->nameless(), way.nameless && file->temporaryPath().empty());
            if (!file->nameless()) {
                EXPECT_EQ(next, 3u);
                EXPECT_EQ(file->temporaryPath().filename(), ".out.wav.partial-0000000000000abc");
            }
            const std::string content = "finished";
            ASSERT_TRUE(file->writeAll(content));
            ASSERT_TRUE(file->commit(error)) << error;
            EXPECT_EQ(next, file->nameless() && !targetExists ? 0u : 3u);
            EXPECT_EQ(fileBytes(folder / "out.wav"), "finished");
            EXPECT_EQ(fileBytes(folder / "victim.txt"), "precious");
            EXPECT_EQ(fileBytes(folder / ".out.wav.partial-0000000000000001"), "planted");
            EXPECT_EQ(folder.entries().size(), 4u);
        }
    }
}

// With every name taken, a named file is refused at once; a nameless one cannot replace
// its target, which keeps what it held.
TEST(PendingFile, GivesUpWhenEveryNameIsTaken) {
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ScratchFolder folder;
        std::ofstream(folder / "out.wav") << "old";
        plant(folder / ".out.wav.partial-0000000000000007", folder / "victim.txt", false);
        std::string error;
        auto file = make(folder / "out.wav", way, error, [] { return std::uint64_t{7}; });
        if (file) {
            EXPECT_TRUE(file->nameless());
            EXPECT_FALSE(file->commit(error));
        }
        EXPECT_NE(error.find("cannot find a free temporary name"), std::string::npos) << error;
        file.reset();
        EXPECT_EQ(fileBytes(folder / ".out.wav.partial-0000000000000007"), "planted");
        EXPECT_EQ(fileBytes(folder / "out.wav"), "old");
        EXPECT_EQ(folder.entries().size(), 2u);
    }
}

// Two files for one target at the same time get different names from the system's random
// source (or none at all), and neither is left behind without a commit.
TEST(PendingFile, NamesAreRandomAndUncommittedFilesGo) {
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ScratchFolder folder;
        std::string error;
        {
            auto first = make(folder / "out.wav", way, error);
            auto second = make(folder / "out.wav", way, error);
            ASSERT_TRUE(first && second) << error;
            EXPECT_EQ(first->nameless(), second->nameless());
            if (first->nameless()) {
                EXPECT_TRUE(folder.entries().empty());
            } else {
                EXPECT_NE(first->temporaryPath(), second->temporaryPath());
                EXPECT_EQ(folder.entries().size(), 2u);
            }
            ASSERT_TRUE(first->writeAll(std::string("unfinished")));
            ASSERT_TRUE(first->finish(error)) << error;
        }
        EXPECT_TRUE(folder.entries().empty());
    }
}

#if defined(__linux__)
// Where the file system can, the file has no name at all until it is complete: nothing in
// the folder shows it, so nothing stays behind whatever ends the process.
TEST(PendingFile, IsNamelessUntilCommittedOnLinux) {
    ScratchFolder folder;
    std::string error;
    auto file = PendingFile::create(folder / "out.wav", error);
    ASSERT_TRUE(file) << error;
    EXPECT_TRUE(file->nameless());
    ASSERT_TRUE(file->writeAll(std::string("audio")));
    ASSERT_TRUE(file->finish(error)) << error;
    EXPECT_TRUE(folder.entries().empty());
    ASSERT_TRUE(file->commit(error)) << error;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"out.wav"});
    EXPECT_EQ(fileBytes(folder / "out.wav"), "audio");
}
#endif

// Names up to the system's limit (255 bytes; UTF-16 units on Windows) work: the temporary
// name is shortened to fit, never inside a character.
TEST(PendingFile, TakesTargetNamesUpToTheLimit) {
    struct NameCase {
        const char* name;
        std::string fileName;
    };
    const NameCase names[] = {
        {"229 bytes", std::string(225, 'a') + ".wav"},
        {"255 bytes", std::string(251, 'b') + ".wav"},
#if !defined(_WIN32)
        {"254 bytes of four-byte characters", [] {
             std::string name = "cc"; // the cut at 229 bytes falls inside a character
             for (int i = 0; i < 62; ++i)
                 name += "\xf0\x9f\x8e\xb5";
             return name + ".wav"; // 2 + 248 + 4 = 254 bytes
         }()},
#endif
    };
    for (const Way& way : ways) {
        for (const auto& c : names) {
            for (const bool targetExists : {false, true}) {
                SCOPED_TRACE(std::string(way.name) + ", " + c.name + (targetExists ? ", replacing" : ", new"));
                ScratchFolder folder;
                const std::filesystem::path target =
                    folder.path() / std::filesystem::path(std::u8string(c.fileName.begin(), c.fileName.end()));
                if (targetExists)
                    std::ofstream(target) << "old";
                std::string error;
                auto file = make(target, way, error);
                ASSERT_TRUE(file) << error;
                if (!file->temporaryPath().empty()) {
                    const auto temporary = file->temporaryPath().filename().native();
                    EXPECT_LE(temporary.size(), 255u);
                    // Still valid Unicode: the cut fell between characters.
                    EXPECT_NO_THROW((void)file->temporaryPath().filename().u16string());
                }
                ASSERT_TRUE(file->writeAll(std::string("new")));
                ASSERT_TRUE(file->commit(error)) << error;
                EXPECT_EQ(fileBytes(target), "new");
                EXPECT_EQ(folder.entries().size(), 1u);
            }
        }
    }
}

// What a file's commit replaced comes back with putBack(): the old content under its
// name (a symbolic link as a link), or nothing where there was nothing.
TEST(PendingFile, PutsBackWhatItReplaced) {
    enum class Before { nothing, file, link };
    const std::pair<const char*, Before> befores[] = {
        {"nothing", Before::nothing},
        {"a file", Before::file},
#if !defined(_WIN32)
        {"a link", Before::link},
#endif
    };
    for (const Way& way : ways) {
        for (const auto& [name, before] : befores) {
            SCOPED_TRACE(std::string(way.name) + ", " + name);
            ScratchFolder folder;
            std::ofstream(folder / "elsewhere.txt") << "linked";
            if (before == Before::file)
                std::ofstream(folder / "p.vstpreset") << "old preset";
#if !defined(_WIN32)
            if (before == Before::link)
                std::filesystem::create_symlink("elsewhere.txt", folder / "p.vstpreset");
#endif
            std::string error;
            auto file = make(folder / "p.vstpreset", way, error);
            ASSERT_TRUE(file) << error;
            ASSERT_TRUE(file->writeAll(std::string("new preset")));
            ASSERT_TRUE(file->commit(error, true)) << error;
            EXPECT_EQ(fileBytes(folder / "p.vstpreset"), "new preset");
            ASSERT_TRUE(file->putBack(error)) << error;
            file.reset();
            switch (before) {
            case Before::nothing: EXPECT_FALSE(std::filesystem::exists(folder / "p.vstpreset")); break;
            case Before::file: EXPECT_EQ(fileBytes(folder / "p.vstpreset"), "old preset"); break;
            case Before::link: EXPECT_TRUE(std::filesystem::is_symlink(folder / "p.vstpreset")); break;
            }
            EXPECT_EQ(fileBytes(folder / "elsewhere.txt"), "linked");
            EXPECT_EQ(folder.entries().size(), before == Before::nothing ? 1u : 2u);
        }
    }
}

#if !defined(_WIN32)
// A replaced file's mode goes to the new file (set-ID bits only with the owner and group
// they belong to); a new one gets the usual 0666 less the umask. As root, the owner and
// group are kept too.
TEST(PendingFile, KeepsTheModeOfTheFileItReplaces) {
    struct ModeCase {
        const char* name;
        bool exists;
        mode_t mode;
        bool link; // the target a link to the file
    };
    const ModeCase cases[] = {
        {"0600", true, 0600, false}, {"0640", true, 0640, false}, {"read-only 0444", true, 0444, false},
        {"0751", true, 0751, false}, {"through a link", true, 0600, true}, {"new", false, 0, false},
    };
    const mode_t mask = umask(022);
    umask(mask);
    const bool root = geteuid() == 0;
    for (const Way& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", " + c.name);
            ScratchFolder folder;
            const auto file = folder / (c.link ? "real.wav" : "out.wav");
            if (c.exists) {
                std::ofstream(file) << "old";
                ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
                if (root) {
                    ASSERT_EQ(chown(file.c_str(), 4321, 8765), 0);
                }
            }
            if (c.link)
                std::filesystem::create_symlink("real.wav", folder / "out.wav");
            std::string error;
            auto pending = make(folder / "out.wav", way, error);
            ASSERT_TRUE(pending) << error;
            ASSERT_TRUE(pending->commit(error)) << error;
            struct stat status{};
            ASSERT_EQ(lstat((folder / "out.wav").c_str(), &status), 0);
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(status.st_mode & 07777, c.exists ? c.mode : (0666 & ~mask));
            if (root && c.exists) {
                EXPECT_EQ(status.st_uid, 4321u);
                EXPECT_EQ(status.st_gid, 8765u);
            }
        }
    }
}
#endif

#if defined(_WIN32)
// On Windows the attributes that describe a file (hidden, system, not indexed) stay with
// the file that replaces it.
TEST(PendingFile, KeepsTheAttributesOfTheFileItReplaces) {
    for (const DWORD attributes : {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_NOT_CONTENT_INDEXED}, DWORD{0}}) {
        SCOPED_TRACE(attributes);
        ScratchFolder folder;
        const auto target = folder / "out.wav";
        std::ofstream(target) << "old";
        if (attributes) {
            ASSERT_TRUE(SetFileAttributesW(target.c_str(), attributes));
        }
        if ((GetFileAttributesW(target.c_str()) & attributes) != attributes)
            continue; // an attribute this file system does not keep (Wine keeps no "not indexed")
        std::string error;
        auto file = PendingFile::create(target, error);
        ASSERT_TRUE(file) << error;
        ASSERT_TRUE(file->writeAll(std::string("new")));
        ASSERT_TRUE(file->commit(error)) << error;
        const DWORD kept = GetFileAttributesW(target.c_str());
        EXPECT_EQ(kept & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED), attributes);
        EXPECT_EQ(fileBytes(target), "new");
    }
}
#endif

// The names earlier versions used (process ID and a counter) hold planted links and
// files: a whole render goes round them, writes its output and leaves them as they were.
TEST(PendingFile, ARenderNeverWritesThroughPlantedNames) {
    ScratchFolder folder;
    writeAudio(folder / "in.wav", testSignal(48000, 2, 400));
    std::ofstream(folder / "victim.txt") << "precious";
    for (int serial = 0; serial < 16; ++serial) {
        for (const char* name : {".out.wav.partial-", ".p.vstpreset.partial-"}) {
            const std::string planted = name + std::to_string(processId()) + "-" + std::to_string(serial);
            plant(folder / planted, folder / "victim.txt", serial % 2 == 0);
        }
    }
    const auto before = folder.entries();
    const auto result = runRender({"--module", text(probeModule()), "--quiet", "--save-preset",
                                   text(folder / "p.vstpreset"), text(folder / "in.wav"), text(folder / "out.wav")});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(fileBytes(folder / "victim.txt"), "precious");
    EXPECT_EQ(readAudio(folder / "out.wav").frames(), 400u);
    EXPECT_EQ(fileBytes(folder / "p.vstpreset").substr(0, 4), "VST3");
    auto after = folder.entries();
    std::erase(after, "out.wav");
    std::erase(after, "p.vstpreset");
    std::sort(after.begin(), after.end());
    auto expected = before;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);
    for (const auto& name : before) {
        if (name != "victim.txt" && name != "in.wav" && !std::filesystem::is_symlink(folder / name)) {
            EXPECT_EQ(fileBytes(folder / name), "planted") << name;
        }
    }
}

} // namespace
