#include "panel_pixels.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace ambvst::testing {

namespace fs = std::filesystem;

int differing(const Pixels& a, const Pixels& b) {
    if (a.width != b.width || a.height != b.height) return std::max(a.width * a.height, b.width * b.height);
    int count = 0;
    for (std::size_t i = 0; i < a.values.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            const int pa = static_cast<int>((a.values[i] >> shift) & 0xFF);
            const int pb = static_cast<int>((b.values[i] >> shift) & 0xFF);
            if (std::abs(pa - pb) > pixelTolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

Pixels readPng(const fs::path& file) {
    Pixels p;
    cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        p.width = cairo_image_surface_get_width(image);
        p.height = cairo_image_surface_get_height(image);
        const int stride = cairo_image_surface_get_stride(image) / 4;
        const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image));
        for (int y = 0; y < p.height; ++y) {
            for (int x = 0; x < p.width; ++x) p.values.push_back(data[y * stride + x] & 0xFFFFFFu);
        }
    }
    cairo_surface_destroy(image);
    return p;
}

void writePng(const Pixels& p, const fs::path& file) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, p.width, p.height);
    const int stride = cairo_image_surface_get_stride(image) / 4;
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(image));
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) data[y * stride + x] = p.at(x, y);
    }
    cairo_surface_mark_dirty(image);
    cairo_surface_write_to_png(image, file.c_str());
    cairo_surface_destroy(image);
}

Pixels snapshot(int width, int height, const std::string& arguments) {
    const fs::path file = fs::temp_directory_path() / ("linux_view_snapshot_" + std::to_string(getpid()) + ".png");
    const std::string command = std::string(NORVIK_SNAPSHOT_PROGRAM) + " --out '" + file.string() + "' --size " +
                                std::to_string(width) + "x" + std::to_string(height) + " " + arguments;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Pixels p = readPng(file);
    fs::remove(file);
    return p;
}

} // namespace ambvst::testing
