#include "windows_test_support.h"

#include "norvik/windows/gdiplus_session.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace norvik::testing {

namespace {

std::map<ArtworkSet, std::unique_ptr<WindowsArtwork>>& artworkCache() {
    static std::map<ArtworkSet, std::unique_ptr<WindowsArtwork>> cache;
    return cache;
}

class GdiplusEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        session_ = std::make_unique<GdiplusSession>();
        ASSERT_TRUE(session_->running());
    }
    void TearDown() override {
        artworkCache().clear();
        session_.reset();
    }

private:
    std::unique_ptr<GdiplusSession> session_;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new GdiplusEnvironment);

CLSID pngEncoder() {
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) throw std::runtime_error("no encoders");
    std::vector<std::byte> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    Gdiplus::GetImageEncoders(count, bytes, encoders);
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) == L"image/png") return encoders[i].Clsid;
    }
    throw std::runtime_error("no PNG encoder");
}

} // namespace

std::span<const std::byte> testResource(std::uint32_t id) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(self, MAKEINTRESOURCEW(WindowsArtwork::firstResource + static_cast<int>(id)),
                                MAKEINTRESOURCEW(10));
    if (found == nullptr) throw std::runtime_error("test resource missing");
    const void* bytes = LockResource(LoadResource(self, found));
    return {static_cast<const std::byte*>(bytes), SizeofResource(self, found)};
}

const WindowsArtwork* testWindowsArtwork(ArtworkSet images) {
    if (images == noArtwork) return nullptr;
    auto& cache = artworkCache();
    auto found = cache.find(images);
    if (found != cache.end()) return found->second.get();
    std::unique_ptr<WindowsArtwork> artwork;
    if (images == fullArtwork) {
        artwork = std::make_unique<WindowsArtwork>(GetModuleHandleW(nullptr));
    } else {
        artwork = std::make_unique<WindowsArtwork>();
        for (std::uint32_t id = 0; id < WindowsArtwork::imageCount; ++id) {
            if ((images & (1u << id)) == 0) continue;
            const std::span<const std::byte> png = testResource(id);
            artwork->load(id, png.data(), png.size());
        }
    }
    return cache.emplace(images, std::move(artwork)).first->second.get();
}

std::vector<std::byte> encodePng(Gdiplus::Bitmap& bitmap) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) throw std::runtime_error("no stream");
    const CLSID encoder = pngEncoder();
    std::vector<std::byte> bytes;
    if (bitmap.Save(stream, &encoder, nullptr) == Gdiplus::Ok) {
        HGLOBAL memory = nullptr;
        GetHGlobalFromStream(stream, &memory);
        STATSTG stat{};
        stream->Stat(&stat, STATFLAG_NONAME);
        const auto* data = static_cast<const std::byte*>(GlobalLock(memory));
        bytes.assign(data, data + stat.cbSize.QuadPart);
        GlobalUnlock(memory);
    }
    stream->Release();
    return bytes;
}

bool writePng(const WindowsPixels& pixels, const std::filesystem::path& path) {
    if (!pixels.valid()) return false;
    pixels.flush();
    // The surface's alpha byte means nothing; the file shows the opaque panel.
    Gdiplus::Bitmap view(pixels.width(), pixels.height(), pixels.width() * 4, PixelFormat32bppRGB,
                         reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(pixels.bits())));
    const CLSID encoder = pngEncoder();
    return view.Save(path.wstring().c_str(), &encoder, nullptr) == Gdiplus::Ok;
}

std::uint32_t rawPixel(Gdiplus::Bitmap& bitmap, int x, int y) {
    Gdiplus::BitmapData data{};
    const Gdiplus::Rect area(x, y, 1, 1);
    if (bitmap.LockBits(&area, Gdiplus::ImageLockModeRead, bitmap.GetPixelFormat(), &data) != Gdiplus::Ok) return 0;
    const std::uint32_t value = *static_cast<const std::uint32_t*>(data.Scan0);
    bitmap.UnlockBits(&data);
    return value;
}

} // namespace norvik::testing
