/*
 * Records the gesture and value notifications that a processor sends its listeners, as short text
 * lines in arrival order. Tests can then compare the lines with an expected list or count them by
 * kind.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <string>
#include <vector>

// What the host hears from the processor, in order: "begin tube", "set tube 3", "end tube".
struct HostLog : juce::AudioProcessorListener
{
    // The log registers on construction and unregisters on destruction, so it must not outlive its
    // processor.
    explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~HostLog() override { processor.removeListener (this); }

    std::string idOf (int index) const
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        // Parameters that are not ranged are named "?".
        return p != nullptr ? p->paramID.toStdString() : "?";
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
        // The normalised value is turned back into plain units, giving lines such as "set tube 3".
        events.push_back ("set " + idOf (index) + " " + juce::String (p->convertFrom0to1 (value)).toStdString());
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + idOf (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + idOf (index));
    }

    // Events whose first word is `kind` ("set", "begin" or "end").
    int count (const std::string& kind) const
    {
        // Matches the kind plus a space at the start of a line, so "set" matches "set gain 1" but
        // not a longer word that merely begins with "set".
        return (int) std::count_if (events.begin(), events.end(),
                                    [&kind] (const std::string& e) { return e.rfind (kind + " ", 0) == 0; });
    }

    // The parameters whose values changed, in order.
    std::vector<std::string> valueChanges() const
    {
        std::vector<std::string> ids;
        for (const auto& e : events)
            if (e.rfind ("set ", 0) == 0)
                ids.push_back (e.substr (4, e.find (' ', 4) - 4));
        return ids;
    }

    // A complete gesture counts twice, once for its begin and once for its end.
    int gestures() const { return count ("begin") + count ("end"); }

    juce::AudioProcessor& processor;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;
