/*
 * Checks the kit's layout arithmetic: the face, title and header-control areas a RackPanel derives
 * from its size and compact flag, the scale an editor gives a rack held at its 1200 by 560 design
 * size, the resize limits that follow the minimum scale, hit testing through that scale, the
 * update pill's place and the editor's tick rate. Each case compares exact rectangles or numbers,
 * so any changed margin fails a row.
 */
#include "KitTestEditor.h"
#include "tests/common/ComponentTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Box = juce::Rectangle<int>;

// One rack size with its expected areas. The face is the rack minus two ears: 30 each at full
// size, so 1200 - 60 = 1140, and 22 each when compact, giving 1156.
struct RackAreaCase
{
    const char* what;
    int width, height;
    bool compact;
    Box face, title, control;
};

TEST (KitGeometry, FaceTitleAndControlAreasFollowRackSizeAndEarWidthAndClampAtZero)
{
    // At design size the title starts 14 inside the face and ends 10 before the control, whose
    // right edge is 14 inside the face: 44 + 1048 = 1092 = 1102 - 10, and 1102 + 54 = 1170 - 14. A
    // rack too small for these margins clamps widths and heights at zero, while the control keeps
    // its 54 by 26 size and may start above the top.
    const RackAreaCase cases[] = {
        { "design size", 1200, 560, false, { 30, 0, 1140, 560 }, { 44, 10, 1048, 40 }, { 1102, 17, 54, 26 } },
        { "compact", 1200, 560, true, { 22, 0, 1156, 560 }, { 36, 10, 1064, 40 }, { 1110, 17, 54, 26 } },
        { "narrow header, truncating halves", 101, 31, false, { 30, 0, 41, 31 }, { 44, 10, 0, 21 },
          { 24, 8, 54, 26 } },
        { "lower than the header", 1200, 5, false, { 30, 0, 1140, 5 }, { 44, 10, 1048, 0 }, { 1102, -3, 54, 26 } },
        { "narrower than the ears", 50, 560, false, { 30, 0, 0, 560 }, { 44, 10, 0, 40 }, { 17, 17, 54, 26 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto palette = HxPalette::makeDefault();
        palette.compact = c.compact;
        RackPanel rack ("TITLE", "SUB", palette);
        rack.setSize (c.width, c.height);

        EXPECT_EQ (rack.getFaceArea(), c.face);
        EXPECT_EQ (rack.getTitleArea(), c.title);
        EXPECT_EQ (rack.getHeaderControlArea(), c.control);
    }
}

TEST (KitGeometry, FindParentRackPanelTakesTheNearestAncestor)
{
    RackPanel outer ("OUTER", "", HxPalette::makeDefault());
    RackPanel inner ("INNER", "", HxPalette::makeDefault());
    juce::Component widget, loose;

    outer.addChildComponent (inner);
    inner.addChildComponent (widget);

    EXPECT_EQ (findParentRackPanel (widget), &inner);
    EXPECT_EQ (findParentRackPanel (inner), &outer); // the component itself is not tested
    EXPECT_EQ (findParentRackPanel (outer), nullptr);
    EXPECT_EQ (findParentRackPanel (loose), nullptr);
}

struct ScaleCase
{
    int width;
    float minimumScale;
    float expectedScale;
};

TEST (KitGeometry, EditorScalesTheRackAtDesignSize)
{
    // The expected scale is width / 1200 held between the minimum scale and 1.5: 900 gives 0.75,
    // 500 would give about 0.42 but stays at 0.6, and 2400 would give 2 but stops at 1.5.
    const ScaleCase cases[] = {
        { 1200, 0.6f, 1.0f }, { 900, 0.6f, 0.75f }, { 720, 0.6f, 0.6f },
        { 500, 0.6f, 0.6f },  // a host that ignores the limits: the rack is clipped
        { 2400, 0.6f, 1.5f }, // beyond the maximum the editor's own fill shows
        { 900, 1.0f, 1.0f },  // without a lower minimum the scale never drops below 1
    };

    KitTestProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        KitTestEditor editor (processor, KitTestEditor::darkPalette(), c.minimumScale);
        editor.setSize (c.width, c.width * 560 / 1200);

        EXPECT_FLOAT_EQ (editor.getCurrentScale(), c.expectedScale);
        // The rack keeps its design bounds at every size; only its transform follows the editor.
        EXPECT_EQ (editor.getRack().getBounds(), Box (0, 0, 1200, 560));
        EXPECT_TRUE (editor.getRack().getTransform() == juce::AffineTransform::scale (c.expectedScale));
    }
}

TEST (KitGeometry, ResizeLimitsFollowTheMinimumScale)
{
    struct LimitCase
    {
        float requested, stored;
        int minWidth, minHeight;
    };

    // The minimum size is the stored scale times 1200 by 560, so 0.4 gives 480 by 224; a request
    // of 0.2 is raised to 0.4 and 1.3 is lowered to 1.0. The maximum, 1800 by 840, is 1.5 times
    // the design size.
    const LimitCase cases[] = {
        { 0.6f, 0.6f, 720, 336 },
        { 0.2f, 0.4f, 480, 224 },
        { 1.3f, 1.0f, 1200, 560 },
    };

    KitTestProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        KitTestEditor editor (processor, KitTestEditor::darkPalette(), c.requested);
        EXPECT_FLOAT_EQ (editor.getMinimumScale(), c.stored);

        auto* constrainer = editor.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_EQ (constrainer->getMinimumWidth(), c.minWidth);
        EXPECT_EQ (constrainer->getMinimumHeight(), c.minHeight);
        EXPECT_EQ (constrainer->getMaximumWidth(), 1800);
        EXPECT_EQ (constrainer->getMaximumHeight(), 840);
        EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1200.0 / 560.0);
        EXPECT_TRUE (editor.isResizable());
        EXPECT_EQ (editor.getWidth(), 1200);
        EXPECT_EQ (editor.getHeight(), 560);
    }
}

