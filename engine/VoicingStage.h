#pragma once

#include "engine/Biquad.h"
#include "engine/ChunkRamp.h"
#include "engine/SourceVoicing.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The source voicing: up to five filters and a trim, faded in over 30 ms
// whenever a new source or option is installed.
struct VoicingStage
{
    // Ramp lengths of the two smoothers; the filters are designed by setVoicing.
    void prepare (double fs);
    // Installs a voicing. Without snap the new voicing starts from cleared
    // filters at wet 0 and fades in; with snap it is there at once.
    void setVoicing (int source, int option, bool snap) noexcept;
    void process (float* const* channels, int numChannels, int numSamples) noexcept;
    // After a non-finite chain output the voicing filters keep their state,
    // unless the fault reached it: a non-finite state would fault every later
    // chunk, so then all five are cleared.
    void clearNonFiniteState() noexcept;

    Biquad voicingHighPass;
    Biquad voicingLowShelf;
    Biquad voicingPeak;
    Biquad voicingHighShelf;
    Biquad voicingLowPass;
    SourceVoicing currentVoicing = getVoicing (0, 0);
    bool voicingActive = false;
    int currentSource = -1;
    int currentOption = -1;
    LinearSmoother voicingWetSmoother;
    LinearSmoother voicingTrimSmoother;
    double sampleRate = 48000.0;
};
