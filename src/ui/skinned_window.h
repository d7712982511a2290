#pragma once

#include "ui/image_store.h"

#include <QPixmap>
#include <QWidget>

class QAbstractButton;
class QLabel;

// A fixed-size window without title bar or frame, drawn over a background picture.
// Left, Top, Width and Height are offered in twips, as the layouts give them.
class SkinnedWindow : public QWidget
{
    Q_OBJECT
public:
    SkinnedWindow(const QString& objectName, double widthTwips, double heightTwips, QWidget* parent = nullptr);

    // The background is drawn at the window's first paint.
    void setBackground(PictureSource picture);

    double leftTwips() const;
    double topTwips() const;
    double widthTwips() const;
    double heightTwips() const;
    void moveTwips(double left, double top);
    void setLeftTwips(double left) { moveTwips(left, topTwips()); }
    void setTopTwips(double top) { moveTwips(leftTwips(), top); }

    // The size of the screen the program runs on, in twips.
    static double screenWidthTwips();
    static double screenHeightTwips();
    // Places the window in the middle of the screen.
    void centreOnScreen();

    // Shows the window modeless and puts it in front.
    void showInFront();

    // The control that closes the window (its arrow). Esc, pressed anywhere in the window
    // where the control with the focus has no use for it, presses this control, so the
    // window closes exactly as by its arrow. A window without one keeps Esc to itself.
    void setCloseButton(QAbstractButton* button) { m_closeButton = button; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAbstractButton* m_closeButton = nullptr;
    PictureSource m_backgroundSource;
    QPixmap m_background;
};

// Sets the order in which Tab visits the given controls, first to last.
void chainTabOrder(std::initializer_list<QWidget*> controls);

// Puts a control at a position given in twips.
void placeTwips(QWidget* control, double left, double top, double width, double height);

// A transparent plain-text label over the window's background, placed in twips.
QLabel* addCaption(QWidget* parent, const QString& name, const QString& text, double left, double top, double width,
                   double height);
