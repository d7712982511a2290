#pragma once

#include "ui/focus_mark.h"

#include <QLabel>

// A label that answers clicks and double-clicks. Transparent unless given a
// background, so it can lie over a painted button as its click area.
//
// A double-click is one click, then one double-click: the first press and release
// click, the second press is the double-click and its release clicks nothing, so a
// click action never runs twice for one double-click.
//
// The keyboard reaches it with Tab (a mouse click leaves the focus where it was); Space
// or Enter then does what a click does, or what a double-click does for a label whose
// only action is the double-click. While it has the focus it shows the focus mark.
class ClickLabel : public QLabel
{
    Q_OBJECT
public:
    ClickLabel(const QString& objectName, const QString& caption, QWidget* parent);

    // Space and Enter count as a double-click instead of a click.
    void setKeyDoubleClicks(bool on) { m_keyDoubleClicks = on; }

Q_SIGNALS:
    void clicked();
    void doubleClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Set by the second press of a double-click until its button comes up.
    bool m_inDoubleClick = false;
    bool m_keyDoubleClicks = false;
    FocusMark m_focusMark;
};
