#pragma once

#include "Biquad.h"

// Audio EQ Cookbook designs. Frequencies are limited to 0.45 fs; a design
// replaces the coefficients and leaves the filter state alone, so a filter
// whose coefficients glide keeps running without a click.
void designLowPass   (Biquad& filter, double fs, double f, double q);
void designHighPass  (Biquad& filter, double fs, double f, double q);
void designPeak      (Biquad& filter, double fs, double f, double q, double gainDb);
void designLowShelf  (Biquad& filter, double fs, double f, double q, double gainDb);
void designHighShelf (Biquad& filter, double fs, double f, double q, double gainDb);

// Numeric rules shared by every stage of the engine.
float onePoleCoef (double seconds, double fs);  // follower y += (x - y) * c, time constant T
float dbToGain (float dB);
float powerToDb (float meanSquare);             // -200 dB for silence
float softKnee (float x, float width);
float tubeShape (float u, float clipBlend);
