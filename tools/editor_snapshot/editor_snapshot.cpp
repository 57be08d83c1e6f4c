// Renders the editor for given settings and meter values into a PNG file, with or
// without the panel artwork; `editor_snapshot --help` lists the options.

#include "editor_snapshot/snapshot_options.h"
#include "editor_snapshot/snapshot_render.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

void listControls() {
    const norvik::Surface surface;
    for (std::size_t i = 0; i < surface.controls.size(); ++i) {
        const norvik::Control& c = surface.controls[i];
        std::printf("%3zu  page %d  id %5d  {%.1f, %.1f, %.1f, %.1f}  %s\n", i, c.page, c.id, c.rect.x, c.rect.y,
                    c.rect.w, c.rect.h, c.hint);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << norvik::snapshot::usage();
            return 0;
        }
    }
    std::string error;
    const auto options = norvik::snapshot::parseOptions(args, error);
    if (!options) {
        std::cerr << "editor_snapshot: " << error << "\n" << norvik::snapshot::usage();
        return 2;
    }
    if (options->listControls) {
        listControls();
        return 0;
    }
    if (!norvik::snapshot::writeSnapshot(*options, error)) {
        std::cerr << "editor_snapshot: " << error << "\n";
        return 1;
    }
    return 0;
}
