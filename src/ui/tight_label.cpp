/*
 * Implements a label that draws its own plain text, one line per line break, shrinking the font
 * pixel by pixel from the label's size down to kMinimumPixelSize until the widest line fits the
 * width and the lines fit the height. The line height shrinks in proportion to the font. When even
 * the minimum does not fit, each line is cut with an ellipsis and the full text goes into the
 * tooltip. fit reruns on showText, resizes, font or style changes, and at paint when the text was
 * changed by other means.
 */
#include "ui/tight_label.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace {

QStringList linesOf(const QString& text)
{
    // Only LF and CR LF break lines; a lone CR stays inside its line.
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    QStringList lines = text.split(lineBreak);
    // Trailing empty lines are dropped, so "a\n" is one line and empty text gives no lines at all.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

qreal widestLine(const QStringList& lines, const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (const QString& line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    return widest;
}

} // namespace

TightLabel::TightLabel(const QString& objectName, QWidget* parent, int lineHeight)
    : QLabel(parent), m_lineHeight(lineHeight), m_shownLineHeight(lineHeight)
{
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TightLabel::showText(const QString& text)
{
    setText(text);
    fit();
}

QFont TightLabel::shownFont() const
{
    return m_shownFont;
}

QStringList TightLabel::shownLines() const
{
    return m_shownLines;
}

void TightLabel::fit()
{
    // Polishing first applies the style sheet's font, so the measuring below uses the font the
    // label really shows.
    ensurePolished();
    m_fittedText = text();
    const QStringList lines = linesOf(m_fittedText);
    const QFont base = font();
    // A font given in points has no pixel size (−1), so the pixel size it resolves to is asked of
    // QFontInfo.
    const int basePixels = base.pixelSize() > 0 ? base.pixelSize() : QFontInfo(base).pixelSize();
    const int lineCount = int(lines.size());

    // The largest size, from the label's own down to the minimum, at which every line
    // is as wide as the label at most and the lines fit its height.
    QFont chosen = base;
    int lineHeight = m_lineHeight;
    bool fits = false;
    for (int pixels = basePixels; pixels >= kMinimumPixelSize; --pixels) {
        chosen.setPixelSize(pixels);
        // The line height scales with the font and is rounded up: 18 at 12 pixels becomes ceil(18
        // × 10 / 12) = 15 at 10 pixels, and never less than 1.
        lineHeight = qMax(1, int(std::ceil(double(m_lineHeight) * pixels / basePixels)));
        const qreal widest = widestLine(lines, QFontMetricsF(chosen));
        if (widest <= width() && lineHeight * lineCount <= height()) {
            fits = true;
            break;
        }
    }

    m_shownFont = chosen;
    m_shownLineHeight = lineHeight;
    m_shownLines = lines;
    // Not fitting leaves chosen at the last size tried, the minimum, or the base font when that is
    // already below the minimum.
    if (!fits) {
        const QFontMetricsF metrics(chosen);
        for (QString& line : m_shownLines)
            line = metrics.elidedText(line, Qt::ElideRight, width());
    }
    // The tooltip is cleared whenever the text fits, so an earlier cut text leaves no stale tip.
    setToolTip(fits ? QString() : lines.join(QLatin1Char('\n')));
    update();
}

void TightLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void TightLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

void TightLabel::paintEvent(QPaintEvent*)
{
    // The stored lines would otherwise still show the text of the last fit.
    if (text() != m_fittedText)
        fit(); // the text was set through the plain label's setText
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(m_shownFont);
    const int block = m_shownLineHeight * int(m_shownLines.size());
    // The block is centred vertically: a 40-pixel label with two 15-pixel lines starts at y = 5; a
    // taller block starts above the top.
    int y = (height() - block) / 2;
    for (const QString& line : std::as_const(m_shownLines)) {
        // No clipping, so glyphs reaching past the line's box are still drawn whole.
        painter.drawText(QRect(0, y, width(), m_shownLineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         line);
        y += m_shownLineHeight;
    }
}
