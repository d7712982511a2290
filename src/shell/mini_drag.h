#pragma once

#include <QPoint>
#include <QPointF>

// Dragging the mini window: where the window goes while the left button is held.
// Positions are in twips; the grab offsets are single-precision, as the window keeps them.
struct MiniGrab
{
    float x = 0; // from the window's outer left edge to the press point
    float y = 0; // from the window's outer top edge to the press point
};

// The grab offset of a left-button press at (pressX, pressY) in the client area. The
// frame terms: one side frame b is half the difference of the outer and client widths
// (the difference rounded half to even, then halved with the remainder dropped); the
// top adds the caption and top frame, taking the bottom frame as thick as a side one.
MiniGrab miniGrabOffset(double pressX, double pressY, double windowWidth, double clientWidth, double windowHeight,
                        double clientHeight);

// The window's new Left and Top for the pointer at a screen position in pixels.
QPointF miniDragPosition(QPoint pointerPixels, MiniGrab grab, double twipsPerPixel);
