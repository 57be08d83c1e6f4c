#include "x_test_host.h"

#include "ambvst/plugin_ids.h"
#include "norvik/dsp/telemetry.h"

#include "pluginterfaces/vst/ivstdataexchange.h"

#include <filesystem>
#include <string>

namespace ambvst::testing {
namespace {

using namespace Steinberg;
namespace fs = std::filesystem;

class LinuxEditorFrames : public LinuxEditorHost {
protected:
    void expectSnapshot(const std::string& arguments, const char* picture) {
        const Pixels expected = snapshot(1600, 800, arguments);
        ASSERT_EQ(expected.width, 1600);
        const Pixels shown = settle(expected);
        writePng(shown, fs::current_path() / picture);
        ASSERT_EQ(shown.width, expected.width);
        ASSERT_EQ(shown.height, expected.height);
        EXPECT_EQ(differing(shown, expected), 0) << "see " << picture;
    }
};

TEST_F(LinuxEditorFrames, ShowsThePanelAsTheSnapshotDrawsIt) {
    setFormat();
    setValue(0, 0.3);  // threshold
    setValue(1, 0.3);
    setValue(6, 0.95);  // output ceiling
    ASSERT_EQ(attach(), kResultOk);
    expectSnapshot("--artwork '" NORVIK_RESOURCE_DIR "' --rate 44100 --set 0=0.3 --set 1=0.3 --set 6=0.95",
                   "linux_view_panel.png");
}

// The bundle without its Contents/Resources: the procedural panel.
class LinuxEditorWithoutArtwork : public LinuxEditorFrames {
protected:
    void SetUp() override {
        bundle = fs::temp_directory_path() / ("linux_view_bare_" + std::to_string(getpid())) /
                 "NorvikQuenmarMasteringLimiter.vst3";
        const fs::path binary = norvikhost::moduleBinaryPath(productPath());
        fs::create_directories(bundle / "Contents" / "x86_64-linux");
        fs::copy_file(binary, bundle / "Contents" / "x86_64-linux" / binary.filename(),
                      fs::copy_options::overwrite_existing);
        open(bundle);
    }
    void TearDown() override {
        LinuxEditorFrames::TearDown();
        fs::remove_all(bundle.parent_path());
    }
    fs::path bundle;
};

TEST_F(LinuxEditorWithoutArtwork, ShowsTheProceduralPanel) {
    setFormat();
    ASSERT_EQ(attach(), kResultOk);
    expectSnapshot("--rate 44100", "linux_view_procedural_panel.png");
}

TEST_F(LinuxEditorFrames, TicksRepaintTheMetersFromTelemetry) {
    setFormat();
    ASSERT_EQ(attach(), kResultOk);
    const Pixels quiet = settle(snapshot(1600, 800, "--artwork '" NORVIK_RESOURCE_DIR "' --rate 44100"));

    norvik::Telemetry record = norvik::neutralTelemetry();
    record.frames = 4410;
    record.sampleRate = 44100.0;
    record.channels = 2;
    for (int c = 0; c < 2; ++c) {
        record.inputPeak[c] = record.inputRms[c] = 0.9f;
        record.outputPeak[c] = record.outputRms[c] = 0.7f;
    }
    record.attenuation = 6.0f;
    FUnknownPtr<Vst::IDataExchangeReceiver> receiver(controller);
    ASSERT_TRUE(receiver);
    Vst::DataExchangeBlock block{&record, sizeof(record), 0};
    receiver->onDataExchangeBlocksReceived(telemetryContextId, 1, &block, false);

    // Nothing moves without the run loop's ticks.
    EXPECT_EQ(differing(grab(), quiet), 0);
    pump(std::chrono::milliseconds(150));
    const Pixels loud = grab();
    EXPECT_GT(differing(loud, quiet), 1000) << "the meters rose";
}

} // namespace
} // namespace ambvst::testing
