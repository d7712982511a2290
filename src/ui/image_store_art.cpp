// Placeholder artwork: plain faces with the button's words. Replaced by the real art.
#include "ui/image_store.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

QPixmap blank(QSize size, qreal ratio, QColor fill)
{
    QPixmap p(size * ratio);
    p.setDevicePixelRatio(ratio);
    p.fill(fill);
    return p;
}

QPixmap face(QSize size, qreal ratio, const QString& words, bool pressed)
{
    QPixmap p = blank(size, ratio, pressed ? QColor(180, 200, 180) : QColor(220, 235, 220));
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawText(QRect(QPoint(), size), Qt::AlignCenter, words);
    return p;
}

} // namespace

namespace art {

QPixmap numberedPicture(int number, qreal ratio)
{
    const bool pressed = number % 2 == 0;
    switch (number) {
    case 9:
        return face({72, 16}, ratio, u"添加记录"_s, false);
    case 10:
        return face({72, 16}, ratio, u"修改记录"_s, false);
    case 23:
    case 24:
        return face({72, 16}, ratio, u"当前日期"_s, pressed);
    case 25:
    case 26:
        return face({72, 18}, ratio, u"匿名登录"_s, pressed);
    case 27:
    case 28:
        return face({72, 18}, ratio, u"登录"_s, pressed);
    case 29:
    case 30:
        return face({72, 18}, ratio, u"提示"_s, pressed);
    case 31:
    case 32:
        return face({21, 22}, ratio, u"_"_s, pressed);
    default:
        return face({72, 18}, ratio, QString(), pressed);
    }
}

QPixmap backdrop(Backdrop which, qreal ratio)
{
    switch (which) {
    case Backdrop::Login:
        return blank({375, 274}, ratio, QColor(235, 242, 235));
    case Backdrop::Main:
        return blank({276, 274}, ratio, QColor(235, 242, 235));
    default:
        return blank({373, 273}, ratio, QColor(235, 242, 235));
    }
}

QPixmap design(DesignPicture which, qreal ratio)
{
    switch (which) {
    case DesignPicture::CloseArrow:
        return face({23, 23}, ratio, u"←"_s, false);
    case DesignPicture::CategoryButton:
        return face({72, 16}, ratio, u"修改类别"_s, false);
    case DesignPicture::ExitButton:
        return face({72, 18}, ratio, u"退出"_s, false);
    }
    return {};
}

QPixmap handCursor()
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(4, 0, 3, 14);
    painter.drawRect(4, 10, 12, 12);
    return p;
}

} // namespace art
