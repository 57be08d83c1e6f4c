#include "norvik/cairo/cairo_canvas.h"
#include "support/canvas_contract.h"
#include "support/panel_labels_contract.h"
#include "test_artwork.h"

#include <memory>

namespace norvik::testing {
namespace {

class CairoBackend final : public CanvasBackend {
public:
    void reset(ArtworkSet images) override {
        canvas_.reset();
        backing_ = std::make_unique<CairoBacking>();
        artwork_ = testCairoArtwork(images);
    }

    Canvas& frame(int width, int height) override {
        canvas_.reset();
        canvas_ = std::make_unique<CairoCanvas>(width, height, artwork_, backing_.get());
        canvas_->begin(width, height, logicalWidth, logicalHeight);
        return *canvas_;
    }

    std::uint32_t pixel(int x, int y) override { return backing_->pixel(x, y); }

private:
    const CairoArtwork* artwork_ = nullptr;
    std::unique_ptr<CairoBacking> backing_ = std::make_unique<CairoBacking>();
    std::unique_ptr<CairoCanvas> canvas_;
};

std::unique_ptr<CanvasBackend> makeCairoBackend() { return std::make_unique<CairoBackend>(); }

INSTANTIATE_TEST_SUITE_P(Cairo, CanvasContract, ::testing::Values(&makeCairoBackend));
INSTANTIATE_TEST_SUITE_P(Cairo, PanelLabels, ::testing::Values(&makeCairoBackend));

} // namespace
} // namespace norvik::testing
