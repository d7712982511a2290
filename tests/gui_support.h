#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// The main window writes the desktop menu entry under $XDG_DATA_HOME: every window test
// program points it into a temporary folder of its own, also when run outside ctest, so
// no test ever writes into the real home.
inline const struct TestDataHome
{
    QTemporaryDir dir;
    TestDataHome() { qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit()); }
} testDataHome;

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

// A control of a window by its name; a test cannot go on without it.
template <typename T = QWidget> T* control(QWidget* window, const QString& name)
{
    T* w = window->findChild<T*>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}

// The control that has the keyboard focus.
inline QWidget* focused()
{
    return QApplication::focusWidget();
}
