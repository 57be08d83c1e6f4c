// The guides' pictures in docs/images/ are what the target doc_images makes from
// tools/doc_images/pictures.txt. The committed files carry a reduced palette, so each is
// compared with a fresh full-colour rendering by the mean colour of every 8 x 8 block of
// pixels: the palette's dithering keeps those means close, while a changed reading, control
// or layout moves some of them far. Luminance rather than each channel: a palette of 128
// colours misses small saturated details in hue by more than it misses them in brightness,
// and what changes on the panel (text, pointers, segments) changes brightness.

#include "editor_snapshot/snapshot_options.h"
#include "editor_snapshot/snapshot_render.h"

#include "norvik/cairo/cairo_backing.h"
#include "norvik/cairo/cairo_handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace norvik::snapshot {
namespace {

namespace fs = std::filesystem;

constexpr const char* regenerate = "cmake --build build/linux --target doc_images";

// Side of the square blocks whose mean colours are compared.
constexpr int block = 8;
// Largest difference of a block's mean luminance (0 ... 255) that the palette may cause.
// Measured: at most 2.7 on the committed pictures; one digit changed in the smallest
// read-out moves its block by 24.
constexpr double tolerance = 8.0;
// Each committed picture stays well below this.
constexpr std::uintmax_t largestFile = 200 * 1024;

struct Picture {
    std::string file;
    std::vector<std::string> options;
};

// The lines of pictures.txt: a file name, then editor_snapshot's options.
std::vector<Picture> listedPictures() {
    std::ifstream in(NORVIK_DOC_IMAGES_LIST);
    std::vector<Picture> pictures;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Picture p;
        if (!(words >> p.file) || p.file.front() == '#') continue;
        for (std::string w; words >> w;) p.options.push_back(w);
        pictures.push_back(p);
    }
    return pictures;
}

// A fresh rendering of a picture over the committed artwork, with `more` options after the
// listed ones; null (with the reason in error) when the options are refused.
CairoSurface render(const Picture& picture, const std::vector<std::string>& more, std::string& error) {
    std::vector<std::string> args{"--artwork", NORVIK_RESOURCE_DIR};
    args.insert(args.end(), picture.options.begin(), picture.options.end());
    args.insert(args.end(), more.begin(), more.end());
    const std::optional<Options> options = parseOptions(args, error);
    if (!options) return nullptr;
    const std::optional<Surface> surface = makeSurface(*options, error);
    if (!surface) return nullptr;
    CairoBacking backing;
    if (!renderFrame(*surface, *options, backing, error)) return nullptr;
    // The backing owns its surface; the comparison gets a copy of its pixels.
    cairo_surface_t* drawn = backing.surface();
    cairo_surface_flush(drawn);
    CairoSurface copy(cairo_image_surface_create(CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(drawn),
                                                 cairo_image_surface_get_height(drawn)));
    const CairoContext cr(cairo_create(copy.get()));
    cairo_set_source_surface(cr.get(), drawn, 0, 0);
    cairo_paint(cr.get());
    cairo_surface_flush(copy.get());
    return copy;
}

CairoSurface committed(const std::string& file) {
    CairoSurface image(cairo_image_surface_create_from_png((fs::path(NORVIK_DOC_IMAGES_DIR) / file).c_str()));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return image;
}

struct BlockDifference {
    double amount = 0.0;  // largest difference of a channel's block mean, 0 ... 255
    int x = 0;            // that block's top left pixel
    int y = 0;
};

// Luminance of an RGB pixel, 0 ... 255 (Rec. 601 weights).
double luminance(std::uint32_t p) {
    return 0.299 * static_cast<double>((p >> 16) & 0xFFu) + 0.587 * static_cast<double>((p >> 8) & 0xFFu) +
           0.114 * static_cast<double>(p & 0xFFu);
}

// Both images have the same size; alpha is ignored (the panel is opaque).
BlockDifference largestBlockDifference(cairo_surface_t* a, cairo_surface_t* b) {
    const int width = cairo_image_surface_get_width(a);
    const int height = cairo_image_surface_get_height(a);
    const auto pixel = [](cairo_surface_t* s, int x, int y) {
        const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    };
    BlockDifference largest;
    for (int top = 0; top < height; top += block) {
        for (int left = 0; left < width; left += block) {
            double sum = 0.0;
            int count = 0;
            for (int y = top; y < std::min(top + block, height); ++y) {
                for (int x = left; x < std::min(left + block, width); ++x, ++count) {
                    sum += luminance(pixel(a, x, y)) - luminance(pixel(b, x, y));
                }
            }
            const double amount = std::fabs(sum) / count;
            if (amount > largest.amount) largest = {amount, left, top};
        }
    }
    return largest;
}

TEST(DocImages, EveryCommittedPictureIsListedAndEveryListedOneCommitted) {
    std::set<std::string> listed;
    for (const Picture& p : listedPictures()) {
        EXPECT_TRUE(listed.insert(p.file).second) << p.file << " is listed twice";
    }
    ASSERT_FALSE(listed.empty()) << NORVIK_DOC_IMAGES_LIST;
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(NORVIK_DOC_IMAGES_DIR)) {
        if (entry.path().extension() == ".png") files.insert(entry.path().filename().string());
    }
    EXPECT_EQ(files, listed) << "docs/images/ and tools/doc_images/pictures.txt disagree; run " << regenerate
                             << " and remove pictures no longer listed";
}

TEST(DocImages, CommittedPicturesAreWhatTheEditorDrawsNow) {
    for (const Picture& picture : listedPictures()) {
        SCOPED_TRACE(picture.file);
        std::string error;
        const CairoSurface fresh = render(picture, {}, error);
        ASSERT_NE(fresh, nullptr) << error;
        const CairoSurface stored = committed(picture.file);
        ASSERT_NE(stored, nullptr) << "cannot read docs/images/" << picture.file << "; run " << regenerate;
        ASSERT_EQ(cairo_image_surface_get_width(stored.get()), cairo_image_surface_get_width(fresh.get()));
        ASSERT_EQ(cairo_image_surface_get_height(stored.get()), cairo_image_surface_get_height(fresh.get()));
        const BlockDifference d = largestBlockDifference(fresh.get(), stored.get());
        EXPECT_LE(d.amount, tolerance) << "the editor draws the block at " << d.x << "," << d.y
                                       << " differently now; run " << regenerate << " and commit docs/images/";
        EXPECT_LT(fs::file_size(fs::path(NORVIK_DOC_IMAGES_DIR) / picture.file), largestFile);
    }
}

// The tolerance leaves no room for a changed reading: one digit of the smallest read-out,
// the ceiling's -1.00 dB becoming -1.01 dB, is seen.
TEST(DocImages, ComparisonSeesOneDigitOfTheSmallestReadout) {
    const std::vector<Picture> pictures = listedPictures();
    const auto main = std::find_if(pictures.begin(), pictures.end(),
                                   [](const Picture& p) { return p.file == "editor-main.png"; });
    ASSERT_NE(main, pictures.end());
    std::string error;
    const CairoSurface changed = render(*main, {"--set", "6=0.9665"}, error);
    ASSERT_NE(changed, nullptr) << error;
    const CairoSurface stored = committed(main->file);
    ASSERT_NE(stored, nullptr);
    EXPECT_GT(largestBlockDifference(changed.get(), stored.get()).amount, tolerance);
}

} // namespace
} // namespace norvik::snapshot
