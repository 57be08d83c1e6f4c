#pragma once

#include "render/audio_file.h"
#include "render/parameter_catalog.h"

#include <string>
#include <vector>

namespace norvikrender {

// The dither a render's settings leave on, as the plug-in's own parameters say: "Dither YES /
// NO" at YES and "Bypass" off; bits is the word length the chosen "Dither Algorithm"
// prepares for ("Legacy filtered": 16; "TPDF": its "TPDF Target Bits"). A plug-in without
// these parameters dithers nothing.
struct DitherUse {
    bool on = false;
    int bits = 0;
};

// The dither of settings applied over the controller's current values (defaults, or a
// loaded preset); the caller holds the instance's main-thread lock.
DitherUse ditherOf(const ParameterCatalog& catalog, const std::vector<ParameterSetting>& settings);

// The word length of an input's samples: PCM its bits, float 32 or 64 (its word, whatever the
// level); 0 for samples outside our formats (8-bit, companded, ADPCM), none of which holds
// more than 16 bits.
int inputWordLength(const AudioFileInfo& input);

// A warning when the output's 16 or 24-bit PCM samples are shorter than the input's and no
// dither for that word length is on (none, or one for a longer word); empty otherwise (also
// for 32-bit PCM, whose steps lie far below any dither the plug-in has).
std::string wordLengthWarning(const AudioFileInfo& input, const AudioFormat& output, const DitherUse& dither);

} // namespace norvikrender
