#pragma once

#include "norvik/windows/gdiplus_headers.h"

#include <cstdint>
#include <memory>

namespace norvik {

// One 32-bit top-down device-independent bitmap with a memory device context and a
// GDI+ graphics object drawing on it. GDI (BitBlt, StretchBlt) and GDI+ both work on
// the same pixels; flush the graphics before GDI reads what GDI+ drew.
class WindowsPixels {
public:
    WindowsPixels(int width, int height);
    ~WindowsPixels();
    WindowsPixels(const WindowsPixels&) = delete;
    WindowsPixels& operator=(const WindowsPixels&) = delete;

    // False when the bitmap or its device context could not be created; the object
    // then has no graphics and no pixels.
    bool valid() const { return graphics_ != nullptr; }

    HDC dc() const { return dc_; }
    Gdiplus::Graphics* graphics() const { return graphics_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }

    // Finishes pending GDI+ and GDI drawing, so that bits() shows it.
    void flush() const;

    // Rows of width pixels, top row first, each pixel 0x00RRGGBB in its low bytes
    // (the high byte carries no meaning for GDI); null when not valid.
    const std::uint32_t* bits() const { return valid() ? bits_ : nullptr; }
    // The pixel at (x, y) as opaque 0xFFRRGGBB; 0 outside the bitmap or when not valid.
    std::uint32_t pixel(int x, int y) const;

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    std::unique_ptr<Gdiplus::Graphics> graphics_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace norvik
