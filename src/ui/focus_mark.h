#pragma once

#include <QRect>

class QPainter;
class QWidget;

// The keyboard focus mark of the picture buttons and click areas: a dark green rounded
// frame with a light inner line, the colours of the focused entry fields, drawn inside
// the control's own rectangle so that it never covers a neighbour. A control too small
// for that (a step label of 12 pixels) gets a one-pixel frame and a light green tint.
void paintFocusMark(QPainter& painter, const QRect& area);

// Whether a control shows its focus mark. It does while it has the focus, once the focus
// came to it by a key or by the program. The focus a window hands to its first control
// when it becomes active shows no mark until a key has moved the focus in that window:
// a person who only uses the mouse never sees one.
class FocusMark
{
public:
    void focusIn(Qt::FocusReason reason);
    void focusOut(Qt::FocusReason reason);
    bool shown(const QWidget* control) const;

private:
    bool m_earned = false;
};
