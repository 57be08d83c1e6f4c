#include "norvik/windows/windows_canvas.h"
#include "support/canvas_contract.h"
#include "support/panel_labels_contract.h"
#include "windows_test_support.h"

#include <memory>

namespace norvik::testing {
namespace {

class WindowsBackend final : public CanvasBackend {
public:
    void reset(ArtworkSet images) override {
        canvas_.reset();
        backing_ = std::make_unique<WindowsBacking>();
        artwork_ = testWindowsArtwork(images);
    }

    Canvas& frame(int width, int height) override {
        canvas_.reset();
        canvas_ = std::make_unique<WindowsCanvas>(nullptr, width, height, artwork_, backing_.get());
        canvas_->begin(width, height, logicalWidth, logicalHeight);
        return *canvas_;
    }

    std::uint32_t pixel(int x, int y) override { return backing_->pixel(x, y); }

private:
    const WindowsArtwork* artwork_ = nullptr;
    std::unique_ptr<WindowsBacking> backing_ = std::make_unique<WindowsBacking>();
    std::unique_ptr<WindowsCanvas> canvas_;
};

std::unique_ptr<CanvasBackend> makeWindowsBackend() { return std::make_unique<WindowsBackend>(); }

INSTANTIATE_TEST_SUITE_P(Windows, CanvasContract, ::testing::Values(&makeWindowsBackend));
INSTANTIATE_TEST_SUITE_P(Windows, PanelLabels, ::testing::Values(&makeWindowsBackend));

} // namespace
} // namespace norvik::testing
