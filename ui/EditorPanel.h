#pragma once

#include "ui/ScaledBackground.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Cantrel::Ui
{

/** One framed knob section of the editor: its title and its frame in canvas units. */
struct SectionFrame
{
    juce::String name;
    int x = 0, y = 0, width = 0, height = 0;
};

/** The editor's one canvas of 1700 x 1056 units, scaled as a whole with the window: the
    background picture, the title, the pitch-area frame and the knob-section frames. Every control
    of the editor is a child of it. */
class EditorPanel : public juce::Component
{
public:
    static constexpr int canvasWidth = ScaledBackground::canvasWidth;
    static constexpr int canvasHeight = ScaledBackground::canvasHeight;

    EditorPanel();

    void paint (juce::Graphics&) override;

    const juce::Image* background = nullptr;             ///< the editor's picture; parchment when null or invalid
    const juce::Array<SectionFrame>* sections = nullptr; ///< the editor's knob sections, or none

private:
    void paintBackground (juce::Graphics&);
    static void paintTitle (juce::Graphics&);
    static void paintPitchFrame (juce::Graphics&);
    static void paintSection (juce::Graphics&, const SectionFrame&);

    ScaledBackground scaledBackground;
};

} // namespace Cantrel::Ui
