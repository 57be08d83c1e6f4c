#include "norvik/windows/windows_canvas.h"
#include "norvik/windows/windows_font.h"
#include "norvik/windows/windows_text.h"
#include "windows_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace norvik::testing {
namespace {

// GDI+'s generic sans-serif family, asked directly.
std::wstring genericSansSerif() {
    Gdiplus::GpFontFamily* family = nullptr;
    if (Gdiplus::DllExports::GdipGetGenericFontFamilySansSerif(&family) != Gdiplus::Ok) return {};
    WCHAR name[LF_FACESIZE] = {};
    Gdiplus::DllExports::GdipGetFamilyName(family, name, LANG_NEUTRAL);
    Gdiplus::DllExports::GdipDeleteFontFamily(family);
    return name;
}

bool installed(const wchar_t* family) { return Gdiplus::FontFamily(family).IsAvailable() != FALSE; }

TEST(PanelFont, IsTheDesignedFamilyWhereInstalledAndTheGenericSansSerifElsewhere) {
    const std::wstring generic = genericSansSerif();
    ASSERT_FALSE(generic.empty()) << "the system has a generic sans-serif family";
    const std::unique_ptr<Gdiplus::Font> font = createPanelFont(14.0f, false);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(fontFamilyName(font.get()), installed(panelFamily) ? std::wstring(panelFamily) : generic);
    EXPECT_EQ(font->GetUnit(), Gdiplus::UnitPixel);
    EXPECT_FLOAT_EQ(font->GetSize(), 14.0f);

    const std::unique_ptr<Gdiplus::Font> missing = createPanelFont(14.0f, true, L"Norvik No Such Family");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(fontFamilyName(missing.get()), generic);
    EXPECT_EQ(missing->GetStyle() & Gdiplus::FontStyleBold, Gdiplus::FontStyleBold);
}

TEST(PanelFont, AnInstalledFamilyIsKept) {
    // Any installed family other than the generic one.
    const std::wstring generic = genericSansSerif();
    Gdiplus::InstalledFontCollection collection;
    const INT count = collection.GetFamilyCount();
    ASSERT_GT(count, 0);
    std::vector<Gdiplus::FontFamily> families(static_cast<std::size_t>(count));
    INT found = 0;
    collection.GetFamilies(count, families.data(), &found);
    std::wstring other;
    for (INT i = 0; i < found && other.empty(); ++i) {
        WCHAR name[LF_FACESIZE] = {};
        families[static_cast<std::size_t>(i)].GetFamilyName(name);
        if (name != generic && families[static_cast<std::size_t>(i)].IsStyleAvailable(Gdiplus::FontStyleRegular)) {
            other = name;
        }
    }
    if (other.empty()) GTEST_SKIP() << "only the generic family is installed";
    const std::unique_ptr<Gdiplus::Font> font = createPanelFont(20.0f, false, other.c_str());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(fontFamilyName(font.get()), other);
}

TEST(PanelFont, SizesThatCannotBeSetGiveNoFont) {
    for (const float bad : {0.0f, -1.0f, NAN, INFINITY}) EXPECT_EQ(createPanelFont(bad, false), nullptr) << bad;
}

// Wine and Windows before 10 have no "Bahnschrift": the read-outs must still show.
TEST(PanelFont, TextDrawsWhereverThePanelFamilyIsMissing) {
    WindowsBacking store;
    WindowsCanvas canvas(nullptr, 800, 400, nullptr, &store);
    canvas.begin(800, 400, logicalWidth, logicalHeight);
    canvas.scene(0);
    canvas.text("-12.5 dB", {100, 100, 400, 60}, 30, 0xFFFFFFFFu, false, alignLeft);
    int ink = 0;
    for (int y = 40; y < 90; ++y) {
        for (int x = 40; x < 260; ++x) ink += store.pixel(x, y) != panelClearColour ? 1 : 0;
    }
    EXPECT_GT(ink, 40);
}

TEST(PanelText, EndsAtNulKeepsOneLineAndReplacesMalformedBytes) {
    struct Case {
        std::string utf8;
        std::wstring wide;
    };
    const std::vector<Case> cases = {
        {"THRESHOLD", L"THRESHOLD"},
        {"-12.5 dB", L"-12.5 dB"},
        {"\xC2\xB5s \xE2\x80\x93 \xF0\x9F\x8E\x9A", L"\u00B5s \u2013 \U0001F39A"},
        {std::string("AB\0CD", 5), L"AB"},
        {std::string("\0AB", 3), L""},
        {"A\r\nB\nC", L"A  B C"},
        {"A\xFF" "B", L"A\uFFFDB"},
        {"", L""},
    };
    for (const Case& k : cases) EXPECT_EQ(panelText(k.utf8), k.wide) << k.utf8;
}

class FitWithEllipsis : public ::testing::Test {
protected:
    void SetUp() override {
        pixels_ = std::make_unique<WindowsPixels>(64, 64);
        font_ = createPanelFont(20.0f, false);
        ASSERT_NE(font_, nullptr);
        format_.SetFormatFlags(Gdiplus::StringFormatFlagsNoWrap);
    }
    float width(const std::wstring& text) {
        Gdiplus::RectF box;
        pixels_->graphics()->MeasureString(text.c_str(), static_cast<INT>(text.size()), font_.get(),
                                           Gdiplus::PointF(0, 0), &format_, &box);
        return box.Width;
    }
    std::wstring fit(const std::wstring& text, float w) {
        return fitWithEllipsis(*pixels_->graphics(), text, *font_, format_, w);
    }

    std::unique_ptr<WindowsPixels> pixels_;
    std::unique_ptr<Gdiplus::Font> font_;
    Gdiplus::StringFormat format_;
};

TEST_F(FitWithEllipsis, KeepsWhatFitsAndShortensTheRestToTheLongestFittingBeginning) {
    const std::wstring text = L"OUTPUT CEILING";
    EXPECT_EQ(fit(text, width(text)), text);
    EXPECT_EQ(fit(text, 10000.0f), text);

    const float w = width(text) * 0.6f;
    const std::wstring shown = fit(text, w);
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back(), L'\u2026');
    EXPECT_EQ(text.rfind(shown.substr(0, shown.size() - 1), 0), 0u) << "a beginning of the text";
    EXPECT_LE(width(shown), w);
    // One more character would not fit.
    const std::wstring longer = text.substr(0, shown.size()) + L'\u2026';
    EXPECT_GT(width(longer), w);
}

TEST_F(FitWithEllipsis, DropsSpacesBeforeTheEllipsisAndNeverSplitsASurrogatePair) {
    const std::wstring spaced = L"ATTACK    RELEASE";
    const std::wstring shown = fit(spaced, width(L"ATTACK   \u2026"));
    EXPECT_EQ(shown, L"ATTACK\u2026");

    const std::wstring pairs = L"\U0001F39A\U0001F39A\U0001F39A\U0001F39A\U0001F39A\U0001F39A";
    for (float w = 0.0f; w < width(pairs); w += 3.0f) {
        const std::wstring cut = fit(pairs, w);
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(cut.back(), L'\u2026');
        EXPECT_EQ(cut.size() % 2, 1u) << "whole pairs and the ellipsis, at width " << w;
    }
    EXPECT_EQ(fit(L"MMMM", 0.0f), L"\u2026") << "nothing fits: the ellipsis alone";
}

} // namespace
} // namespace norvik::testing
