/*
 * Sets up one block of pixel memory that GDI, GDI+ and plain reads share. The constructor stops at
 * the first step that fails, and graphics_ comes last, so its presence marks the whole chain as
 * complete. Reads through pixel() flush both drawing queues first.
 */
#include "norvik/windows/windows_pixels.h"

namespace norvik {

WindowsPixels::WindowsPixels(int width, int height) : width_(width), height_(height) {
    if (width < 1 || height < 1) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    dc_ = CreateCompatibleDC(nullptr);
    if (dc_ == nullptr) return;
    void* memory = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (bitmap_ == nullptr || memory == nullptr) return;
    bits_ = static_cast<std::uint32_t*>(memory);
    // Keeps the context's original bitmap: GDI cannot properly delete a bitmap that is still
    // selected, so the destructor puts this one back first.
    previous_ = SelectObject(dc_, bitmap_);
    graphics_ = std::make_unique<Gdiplus::Graphics>(dc_);
    if (graphics_->GetLastStatus() != Gdiplus::Ok) graphics_.reset();
}

WindowsPixels::~WindowsPixels() {
    graphics_.reset();
    if (dc_ != nullptr && previous_ != nullptr) SelectObject(dc_, previous_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
}

void WindowsPixels::flush() const {
    if (graphics_) graphics_->Flush(Gdiplus::FlushIntentionSync);
    GdiFlush();
}

std::uint32_t WindowsPixels::pixel(int x, int y) const {
    if (!valid() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    flush();
    // Rows of 32-bit pixels need no padding, so in a bitmap 10 wide, (3, 2) is element 2 * 10 + 3
    // = 23.
    return 0xFF000000u | (bits_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] & 0x00FFFFFFu);
}

} // namespace norvik
