/*
 * Shows gain reduction as a row of lit LEDs. A 33 ms timer polls the getter and moves an eased
 * level toward the reading, faster upward than downward. The timer repaints only when the number
 * of lit LEDs would change, and paint records the count it drew so that later timer steps can
 * compare against it.
 */
#include "editor/TnLeds.h"

#include "editor/TnColours.h"

#include <cmath>

namespace tnui
{
namespace
{
constexpr float attackFactor = 0.6f;
constexpr float releaseFactor = 0.2f;
constexpr float dbPerLed = 0.6666667f;
constexpr float gap = 2.0f;
} // namespace

TnLeds::TnLeds (std::function<float()> gainReductionGetter) : getGainReduction (std::move (gainReductionGetter))
{
    startTimer (33);
}

TnLeds::~TnLeds() { stopTimer(); }

void TnLeds::timerCallback()
{
    // Unpowered or without a getter, the target is 0, so the level falls back to zero over the
    // following steps.
    float target = powered && getGainReduction ? getGainReduction() : 0.0f;

    // A non-finite reading would stick in the eased level for good.
    if (! std::isfinite (target))
        target = 0.0f;

    // From 0 toward a 6 dB reading, one step reaches 3.6. From 6 back toward 0, one step reaches
    // 4.8.
    const float k = target > level ? attackFactor : releaseFactor;
    level += (target - level) * k;

    // The row is discrete: only a change of the lit count is worth a repaint.
    if (litCount (level, powered) != paintedLit)
        repaint();
}

int TnLeds::litCount (float easedLevel, bool isPowered)
{
    const float leds = easedLevel / dbPerLed;

    // The negated test also catches NaN.
    if (! isPowered || ! (leds > 0.0f))
        return 0;

    if (leds >= (float) numLeds)
        return numLeds;

    // Halves round away from zero.
    return juce::jlimit (0, numLeds, (int) std::lround (leds));
}

void TnLeds::paint (juce::Graphics& g)
{
    const float W = (float) getWidth();
    const float H = (float) getHeight();
    // Twelve cells share the width after eleven 2-pixel gaps.
    const float w = (W - gap * (float) (numLeds - 1)) / (float) numLeds;
    const int lit = litCount (level, powered);
    // paintedLit starts at -1, so the first timer step always repaints.
    paintedLit = lit;

    for (int i = 0; i < numLeds; ++i)
    {
        const float x = (float) i * (w + gap);

        if (i < lit)
        {
            g.setColour (juce::Colour (TnColours::amber));
            g.fillRect (x, 0.0f, w, H);
            g.setColour (juce::Colour (TnColours::lampCore).withAlpha ((juce::uint8) 0x80));
            g.fillRect (x, 0.3f * H, w, 0.4f * H);
        }
        else
        {
            g.setColour (juce::Colour (0xff2a241c));
            g.fillRect (x, 0.0f, w, H);
        }
    }
}
} // namespace tnui
