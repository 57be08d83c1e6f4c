/*
 * Ties GDI+ start-up to this object's lifetime; a token of 0 marks a failed start, which skips
 * shutdown.
 */
#include "norvik/windows/gdiplus_session.h"

namespace norvik {

GdiplusSession::GdiplusSession() {
    Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback
    if (Gdiplus::GdiplusStartup(&token_, &input, nullptr) != Gdiplus::Ok) token_ = 0;
}

GdiplusSession::~GdiplusSession() {
    if (token_ != 0) Gdiplus::GdiplusShutdown(token_);
}

} // namespace norvik
