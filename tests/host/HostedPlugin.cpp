/*
 * Drives the built VST3 plug-in the way a host does. A single scan of the bundle is cached, and
 * instances are created from that scan's description. Creation, deletion, preparing, and parameter
 * reads and moves go through onMessageThread, which blocks the test thread until the message
 * thread has run them. Audio goes through processBlock on the calling thread. The remaining
 * helpers make repeatable test signals and measure what comes out. The format object and the scan
 * result are function-local statics shared by every test in the process.
 */
#include "HostedPlugin.h"

#include "MessageThread.h"

#include "platform/Platform.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <thread>

namespace hosttest
{
juce::File pluginBundle()
{
    // The module sits at <bundle>/Contents/<arch>/<name>.so.
    return juce::File (TT_VST3_MODULE).getParentDirectory().getParentDirectory().getParentDirectory();
}

// One format object serves both the scan and instantiation. It is built on first use, and both
// users reach it from inside onMessageThread.
static juce::VST3PluginFormat& format()
{
    static juce::VST3PluginFormat vst3;
    return vst3;
}

std::optional<juce::PluginDescription> scannedDescription()
{
    return onMessageThread ([]() -> std::optional<juce::PluginDescription> {
        // The scan runs once per process. Every later call returns this cached result, including
        // an empty result if the first scan found nothing.
        static const auto found = []() -> std::optional<juce::PluginDescription> {
            juce::OwnedArray<juce::PluginDescription> types;
            // The platform flag decides whether the host is handed the module file itself or the
            // bundle folder.
            const auto path = platform::vst3HostOpensModuleFile ? juce::File (TT_VST3_MODULE).getFullPathName()
                                                                : pluginBundle().getFullPathName();
            format().findAllTypesForFile (types, path);
            // Finding no types or several types both count as failure, because the bundle is
            // expected to hold exactly one plug-in.
            if (types.size() != 1)
                return std::nullopt;
            return *types[0];
        }();
        return found;
    });
}

// Called from the test thread, this posts the delete and waits for it to finish. Called on the
// message thread, it deletes at once.
void InstanceDeleter::operator() (juce::AudioPluginInstance* plugin) const
{
    onMessageThread ([plugin] { delete plugin; });
}

PluginPtr createPlugin (juce::String& error, double sampleRate, int blockSize)
{
    const auto description = scannedDescription();
    if (! description)
    {
        error = "no plug-in found in " + pluginBundle().getFullPathName();
        return {};
    }

    // release() moves ownership into a PluginPtr, so deletion always goes through InstanceDeleter.
    // A failed creation yields a null, empty PluginPtr, with `error` filled on the message thread
    // while the caller waits.
    return PluginPtr (onMessageThread ([&] {
        return format().createInstanceFromDescription (*description, sampleRate, blockSize, error).release();
    }));
}

bool prepare (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize,
              const std::optional<juce::AudioProcessor::BusesLayout>& layout)
{
    return onMessageThread ([&] {
        // Releasing first lets an already prepared instance be prepared again with a new layout.
        // If the layout is refused, the instance is left released and prepareToPlay is skipped.
        plugin.releaseResources();
        if (layout && ! plugin.setBusesLayout (*layout))
            return false;
        plugin.prepareToPlay (sampleRate, blockSize);
        return true;
    });
}

void release (juce::AudioPluginInstance& plugin)
{
    onMessageThread ([&] { plugin.releaseResources(); });
}

// Linear search on the calling thread that compares the full name (up to 1024 characters). The
// first match wins, and it returns nullptr when nothing matches.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024) == name)
            return parameter;
    return nullptr;
}

juce::String textOf (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    // A VST3 host asks for value text on its message thread. From any other
    // thread JUCE 7.0.5's hosted parameter takes a MessageManagerLock, whose
    // wake-up can touch the waiting thread's stack after it has moved on.
    return onMessageThread ([&] { return parameter.getText (normalisedValue, 1024); });
}

void setFromHost (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    onMessageThread ([&] {
        // The begin and end gesture calls wrap the change, as a host recording automation does.
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalisedValue);
        parameter.endChangeGesture();
    });
}

juce::AudioBuffer<float> run (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize)
{
    // processBlock uses one buffer for input and output, so it needs the larger of the two channel
    // counts. Input channels beyond that count are dropped.
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < input.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 samples in 512-sample blocks gives 512, then 488.
        const int n = juce::jmin (blockSize, input.getNumSamples() - start);
        // With avoidReallocating set, shrinking to a short last block reuses the memory. The stale
        // content is then cleared, which zeroes channels the input does not fill.
        block.setSize (channels, n, false, false, true);
        block.clear();
        for (int ch = 0; ch < juce::jmin (channels, input.getNumChannels()); ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);

        plugin.processBlock (block, midi);
        // Clearing here stops any events the plug-in wrote into the buffer from being fed back to
        // it in the next block.
        midi.clear();

        for (int ch = 0; ch < juce::jmin (channels, output.getNumChannels()); ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }
    return output;
}

// The same seed always gives the same buffer. Samples lie in [-amplitude, amplitude), and each
// channel takes the next draws, so the channels differ.
juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

// Every channel is identical, with phase zero at sample 0.
juce::AudioBuffer<float> sine (int channels, int samples, double sampleRate, double frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
    return buffer;
}

// Two stages of factor 2 give 4x oversampling, with maximum quality and integer latency on. The
// latency is read from a throwaway two-channel instance prepared for 64-sample blocks, then
// rounded.
int oversamplingLatency()
{
    using Oversampling = juce::dsp::Oversampling<float>;
    Oversampling oversampling (2, 2, Oversampling::filterHalfBandPolyphaseIIR, true, true);
    oversampling.initProcessing (64);
    return (int) std::nearbyint (oversampling.getLatencyInSamples());
}

// A 256-sample silent block on the calling thread keeps the plug-in's audio side running while a
// test waits.
static void playSilence (juce::AudioPluginInstance& plugin)
{
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> silence (channels, 256);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);
}

bool waitUntil (juce::AudioPluginInstance& plugin, const std::function<bool()>& condition)
{
    return waitFor (condition, [&plugin] { playSilence (plugin); });
}

// Twenty rounds with a 10 ms sleep each take at least about 200 ms.
void settle (juce::AudioPluginInstance& plugin)
{
    for (int i = 0; i < 20; ++i)
    {
        playSilence (plugin);
        drainMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}
// A single root is taken over all channels together: the sum of squares is divided by (to - from)
// times the channel count. For example, one channel holding 1 and -1 over [0, 2) gives sqrt(2 / 2)
// = 1.
float rms (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    double sum = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            sum += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
    return (float) std::sqrt (sum / ((to - from) * buffer.getNumChannels()));
}

// Stops at the first NaN or infinity it finds.
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
} // namespace hosttest
