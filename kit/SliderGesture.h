#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// For the destructor of a widget whose slider is bound to a parameter. Going
// while held (the host closed the window mid-drag), the slider never sees its
// mouse-up, so the host would be left inside the gesture the attachment began.
// The slider's own destruction does end its drag, but it calls onDragEnd on an
// owner that is by then half destroyed, and the attachment is gone before it.
// So: no drag-end callback, no attachment, and the gesture ended here, once.
inline void endGestureOfHeldSlider (juce::Slider& slider,
                                    std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                                    juce::RangedAudioParameter& parameter)
{
    if (slider.getThumbBeingDragged() >= 0)
    {
        slider.onDragEnd = nullptr;

        if (attachment != nullptr)
        {
            attachment.reset();
            parameter.endChangeGesture();
        }
    }

    attachment.reset();
}
