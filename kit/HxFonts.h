#pragma once

#include <juce_graphics/juce_graphics.h>

// Typefaces made once per process from the embedded font files (null when
// a file cannot be turned into a typeface).
juce::Typeface::Ptr getBebasNeueTypeface();
juce::Typeface::Ptr getOswaldTypeface();
juce::Typeface::Ptr getSpaceMonoBoldTypeface();
juce::Typeface::Ptr getSpaceMonoTypeface();
juce::Typeface::Ptr getRighteousTypeface();

// Fonts of the embedded typefaces at a height; a bold system font when the
// typeface is missing.
juce::Font makeBebasNeueFont (float height);
juce::Font makeOswaldFont (float height);
juce::Font makeSpaceMonoBoldFont (float height);
juce::Font makeRighteousFont (float height);

// Restores text whose UTF-8 bytes were read as Latin-1 ("grÃ¼n" -> "grün");
// anything else comes back unchanged.
juce::String repairMisdecodedUtf8 (const juce::String& text);
