#pragma once

#include "norvik/windows/gdiplus_headers.h"

namespace norvik {

// Keeps GDI+ running for as long as it lives. Every GDI+ object of the drawing
// backend must be created after a session started and destroyed before it ends.
class GdiplusSession {
public:
    GdiplusSession();
    ~GdiplusSession();
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;

    // False when start-up failed; nothing may then use GDI+.
    bool running() const { return token_ != 0; }

private:
    ULONG_PTR token_ = 0;
};

} // namespace norvik
