#include "norvik/editor/overlay_widgets.h"

#include <cstdint>

namespace norvik {

namespace {

struct ButtonLook {
    std::uint32_t top;
    std::uint32_t bottom;
    std::uint32_t outline;
    std::uint32_t highlight;
    std::uint32_t label;
    float labelOffsetY;
};

constexpr ButtonLook normalLook{0xFF344044u, 0xFF0B1012u, 0xFFA0AAA5u, 0xFFD6D4C4u, 0xFFE8E7DEu, 0.0f};
constexpr ButtonLook litLook{0xFF554626u, 0xFF14191Au, 0xFFD4EFFFu, 0xFFD6D4C4u, 0xFFD4EFFFu, -1.0f};
constexpr ButtonLook disabledLook{0xFF344044u, 0xFF0B1012u, 0xFF485052u, 0xFF59605Fu, 0xFF697678u, 0.0f};

const ButtonLook& lookOf(ButtonState state) {
    switch (state) {
    case ButtonState::lit:
        return litLook;
    case ButtonState::disabled:
        return disabledLook;
    case ButtonState::normal:
        break;
    }
    return normalLook;
}

constexpr float buttonRadius = 4.0f;
constexpr float buttonLabelSize = 14.0f;
constexpr std::uint32_t buttonShadowTop = 0xFF05090Au;
constexpr std::uint32_t buttonShadowBottom = 0xFF020506u;
constexpr std::uint32_t buttonShadowOutline = 0xFF030506u;
constexpr std::uint32_t buttonShade = 0xFF080D0Eu;

constexpr float fieldRadius = 2.0f;
constexpr float fieldTextSize = 17.0f;
constexpr std::uint32_t fieldTop = 0xFF070C0Fu;
constexpr std::uint32_t fieldBottom = 0xFF172226u;
constexpr std::uint32_t fieldOutline = 0xFFB2B9A7u;
constexpr std::uint32_t fieldText = 0xFFD4EFFFu;

constexpr Rect frameShadow{359.0f, 185.0f, 850.0f, 450.0f};
constexpr Rect frameBody{355.0f, 178.0f, 850.0f, 450.0f};
constexpr Rect frameTitle{380.0f, 187.0f, 710.0f, 31.0f};
constexpr Rect closeButton{1120.0f, 187.0f, 64.0f, 31.0f};
constexpr std::uint32_t titleColour = 0xFFE8E7DEu;

} // namespace

void drawRaisedButton(Canvas& canvas, Rect r, ButtonState state, const std::string& label) {
    const ButtonLook& look = lookOf(state);
    canvas.box(Rect{r.x + 1.0f, r.y + 3.0f, r.w, r.h}, buttonRadius, buttonShadowTop, buttonShadowBottom,
               buttonShadowOutline);
    canvas.box(r, buttonRadius, look.top, look.bottom, look.outline);
    const float left = r.x + 5.0f;
    const float right = r.x + r.w - 5.0f;
    canvas.line(left, r.y + 2.0f, right, r.y + 2.0f, look.highlight, 1.0f);
    canvas.line(left, r.y + r.h - 2.0f, right, r.y + r.h - 2.0f, buttonShade, 1.0f);
    canvas.text(label, Rect{r.x, r.y + look.labelOffsetY, r.w, r.h}, buttonLabelSize, look.label, false,
                alignCentre);
}

void drawValueField(Canvas& canvas, Rect r, const std::string& text) {
    canvas.box(r, fieldRadius, fieldTop, fieldBottom, fieldOutline);
    canvas.text(text, r, fieldTextSize, fieldText, false, alignCentre);
}

void drawOverlayFrame(Canvas& canvas, const std::string& title) {
    static const std::string close = "CLOSE";
    canvas.box(frameShadow, 10.0f, 0xFF030506u, 0xFF030506u, 0xFF010203u);
    canvas.box(frameBody, 9.0f, 0xFF334044u, 0xFF080D0Fu, 0xFFA4B4BEu);
    canvas.line(365.0f, 181.0f, 1195.0f, 181.0f, 0x99FFFFFFu, 1.0f);
    canvas.text(title, frameTitle, 20.0f, titleColour, true, alignLeft);
    drawRaisedButton(canvas, closeButton, ButtonState::normal, close);
}

} // namespace norvik
