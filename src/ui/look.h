#pragma once

#include <QString>

class QApplication;
class QCoreApplication;
class QPushButton;
class QWidget;

// The program's look: the CJK font, antialiased text and the style of the controls.
void applyLook(QApplication& app);

// Loads Qt's own Chinese translation (qtbase_zh_CN, from the qt6-translations-l10n
// package), so standard dialogs and buttons read in Chinese whatever the locale; once.
// Returns false when the translation is not installed.
bool loadQtChinese(QCoreApplication& app);

// The entry screens and the category editor: labels and fields write in dark green
// (0, 128, 0); fields and buttons are white.
extern const QString kEditingScreenStyle;

// A plain button with words, of the windows added beside the defined ones: named, with its
// tip, reached with Tab but leaving the focus where it is on a click. The caller places it.
QPushButton* makeTextButton(QWidget* parent, const QString& name, const QString& text, const QString& tip);
