#include "norvik/windows/windows_artwork.h"

#include <cstring>

namespace norvik {

namespace {

// A COM stream over a movable global copy of size bytes; the stream frees the memory
// when it is released. Null when any step fails.
IStream* streamOver(const void* data, std::size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (memory == nullptr) return nullptr;
    void* target = GlobalLock(memory);
    if (target == nullptr) {
        GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(target, data, size);
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream)) || stream == nullptr) {
        GlobalFree(memory);
        return nullptr;
    }
    return stream;
}

} // namespace

WindowsArtwork::WindowsArtwork(HINSTANCE module) {
    const LPCWSTR rawData = MAKEINTRESOURCEW(10);  // RT_RCDATA, in its wide form
    for (std::uint32_t id = 0; id < imageCount; ++id) {
        HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(firstResource + static_cast<int>(id)), rawData);
        if (found == nullptr) continue;
        HGLOBAL resource = LoadResource(module, found);
        const DWORD size = SizeofResource(module, found);
        const void* bytes = resource != nullptr ? LockResource(resource) : nullptr;
        if (bytes == nullptr || size == 0) continue;
        load(id, bytes, size);
    }
}

bool WindowsArtwork::load(std::uint32_t id, const void* data, std::size_t size) {
    if (id >= imageSlots) return false;
    slots_[id].reset();
    if (data == nullptr || size == 0 || size > 0xFFFFFFFFu) return false;

    IStream* stream = streamOver(data, size);
    if (stream == nullptr) return false;
    {
        // The decoded bitmap reads from the stream for as long as it lives; the
        // premultiplied clone owns its pixels, so neither the decoded bitmap nor the
        // stream is kept.
        Gdiplus::Bitmap decoded(stream);
        if (decoded.GetLastStatus() == Gdiplus::Ok) {
            const INT width = static_cast<INT>(decoded.GetWidth());
            const INT height = static_cast<INT>(decoded.GetHeight());
            std::unique_ptr<Gdiplus::Bitmap> clone(
                width > 0 && height > 0 ? decoded.Clone(0, 0, width, height, PixelFormat32bppPARGB) : nullptr);
            if (clone && clone->GetLastStatus() == Gdiplus::Ok) slots_[id] = std::move(clone);
        }
    }
    stream->Release();
    return slots_[id] != nullptr;
}

Gdiplus::Bitmap* WindowsArtwork::slot(std::uint32_t id) const { return id < imageSlots ? slots_[id].get() : nullptr; }

bool WindowsArtwork::complete() const {
    for (std::uint32_t id = 0; id < imageCount; ++id) {
        if (!has(id)) return false;
    }
    return true;
}

} // namespace norvik
