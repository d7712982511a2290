/*
 * Implements the frameless, fixed-size skinned window, whose geometry is kept in pixels and
 * offered in twips through conversions both ways. The background picture comes as a source that is
 * called only at the first paint after setBackground, so it is drawn lazily and once. A plain Esc
 * that reaches the window clicks the button given through setCloseButton. Free helpers chain tab
 * order and place controls and transparent captions in twips.
 */
#include "ui/skinned_window.h"

#include "ui/twips.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

SkinnedWindow::SkinnedWindow(const QString& objectName, double widthTwips, double heightTwips, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(objectName);
    setFixedSize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
    setWindowTitle(QStringLiteral("Tallumo软件"));
}

void SkinnedWindow::setBackground(PictureSource picture)
{
    // Clearing the drawn pixmap makes the next paint call the new source instead of keeping the
    // old picture.
    m_backgroundSource = std::move(picture);
    m_background = QPixmap();
    update();
}

double SkinnedWindow::leftTwips() const
{
    return pixelsToTwips(x());
}

double SkinnedWindow::topTwips() const
{
    return pixelsToTwips(y());
}

double SkinnedWindow::widthTwips() const
{
    return pixelsToTwips(width());
}

double SkinnedWindow::heightTwips() const
{
    return pixelsToTwips(height());
}

void SkinnedWindow::moveTwips(double left, double top)
{
    move(twipsToPixels(left), twipsToPixels(top));
}

double SkinnedWindow::screenWidthTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen the size is 0, and centreOnScreen then places the window at minus
    // half its size.
    return screen ? pixelsToTwips(screen->geometry().width()) : 0.0;
}

double SkinnedWindow::screenHeightTwips()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? pixelsToTwips(screen->geometry().height()) : 0.0;
}

void SkinnedWindow::centreOnScreen()
{
    // Worked example: a 15360-twip-wide screen and a 5400-twip-wide window give a left edge of
    // 7680 − 2700 = 4980 twips.
    moveTwips(screenWidthTwips() / 2 - widthTwips() / 2, screenHeightTwips() / 2 - heightTwips() / 2);
}

void SkinnedWindow::showInFront()
{
    show();
    // Raising and activating after show brings an already open window to the front and gives it
    // the keyboard.
    raise();
    activateWindow();
}

void SkinnedWindow::paintEvent(QPaintEvent*)
{
    // The source is called once and then dropped; later paints reuse the stored pixmap.
    if (m_backgroundSource) {
        m_background = m_backgroundSource();
        m_backgroundSource = nullptr;
    }
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawPixmap(rect(), m_background);
}

void SkinnedWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys reach the window only when the control with the focus let them pass: a list
    // closing its open choices or a table cancelling an edit keeps its Esc.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_closeButton &&
        m_closeButton->isVisible() && m_closeButton->isEnabled()) {
        event->accept();
        // An auto-repeated Esc is still accepted but clicks nothing, so holding Esc closes the
        // window once.
        if (!event->isAutoRepeat())
            m_closeButton->click();
        return;
    }
    // Every other key goes to the default handling, which passes it on to the parent.
    QWidget::keyPressEvent(event);
}

void chainTabOrder(std::initializer_list<QWidget*> controls)
{
    // Each control is linked to the one before it; a list of zero or one controls sets no order.
    QWidget* before = nullptr;
    for (QWidget* control : controls) {
        if (before)
            QWidget::setTabOrder(before, control);
        before = control;
    }
}

void placeTwips(QWidget* control, double left, double top, double width, double height)
{
    control->setGeometry(twipsRect(left, top, width, height));
}

QLabel* addCaption(QWidget* parent, const QString& name, const QString& text, double left, double top, double width,
                   double height)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Plain text, so a caption containing markup is shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TranslucentBackground);
    placeTwips(label, left, top, width, height);
    return label;
}
