#include "shell/mini_window.h"

#include "ui/image_store.h"
#include "ui/picture_button.h"
#include "ui/twips.h"

#include <QMouseEvent>

using namespace Qt::StringLiterals;

MiniWindow::MiniWindow(const ImageStore& images) : SkinnedWindow(u"MINI"_s, 3825, 450)
{
    // Topmost, at the size and place it has.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setBackground(images.backdropSource(Backdrop::Mini));

    m_restoreButton =
        addPictureButton(this, u"Picture1"_s, images.pictureSource(Picture::Shrink), {}, 3360, 80, 315, 330);
    m_restoreButton->setToolTip(u"还原到主窗口"_s);
    m_restoreButton->setCursor(images.handCursor());
    connect(m_restoreButton, &PictureButton::clicked, this, &MiniWindow::restoreClicked);
}

void MiniWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    m_dragging = true;
    const QPointF press = event->position() * kTwipsPerPixel;
    // The window has no frame: outer and client sizes are the same.
    m_grab = miniGrabOffset(press.x(), press.y(), widthTwips(), widthTwips(), heightTwips(), heightTwips());
    // Every mouse event comes here until the release, also off the strip.
    grabMouse();
    event->accept();
}

void MiniWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPointF to = miniDragPosition(event->globalPosition().toPoint(), m_grab, kTwipsPerPixel);
    moveTwips(to.x(), to.y());
    event->accept();
}

void MiniWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    releaseMouse();
    m_dragging = false;
    event->accept();
}