TEST (KitGeometry, BareRackLetsClicksThroughToTheEditor)
{
    KitTestProcessor processor;
    KitTestEditor editor (processor);
    editor.setVisible (true); // hit tests only find visible components
    juce::Component widget;
    editor.getRack().addAndMakeVisible (widget);
    widget.setBounds (100, 100, 50, 50);

    for (const int width : { 1200, 900 })
    {
        SCOPED_TRACE (width);
        editor.setSize (width, width * 560 / 1200);
        const float s = editor.getCurrentScale();

        // Design point (600, 300) is bare rack, so the editor itself must be hit; (125, 125) is
        // the widget's centre, 100 + 25. Both are multiplied by the current scale to land in
        // editor coordinates.
        EXPECT_EQ (editor.getComponentAt (juce::roundToInt (600 * s), juce::roundToInt (300 * s)), &editor);
        EXPECT_EQ (editor.getComponentAt (juce::roundToInt (125 * s), juce::roundToInt (125 * s)), &widget);
    }
}

TEST (KitGeometry, ResizeBeforeDesignSizeChangesNothing)
{
    KitTestProcessor processor;
    // With no design size set, a resize leaves both the current and the minimum scale at 1.
    HxEditorBase editor (processor, "T", "S", HxPalette::makeDefault());
    editor.setSize (900, 420);

    EXPECT_FLOAT_EQ (editor.getCurrentScale(), 1.0f);
    EXPECT_FLOAT_EQ (editor.getMinimumScale(), 1.0f);
    EXPECT_TRUE (editor.isOpaque());
}

TEST (KitGeometry, UpdatePillSitsLeftOfTheHeaderControls)
{
    struct PillCase
    {
        int idealWidth;
        Box expected;
    };

    // The pill ends at 1092, where the title area ends, so a wider pill moves left: 1092 - 130 =
    // 962. Ideal widths under 92 are raised to 92.
    const PillCase cases[] = {
        { 60, { 1000, 20, 92, 20 } },
        { 92, { 1000, 20, 92, 20 } },
        { 130, { 962, 20, 130, 20 } },
    };

    RackPanel rack ("TARNEL TUBE", "TUBE SATURATION", HxPalette::makeDefault());
    rack.setSize (1200, 560);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.idealWidth);
        EXPECT_EQ (HxEditorBase::updatePillBounds (rack, c.idealWidth), c.expected);
    }
}

TEST (KitGeometry, TickRunsEvery33Milliseconds)
{
    KitTestProcessor processor;
    KitTestEditor editor (processor);

    EXPECT_EQ (editor.ticks, 0); // nothing before the message loop runs
    const auto start = juce::Time::getMillisecondCounter();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    // A busy machine may hold the ticks back, never bring them sooner.
    ASSERT_TRUE (pumpUntil ([&editor] { return editor.ticks >= 1; }, eventWaitMs));
    EXPECT_LE (editor.ticks, (int) (juce::Time::getMillisecondCounter() - start) / 33 + 1);
}
} // namespace
