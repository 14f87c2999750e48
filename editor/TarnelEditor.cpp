/*
 * Builds the product editor on the kit base. The constructor binds each knob, meter, switch and
 * the source panel to the processor's parameters and level atomics, places them as children of the
 * face, and sets the design size. resized scales fixed design coordinates of the 1200 x 560 face
 * to the face's current width. tick mirrors the power parameter into every widget, and
 * applySourcePreset turns the source panel's pick into parameter writes. The about box is a native
 * asynchronous message box, or on Linux and BSD a kit-styled alert window that the editor owns
 * until its button closes it.
 */
#include "editor/TarnelEditor.h"

#include "editor/SourcePresets.h"
#include "editor/TnColours.h"
#include "engine/Parameters.h"
#include "targets/ProductIdentity.h"

#include <BinaryData.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Looks a parameter up by its ID in the processor's state and returns it by reference, so the
// widgets' constructors can bind to it directly.
juce::RangedAudioParameter& parameter (TarnelTubeProcessor& processor, const char* id)
{
    auto* p = processor.apvts.getParameter (id);
    jassert (p != nullptr); // the editor is built against the engine's own parameter set
    return *p;
}

// Nearest integer with halves away from zero, limited to 0..maxIndex.
int pickIndex (float raw, int maxIndex) { return juce::jlimit (0, maxIndex, (int) std::roundf (raw)); }

// A relaxed load: the meters need only the latest stored value, with no ordering against other
// memory.
float loadMeter (const std::atomic<float>& meter) { return meter.load (std::memory_order_relaxed); }

// A round widget's centre and diameter in design coordinates of the face; resized turns it into
// scaled bounds.
struct KnobPlace
{
    float cx, cy, diameter;
};

// Example: at scale 1 the input knob gets bounds (168, 450, 56, 56), which is its centre minus
// half its diameter.
constexpr KnobPlace inputKnobPlace { 196.0f, 478.0f, 56.0f };
constexpr KnobPlace saturationKnobPlace { 462.0f, 469.0f, 62.0f };
constexpr KnobPlace airKnobPlace { 600.0f, 469.0f, 62.0f };
constexpr KnobPlace fatterKnobPlace { 744.0f, 465.0f, 62.0f };
constexpr KnobPlace mixKnobPlace { 956.0f, 330.0f, 52.0f };
constexpr KnobPlace outputKnobPlace { 1068.0f, 331.0f, 94.0f };

#if JUCE_LINUX || JUCE_BSD
// The about text as its own centred lines in the alert's message font and
// text colour, as wide as its longest line: the framework's own layout of an
// alert's message wraps the first line one word short of its end.
class AboutText : public juce::Component
{
public:
    // Sized to the widest line plus 2 px so rounding never clips it, and to 1.2 font heights per
    // line. It takes no clicks, so they reach the alert window, and its title carries the text for
    // accessibility.
    AboutText (const juce::String& text, const juce::Font& messageFont) : font (messageFont)
    {
        lines.addLines (text);
        float widest = 0.0f;

        for (const auto& line : lines)
            widest = juce::jmax (widest, font.getStringWidthFloat (line));

        setSize ((int) std::ceil (widest) + 2, juce::roundToInt (font.getHeight() * 1.2f) * lines.size());
        setInterceptsMouseClicks (false, false);
        setTitle (text);
    }

    void paint (juce::Graphics& g) override
    {
        g.setFont (font);
        g.setColour (findColour (juce::AlertWindow::textColourId));
        // Each line gets an equal share of the height; jmax keeps an empty text from dividing by
        // zero.
        const int lineHeight = getHeight() / juce::jmax (1, lines.size());

        for (int i = 0; i < lines.size(); ++i)
            g.drawText (lines[i], 0, i * lineHeight, getWidth(), lineHeight, juce::Justification::centred, false);
    }

private:
    juce::Font font;
    juce::StringArray lines;
};
#endif

// Centres of the six tube chips in design coordinates, in two rows of three; resized turns each
// into a 66 x 18 rectangle.
constexpr juce::Point<float> tubeChipCentres[] { { 530.0f, 320.0f }, { 600.0f, 320.0f }, { 670.0f, 320.0f },
                                                 { 530.0f, 342.0f }, { 600.0f, 342.0f }, { 670.0f, 342.0f } };
} // namespace

