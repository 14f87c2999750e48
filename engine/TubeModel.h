#pragma once

// The six tube models. The index is the "tube" choice.
enum class TubePostFilter : int
{
    none = 0,
    highShelf = 1,
    lowShelf = 2,
    peak = 3
};

struct TubeModel
{
    const char* name;
    float bias;         // offset added to the driven signal before the curve
    float kMin;         // curve scale at saturation 0
    float kMax;         // curve scale at full saturation
    float clipBlend;    // 0 = pure tanh, 1 = hard clip at +-1
    float preShelfHz;   // pre filter (a high shelf); off when |preShelfDb| <= 0.001
    float preShelfDb;
    TubePostFilter postType;
    float postHz;
    float postDb;
};

inline constexpr int numTubeModels = 6;

extern const TubeModel tubeModels[numTubeModels];
