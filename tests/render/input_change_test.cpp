// A loudness target reads INPUT many times (analysis, passes, final render), always from
// the file as first opened: when the file at INPUT's path changes during the render
// (another file takes its name, or it is written to or removed), the render fails with
// exit 1 and leaves OUTPUT as it was. The change comes from a hook at a given phase of the
// render, never from timing.
#if defined(NORVIK_HAVE_PRODUCT_MODULE)

#include "render_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace norvik::testing;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

enum class Change { takeName, writeInPlace, remove };

struct ChangeCase {
    const char* name;
    const char* phase;       // the first progress point of this phase makes the change
    Change change;
    const char* replacement; // the file that takes INPUT's name or content
    const char* message;
};

TEST(InputChange, FailsWhenInputChangesDuringATargetRender) {
    ScratchFolder folder;
    const Audio original = testSignal(44100, 2, 44100);
    writeAudio(folder / "stereo.wav", original);
    writeAudio(folder / "mono.wav", testSignal(44100, 1, 44100));
    writeAudio(folder / "slow.wav", testSignal(8000, 2, 8000));
    const ChangeCase cases[] = {
        {"a mono file takes its name during a pass", "pass 1", Change::takeName, "mono.wav",
         "another file took its name while it was rendered"},
        {"an 8000 Hz file takes its name during the final render", "rendering", Change::takeName, "slow.wav",
         "another file took its name while it was rendered"},
        {"mono written over it during the analysis", "analysing", Change::writeInPlace, "mono.wav",
         "it was written to while it was rendered"},
        {"removed during a pass", "pass 1", Change::remove, nullptr, "it is no longer there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first: mingw's copy_file cannot overwrite.
        std::filesystem::remove(folder / "in.wav");
        std::filesystem::remove(folder / "new.wav");
        std::filesystem::copy_file(folder / "stereo.wav", folder / "in.wav");
        if (c.replacement)
            std::filesystem::copy_file(folder / c.replacement, folder / "new.wav");
        std::ofstream(folder / "out.wav") << "keep me";
        const auto before = folder.entries();
        bool changed = false;
        bool tried = false;
        const auto result = renderWithHook(
            {"--module", text(productModule()), "--target-lufs", "-12", text(folder / "in.wav"), text(folder / "out.wav")},
            [&](const norvikrender::ProgressPoint& point) {
                if (tried || point.phase != c.phase)
                    return;
                tried = true;
                std::error_code ec;
                switch (c.change) {
                case Change::takeName: std::filesystem::rename(folder / "new.wav", folder / "in.wav", ec); break;
                case Change::writeInPlace: {
                    std::ofstream file(folder / "in.wav", std::ios::binary | std::ios::trunc);
                    file << fileBytes(folder / "new.wav");
                    file.close();
                    if (!file)
                        ec = std::make_error_code(std::errc::io_error);
                    break;
                }
                case Change::remove: std::filesystem::remove(folder / "in.wav", ec); break;
                }
                changed = !ec;
            });
        ASSERT_TRUE(tried) << "no phase " << c.phase;
#if defined(_WIN32)
        // The render holds INPUT open without letting others remove or rename it.
        EXPECT_EQ(changed, c.change == Change::writeInPlace);
#else
        EXPECT_TRUE(changed);
#endif
        if (changed) {
            EXPECT_EQ(result.code, 1) << result.err;
            EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
            EXPECT_NE(result.err.find("no output written"), std::string::npos) << result.err;
            EXPECT_EQ(fileBytes(folder / "out.wav").substr(0, 16), "keep me");
        } else {
            // The render goes on with the file it opened.
            EXPECT_EQ(result.code, 0) << result.err;
            const Audio written = readAudio(folder / "out.wav");
            EXPECT_EQ(written.channels, 2);
            EXPECT_EQ(written.sampleRate, 44100);
            EXPECT_EQ(written.frames(), original.frames());
        }
        auto after = folder.entries();
        std::erase(after, "new.wav");
        std::erase(after, "in.wav");
        auto expected = before;
        std::erase(expected, "new.wav");
        std::erase(expected, "in.wav");
        EXPECT_EQ(after, expected) << "a temporary file stayed";
    }
}

} // namespace

#endif
