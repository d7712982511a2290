/*
 * Turns a plain-text label into a Tab-focusable control that emits clicked and doubleClicked from
 * the mouse or the keyboard. The press, release and double-click handlers share m_inDoubleClick:
 * the double-click event sets it, and the release that follows reads and clears it, so that
 * release emits nothing. Focus changes go to the FocusMark, and paintEvent draws the mark over the
 * label's own painting only while FocusMark::shown says so.
 */
#include "ui/click_label.h"

#include "ui/keys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ClickLabel::ClickLabel(const QString& objectName, const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::TabFocus);
}

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    // Some platforms send the second press of a double-click as a press before the
    // double-click event; it still belongs to the double-click, which comes next.
    if (event->button() == Qt::LeftButton)
        m_inDoubleClick = false;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const bool secondOfDouble = m_inDoubleClick;
        m_inDoubleClick = false;
        // A click needs the release inside the label. A press at (10, 5) dragged out to (-3, 5)
        // and released there emits nothing, so moving away before letting go cancels the click.
        if (!secondOfDouble && rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

void ClickLabel::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_inDoubleClick = true;
        Q_EMIT doubleClicked();
        event->accept();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}

void ClickLabel::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Select || isEnter(event)) {
        // Held down, the key acts once.
        if (!event->isAutoRepeat()) {
            // Labels set up with setKeyDoubleClicks(true) run their double-click action from
            // Space, Select or Enter.
            if (m_keyDoubleClicks)
                Q_EMIT doubleClicked();
            else
                Q_EMIT clicked();
        }
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::focusInEvent(QFocusEvent* event)
{
    m_focusMark.focusIn(event->reason());
    QLabel::focusInEvent(event);
    // Whether the mark is shown depends on the focus, so a repaint is asked for after the focus
    // moves. Without it the mark would stay or be missing until something else repainted the
    // label.
    update();
}

void ClickLabel::focusOutEvent(QFocusEvent* event)
{
    m_focusMark.focusOut(event->reason());
    QLabel::focusOutEvent(event);
    update();
}

void ClickLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (m_focusMark.shown(this)) {
        QPainter painter(this);
        paintFocusMark(painter, rect());
    }
}
