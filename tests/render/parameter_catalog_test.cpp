// --set values resolved against a controller: texts the parameter shows, numbers in its own
// terms and range, and nothing else, whatever the controller itself would read.
#include "render_test_support.h"

#include "render/parameter_catalog.h"
#include "render/plugin_host.h"

#include <gtest/gtest.h>

namespace {

using namespace norvik::testing;

struct ResolveCase {
    const char* assignment;
    const char* result; // the value's text when taken, else a part of the reason
    bool taken;
};

void check(const std::filesystem::path& module, const std::vector<ResolveCase>& cases) {
    std::string error;
    auto plugin = norvikrender::PluginHost::open(module, error);
    ASSERT_TRUE(plugin) << error;
    const norvikrender::ParameterCatalog catalog(plugin->controller());
    for (const auto& c : cases) {
        norvikrender::ParameterSetting setting;
        const bool taken = catalog.resolve(c.assignment, setting, error);
        EXPECT_EQ(taken, c.taken) << c.assignment << ": " << (taken ? catalog.text(setting.id, setting.normalized) : error);
        if (taken && c.taken) {
            EXPECT_EQ(catalog.text(setting.id, setting.normalized), c.result) << c.assignment;
        } else if (!taken && !c.taken) {
            EXPECT_NE(error.find(c.result), std::string::npos) << c.assignment << ": " << error;
        }
    }
}

#if defined(NORVIK_HAVE_PRODUCT_MODULE)
TEST(ParameterCatalog, TakesOnlyTheProductsOwnForms) {
    check(productModule(),
          {
              {"Threshold=-6", "-6.00", true},
              {"threshold = -6.00 ", "-6.00", true},
              {"Threshold=+0", "0.00", true},
              {"Threshold=-30", "-30.00", true},
              {"Threshold=-100", "is outside the range", false},
              // Read at the resolution of 0.01 dB inside the range; beyond its end nothing is
              // taken, however close to it.
              {"Threshold=-1.5", "-1.50", true},
              {"Threshold=-1.504", "-1.50", true},
              {"Threshold=-29.996", "-30.00", true},
              {"Threshold=-30.004", "is outside the range", false},
              {"Threshold=-30.000000001", "is outside the range", false},
              {"Threshold=0.000000001", "is outside the range", false},
              {"Output Ceiling=-1", "-1.00", true},
              {"Release (raw)=100", "100.00", true},
              // Stepped parameters take whole steps, every one of them.
              {"Legacy selector=7", "7.00", true},
              {"Legacy selector=9", "9.00", true},
              {"Legacy selector=6.5", "whole steps only", false},
              {"Legacy selector=6.50", "whole steps only", false},
              {"Dynamics oversampling=1.9999999999", "whole steps only", false},
              {"HARD / SOFT=0.5", "whole steps only", false},
              {"Bypass=0.7", "whole steps only", false},
              {"Threshold=-100 dB", "a number stands alone", false},
              {"Threshold=-6 dB", "a number stands alone", false},
              {"Threshold=-6,5", "a number stands alone", false},
              {"Threshold=-0x10", "a number stands alone", false},
              {"Threshold=1e999", "cannot read", false},
              {"Threshold=inf", "cannot read", false},
              {"Threshold=", "cannot read", false},
              {"HARD / SOFT=soft", "SOFT", true},
              {"HARD / SOFT=1", "SOFT", true},
              {"HARD / SOFT=2", "is outside the range", false},
              {"Dynamics oversampling=2x", "2x", true},
              {"Dynamics oversampling=4X", "4x", true},
              {"Dynamics oversampling=2", "4x", true},
              {"Dynamics oversampling=3x", "a number stands alone", false},
              {"UI Scale=125%", "125%", true},
              {"UI Scale=125", "is outside the range", false},
              {"TPDF Target Bits=24 bit target", "24 bit target", true},
              {"EQ channel=Side", "Side", true},
              {"Bypass=on", "On", true},
              {"Bypass=1", "On", true},
              {"Bypass=7", "is outside the range", false},
              {"LOW Frequency=80", "80.00", true},
              {"LOW Frequency=80 Hz", "a number stands alone", false},
              {"LOW Frequency=10", "is outside the range", false},
              // The ends of logarithmic ranges, computed as powers, are inside.
              {"LOW Q=12", "12.00", true},
              {"LOW Q=0.2", "0.20", true},
              {"HIGH Frequency=20000", "20000.00", true},
              {"LOW Q=12.0000001", "is outside the range", false},
              {"Attenuation meter=0", "read-only", false},
          });
}
#endif

// The probe's controller is the SDK's basic parameter, which reads "0.5abc" as 0.5 and
// "7" as 7: the renderer refuses both itself.
TEST(ParameterCatalog, RefusesWhatALaxControllerReads) {
    check(probeModule(), {
                             {"Gain=0.5", "0.5000", true},
                             {"Gain=0.5abc", "a number stands alone", false},
                             {"Gain=7", "is outside the range", false},
                             {"Gain=-0.1", "is outside the range", false},
                             {"Gain=nan", "cannot read", false},
                         });
}

} // namespace
