#include "ui/picture_button.h"

#include "ui/keys.h"
#include "ui/skinned_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

PictureButton::PictureButton(const QString& objectName, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(objectName);
    setFocusPolicy(Qt::TabFocus);
}

void PictureButton::setPictures(PictureSource normal, PictureSource pressed)
{
    m_normalSource = std::move(normal);
    m_pressedSource = std::move(pressed);
    m_normal = QPixmap();
    m_pressed = QPixmap();
    update();
}

void PictureButton::takePictures() const
{
    if (m_normalSource) {
        m_normal = m_normalSource();
        m_normalSource = nullptr;
    }
    if (m_pressedSource) {
        m_pressed = m_pressedSource();
        m_pressedSource = nullptr;
    }
}

QPixmap PictureButton::shownPicture() const
{
    takePictures();
    return (isDown() && !m_pressed.isNull()) ? m_pressed : m_normal;
}

QSize PictureButton::sizeHint() const
{
    takePictures();
    return m_normal.isNull() ? QSize(72, 18) : m_normal.deviceIndependentSize().toSize();
}

void PictureButton::mousePressEvent(QMouseEvent* event)
{
    // Some platforms send the second press of a double-click as a press before the
    // double-click event; the release after the double-click event then clicks nothing.
    if (event->button() == Qt::LeftButton)
        m_inDoubleClick = false;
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
    if (event->button() != Qt::LeftButton || m_inDoubleClick) {
        m_inDoubleClick = false;
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void PictureButton::mouseMoveEvent(QMouseEvent* event)
{
    // The pressed picture stays while the button is held, also off the button: the
    // ordinary button would come up as the pointer leaves. Whether the release clicks
    // is decided where the release happens.
    event->accept();
}

void PictureButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_inDoubleClick = true;
        setDown(false);
        event->accept();
        return;
    }
    QAbstractButton::mouseDoubleClickEvent(event);
}

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    if (isEnter(event)) {
        // Held down, Enter clicks once.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PictureButton::focusInEvent(QFocusEvent* event)
{
    m_focusMark.focusIn(event->reason());
    QAbstractButton::focusInEvent(event);
}

void PictureButton::focusOutEvent(QFocusEvent* event)
{
    m_focusMark.focusOut(event->reason());
    QAbstractButton::focusOutEvent(event);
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
    if (m_focusMark.shown(this))
        paintFocusMark(painter, rect());
}

PictureButton* addPictureButton(QWidget* window, const QString& name, PictureSource normal, PictureSource pressed,
                                double left, double top, double width, double height)
{
    auto* button = new PictureButton(name, window);
    button->setPictures(std::move(normal), std::move(pressed));
    placeTwips(button, left, top, width, height);
    return button;
}

PictureButton* addCloseArrow(SkinnedWindow* window, const QString& name, const ImageStore& images, double left)
{
    PictureButton* button =
        addPictureButton(window, name, images.designSource(DesignPicture::CloseArrow), {}, left, 180, 345, 345);
    QObject::connect(button, &PictureButton::clicked, window, &QWidget::hide);
    window->setCloseButton(button);
    return button;
}