HxPalette TarnelEditor::makeProductPalette()
{
    HxPalette palette (juce::Colour (0xff1d1614), juce::Colour (0xff120e0c), juce::Colour (0xff1a1310),
                       juce::Colour (0xff8e7f72), HxColours::shadow, juce::Colour (0xfff4ecdc),
                       juce::Colour (0xff9d9587), juce::Colour (0xffc8892f), juce::Colour (0xffff9636), 0.05f);
    palette.slotLabelOverride = juce::Colour (0xff9e2436);
    return palette;
}

juce::String TarnelEditor::makeProductSubtitle() { return "TUBE SATURATION"; }

// The knobs' last arguments equal the INPUT row of the source preset table: 25, 20, 20 and 100 for
// saturation, air, fatter and mix. The meter lambdas read the processor's atomics through
// tubeProcessor, which is declared, and so initialised, before every widget.
TarnelEditor::TarnelEditor (TarnelTubeProcessor& owner)
    : HxEditorBase (owner, juce::String (productName).toUpperCase(), makeProductSubtitle(), makeProductPalette()),
      tubeProcessor (owner),
      inputKnob (parameter (owner, params::id::input), juce::Colour (TnColours::knobGrey), 0.0),
      saturationKnob (parameter (owner, params::id::saturation), juce::Colour (0xffc7342a), 25.0),
      airKnob (parameter (owner, params::id::air), juce::Colour (0xffd9b43a), 20.0),
      fatterKnob (parameter (owner, params::id::fatter), juce::Colour (0xffe8862a), 20.0),
      mixKnob (parameter (owner, params::id::mix), juce::Colour (TnColours::knobGrey), 100.0),
      outputKnob (parameter (owner, params::id::output), juce::Colour (0xff2f7fd0), 0.0),
      inputVu ([this] { return loadMeter (tubeProcessor.inputLevel); }, "IN"),
      outputVu ([this] { return loadMeter (tubeProcessor.outputLevel); }, "OUT"),
      grLeds ([this] { return loadMeter (tubeProcessor.gainReduction); }),
      grReadout ([this] { return loadMeter (tubeProcessor.gainReduction); }),
      tubeChips (juce::StringArray (tubeNames), parameter (owner, params::id::tube)),
      hypeNeon (parameter (owner, params::id::hype)),
      powerLamp (parameter (owner, params::id::power)),
      sourcePanel (owner.apvts)
{
    // Decoded per editor rather than through juce::ImageCache, whose timer
    // would be destroyed off the message thread when a host unloads us.
    face.setFaceImage (juce::ImageFileFormat::loadFrom (BinaryData::tarnel_face_png, BinaryData::tarnel_face_pngSize));
    // A click released on the face's badge opens the about box.
    face.onBadgeClicked = [this] { showAboutBox(); };

    // Only the face joins the rack. The widgets are its children, so their bounds are in the
    // face's coordinates and they paint over its cached artwork.
    rack.addAndMakeVisible (face);

    for (auto* widget : std::initializer_list<juce::Component*> {
             &inputKnob, &saturationKnob, &airKnob, &fatterKnob, &mixKnob, &outputKnob, &inputVu, &outputVu, &grLeds,
             &grReadout, &tubeChips, &hypeNeon, &powerLamp, &sourcePanel })
        face.addAndMakeVisible (widget);

    powerLamp.setLampBounds ({ 61.0f, 26.0f, 12.0f, 12.0f });
    tubeChips.setLabelHeight (10.0f);

    // Picking a source in the panel overwrites the tube, the tone amounts, hype and mix with that
    // source's preset.
    sourcePanel.onPick = [this] { applySourcePreset(); };
    sourcePanel.onOpenChanged = [this] { face.repaint(); };

    // Setting this environment variable opens the source panel at start, for screenshots.
    if (std::getenv ("TN_SNAPSHOT_OPEN") != nullptr)
        openSourcePanelForSnapshot();

    setMinimumScale (0.6f);
    setDesignSize ((int) TarnelFace::designWidth, (int) TarnelFace::designHeight);
}

