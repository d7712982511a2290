#include "ui/click_label.h"

#include <QMouseEvent>

ClickLabel::ClickLabel(const QString& objectName, const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextFormat(Qt::PlainText);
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
