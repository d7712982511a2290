/*
 * Converts a press point into the grab offset from the window's outer edges, then converts pointer
 * pixels into window positions in twips.
 */
#include "shell/mini_drag.h"

#include <cmath>

MiniGrab miniGrabOffset(double pressX, double pressY, double windowWidth, double clientWidth, double windowHeight,
                        double clientHeight)
{
    // Example: widths 4121 and 4000 give 121, halved to a side frame of 60.
    const auto frameWidth = static_cast<long long>(std::nearbyint(windowWidth - clientWidth));
    const double side = double(frameWidth / 2);
    return {float(pressX + side), float((windowHeight - clientHeight) + pressY - side)};
}

QPointF miniDragPosition(QPoint pointerPixels, MiniGrab grab, double twipsPerPixel)
{
    return {pointerPixels.x() * twipsPerPixel - double(grab.x), pointerPixels.y() * twipsPerPixel - double(grab.y)};
}
