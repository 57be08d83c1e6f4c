#pragma once

// Renders one editor frame into a PNG file through the Cairo canvas.

#include "editor_snapshot/snapshot_options.h"

#include <string>

namespace norvik {
class CairoBacking;
}

namespace norvik::snapshot {

// Draws surface into backing as the editor window of width x height would, over the
// artwork in folder when given (which must then hold all six images).
bool renderFrame(const Surface& surface, const Options& options, CairoBacking& backing, std::string& error);

// The whole snapshot: model, frame and PNG file.
bool writeSnapshot(const Options& options, std::string& error);

} // namespace norvik::snapshot
