#pragma once

#include "ui/focus_mark.h"
#include "ui/image_store.h"

#include <QAbstractButton>
#include <QPixmap>

// A picture used as a button. It shows its normal picture at rest and, when it has a
// pressed picture, that one from the moment a mouse button goes down on it until that
// button comes up, wherever the pointer is meanwhile (the button-image swap). A click
// is a left press and release on the button. The second press of a double-click is no
// new click: a picture button has no double-click action, so it does nothing.
//
// The keyboard reaches it with Tab (a mouse click leaves the focus where it was). Space
// presses it as the mouse does, pressed picture included, and clicks at the release;
// Enter clicks at once. While it has the focus it shows the focus mark.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PictureButton(const QString& objectName, QWidget* parent);

    // The pictures are drawn when first shown or asked for.
    void setPictures(PictureSource normal, PictureSource pressed = {});
    // The picture shown at this moment.
    QPixmap shownPicture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Draws the pictures that were given as sources and not drawn yet.
    void takePictures() const;

    mutable PictureSource m_normalSource;
    mutable PictureSource m_pressedSource;
    mutable QPixmap m_normal;
    mutable QPixmap m_pressed;
    // Set by the second press of a double-click until its button comes up.
    bool m_inDoubleClick = false;
    FocusMark m_focusMark;
};

class SkinnedWindow;

// A picture button of a window, placed in twips; without a pressed picture it shows its
// normal one throughout.
PictureButton* addPictureButton(QWidget* window, const QString& name, PictureSource normal, PictureSource pressed,
                                double left, double top, double width, double height);
// The close arrow at the right of a skinned window's title band: it hides the window, and
// Esc presses it.
PictureButton* addCloseArrow(SkinnedWindow* window, const QString& name, const ImageStore& images, double left = 5040);
