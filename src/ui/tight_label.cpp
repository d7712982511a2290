#include "ui/tight_label.h"

#include <QPainter>
#include <QRegularExpression>

TightLabel::TightLabel(const QString& objectName, QWidget* parent, int lineHeight)
    : QLabel(parent), m_lineHeight(lineHeight)
{
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TightLabel::paintEvent(QPaintEvent*)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    QStringList lines = text().split(lineBreak);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    const int block = m_lineHeight * int(lines.size());
    int y = (height() - block) / 2;
    for (const QString& line : std::as_const(lines)) {
        painter.drawText(QRect(0, y, width(), m_lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += m_lineHeight;
    }
}
