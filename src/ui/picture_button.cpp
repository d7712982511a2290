#include "ui/picture_button.h"

#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(const QString& objectName, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(objectName);
    setFocusPolicy(Qt::NoFocus);
}

void PictureButton::setPictures(const QPixmap& normal, const QPixmap& pressed)
{
    m_normal = normal;
    m_pressed = pressed;
    update();
}

QPixmap PictureButton::shownPicture() const
{
    return (isDown() && !m_pressed.isNull()) ? m_pressed : m_normal;
}

QSize PictureButton::sizeHint() const
{
    return m_normal.isNull() ? QSize(72, 18) : m_normal.deviceIndependentSize().toSize();
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    // Any mouse button shows the pressed picture; only the left one clicks.
    if (event->button() != Qt::LeftButton) {
        setDown(true);
        event->accept();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap picture = shownPicture();
    if (!picture.isNull())
        painter.drawPixmap(rect(), picture);
    if (!isEnabled()) {
        // A disabled button is shown faded.
        painter.fillRect(rect(), QColor(255, 255, 255, 120));
    }
}
