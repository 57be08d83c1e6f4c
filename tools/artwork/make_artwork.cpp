// Paints the six panel artwork images and writes them as PNG files into a folder:
//
//   make_artwork <folder>
//
// The committed images in resource/ are made with `cmake --build <build> --target artwork`.

#include "artwork/artwork_images.h"

#include <filesystem>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_artwork <folder>\n";
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::cerr << "make_artwork: cannot create " << folder.string() << ": " << ec.message() << "\n";
        return 1;
    }
    std::string error;
    if (!norvik::artwork::writeImages(folder, error)) {
        std::cerr << "make_artwork: " << error << "\n";
        return 1;
    }
    return 0;
}
