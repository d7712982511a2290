#pragma once

#include <QString>

class QApplication;

// The program's look: the CJK font, antialiased text and the style of the controls.
void applyLook(QApplication& app);

// The entry screens and the category editor: labels and fields write in dark green
// (0, 128, 0); fields and buttons are white.
extern const QString kEditingScreenStyle;
