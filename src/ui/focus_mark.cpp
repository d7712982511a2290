#include "ui/focus_mark.h"

#include <QPainter>
#include <QWidget>

void paintFocusMark(QPainter& painter, const QRect& area)
{
    const QColor ink(0x2f, 0x6b, 0x3a);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (qMin(area.width(), area.height()) < 14) {
        // A small control (a step label of 12 pixels): a frame of one pixel over its own
        // border and a light green tint, so that its few characters stay readable.
        painter.fillRect(area, QColor(0x2f, 0x6b, 0x3a, 40));
        painter.setPen(QPen(ink, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        painter.restore();
        return;
    }
    painter.setBrush(Qt::NoBrush);
    // Pens of whole logical pixels on the pixel grid: sharp at every scale.
    const QRectF outer = QRectF(area).adjusted(1, 1, -1, -1);
    const qreal radius = qMin<qreal>(3, qMin(outer.width(), outer.height()) / 4);
    painter.setPen(QPen(ink, 2));
    painter.drawRoundedRect(outer, radius, radius);
    const QRectF inner = outer.adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal innerRadius = qMax<qreal>(0, radius - 1.5);
    painter.setPen(QPen(QColor(255, 255, 255, 210), 1));
    painter.drawRoundedRect(inner, innerRadius, innerRadius);
    painter.restore();
}

void FocusMark::focusIn(Qt::FocusReason reason)
{
    // The window coming back to the front returns the focus it had, mark and all.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_earned = true;
}

void FocusMark::focusOut(Qt::FocusReason reason)
{
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        m_earned = false;
}

bool FocusMark::shown(const QWidget* control) const
{
    return control->hasFocus() && (m_earned || control->window()->testAttribute(Qt::WA_KeyboardFocusChange));
}
