#include "ui/focus_mark.h"

#include <QPainter>
#include <QWidget>

void paintFocusMark(QPainter& painter, const QRect& area)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Pens of whole logical pixels on the pixel grid: sharp at every scale.
    const QRectF outer = QRectF(area).adjusted(1, 1, -1, -1);
    const qreal radius = qMin<qreal>(3, qMin(outer.width(), outer.height()) / 4);
    painter.setPen(QPen(QColor(0x2f, 0x6b, 0x3a), 2));
    painter.drawRoundedRect(outer, radius, radius);
    const QRectF inner = outer.adjusted(1.5, 1.5, -1.5, -1.5);
    if (inner.width() > 4 && inner.height() > 4) {
        const qreal innerRadius = qMax<qreal>(0, radius - 1.5);
        painter.setPen(QPen(QColor(255, 255, 255, 210), 1));
        painter.drawRoundedRect(inner, innerRadius, innerRadius);
    }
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
