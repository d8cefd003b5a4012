#pragma once

// A screenshot of a window showing the editor, read in the editor's own canvas units: the editor
// lays everything out once on a 1700 × 1056 canvas and scales it as a whole with the window, so a
// canvas point maps to a screen pixel through the editor's width alone.

#include "XWindows.h"

#include <juce_graphics/juce_graphics.h>

namespace CantrelHostTest
{

constexpr float canvasWidth = 1700.0f;
constexpr float canvasHeight = 1056.0f;

/** The editor's size when it opens on a screen whose user area is `userArea`. */
juce::Point<int> editorSizeFor (juce::Rectangle<int> userArea);

/** An X screenshot as an image. */
juce::Image toImage (const XPixels& pixels);

/** Writes the image as a PNG into the build's test-artefacts folder; its full path. */
juce::File saveArtefact (const juce::Image& image, const juce::String& fileName);

/** The folder the window tests keep their screenshots and program logs in. */
juce::File artefactFolder();

struct EditorShot
{
    juce::Image image;
    juce::Rectangle<int> editor;  // where the editor lies in the image, in image pixels

    float scale() const { return (float) editor.getWidth() / canvasWidth; }

    /** The image pixel showing a canvas point. */
    juce::Point<int> pixelFor (juce::Point<float> canvasPoint) const;

    /** The colour at a canvas point. */
    juce::Colour at (juce::Point<float> canvasPoint) const;

    /** The mean colour over a canvas rectangle. */
    juce::Colour meanOver (juce::Rectangle<float> canvasArea) const;

    /** The share (0..1) of the pixels in a canvas rectangle for which `test` holds. */
    float shareOf (juce::Rectangle<float> canvasArea, const std::function<bool (juce::Colour)>& test) const;

    /** The smallest distance from `target` among the pixels within `radius` pixels of a point. */
    float nearestDistance (juce::Point<float> canvasPoint, juce::Colour target, int radius = 1) const;
};

/** Euclidean distance between two colours' red, green and blue bytes (0 .. 441). */
float rgbDistance (juce::Colour a, juce::Colour b);

} // namespace CantrelHostTest