// An open about box goes with its member; deleting a modal component ends its modal state.
TarnelEditor::~TarnelEditor() = default;

void TarnelEditor::openSourcePanelForSnapshot()
{
    // Opens on DRUMS for screenshots; the preset is deliberately not applied.
    setParameterPlain (tubeProcessor.apvts, params::id::source, 5.0f);
    sourcePanel.setOpen (true);
}

void TarnelEditor::resized()
{
    HxEditorBase::resized();

    face.setBounds (0, 0, rack.getWidth(), rack.getHeight());
    // s is the face's width over its design width: 1 at 1200 px, 0.6 at 720 px.
    const float s = (float) face.getWidth() / TarnelFace::designWidth;

    // Turns a centre and diameter into a square box from its top-left corner. At s = 0.6 the input
    // knob becomes (101, 270, 34, 34): 168 x 0.6 = 100.8, 450 x 0.6 = 270 and 56 x 0.6 = 33.6,
    // each rounded.
    auto placeScaled = [s] (juce::Component& component, KnobPlace place)
    {
        component.setBounds (juce::roundToInt ((place.cx - place.diameter / 2.0f) * s),
                             juce::roundToInt ((place.cy - place.diameter / 2.0f) * s),
                             juce::roundToInt (place.diameter * s), juce::roundToInt (place.diameter * s));
    };

    placeScaled (inputKnob, inputKnobPlace);
    placeScaled (saturationKnob, saturationKnobPlace);
    placeScaled (airKnob, airKnobPlace);
    placeScaled (fatterKnob, fatterKnobPlace);
    placeScaled (mixKnob, mixKnobPlace);
    placeScaled (outputKnob, outputKnobPlace);

    // Plain rectangles given as design x, y, width and height, each scaled and rounded on its own.
    auto place = [s] (juce::Component& component, float x, float y, float w, float h)
    {
        component.setBounds (juce::roundToInt (x * s), juce::roundToInt (y * s), juce::roundToInt (w * s),
                             juce::roundToInt (h * s));
    };

    place (inputVu, 117, 139, 153, 90);
    place (outputVu, 931, 139, 153, 90);
    place (grLeds, 969, 248, 86, 10);
    place (grReadout, 1072, 244, 64, 13);
    place (hypeNeon, 534, 364, 132, 24);
    place (powerLamp, 112, 64, 92, 54);
    place (sourcePanel, 94, 254, 198, 184);
    place (tubeChips, 497, 311, 206, 40);

    juce::Array<juce::Rectangle<float>> chips;

    // Chip rectangles are in tubeChips' own coordinates, so the strip's design origin (497, 311)
    // is subtracted. At s = 1 the first centre (530, 320) gives (0, 0, 66, 18), and the last (670,
    // 342) gives (140, 22), whose far edges 206 and 40 match the strip's size.
    for (const auto& centre : tubeChipCentres)
        chips.add ({ (centre.x - 33.0f) * s - 497.0f * s, (centre.y - 9.0f) * s - 311.0f * s, 66.0f * s, 18.0f * s });

    tubeChips.setChipBounds (chips);

    // The pill joined the rack before the face.
    if (updatePill != nullptr)
        updatePill->toFront (false);
}

void TarnelEditor::tick()
{
    // A missing power parameter counts as off; otherwise any value above 0.5 is on.
    auto* raw = tubeProcessor.apvts.getRawParameterValue (params::id::power);
    const bool powered = raw != nullptr && raw->load() > 0.5f;

    // Set every tick: an unchanged value repaints nothing.
    auto setPowered = [powered] (auto&... widgets) { (widgets.setPowered (powered), ...); };
    setPowered (face, inputVu, outputVu, grLeds, grReadout, tubeChips, hypeNeon, sourcePanel);

    // The knobs have no look of their own for it; they dim.
    for (auto* knob : { &inputKnob, &saturationKnob, &airKnob, &fatterKnob, &mixKnob, &outputKnob })
        knob->slider.setAlpha (powered ? 1.0f : 0.5f);
}

