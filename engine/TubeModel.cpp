/*
 * Constant data for the six tube models that TubeStage reads by the tube index.
 */
#include "TubeModel.h"

// Only the EL84 row blends in hard clipping. The 12AX7 and 12AU7 rows get identity pre and post
// filters, because preDb 0 and post none both turn a filter off.
const TubeModel tubeModels[numTubeModels] = {
    // name     bias   kMin  kMax  clip   preHz    preDb  post                        postHz   postDb
    { "12AX7", 0.18f, 1.0f, 4.0f, 0.0f,     0.0f,  0.0f, TubePostFilter::none,         0.0f,  0.0f },
    { "12AU7", 0.10f, 0.7f, 2.6f, 0.0f,     0.0f,  0.0f, TubePostFilter::none,         0.0f,  0.0f },
    { "12AT7", 0.14f, 1.0f, 3.6f, 0.0f,  4000.0f,  2.0f, TubePostFilter::highShelf, 4000.0f, -2.0f },
    { "6SN7",  0.26f, 0.9f, 3.4f, 0.0f,  3000.0f, -1.5f, TubePostFilter::lowShelf,   150.0f,  1.0f },
    { "EL84",  0.12f, 1.6f, 6.0f, 0.12f,    0.0f,  0.0f, TubePostFilter::peak,      2500.0f,  1.0f },
    { "6V6",   0.20f, 0.9f, 3.0f, 0.0f,     0.0f,  0.0f, TubePostFilter::highShelf, 6000.0f, -1.0f },
};
