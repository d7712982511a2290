#pragma once

#include <QAbstractButton>
#include <QPixmap>

// A picture used as a button. It shows its normal picture at rest and, when it has a
// pressed picture, that one while a mouse button is held down on it (the button-image
// swap). The release restores the normal picture wherever the pointer is.
class PictureButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PictureButton(const QString& objectName, QWidget* parent);

    void setPictures(const QPixmap& normal, const QPixmap& pressed = {});
    // The picture shown at this moment.
    QPixmap shownPicture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_normal;
    QPixmap m_pressed;
};
