#pragma once

#include <QColor>

class QApplication;

// The program's look: the CJK font, antialiased text and the style of the controls.
void applyLook(QApplication& app);

// Labels and fields of the entry screens write in dark green.
inline const QColor kDarkGreen(0, 128, 0);
