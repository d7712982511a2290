#pragma once

#include "ui/image_store.h"

#include <QPixmap>
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PictureSource m_backgroundSource;
    QPixmap m_background;
};

// Puts a control at a position given in twips.
void placeTwips(QWidget* control, double left, double top, double width, double height);

// A transparent plain-text label over the window's background, placed in twips.
QLabel* addCaption(QWidget* parent, const QString& name, const QString& text, double left, double top, double width,
                   double height);