void TarnelEditor::showAboutBox()
{
    // fromUTF8 reads the escaped bytes as one UTF-8 character rather than three separate ones.
    // Both platform paths show this same text.
    const auto message = juce::String (productName)
                         + juce::String::fromUTF8 (" \xe2\x80\x94 tube saturation, air and weight for every "
                                                  "track, bus and master.\n"
                                                  "MODEL TN-1\n"
                                                  "\n")
                         + "Version " + productVersion + " by " + vendorName + ".";
   #if JUCE_LINUX || JUCE_BSD
    // A second badge click raises the open box instead of opening another.
    if (aboutBox != nullptr)
    {
        aboutBox->toFront (true);
        return;
    }

    // The alert's message is left empty so the framework does not lay it out, and AboutText draws
    // it instead. The editor is passed as the associated component.
    aboutBox = std::make_unique<juce::AlertWindow> (productName, juce::String(), juce::MessageBoxIconType::NoIcon, this);
    aboutBox->setLookAndFeel (&getLookAndFeel());
    // This is Component::setDescription, not the alert's message: it only hands the text to
    // accessibility clients, and nothing is drawn from it.
    aboutBox->setDescription (message);
    // OK returns 0; Escape and Return both press it.
    aboutBox->addButton (TRANS ("OK"), 0, juce::KeyPress (juce::KeyPress::escapeKey),
                         juce::KeyPress (juce::KeyPress::returnKey));

    // Laid out last, so the box takes the button's size too.
    aboutText = std::make_unique<AboutText> (message, getLookAndFeel().getAlertWindowMessageFont());
    // The alert shows the component but does not own it; aboutText keeps it alive until the
    // callback runs or the editor is destroyed.
    aboutBox->addCustomComponent (aboutText.get());

    // The framework leaves 5 % of the height under the button, a third of the
    // room above the title; the children keep their places as it grows.
    aboutBox->setBounds (aboutBox->getBounds().withSizeKeepingCentre (aboutBox->getWidth(), aboutBox->getHeight() + 16));

    // Modal but not blocking: this returns at once, and the box is deleted by
    // its owner once its button has been pressed (the callback runs after the
    // click has unwound).
    aboutBox->enterModalState (true,
                               juce::ModalCallbackFunction::create (
                                   [editor = juce::Component::SafePointer<TarnelEditor> (this)] (int)
                                   {
                                       // If the editor was deleted first, the SafePointer is null
                                       // and both members went with it.
                                       if (editor != nullptr)
                                       {
                                           // The box is reset before the text it shows, in the
                                           // same order as the members' destruction.
                                           editor->aboutBox.reset();
                                           editor->aboutText.reset();
                                       }
                                   }),
                               false);
   #else
    // On other platforms the native box shows the message itself; no callback is needed, since the
    // editor holds nothing for it.
    juce::NativeMessageBox::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, productName, message, this,
                                                 nullptr);
   #endif
}

void TarnelEditor::applySourcePreset()
{
    auto& state = tubeProcessor.apvts;
    // A missing parameter reads as 0, which selects the INPUT source and the first option.
    auto rawValue = [&state] (const char* id)
    {
        auto* raw = state.getRawParameterValue (id);
        return raw != nullptr ? raw->load() : 0.0f;
    };

    // Raw values are rounded and clamped before the lookup. Example: source 4.0 and option 2.0
    // select the VOCALS, FEMALE row, which writes tube 1, saturation 20, air 40, fatter 10, hype
    // off and mix 100.
    const auto preset = sourcePreset (pickIndex (rawValue (params::id::source), params::maxSource),
                                      pickIndex (rawValue (params::id::subsource), params::maxOption));

    // Only these six parameters change; input, output, power and the pick itself keep their
    // values.
    setParameterPlain (state, params::id::tube, (float) preset.tube);
    setParameterPlain (state, params::id::saturation, preset.saturation);
    setParameterPlain (state, params::id::air, preset.air);
    setParameterPlain (state, params::id::fatter, preset.fatter);
    setParameterPlain (state, params::id::hype, preset.hype ? 1.0f : 0.0f);
    setParameterPlain (state, params::id::mix, preset.mix);
}
