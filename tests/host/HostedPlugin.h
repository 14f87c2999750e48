#pragma once

// The built VST3 bundle as a host meets it: found by a scan, instantiated
// through the VST3 format, driven through juce::AudioPluginInstance only.
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace hosttest
{
// The bundle folder ("Tarnel Tube.vst3") of the build under test.
juce::File pluginBundle();

// The plug-in's description from a scan of the bundle; empty when the scan found nothing.
std::optional<juce::PluginDescription> scannedDescription();

struct InstanceDeleter
{
    void operator() (juce::AudioPluginInstance*) const;
};

using PluginPtr = std::unique_ptr<juce::AudioPluginInstance, InstanceDeleter>;

// A new instance (created on the message thread); null with the reason in `error` when it fails.
PluginPtr createPlugin (juce::String& error, double sampleRate = 48000.0, int blockSize = 512);

// Sets the bus layout (when given) and prepares, as a host does before playing.
bool prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize,
              const std::optional<juce::AudioProcessor::BusesLayout>& layout = std::nullopt);

void release (juce::AudioPluginInstance& plugin);

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);

// Value text as the host shows it for a normalised value.
juce::String textOf (juce::AudioProcessorParameter& parameter, float normalisedValue);

// Moves a parameter as host automation does (the plug-in sees it at its next block).
void setFromHost (juce::AudioProcessorParameter& parameter, float normalisedValue);

// Feeds the input through the plug-in block by block, on the calling thread
// (the tests' audio thread), and returns what came out. The input has as many
// channels as the plug-in's main bus.
juce::AudioBuffer<float> run (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize);

// Deterministic test signals.
juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, juce::int64 seed);
juce::AudioBuffer<float> sine (int channels, int samples, double sampleRate, double frequency, float amplitude);

// Root mean square of every channel over samples [from, to).
float rms (const juce::AudioBuffer<float>& buffer, int from, int to);

// True when no sample of any channel is a NaN or an infinity.
bool allFinite (const juce::AudioBuffer<float>& buffer);

// Latency of the 4x half-band IIR oversampling (integer latency) that the effect runs.
int oversamplingLatency();

// Waits (pumping the message thread and feeding silent blocks, as a playing host does)
// until the condition holds, as long as a busy machine needs (see waitFor).
bool waitUntil (juce::AudioPluginInstance& plugin, const std::function<bool()>& condition);

// Plays silent blocks and pumps the message thread for a short while, so that
// anything the plug-in still has queued arrives.
void settle (juce::AudioPluginInstance& plugin);
} // namespace hosttest
