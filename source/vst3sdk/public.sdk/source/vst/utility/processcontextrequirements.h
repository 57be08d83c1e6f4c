// Builds and queries the flag set that IProcessContextRequirements reports: which fields of
// the process context a processor reads. The host fills only the fields asked for.
#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace Steinberg {
namespace Vst {

class ProcessContextRequirements
{
private:
    using Self = ProcessContextRequirements;
    using Need = IProcessContextRequirements;

public:
    ProcessContextRequirements (uint32 inFlags = 0) : flags (inFlags) {}

    bool wantsNone () const { return flags == 0; }
    bool wantsSystemTime () const { return has (Need::kNeedSystemTime); }
    bool wantsContinousTimeSamples () const { return has (Need::kNeedContinousTimeSamples); }
    bool wantsProjectTimeMusic () const { return has (Need::kNeedProjectTimeMusic); }
    bool wantsBarPositionMusic () const { return has (Need::kNeedBarPositionMusic); }
    bool wantsCycleMusic () const { return has (Need::kNeedCycleMusic); }
    bool wantsSamplesToNextClock () const { return has (Need::kNeedSamplesToNextClock); }
    bool wantsTempo () const { return has (Need::kNeedTempo); }
    bool wantsTimeSignature () const { return has (Need::kNeedTimeSignature); }
    bool wantsChord () const { return has (Need::kNeedChord); }
    bool wantsFrameRate () const { return has (Need::kNeedFrameRate); }
    bool wantsTransportState () const { return has (Need::kNeedTransportState); }

    // Each need... call adds one field and returns this object, so calls can be chained.
    Self& needSystemTime () { return add (Need::kNeedSystemTime); }
    Self& needContinousTimeSamples () { return add (Need::kNeedContinousTimeSamples); }
    Self& needProjectTimeMusic () { return add (Need::kNeedProjectTimeMusic); }
    Self& needBarPositionMusic () { return add (Need::kNeedBarPositionMusic); }
    Self& needCycleMusic () { return add (Need::kNeedCycleMusic); }
    Self& needSamplesToNextClock () { return add (Need::kNeedSamplesToNextClock); }
    Self& needTempo () { return add (Need::kNeedTempo); }
    Self& needTimeSignature () { return add (Need::kNeedTimeSignature); }
    Self& needChord () { return add (Need::kNeedChord); }
    Self& needFrameRate () { return add (Need::kNeedFrameRate); }
    Self& needTransportState () { return add (Need::kNeedTransportState); }

    uint32 flags {0};

private:
    bool has (uint32 flag) const { return (flags & flag) != 0; }
    Self& add (uint32 flag)
    {
        flags |= flag;
        return *this;
    }
};

} // namespace Vst
} // namespace Steinberg
