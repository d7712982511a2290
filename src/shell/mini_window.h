#pragma once

#include "shell/mini_drag.h"
#include "ui/skinned_window.h"

class ImageStore;
class PictureButton;

// MINI: the program shrunk to a thin strip that stays above other windows. Its button
// brings the main window back; the left button dragged anywhere else on the strip moves it.
class MiniWindow : public SkinnedWindow
{
    Q_OBJECT
public:
    explicit MiniWindow(const ImageStore& images);

    bool dragging() const { return m_dragging; }

Q_SIGNALS:
    void restoreClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PictureButton* m_restoreButton;
    bool m_dragging = false;
    MiniGrab m_grab;
};
