#pragma once

#include <QTest>
#include <QWidget>

// Types text into a control key by key. Characters without a key of their own
// (Chinese, full-width) arrive as key events that carry only their text.
inline void typeText(QWidget* control, const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x80 && c.isPrint())
            QTest::keyClick(control, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, control, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Makes a window the active one so that focus moves inside it as on a desktop.
inline bool activate(QWidget* window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}
