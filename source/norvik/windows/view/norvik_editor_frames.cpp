/*
 * Carries a frame from the controller's values to the window. tick() pulls parameters and
 * telemetry into surface_ through synchronize(), applies a changed UI scale, passes the elapsed
 * time on and calls render(), which draws into the backing store and invalidates what changed;
 * paint() then copies pixels from that store. The measured render time feeds back into the repaint
 * period, and holdUntil_ suspends drawing after a resize while paint() stretches the last image.
 */
#include "norvik/windows/view/editor_rules.h"
#include "norvik/windows/view/norvik_editor.h"

#include "ambvst/controller.h"
#include "ambvst/plugin_ids.h"
#include "norvik/dsp/extras.h"
#include "norvik/windows/windows_canvas.h"

#include <algorithm>

namespace ambvst {

namespace {

constexpr std::size_t meteringModeIndex = 19;  // "Metering Peak/RMS"
constexpr std::size_t uiScaleIndex = 20;       // "UI Scale"
constexpr double attenuationRange = 30.0;      // dB of the attenuation meter parameter
constexpr double highestSampleRate = 384000.0;

} // namespace

void NorvikEditor::synchronize() {
    for (std::size_t p = 0; p < surface_.legacyValues.size(); ++p) {
        // The array index doubles as the parameter id, so the order of legacyValues has to match
        // the ids.
        surface_.legacyValues[p] = controller_->getParamNormalized(static_cast<Steinberg::Vst::ParamID>(p));
    }
    for (std::size_t i = 0; i < norvik::extraCount; ++i) {
        surface_.extraValues[i] = controller_->getParamNormalized(norvik::extraIds[i]);
    }

    // These meter values last only until the first telemetry record arrives; from then on the code
    // below replaces them with telemetry or with zeros.
    surface_.inputLevel = {controller_->getParamNormalized(inputLeftMeterId),
                           controller_->getParamNormalized(inputRightMeterId)};
    surface_.attenuationDb = controller_->getParamNormalized(attenuationMeterId) * attenuationRange;
    surface_.outputLevel = {controller_->getParamNormalized(outputLeftMeterId),
                            controller_->getParamNormalized(outputRightMeterId)};
    // A normalised 0.125 stands for 48000 Hz.
    surface_.hostSampleRate = controller_->getParamNormalized(formatRate) * highestSampleRate;
    surface_.hostStereo = controller_->getParamNormalized(formatChannels) >= 0.5;
    surface_.snapshotSlot = controller_->snapshotSlot();

    const std::uint64_t now = GetTickCount64();
    norvik::Telemetry record = norvik::neutralTelemetry();
    // A read that overlapped a write simply waits for the next tick.
    if (controller_->telemetry().read(record) && record.frames != 0 && record.frames != telemetryFrames_) {
        surface_.telemetry = record;
        // Remembering the frame count keeps a repeated read of the same record from renewing
        // telemetryTime_, which is how a silent processor is noticed.
        telemetryFrames_ = record.frames;
        telemetryTime_ = now;
    }

    if (telemetryTime_ == 0) {
        // Nothing ever came: the host's output parameters drive the meters.
        surface_.telemetryFresh = false;
        return;
    }
    // A record 249 ms old still drives the meters, one of 250 ms does not.
    surface_.telemetryFresh = now - telemetryTime_ < telemetryLifetime;
    if (!surface_.telemetryFresh) {
        // The processor stopped sending: the meters come to rest.
        surface_.inputLevel = {};
        surface_.attenuationDb = 0.0;
        surface_.outputLevel = {};
        return;
    }
    const norvik::Telemetry& t = surface_.telemetry;
    const bool rms = surface_.extraValues[meteringModeIndex] >= 0.5;
    surface_.hostSampleRate = t.sampleRate;
    surface_.hostStereo = t.channels == 2;
    const float* input = rms ? t.inputRms : t.inputPeak;
    const float* output = rms ? t.outputRms : t.outputPeak;
    surface_.inputLevel = {input[0], input[1]};
    surface_.outputLevel = {output[0], output[1]};
    surface_.attenuationDb = t.attenuation;
}

void NorvikEditor::tick() {
    const std::uint64_t now = GetTickCount64();
    if (!IsWindowVisible(window_)) {
        // Moving lastTick_ along while hidden keeps the hidden time out of the first step after
        // the window reappears.
        lastTick_ = now;
        if (timerPeriod_ != hiddenPeriod) timer(hiddenPeriod);
        return;
    }
    synchronize();

    // A refused resize leaves uiScale_ as it was, so the next tick asks again.
    const float u = uiScaleFactor(surface_.extraValues[uiScaleIndex]);
    if (u != uiScale_ && resizeForScale(dpiScale_ * u) == Steinberg::kResultOk) uiScale_ = u;

    // The step is capped: after a stall of 2 s the surface is told that 0.25 s passed.
    const double seconds = std::min(static_cast<double>(now - lastTick_) / 1000.0, 0.25);
    surface_.tick(seconds);
    lastTick_ = now;

    // Returning only here means that values and elapsed time keep flowing into the surface during
    // the hold; just the drawing waits.
    if (now < holdUntil_) return;  // a resize is settling
    holdUntil_ = 0;
    render(true);

    // An average render time above 12 ms, or a missing pulse, selects 33 ms instead of 16. The
    // comparison below also brings a window that was hidden back from its 250 ms period.
    const std::uint32_t period = renderMilliseconds_ > 12.0 || !pulse_.running() ? slowPeriod : fastPeriod;
    if (period != timerPeriod_) timer(period);
}

void NorvikEditor::timer(std::uint32_t period) {
    timerPeriod_ = period;
    if (pulse_.running()) {
        pulse_.setPeriod(period);
    } else if (window_ != nullptr) {
        // Setting a timer with the same window and identifier replaces the old one, so changing
        // the period never adds a second timer.
        SetTimer(window_, fallbackTimer, period, nullptr);
    }
}

void NorvikEditor::clientSize(int& width, int& height) const {
    RECT client{};
    GetClientRect(window_, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
}

void NorvikEditor::render(bool invalidate) {
    if (window_ == nullptr || backing_ == nullptr) return;
    int width = 0;
    int height = 0;
    clientSize(width, height);
    LARGE_INTEGER start{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&start);
    QueryPerformanceFrequency(&frequency);
    {
        // The inner scope destroys the canvas before the clock is read again and before the dirty
        // region is used.
        norvik::WindowsCanvas canvas(nullptr, width, height, artwork_.get(), backing_.get());
        surface_.draw(canvas, width, height);
    }
    dirty_ = false;
    LARGE_INTEGER end{};
    QueryPerformanceCounter(&end);
    if (frequency.QuadPart > 0) {
        const double elapsed = static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 /
                               static_cast<double>(frequency.QuadPart);
        // Moving average with weight 0.1: from 10 ms, a single 20 ms frame raises it only to 11,
        // so one slow frame rarely changes the period.
        renderMilliseconds_ += (elapsed - renderMilliseconds_) * 0.1;
    }
    if (invalidate && backing_->dirtyValid()) InvalidateRgn(window_, backing_->dirtyRegion(), FALSE);
    backing_->clearDirty();
}

void NorvikEditor::paint(HDC dc, const RECT& area) {
    const norvik::WindowsPixels* pixels = backing_ != nullptr ? backing_->canvasPixels() : nullptr;
    if (holdUntil_ != 0 && GetTickCount64() < holdUntil_ && pixels != nullptr) {
        // While a resize settles, the last image is shown stretched.
        int width = 0;
        int height = 0;
        clientSize(width, height);
        // Drawing queued on the store has to be finished before GDI reads its pixels through the
        // device context.
        pixels->flush();
        SetStretchBltMode(dc, COLORONCOLOR);
        // The source is the store at its old size and the target is the present client area, so
        // the proportions may be off until the hold ends.
        StretchBlt(dc, 0, 0, width, height, pixels->dc(), 0, 0, pixels->width(), pixels->height(), SRCCOPY);
        return;
    }
    holdUntil_ = 0;
    if (dirty_) render(false);
    // Rendering may have rebuilt the store for a new size.
    pixels = backing_ != nullptr ? backing_->canvasPixels() : nullptr;
    if (pixels == nullptr) return;
    pixels->flush();
    // Store and client area share their coordinates, so the update rectangle serves as both source
    // and target.
    BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, pixels->dc(), area.left,
           area.top, SRCCOPY);
}

} // namespace ambvst
