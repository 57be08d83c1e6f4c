#include "norvik/editor/titanium_elements.h"

namespace norvik::paint {

namespace {

constexpr std::size_t longLabel = 7;

} // namespace

void titaniumReadout(Canvas& canvas, Rect r, const std::string& text, float size) {
    canvas.box(r, 2.0f, 0xff020406u, 0xff090d10u, 0xff8c9599u);
    canvas.text(text, r, size, titaniumInk, false, alignCentre);
}

void titaniumButton(Canvas& canvas, Rect r, const std::string& label, bool active) {
    titaniumButton(canvas, r, label, active, active ? titaniumAccent : titaniumInk);
}

void titaniumButton(Canvas& canvas, Rect r, const std::string& label, bool active, std::uint32_t labelColour) {
    canvas.image(plateImage, r);
    if (active) {
        canvas.box({r.x + 2.0f, r.y + 2.0f, r.w - 4.0f, r.h - 4.0f}, 2.0f, 0x335fb3ecu, 0x112c6f9cu, titaniumAccent);
        canvas.line(r.x + 3.0f, r.y + 3.0f, r.x + r.w - 3.0f, r.y + 3.0f, titaniumInk, 1.0f);
    }
    canvas.text(label, r, titaniumButtonLabelSize, labelColour, false, alignCentre);
}

void titaniumSelectorLabel(Canvas& canvas, Rect r, const std::string& label) {
    const float size = label.size() >= longLabel ? 17.0f : 22.0f;
    canvas.text(label, r, size, titaniumInk, false, alignLeft);
}

void titaniumChevron(Canvas& canvas, float x0, float layerTop) {
    canvas.line(x0, layerTop + 24.0f, x0 + 5.0f, layerTop + 28.0f, titaniumAccent, 2.0f);
    canvas.line(x0 + 5.0f, layerTop + 28.0f, x0 + 10.0f, layerTop + 24.0f, titaniumAccent, 2.0f);
}

} // namespace norvik::paint
