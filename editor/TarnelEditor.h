#pragma once

#include "editor/GrReadout.h"
#include "editor/TarnelFace.h"
#include "editor/TnKnob.h"
#include "editor/TnLeds.h"
#include "editor/TnNeon.h"
#include "editor/TnPower.h"
#include "editor/TnSource.h"
#include "editor/TnTubeChips.h"
#include "editor/TnVu.h"
#include "engine/TarnelTubeProcessor.h"
#include "kit/HxEditorBase.h"

// The product's editor: the kit frame with the Tarnel Tube face, its knobs,
// meters, switches and source panel, all bound to the engine.
class TarnelEditor : public HxEditorBase
{
public:
    explicit TarnelEditor (TarnelTubeProcessor& owner);
    ~TarnelEditor() override;

    void resized() override;
    void tick() override;

    void showAboutBox();
    // Writes the pick's suggested tube, tone amounts, "Tube Hype" and mix.
    void applySourcePreset();

    static HxPalette makeProductPalette();
    static juce::String makeProductSubtitle();

    // The widgets, for tests and previews.
    TarnelTubeProcessor& tubeProcessor;
    TarnelFace face;
    tnui::TnKnob inputKnob;
    tnui::TnKnob saturationKnob;
    tnui::TnKnob airKnob;
    tnui::TnKnob fatterKnob;
    tnui::TnKnob mixKnob;
    tnui::TnKnob outputKnob;
    tnui::TnVu inputVu;
    tnui::TnVu outputVu;
    tnui::TnLeds grLeds;
    GrReadout grReadout;
    tnui::TnTubeChips tubeChips;
    tnui::TnNeon hypeNeon;
    tnui::TnPower powerLamp;
    tnui::TnSource sourcePanel;

private:
    void openSourcePanelForSnapshot();

   #if JUCE_LINUX || JUCE_BSD
    // JUCE has no native message box here and would draw its own in the
    // default look, owned by nobody. The editor's box wears the kit's look,
    // is the only one, and goes with the editor (last members: destroyed
    // first, the box before the text it shows).
    std::unique_ptr<juce::Component> aboutText;
    std::unique_ptr<juce::AlertWindow> aboutBox;
   #endif

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnelEditor)
};
