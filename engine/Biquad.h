#pragma once

// Second-order section in transposed direct form II. Coefficients are stored
// already divided by a0; the state is per channel (at most two). Samples are
// float between stages, the arithmetic is double.
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1[2] {};
    double z2[2] {};

    inline float processSample (float in, int channel) noexcept
    {
        const double x = in;
        const double y = b0 * x + z1[channel];
        z1[channel] = b1 * x - a1 * y + z2[channel];
        z2[channel] = b2 * x - a2 * y;
        return (float) y;
    }

    void process (float* samples, int numSamples, int channel) noexcept
    {
        // Local copies keep the state in registers across the loop.
        double s1 = z1[channel], s2 = z2[channel];
        for (int i = 0; i < numSamples; ++i)
        {
            const double x = samples[i];
            const double y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            samples[i] = (float) y;
        }
        z1[channel] = s1;
        z2[channel] = s2;
    }

    void clear() noexcept
    {
        z1[0] = z1[1] = z2[0] = z2[1] = 0.0;
    }

    void setIdentity() noexcept
    {
        b0 = 1.0;
        b1 = b2 = a1 = a2 = 0.0;
    }
};
