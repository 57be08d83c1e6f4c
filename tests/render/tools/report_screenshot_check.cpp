// Checks what a browser made of a report page: its screenshot (PNG) shows every chart's
// colours, the series drawn across the charts' width, and its print (PDF) fits a few
// pages.
//   report_screenshot_check SHOT.png PRINT.pdf
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

// A pixel's hue in degrees and its saturation (0 to 1), from 8-bit RGB.
void hueOf(int r, int g, int b, double& hue, double& saturation) {
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    saturation = high ? static_cast<double>(high - low) / high : 0;
    if (high == low) {
        hue = 0;
        return;
    }
    const double d = high - low;
    if (high == r)
        hue = 60 * std::fmod((g - b) / d + 6, 6.0);
    else if (high == g)
        hue = 60 * ((b - r) / d + 2);
    else
        hue = 60 * ((r - g) / d + 4);
}

struct Family {
    const char* name;   // the chart style it stands for
    double from, to;    // hue range, degrees
    long pixels = 0;
    int left = 1 << 30, right = -1;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: report_screenshot_check SHOT.png PRINT.pdf\n");
        return 2;
    }
    cairo_surface_t* image = cairo_image_surface_create_from_png(argv[1]);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    // The page's series colours: input blue, output orange, gain reduction red.
    Family families[] = {{"input", 200, 225}, {"output", 15, 35}, {"reduction", 348, 360}};
    long ink = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
            if (r + g + b < 3 * 235)
                ++ink;
            double hue = 0, saturation = 0;
            hueOf(r, g, b, hue, saturation);
            if (saturation < 0.4)
                continue;
            for (auto& family : families) {
                if (hue >= family.from && hue < family.to) {
                    ++family.pixels;
                    family.left = std::min(family.left, x);
                    family.right = std::max(family.right, x);
                }
            }
        }
    }
    cairo_surface_destroy(image);
    int failures = 0;
    std::printf("screenshot %d x %d, %.1f %% ink\n", width, height, 100.0 * ink / (static_cast<double>(width) * height));
    if (ink < width * height / 50) {
        std::printf("FAIL: the page is nearly blank\n");
        ++failures;
    }
    for (const auto& family : families) {
        const double span = family.right >= family.left ? static_cast<double>(family.right - family.left) / width : 0;
        std::printf("%-10s %7ld pixels across %.0f %% of the width\n", family.name, family.pixels, 100 * span);
        // Each series runs across its chart: most of the page's width.
        if (family.pixels < 2000 || span < 0.6) {
            std::printf("FAIL: the %s series is not drawn across its charts\n", family.name);
            ++failures;
        }
    }

    std::ifstream pdf(argv[2], std::ios::binary);
    const std::string print(std::istreambuf_iterator<char>(pdf), {});
    std::smatch count;
    const std::regex pages("/Type\\s*/Pages\\b[^>]*?/Count\\s+([0-9]+)|/Count\\s+([0-9]+)[^>]*?/Type\\s*/Pages\\b");
    if (!std::regex_search(print, count, pages)) {
        std::printf("FAIL: %s holds no page tree\n", argv[2]);
        ++failures;
    } else {
        const int n = std::stoi(count[1].matched ? count[1].str() : count[2].str());
        std::printf("print: %d pages\n", n);
        if (n < 1 || n > 3) {
            std::printf("FAIL: the print takes %d pages (1 to 3 expected)\n", n);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
