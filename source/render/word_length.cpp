/*
 * Works out which dither a set of parameter choices leaves active, and warns when samples are
 * about to be shortened without one that suits the output. ditherOf reads the plug-in's parameters
 * as displayed text; its result goes to wordLengthWarning, which compares it with the word lengths
 * of input and output and builds a message suggesting settings.
 */
#include "render/word_length.h"

#include "render/sample_grid.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace norvikrender {

namespace {

// Parameters are looked up by these titles. One that the catalogue doesn't find counts as absent,
// which for the first means no dither at all.
constexpr const char* ditherTitle = "Dither YES / NO";
constexpr const char* algorithmTitle = "Dither Algorithm";
constexpr const char* targetBitsTitle = "TPDF Target Bits";
constexpr const char* bypassTitle = "Bypass";
// The legacy filtered dither's noise is scaled for a 16-bit target.
constexpr int legacyDitherBits = 16;

bool sameText(const std::string& a, const char* b) {
    const std::string other(b);
    // The four-iterator form makes texts of different length unequal. The characters are taken as
    // unsigned because tolower() is undefined for negative values other than EOF.
    return std::equal(a.begin(), a.end(), other.begin(), other.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

} // namespace

DitherUse ditherOf(const ParameterCatalog& catalog, const std::vector<ParameterSetting>& settings) {
    // What a parameter shows after the settings: the last setting of it wins.
    auto shown = [&](const char* title, std::string& text) {
        const ParameterEntry* entry = catalog.find(title);
        if (!entry)
            return false;
        double value = catalog.current(entry->id);
        for (const auto& setting : settings) {
            if (setting.id == entry->id)
                value = setting.normalized;
        }
        text = catalog.text(entry->id, value);
        return true;
    };
    std::string dither, algorithm, bypass;
    if (!shown(ditherTitle, dither) || !sameText(dither, "YES"))
        return {};
    // A missing bypass parameter counts as not bypassed.
    if (shown(bypassTitle, bypass) && sameText(bypass, "On"))
        return {};
    // Any algorithm other than TPDF, or none found, is taken as the 16-bit legacy dither.
    if (!shown(algorithmTitle, algorithm) || !sameText(algorithm, "TPDF"))
        return {true, legacyDitherBits};
    std::string target;
    int bits = 0;
    // from_chars stops at the first non-digit, so "16 bit target" gives 16. Text that doesn't
    // start with a number counts as no dither.
    if (!shown(targetBitsTitle, target) ||
        std::from_chars(target.data(), target.data() + target.size(), bits).ec != std::errc())
        return {};
    return {true, bits};
}

int inputWordLength(const AudioFileInfo& input) {
    // Tested first, since format.sample does not describe such input. The 0 returned never exceeds
    // an output's bits, so it brings no warning.
    if (input.otherSample)
        return 0;
    switch (input.format.sample) {
    case SampleFormat::float32: return 32;
    case SampleFormat::float64: return 64;
    default: return pcmBits(input.format.sample);
    }
}

std::string wordLengthWarning(const AudioFileInfo& input, const AudioFormat& output, const DitherUse& dither) {
    // 32-bit PCM steps lie far below any dither the plug-in has (for 16, 20 or 24 bits).
    const int bits = pcmBits(output.sample);
    // Only a real shortening goes on: float32 to 24 bits does (32 > 24), 16-bit input to 24 bits
    // does not.
    if (bits == 0 || bits > 24 || inputWordLength(input) <= bits)
        return {};
    // A dither for a shorter word is strong enough: one for 16 bits covers 24-bit output, but one
    // for 24 bits does not cover 16.
    if (dither.on && dither.bits <= bits)
        return {};
    const std::string what =
        "writing " + sampleFormatName(output.sample) + " from " + sampleFormatName(input.format.sample) + " input";
    const std::string target = std::to_string(bits);
    const std::string targetBits = "--set \"TPDF Target Bits=" + target + " bit target\"";
    // A dither still on at this point is for a longer word than the output's.
    if (dither.on)
        return what + " with a dither for " + std::to_string(dither.bits) + " bits, too weak for " + target +
               "-bit samples (" + targetBits + " dithers for them)";
    return what + " without dither: the samples are rounded to " + target +
           " bits undithered (dither for them with --set \"Dither YES / NO=YES\" --set \"Dither Algorithm=TPDF\" " +
           targetBits + (bits == 16 ? ", as the preset \"CD Master 16-bit\" does)" : ")");
}

} // namespace norvikrender
