#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// Logical panel size; every canvas letterboxes this area onto its device surface.
inline constexpr float logicalWidth = 1600.0f;
inline constexpr float logicalHeight = 800.0f;

// Panel artwork size in pixels and its single-precision mapping to logical units.
inline constexpr int artworkWidth = 1774;
inline constexpr int artworkHeight = 887;
inline constexpr float artworkToLogical = 1600.0f / 1774.0f;  // 0.90191656f

// Cleared colour of the empty panel, under the background artwork.
inline constexpr std::uint32_t panelClearColour = 0xFF080B0Du;

// Layer ids up to this value are remembered with their content key.
inline constexpr std::uint32_t rememberedLayers = 128;

// Highest valid image slot; ids above it are invalid.
inline constexpr std::uint32_t imageSlots = 16;

// A rectangle in logical units. Containment is inclusive on all four edges.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    bool contains(float px, float py) const { return x <= px && px <= x + w && y <= py && py <= y + h; }
};

// Colours are 0xAARRGGBB, not premultiplied; alpha 0 means "not drawn".
constexpr bool visible(std::uint32_t colour) { return colour >= 0x01000000u; }

// Text alignment values of Canvas::text.
enum TextAlign : int { alignLeft = 0, alignCentre = 1, alignRight = 2 };

// The drawing contract of the editor. The slot order of the virtual functions is
// part of the contract; keep it.
class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void begin(int width, int height, float logicalW, float logicalH) = 0;
    virtual void box(Rect r, float radius, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) = 0;
    virtual void line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width) = 0;
    virtual void text(const std::string& utf8, Rect r, float size, std::uint32_t colour, bool bold, int align) = 0;
    virtual void ellipse(Rect r, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) = 0;
    virtual void arc(Rect r, float startDegrees, float sweepDegrees, std::uint32_t colour, float width) = 0;
    virtual bool image(std::uint32_t id, Rect r) = 0;
    virtual bool scene(std::uint32_t id) = 0;
    virtual bool layer(std::uint32_t id, Rect r, std::uint64_t key) = 0;
    virtual void endLayer() = 0;
};

// Device mapping shared by the backends: uniform scale, centred (letterboxed).
struct DeviceMapping {
    float scale = 1.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;

    static DeviceMapping forSurface(int width, int height, float logicalW = logicalWidth,
                                    float logicalH = logicalHeight);
    float x(float logicalX) const { return logicalX * scale + offsetX; }
    float y(float logicalY) const { return logicalY * scale + offsetY; }
    float length(float logicalLength) const { return logicalLength * scale; }
};

// Whether all four fields are finite, and whether the rect also has an area.
bool isFinite(Rect r);
bool hasArea(Rect r);

// A device coordinate as a whole pixel, kept far inside the int range.
int pixelCoordinate(double v);

// Device pixels [left, right) x [top, bottom) that a layer restores from the base image:
// r grown by two pixels on every side, rounded outwards and clipped to the surface, so
// that anti-aliased edges drawn last time vanish too.
struct PixelBounds {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
PixelBounds layerRestoreBounds(const DeviceMapping& m, Rect r, int width, int height);

// Corner diameter of Canvas::box: min(w, h, 2 radius), never below 0.01.
float cornerDiameter(Rect r, float radius);

// Forwards to a wrapped canvas after converting artwork pixels to logical units.
class ReferenceCanvas final : public Canvas {
public:
    explicit ReferenceCanvas(Canvas& target) : target_(target) {}

    void begin(int width, int height, float logicalW, float logicalH) override;
    void box(Rect r, float radius, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) override;
    void line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width) override;
    void text(const std::string& utf8, Rect r, float size, std::uint32_t colour, bool bold, int align) override;
    void ellipse(Rect r, std::uint32_t top, std::uint32_t bottom, std::uint32_t outline) override;
    void arc(Rect r, float startDegrees, float sweepDegrees, std::uint32_t colour, float width) override;
    bool image(std::uint32_t id, Rect r) override;
    bool scene(std::uint32_t id) override;
    bool layer(std::uint32_t id, Rect r, std::uint64_t key) override;
    void endLayer() override;

    static Rect convert(Rect r);

private:
    Canvas& target_;
};

} // namespace norvik
