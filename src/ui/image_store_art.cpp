// The program's artwork, drawn with QPainter: button faces, window backgrounds, the
// close arrow and the hand cursor. One family throughout: warm off-white paper with soft
// green washes, thin rounded frames and dark green writing; the expense screen carries a
// warm amber accent instead of green so the two entry screens are told apart at a glance.
//
// Every picture is drawn in logical pixels on a pixmap of size * ratio device pixels, so
// it stays sharp on high-density screens.
#include "ui/image_store.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// ---------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------

const QColor kInk(0x1f, 0x5a, 0x2c);     // titles and button words
const QColor kInkSoft(0x4f, 0x7d, 0x56); // secondary captions
const QColor kWhite(255, 255, 255);

// The colours of one window: its accent and the paper it is drawn on.
struct Scheme
{
    QColor accent;      // emblem, row stripes, tags
    QColor accentDark;  // the emblem's lower edge
    QColor wash;        // the tint behind the title
    QColor line;        // thin frames of panels and rows
    QColor paperTop;    // paper below the title
    QColor paperBottom; // paper at the foot of the window
    QColor frame;       // outermost edge of the window
    QColor band;        // the band between the edge and the paper
};

const Scheme kGreen{
    QColor(0x45, 0x92, 0x55), QColor(0x2c, 0x6e, 0x3b), QColor(0xdc, 0xeb, 0xd3), QColor(0xa9, 0xc6, 0xa4),
    QColor(0xf3, 0xf8, 0xee), QColor(0xfb, 0xfa, 0xf2), QColor(0x6b, 0x98, 0x6e), QColor(0xd3, 0xe6, 0xcb),
};

const Scheme kAmber{
    QColor(0xc6, 0x8c, 0x38), QColor(0x9a, 0x66, 0x1f), QColor(0xf4, 0xe6, 0xcc), QColor(0xd8, 0xc3, 0x9a),
    QColor(0xfb, 0xf6, 0xea), QColor(0xfd, 0xfb, 0xf3), QColor(0xa8, 0x86, 0x52), QColor(0xee, 0xe0, 0xc2),
};

// Tile and icon accents of the main window.
const QColor kIncomeAccent(0x3e, 0x8e, 0x4e);
const QColor kExpenseAccent(0xc0, 0x84, 0x2a);
const QColor kChartAccent(0x3a, 0x7f, 0x86);
const QColor kToolAccent(0x5a, 0x84, 0x5e);

// ---------------------------------------------------------------------------------------
// Canvas, fonts and text
// ---------------------------------------------------------------------------------------

QPixmap canvas(QSize size, qreal ratio)
{
    QPixmap p(size * ratio);
    p.setDevicePixelRatio(ratio);
    p.fill(Qt::transparent);
    return p;
}

void prepare(QPainter& p)
{
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

QFont cjk(qreal pixels, bool bold = false)
{
    QFont f(u"Noto Sans CJK SC"_s);
    f.setPixelSize(qRound(pixels));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Snaps a logical coordinate to the device pixel grid so text baselines stay crisp.
qreal snap(const QPainter& p, qreal v)
{
    const qreal r = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    return std::round(v * r) / r;
}

// Draws text whose ideographs sit visually centred on `centre`. The font's line box is
// taller than the ideographic em box, so centring the line box would place Chinese words
// a little low; instead the baseline is put 0.38 em below the centre.
void textCentred(QPainter& p, QPointF centre, const QString& text)
{
    const QFontMetricsF fm(p.font());
    const qreal x = centre.x() - fm.horizontalAdvance(text) / 2;
    const qreal baseline = centre.y() + p.font().pixelSize() * 0.38;
    p.drawText(QPointF(snap(p, x), snap(p, baseline)), text);
}

// Draws text starting at `left`, visually centred on the line y = `middle`.
void textLeft(QPainter& p, qreal left, qreal middle, const QString& text)
{
    const qreal baseline = middle + p.font().pixelSize() * 0.38;
    p.drawText(QPointF(snap(p, left), snap(p, baseline)), text);
}

// Stacks characters top to bottom from `top`, centred on x = `centreX`.
void textVertical(QPainter& p, qreal centreX, qreal top, qreal step, const QString& text)
{
    qreal y = top + step / 2;
    for (const QChar c : text) {
        textCentred(p, QPointF(centreX, y), QString(c));
        y += step;
    }
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// ---------------------------------------------------------------------------------------
// Button faces
// ---------------------------------------------------------------------------------------

enum class Tint {
    Green, // the ordinary face of every button
    Add,   // the add-mode record button: a fresher green
    Amend, // the modify-mode record button: amber
};

struct Face
{
    QColor top, bottom, border, text;
};

Face faceOf(Tint tint, bool pressed)
{
    switch (tint) {
    case Tint::Add:
        return pressed ? Face{QColor(0xa8, 0xd0, 0x9f), QColor(0xcd, 0xe6, 0xc6), QColor(0x3f, 0x7f, 0x47),
                              QColor(0x14, 0x4a, 0x1f)}
                       : Face{QColor(0xf1, 0xfa, 0xec), QColor(0xbf, 0xe0, 0xb5), QColor(0x52, 0x95, 0x5a),
                              QColor(0x17, 0x55, 0x25)};
    case Tint::Amend:
        return pressed ? Face{QColor(0xe4, 0xc2, 0x86), QColor(0xf3, 0xdd, 0xb2), QColor(0x9a, 0x6e, 0x2a),
                              QColor(0x5a, 0x3a, 0x0a)}
                       : Face{QColor(0xff, 0xf7, 0xe6), QColor(0xf1, 0xd5, 0x9c), QColor(0xb0, 0x84, 0x3c),
                              QColor(0x6a, 0x45, 0x0e)};
    case Tint::Green:
        break;
    }
    return pressed ? Face{QColor(0xbd, 0xd6, 0xb6), QColor(0xd9, 0xe9, 0xd3), QColor(0x5b, 0x86, 0x5e),
                          QColor(0x15, 0x48, 0x20)}
                   : Face{QColor(0xfd, 0xfe, 0xfa), QColor(0xd6, 0xe8, 0xcf), QColor(0x7c, 0xa3, 0x7d),
                          QColor(0x1f, 0x5a, 0x2c)};
}

// The raised (or, when pressed, sunken) rounded face filling `r`.
void paintFace(QPainter& p, const QRectF& r, const Face& face, bool pressed, qreal radius = 4)
{
    const QRectF body = r.adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, face.top);
    fill.setColorAt(1, face.bottom);
    p.setPen(QPen(face.border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, radius, radius);

    p.setBrush(Qt::NoBrush);
    if (pressed) {
        // Inset: a shadow along the inner top and left edges.
        QPainterPath shade;
        shade.moveTo(body.left() + 1, body.bottom() - radius);
        shade.lineTo(body.left() + 1, body.top() + radius);
        shade.quadTo(body.left() + 1, body.top() + 1, body.left() + radius, body.top() + 1);
        shade.lineTo(body.right() - radius, body.top() + 1);
        p.setPen(QPen(QColor(0, 0, 0, 45), 1));
        p.drawPath(shade);
    } else {
        // Raised: a light line just inside the top edge and a darker lower edge.
        p.setPen(QPen(QColor(255, 255, 255, 200), 1));
        p.drawLine(QPointF(body.left() + radius * 0.75, body.top() + 1),
                   QPointF(body.right() - radius * 0.75, body.top() + 1));
        p.setPen(QPen(withAlpha(face.border.darker(125), 110), 1));
        p.drawLine(QPointF(body.left() + radius * 0.75, body.bottom()),
                   QPointF(body.right() - radius * 0.75, body.bottom()));
    }
}

// Small glyphs that sit before a button's words.
enum class Glyph { None, Plus, Pencil, Lens };

void paintGlyph(QPainter& p, Glyph glyph, const QRectF& box, const QColor& colour)
{
    p.save();
    switch (glyph) {
    case Glyph::None:
        break;
    case Glyph::Plus: {
        const QPointF c = box.center();
        p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - 3.5, c.y()), QPointF(c.x() + 3.5, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 3.5), QPointF(c.x(), c.y() + 3.5));
        break;
    }
    case Glyph::Lens: {
        // A magnifying glass: a ring with a short handle to the lower right.
        const QPointF c = box.center() - QPointF(1, 1);
        p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, 3.2, 3.2);
        p.drawLine(c + QPointF(2.4, 2.4), c + QPointF(5, 5));
        break;
    }
    case Glyph::Pencil: {
        // A pencil lying from lower left to upper right.
        p.translate(box.center());
        p.rotate(-45);
        p.setPen(QPen(colour, 1));
        p.setBrush(withAlpha(colour, 70));
        p.drawRect(QRectF(-3, -1.5, 6.5, 3));
        QPainterPath tip;
        tip.moveTo(-3, -1.5);
        tip.lineTo(-5.5, 0);
        tip.lineTo(-3, 1.5);
        tip.closeSubpath();
        p.setBrush(colour);
        p.drawPath(tip);
        break;
    }
    }
    p.restore();
}

QPixmap button(QSize size, qreal ratio, const QString& words, bool pressed, Tint tint = Tint::Green,
               Glyph glyph = Glyph::None)
{
    QPixmap pm = canvas(size, ratio);
    QPainter p(&pm);
    prepare(p);
    const Face face = faceOf(tint, pressed);
    paintFace(p, QRectF(QPointF(0, 0), QSizeF(size)), face, pressed);

    if (words.isEmpty()) {
        p.end();
        return pm;
    }
    const qreal shift = pressed ? 1 : 0;
    p.setFont(cjk(size.height() >= 18 ? 12 : 11));
    const QFontMetricsF fm(p.font());
    const qreal glyphWidth = glyph == Glyph::None ? 0 : 12;
    const qreal textWidth = fm.horizontalAdvance(words);
    const qreal left = (size.width() - glyphWidth - textWidth) / 2 + shift;
    const qreal middle = size.height() / 2.0 + shift;
    if (glyph != Glyph::None)
        paintGlyph(p, glyph, QRectF(left, middle - 5, 10, 10), face.text);
    // A faint light line under the words lifts them off the face.
    if (!pressed) {
        p.setPen(QColor(255, 255, 255, 150));
        textLeft(p, left + glyphWidth, middle + 1, words);
    }
    p.setPen(face.text);
    textLeft(p, left + glyphWidth, middle, words);
    p.end();
    return pm;
}

// The main window's small button that shrinks it to the mini window.
QPixmap shrinkButton(qreal ratio, bool pressed)
{
    const QSize size(21, 22);
    QPixmap pm = canvas(size, ratio);
    QPainter p(&pm);
    prepare(p);
    const Face face = faceOf(Tint::Green, pressed);
    paintFace(p, QRectF(QPointF(0, 0), QSizeF(size)), face, pressed, 5);

    const qreal s = pressed ? 1 : 0;
    const QColor ink = face.text;
    // A down arrow settling onto a bar.
    p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(10.5 + s, 4.5 + s), QPointF(10.5 + s, 11.5 + s));
    QPainterPath head;
    head.moveTo(7 + s, 9 + s);
    head.lineTo(10.5 + s, 12.5 + s);
    head.lineTo(14 + s, 9 + s);
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawRoundedRect(QRectF(5.5 + s, 15 + s, 10, 2.4), 1.1, 1.1);
    p.end();
    return pm;
}

// ---------------------------------------------------------------------------------------
// Window parts
// ---------------------------------------------------------------------------------------

// The whole window: a thin outer edge, a soft band, and the rounded paper inside with a
// tinted wash behind the title that fades out by `washEnd`.
void paintWindow(QPainter& p, QSizeF size, const Scheme& s, qreal washEnd = 46)
{
    const QRectF all(QPointF(0, 0), size);
    p.fillRect(all, s.frame);
    QLinearGradient band(all.topLeft(), all.bottomLeft());
    band.setColorAt(0, s.band.lighter(104));
    band.setColorAt(1, s.band);
    p.fillRect(all.adjusted(1, 1, -1, -1), band);

    const QRectF paper = all.adjusted(3.5, 3.5, -3.5, -3.5);
    QLinearGradient fill(paper.topLeft(), paper.bottomLeft());
    fill.setColorAt(0, s.wash);
    fill.setColorAt(washEnd / paper.height(), s.paperTop);
    fill.setColorAt(1, s.paperBottom);
    p.setPen(QPen(s.line, 1));
    p.setBrush(fill);
    p.drawRoundedRect(paper, 6, 6);

    // A light line just inside the paper's top edge.
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    p.drawLine(QPointF(paper.left() + 6, paper.top() + 1), QPointF(paper.right() - 6, paper.top() + 1));
}

// A thin line under the title that fades out at both ends.
void paintSeparator(QPainter& p, qreal left, qreal right, qreal y, const QColor& colour)
{
    QLinearGradient g(QPointF(left, y), QPointF(right, y));
    g.setColorAt(0, withAlpha(colour, 0));
    g.setColorAt(0.15, colour);
    g.setColorAt(0.85, colour);
    g.setColorAt(1, withAlpha(colour, 0));
    p.setPen(QPen(QBrush(g), 1));
    p.drawLine(QPointF(left, y + 0.5), QPointF(right, y + 0.5));
    p.setPen(QPen(QColor(255, 255, 255, 160), 1));
    p.drawLine(QPointF(left + 10, y + 1.5), QPointF(right - 10, y + 1.5));
}

// The round emblem before a title: a coin marked with the yuan sign.
void paintEmblem(QPainter& p, const QRectF& r, const Scheme& s)
{
    p.save();
    // Soft shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 28));
    p.drawEllipse(r.translated(0, 1));

    QRadialGradient g(r.center() - QPointF(r.width() * 0.2, r.height() * 0.25), r.width() * 0.8);
    g.setColorAt(0, s.accent.lighter(135));
    g.setColorAt(1, s.accentDark);
    p.setBrush(g);
    p.setPen(QPen(s.accentDark.darker(110), 1));
    p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.drawEllipse(r.adjusted(2.5, 2.5, -2.5, -2.5));

    p.setPen(kWhite);
    p.setFont(cjk(r.height() * 0.6, true));
    textCentred(p, r.center() + QPointF(0, 0.5), u"¥"_s);
    p.restore();
}

// The title at the top left: emblem, big words and optionally small words after them.
void paintTitle(QPainter& p, const Scheme& s, const QString& big, qreal bigSize, const QString& small = {})
{
    const QRectF emblem(15, 12, 23, 23);
    paintEmblem(p, emblem, s);

    const qreal middle = emblem.center().y();
    p.setFont(cjk(bigSize, true));
    const qreal left = emblem.right() + 7;
    // An engraved look: a light copy one pixel lower.
    p.setPen(QColor(255, 255, 255, 190));
    textLeft(p, left, middle + 1, big);
    p.setPen(kInk);
    textLeft(p, left, middle, big);

    if (!small.isEmpty()) {
        const qreal bigWidth = QFontMetricsF(p.font()).horizontalAdvance(big);
        p.setFont(cjk(12));
        p.setPen(kInkSoft);
        // Shares the big words' baseline.
        const qreal baseline = middle + bigSize * 0.38;
        p.drawText(QPointF(snap(p, left + bigWidth + 8), snap(p, baseline)), small);
    }
}

// A framed panel: thin rounded border, nearly white inside.
void paintPanel(QPainter& p, const QRectF& r, const QColor& line, int whiteness = 170, qreal radius = 5)
{
    const QRectF body = r.adjusted(0.5, 0.5, -0.5, -0.5);
    // A faint shadow under the lower edge.
    p.setPen(QPen(QColor(0, 0, 0, 14), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(body.translated(0, 1), radius, radius);

    p.setPen(QPen(line, 1));
    p.setBrush(QColor(255, 255, 255, whiteness));
    p.drawRoundedRect(body, radius, radius);
}

// A framed row of an entry screen with a short accent stripe along its left edge.
void paintRow(QPainter& p, const QRectF& r, const Scheme& s)
{
    paintPanel(p, r, s.line);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(s.accent, 170));
    p.drawRoundedRect(QRectF(r.left() + 2.5, r.top() + 5, 2.5, r.height() - 10), 1.2, 1.2);
}

// A frame for a status line: a small tag with its word at the left, the rest left plain.
void paintTaggedFrame(QPainter& p, const Scheme& s, const QRectF& frame, const QRectF& tag, const QString& word)
{
    paintPanel(p, frame, s.line);
    QLinearGradient g(tag.topLeft(), tag.bottomLeft());
    g.setColorAt(0, s.accent.lighter(112));
    g.setColorAt(1, s.accentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(tag, 4, 4);
    p.setPen(kWhite);
    p.setFont(cjk(11, true));
    textCentred(p, tag.center(), word);
}

// The bottom frame of the entry screens and the category editor, tagged 提示.
void paintHintFrame(QPainter& p, const Scheme& s)
{
    paintTaggedFrame(p, s, QRectF(24, 226, 325, 33), QRectF(29, 233.5, 30, 18), u"提示"_s);
}

// A group panel with a vertical caption band along its left edge.
void paintGroup(QPainter& p, const QRectF& r, const Scheme& s, const QString& caption)
{
    paintPanel(p, r, s.line);
    const QRectF band(r.left() + 0.5, r.top() + 0.5, 12.5, r.height() - 1);
    QPainterPath path;
    const qreal k = 5;
    path.moveTo(band.right(), band.top());
    path.lineTo(band.left() + k, band.top());
    path.quadTo(band.left(), band.top(), band.left(), band.top() + k);
    path.lineTo(band.left(), band.bottom() - k);
    path.quadTo(band.left(), band.bottom(), band.left() + k, band.bottom());
    path.lineTo(band.right(), band.bottom());
    path.closeSubpath();
    QLinearGradient g(band.topLeft(), band.topRight());
    g.setColorAt(0, s.accentDark);
    g.setColorAt(1, s.accent);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(path);
    p.setPen(kWhite);
    p.setFont(cjk(10, true));
    textVertical(p, band.center().x(), r.top() + 5, 12, caption);
}

// ---------------------------------------------------------------------------------------
// Icons of the main window's tiles, each drawn into a square box
// ---------------------------------------------------------------------------------------

QPen iconPen(const QColor& c, qreal width)
{
    return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// An open tray with an arrow going into it (money in) or out of it (money out).
void iconTray(QPainter& p, const QRectF& b, const QColor& c, bool into)
{
    const qreal u = b.width() / 30.0;
    auto at = [&](qreal x, qreal y) { return QPointF(b.left() + x * u, b.top() + y * u); };

    // Tray: a shallow box with a light front.
    QPainterPath tray;
    tray.moveTo(at(3, 17));
    tray.lineTo(at(8.5, 17));
    tray.lineTo(at(10.5, 21));
    tray.lineTo(at(19.5, 21));
    tray.lineTo(at(21.5, 17));
    tray.lineTo(at(27, 17));
    tray.lineTo(at(27, 27));
    tray.lineTo(at(3, 27));
    tray.closeSubpath();
    p.setPen(iconPen(c.darker(115), 1.6 * u));
    p.setBrush(withAlpha(c, 60));
    p.drawPath(tray);

    // Arrow.
    const qreal x = 15;
    const qreal tail = into ? 2.5 : 17;
    const qreal point = into ? 17 : 2.5;
    const qreal dir = into ? 1 : -1;
    p.setPen(iconPen(c, 2.6 * u));
    p.drawLine(at(x, tail), at(x, point - dir * 3));
    QPainterPath head;
    head.moveTo(at(x - 5, point - dir * 5.5));
    head.lineTo(at(x, point));
    head.lineTo(at(x + 5, point - dir * 5.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
}

void iconBars(QPainter& p, const QRectF& b, const QColor& c)
{
    const qreal u = b.width() / 30.0;
    auto at = [&](qreal x, qreal y) { return QPointF(b.left() + x * u, b.top() + y * u); };
    const qreal heights[] = {9, 16, 12, 21};
    for (int i = 0; i < 4; ++i) {
        const QRectF bar(at(6 + i * 5.8, 26 - heights[i]), QSizeF(4.2 * u, heights[i] * u));
        QLinearGradient g(bar.topLeft(), bar.topRight());
        g.setColorAt(0, c.lighter(130));
        g.setColorAt(1, c);
        p.setPen(QPen(c.darker(120), 0.8 * u));
        p.setBrush(g);
        p.drawRoundedRect(bar, 0.8 * u, 0.8 * u);
    }
    p.setPen(iconPen(c.darker(140), 1.6 * u));
    p.drawLine(at(3.5, 3), at(3.5, 27));
    p.drawLine(at(3.5, 27), at(28, 27));
}

void iconCurve(QPainter& p, const QRectF& b, const QColor& c)
{
    const qreal u = b.width() / 30.0;
    auto at = [&](qreal x, qreal y) { return QPointF(b.left() + x * u, b.top() + y * u); };
    const QPointF points[] = {at(5, 21), at(10.5, 14), at(15.5, 17), at(21, 8), at(26.5, 11)};

    QPainterPath area;
    area.moveTo(at(5, 26));
    for (const QPointF& pt : points)
        area.lineTo(pt);
    area.lineTo(at(26.5, 26));
    area.closeSubpath();
    QLinearGradient g(at(0, 6), at(0, 26));
    g.setColorAt(0, withAlpha(c, 90));
    g.setColorAt(1, withAlpha(c, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(area);

    p.setPen(iconPen(c, 2 * u));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(points, 5);
    p.setBrush(kWhite);
    p.setPen(QPen(c, 1.3 * u));
    for (const QPointF& pt : points)
        p.drawEllipse(pt, 1.8 * u, 1.8 * u);

    p.setPen(iconPen(c.darker(140), 1.6 * u));
    p.drawLine(at(3.5, 3), at(3.5, 27));
    p.drawLine(at(3.5, 27), at(28, 27));
}

void iconPerson(QPainter& p, const QRectF& b, const QColor& c)
{
    const qreal u = b.width() / 30.0;
    auto at = [&](qreal x, qreal y) { return QPointF(b.left() + x * u, b.top() + y * u); };
    QLinearGradient g(at(0, 2), at(0, 28));
    g.setColorAt(0, c.lighter(125));
    g.setColorAt(1, c.darker(110));
    p.setPen(QPen(c.darker(125), 1.1 * u));
    p.setBrush(g);
    p.drawEllipse(at(15, 9.5), 6 * u, 6.5 * u);
    QPainterPath body;
    body.moveTo(at(4, 28));
    body.cubicTo(at(4, 19), at(9, 17.5), at(15, 17.5));
    body.cubicTo(at(21, 17.5), at(26, 19), at(26, 28));
    body.closeSubpath();
    p.drawPath(body);
}

void iconHelp(QPainter& p, const QRectF& b, const QColor& c)
{
    QRadialGradient g(b.center() - QPointF(b.width() * 0.15, b.height() * 0.2), b.width() * 0.7);
    g.setColorAt(0, c.lighter(140));
    g.setColorAt(1, c.darker(105));
    p.setPen(QPen(c.darker(125), 1));
    p.setBrush(g);
    p.drawEllipse(b.adjusted(1.5, 1.5, -1.5, -1.5));
    p.setPen(kWhite);
    p.setFont(cjk(b.height() * 0.62, true));
    textCentred(p, b.center() + QPointF(0, 0.5), u"?"_s);
}

// A door standing open with an arrow leaving through it.
void iconExit(QPainter& p, const QRectF& b, const QColor& c)
{
    const qreal u = b.width() / 30.0;
    auto at = [&](qreal x, qreal y) { return QPointF(b.left() + x * u, b.top() + y * u); };
    // Door frame.
    p.setPen(iconPen(c.darker(130), 1.6 * u));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QList<QPointF>{at(17, 8), at(17, 3), at(4, 3), at(4, 27), at(17, 27), at(17, 22)});
    // Door leaf.
    QPainterPath leaf;
    leaf.moveTo(at(4, 3));
    leaf.lineTo(at(12, 6));
    leaf.lineTo(at(12, 29));
    leaf.lineTo(at(4, 27));
    leaf.closeSubpath();
    QLinearGradient g(at(4, 0), at(12, 0));
    g.setColorAt(0, c.lighter(120));
    g.setColorAt(1, c.darker(110));
    p.setBrush(g);
    p.setPen(QPen(c.darker(130), 1.2 * u));
    p.drawPath(leaf);
    // Arrow out.
    p.setPen(iconPen(kExpenseAccent, 2.4 * u));
    p.drawLine(at(15, 15), at(26, 15));
    QPainterPath head;
    head.moveTo(at(22, 10.5));
    head.lineTo(at(26.5, 15));
    head.lineTo(at(22, 19.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
}

enum class Icon { Income, Expense, Bars, Curve, Person, Help, Exit };

void paintIcon(QPainter& p, Icon icon, const QRectF& box, const QColor& c)
{
    p.save();
    switch (icon) {
    case Icon::Income:
        iconTray(p, box, c, true);
        break;
    case Icon::Expense:
        iconTray(p, box, c, false);
        break;
    case Icon::Bars:
        iconBars(p, box, c);
        break;
    case Icon::Curve:
        iconCurve(p, box, c);
        break;
    case Icon::Person:
        iconPerson(p, box, c);
        break;
    case Icon::Help:
        iconHelp(p, box, c);
        break;
    case Icon::Exit:
        iconExit(p, box, c);
        break;
    }
    p.restore();
}

// A raised tile of the main window: icon above, word below. The tile is drawn a little
// inside its click area so that neighbouring tiles keep a visible gap.
void paintTile(QPainter& p, const QRectF& area, Icon icon, const QColor& accent, const QString& word, bool large)
{
    const QRectF body = area.adjusted(1.5, 1.5, -1.5, -2.5);
    const qreal radius = large ? 7 : 6;

    // Shadow.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 22));
    p.drawRoundedRect(body.translated(0, 1.5), radius, radius);

    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, QColor(0xff, 0xff, 0xfc));
    fill.setColorAt(0.55, QColor(0xf4, 0xf8, 0xef));
    fill.setColorAt(1, QColor(0xdf, 0xec, 0xd8));
    p.setPen(QPen(QColor(0x95, 0xb8, 0x93), 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, radius, radius);
    // Accent line along the foot of the tile.
    p.setPen(QPen(withAlpha(accent, 150), 1.5));
    p.drawLine(QPointF(body.left() + radius, body.bottom() - 1.5), QPointF(body.right() - radius, body.bottom() - 1.5));
    p.setPen(QPen(QColor(255, 255, 255, 220), 1));
    p.drawLine(QPointF(body.left() + radius, body.top() + 1), QPointF(body.right() - radius, body.top() + 1));

    const qreal iconSize = large ? 30 : 19;
    const QRectF box(body.center().x() - iconSize / 2, body.top() + (large ? 6 : 4), iconSize, iconSize);
    paintIcon(p, icon, box, accent);

    p.setFont(cjk(large ? 13 : 11, true));
    const QPointF centre(body.center().x(), box.bottom() + (large ? 12 : 9));
    p.setPen(QColor(255, 255, 255, 200));
    textCentred(p, centre + QPointF(0, 1), word);
    p.setPen(kInk);
    textCentred(p, centre, word);
}

// ---------------------------------------------------------------------------------------
// Backdrops
// ---------------------------------------------------------------------------------------

void drawLogin(QPainter& p)
{
    const Scheme& s = kGreen;
    paintWindow(p, QSizeF(375, 274), s);
    paintTitle(p, s, u"Tallumo软件"_s, 20, u"用户登录"_s);
    paintSeparator(p, 18, 357, 43, s.line);

    // The sign-in panel: both rows and the button row under them.
    paintPanel(p, QRectF(28, 50, 319, 79), s.line, 150, 6);

    // Row captions with small icons; the hint labels (160..) and fields (216..) lie right.
    struct Row
    {
        qreal middle;
        QString word;
        bool lock;
    };
    const Row rows[] = {{70, u"用户名"_s, false}, {94, u"密码"_s, true}};
    for (const Row& row : rows) {
        const QRectF icon(42, row.middle - 6.5, 13, 13);
        p.save();
        if (row.lock) {
            p.setPen(QPen(s.accentDark, 1.4));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(icon.left() + 3, icon.top(), 7, 9), 0, 180 * 16);
            p.drawLine(QPointF(icon.left() + 3, icon.top() + 4.5), QPointF(icon.left() + 3, icon.top() + 6));
            p.drawLine(QPointF(icon.left() + 10, icon.top() + 4.5), QPointF(icon.left() + 10, icon.top() + 6));
            p.setPen(QPen(s.accentDark, 1));
            p.setBrush(s.accent);
            p.drawRoundedRect(QRectF(icon.left() + 1.5, icon.top() + 6, 10, 7), 1.5, 1.5);
        } else {
            iconPerson(p, icon, s.accent);
        }
        p.restore();
        p.setFont(cjk(12, true));
        p.setPen(kInk);
        textLeft(p, 61, row.middle, row.word);
    }
    // A dotted leader between the captions and the fields.
    p.setPen(QPen(withAlpha(s.line, 200), 1, Qt::DotLine));
    p.drawLine(QPointF(100, 70.5), QPointF(154, 70.5));
    p.drawLine(QPointF(88, 94.5), QPointF(154, 94.5));

    // The first-run note lies here when shown: a faint, plain area.
    paintPanel(p, QRectF(38, 132, 299, 93), withAlpha(s.line, 120), 90, 6);

    // Progress: caption and a thin trough around the window's own strip.
    p.setFont(cjk(12));
    p.setPen(kInkSoft);
    textLeft(p, 34, 256.5, u"载入进度"_s);
    paintPanel(p, QRectF(101, 245, 263, 23), s.line, 200, 5);
}

void drawMain(QPainter& p)
{
    const Scheme& s = kGreen;
    paintWindow(p, QSizeF(276, 274), s);
    paintTitle(p, s, u"Tallumo软件"_s, 20);
    paintSeparator(p, 16, 260, 48, s.line);

    paintTile(p, QRectF(24, 61, 81, 65), Icon::Income, kIncomeAccent, u"收入"_s, true);
    paintTile(p, QRectF(112, 61, 81, 65), Icon::Expense, kExpenseAccent, u"支出"_s, true);
    paintTile(p, QRectF(24, 128, 81, 65), Icon::Bars, kChartAccent, u"统计"_s, true);
    paintTile(p, QRectF(112, 128, 81, 65), Icon::Curve, kChartAccent, u"月曲线"_s, true);
    paintTile(p, QRectF(199, 58, 51, 43), Icon::Person, kToolAccent, u"用户"_s, false);
    paintTile(p, QRectF(200, 104, 51, 43), Icon::Help, kToolAccent, u"帮助"_s, false);
    paintTile(p, QRectF(200, 150, 51, 43), Icon::Exit, kToolAccent, u"退出"_s, false);

    // The summary panel; the three summary lines are written inside by the window.
    paintPanel(p, QRectF(26, 205, 221, 53), s.line, 200, 6);
}

void drawEntryScreen(QPainter& p, const Scheme& s, const QString& title)
{
    paintWindow(p, QSizeF(373, 273), s);
    paintTitle(p, s, title, 17);
    paintSeparator(p, 18, 355, 46, s.line);

    const qreal rows[][2] = {{57, 29}, {89, 29}, {120, 29}, {152, 29}, {184, 29}};
    for (const auto& row : rows)
        paintRow(p, QRectF(24, row[0], 325, row[1]), s);
    paintHintFrame(p, s);
}

void drawCategoryEditor(QPainter& p)
{
    const Scheme& s = kGreen;
    paintWindow(p, QSizeF(373, 273), s);
    paintTitle(p, s, u"收支类别修改"_s, 17);
    paintSeparator(p, 18, 355, 43, s.line);

    paintGroup(p, QRectF(24, 50, 325, 85), kGreen, u"收入类别"_s);
    paintGroup(p, QRectF(24, 139, 325, 83), kAmber, u"支出类别"_s);
    paintHintFrame(p, s);
}

void drawAccountEditor(QPainter& p)
{
    const Scheme& s = kGreen;
    paintWindow(p, QSizeF(373, 273), s);
    paintTitle(p, s, u"用户管理"_s, 17, u"新用户与密码"_s);
    paintSeparator(p, 18, 355, 43, s.line);

    p.setFont(cjk(11));
    p.setPen(kInkSoft);
    textLeft(p, 30, 58, u"新建用户后改好名称和密码，再点“确认修改”保存。"_s);

    // The name row above, the password row with both buttons below it.
    paintPanel(p, QRectF(24, 70, 325, 58), s.line, 170, 6);
    const qreal rows[] = {88, 115};
    const QString words[] = {u"用户名称"_s, u"密码"_s};
    for (int i = 0; i < 2; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.accent, 170));
        p.drawRoundedRect(QRectF(26.5, rows[i] - 7, 2.5, 14), 1.2, 1.2);
        p.setFont(cjk(12, true));
        p.setPen(kInk);
        textLeft(p, 36, rows[i], words[i]);
    }

    // The account card: who is logged in (written by the window above it) and the slot.
    paintPanel(p, QRectF(24, 152, 325, 66), s.line, 150, 6);
    iconPerson(p, QRectF(40, 165, 36, 36), s.accent);
    p.setFont(cjk(12));
    p.setPen(kInk);
    textLeft(p, 92, 175, u"每个用户有自己的账本文件夹"_s);
    textLeft(p, 92, 201.5, u"用户编号"_s);
    paintPanel(p, QRectF(237, 191, 31, 21), s.line, 230, 4);
    p.setFont(cjk(11));
    p.setPen(kInkSoft);
    textLeft(p, 275, 201.5, u"0为匿名登录"_s);
    paintHintFrame(p, s);
}

void drawHelp(QPainter& p)
{
    const Scheme& s = kGreen;
    paintWindow(p, QSizeF(374, 273), s);
    paintTitle(p, s, u"帮助"_s, 17, u"软件介绍与使用说明"_s);
    paintSeparator(p, 18, 356, 43, s.line);
    // The page the texts are written on, with a stripe along its left edge.
    paintPanel(p, QRectF(30, 55, 314, 169), s.line, 215, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(s.accent, 150));
    p.drawRoundedRect(QRectF(32.5, 62, 2.5, 155), 1.2, 1.2);
}

void drawMini(QPainter& p)
{
    const Scheme& s = kGreen;
    const QSizeF size(255, 30);
    const QRectF all(QPointF(0, 0), size);
    p.fillRect(all, s.frame);
    const QRectF body = all.adjusted(1, 1, -1, -1);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, s.paperTop);
    fill.setColorAt(1, s.wash);
    p.fillRect(body, fill);
    p.setPen(QPen(QColor(255, 255, 255, 170), 1));
    p.drawLine(QPointF(2, 1.5), QPointF(size.width() - 2, 1.5));

    paintEmblem(p, QRectF(6, 5, 20, 20), s);
    p.setFont(cjk(14, true));
    p.setPen(QColor(255, 255, 255, 190));
    textLeft(p, 32, 16, u"Tallumo软件"_s);
    p.setPen(kInk);
    textLeft(p, 32, 15, u"Tallumo软件"_s);
    p.setFont(cjk(11));
    p.setPen(kInkSoft);
    textLeft(p, 130, 15.5, u"按住此处可拖动"_s);
}

// The program's icon for the desktop menu: the emblem coin on a rounded green tile.
QPixmap programIcon(int pixels)
{
    QPixmap pm(pixels, pixels);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    prepare(p);
    const qreal u = pixels / 64.0;
    const QRectF tile(2 * u, 2 * u, 60 * u, 60 * u);
    QLinearGradient g(tile.topLeft(), tile.bottomLeft());
    g.setColorAt(0, kGreen.paperTop);
    g.setColorAt(1, kGreen.wash);
    p.setPen(QPen(kGreen.frame, 1.5 * u));
    p.setBrush(g);
    p.drawRoundedRect(tile, 12 * u, 12 * u);
    paintEmblem(p, QRectF(10 * u, 10 * u, 44 * u, 44 * u), kGreen);
    p.end();
    return pm;
}

// The statistics screen: three framed rows for month, quarter and year, a row for the
// options, and the report box below.
void drawStatistics(QPainter& p)
{
    const Scheme& s = kGreen;
    paintWindow(p, QSizeF(373, 273), s);
    paintTitle(p, s, u"收支统计"_s, 17, u"月度 · 季度 · 年度报表"_s);
    paintSeparator(p, 18, 355, 43, s.line);
    for (int i = 0; i < 3; ++i)
        paintRow(p, QRectF(24, 50 + 28 * i, 325, 25), s);
    paintPanel(p, QRectF(24, 134, 325, 24), s.line, 120);
}

// The big window: the report fills the upper part; the file name row and the status
// line lie below it.
void drawReportWindow(QPainter& p)
{
    const Scheme& s = kGreen;
    paintWindow(p, QSizeF(373, 273), s);
    paintTitle(p, s, u"统计结果"_s, 17, u"查看与保存"_s);
    paintSeparator(p, 18, 355, 43, s.line);
    paintRow(p, QRectF(24, 206, 325, 26), s);
    p.setFont(cjk(12, true));
    p.setPen(kInk);
    textLeft(p, 31, 219, u"文件名"_s);
    paintPanel(p, QRectF(24, 236, 325, 30), s.line, 200);
}

// The record finder: two rows of search fields, the list below them, the status frame at
// the foot. The title band leaves room between the title and the close button.
void drawFinder(QPainter& p)
{
    const Scheme& s = kGreen;
    paintWindow(p, QSizeF(520, 360), s);
    paintTitle(p, s, u"查找记录"_s, 17, u"按字词 · 日期 · 金额"_s);
    paintSeparator(p, 18, 502, 43, s.line);
    paintRow(p, QRectF(24, 52, 472, 30), s);
    paintRow(p, QRectF(24, 84, 472, 30), s);

    paintTaggedFrame(p, s, QRectF(24, 322, 472, 30), QRectF(29, 328, 30, 18), u"结果"_s);
}

// The bill import: the preview list in its frame, the status line's panel below it.
void drawImport(QPainter& p)
{
    const Scheme& s = kGreen;
    paintWindow(p, QSizeF(760, 480), s);
    paintTitle(p, s, u"导入账单"_s, 17, u"支付宝与微信支付的账单"_s);
    paintSeparator(p, 18, 742, 43, s.line);
    // The list's frame, and the status line's panel below it.
    paintPanel(p, QRectF(20, 72, 720, 318), s.line, 200);
    paintPanel(p, QRectF(20, 418, 540, 46), s.line, 200);
}

// The budgets: the month row above the list, the list's frame, the status frame.
void drawBudget(QPainter& p)
{
    const Scheme& s = kGreen;
    paintWindow(p, QSizeF(600, 380), s);
    paintTitle(p, s, u"预算"_s, 17, u"每月各类支出的预算与剩余"_s);
    paintSeparator(p, 18, 582, 43, s.line);
    paintRow(p, QRectF(20, 50, 560, 32), s);
    paintPanel(p, QRectF(20, 87, 560, 252), s.line, 200);
    paintTaggedFrame(p, s, QRectF(20, 344, 560, 30), QRectF(25, 350, 30, 18), u"状态"_s);
}

// The cloud backup: the four settings rows, the copies' list, the status frame.
void drawBackup(QPainter& p)
{
    const Scheme& s = kGreen;
    paintWindow(p, QSizeF(520, 360), s);
    paintTitle(p, s, u"云备份"_s, 17, u"把全部数据备份到坚果云等 WebDAV 网盘"_s);
    paintSeparator(p, 18, 502, 43, s.line);
    for (const qreal top : {52.0, 80.0, 108.0, 136.0})
        paintRow(p, QRectF(20, top, 480, 30), s);
    paintPanel(p, QRectF(20, 202, 480, 120), s.line, 200);
    paintTaggedFrame(p, s, QRectF(20, 324, 480, 30), QRectF(25, 330, 30, 18), u"状态"_s);
}

// ---------------------------------------------------------------------------------------
// The close arrow and the hand cursor
// ---------------------------------------------------------------------------------------

QPixmap closeArrow(qreal ratio)
{
    QPixmap pm = canvas({23, 23}, ratio);
    QPainter p(&pm);
    prepare(p);
    const QRectF body(0.5, 0.5, 22, 22);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(0x6f, 0x9c, 0xcc));
    g.setColorAt(1, QColor(0x2f, 0x5f, 0x95));
    p.setPen(QPen(QColor(0x27, 0x4c, 0x78), 1));
    p.setBrush(g);
    p.drawRoundedRect(body, 5, 5);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    p.drawLine(QPointF(4.5, 1.5), QPointF(18.5, 1.5));

    QPainterPath arrow;
    arrow.moveTo(4, 11.5);
    arrow.lineTo(11, 4.5);
    arrow.lineTo(11, 8.5);
    arrow.lineTo(18.5, 8.5);
    arrow.lineTo(18.5, 14.5);
    arrow.lineTo(11, 14.5);
    arrow.lineTo(11, 18.5);
    arrow.closeSubpath();
    QLinearGradient y(QPointF(0, 4.5), QPointF(0, 18.5));
    y.setColorAt(0, QColor(0xff, 0xe7, 0x8a));
    y.setColorAt(1, QColor(0xf0, 0xbe, 0x32));
    p.setPen(QPen(QColor(0x7a, 0x5a, 0x10), 1, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    p.setBrush(y);
    p.drawPath(arrow);
    p.end();
    return pm;
}

QPixmap hand()
{
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    prepare(p);

    // Outline as one shape: the raised index finger (tip at x 5, y 0), three folded
    // fingers, the palm and the thumb resting at the lower left. Straight edges lie on
    // half pixels so the one-pixel outline stays sharp.
    auto rounded = [](QRectF r, qreal radius) {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        return path;
    };
    QPainterPath shape = rounded(QRectF(2.5, 0.5, 5, 17), 2.5);
    shape = shape.united(rounded(QRectF(7.5, 8.5, 4, 9), 2));
    shape = shape.united(rounded(QRectF(11.5, 9.5, 4, 9), 2));
    shape = shape.united(rounded(QRectF(15.5, 11.5, 4, 9), 2));
    QPainterPath palm;
    palm.moveTo(2.5, 14);
    palm.lineTo(19.5, 14);
    palm.lineTo(19.5, 23.5);
    palm.quadTo(19.5, 26.5, 17.5, 28.5);
    palm.lineTo(17.5, 30.5);
    palm.lineTo(6.5, 30.5);
    palm.lineTo(6.5, 28.5);
    palm.lineTo(1.2, 21.5);
    palm.quadTo(0, 19.5, 1.5, 18.3);
    palm.quadTo(2.5, 17.8, 3.5, 19);
    palm.lineTo(2.5, 18);
    palm.closeSubpath();
    shape = shape.united(palm).simplified();

    p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(shape);
    // Creases between the folded fingers, and the cuff line of the wrist.
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(7.5, 12), QPointF(7.5, 17));
    p.drawLine(QPointF(11.5, 12), QPointF(11.5, 17));
    p.drawLine(QPointF(15.5, 13), QPointF(15.5, 18));
    p.end();
    return pm;
}

} // namespace

namespace art {

QPixmap numberedPicture(Picture which, qreal ratio)
{
    const bool pressed = int(which) % 2 == 0;
    const QSize normal(72, 18);
    const QSize slim(72, 16);
    switch (which) {
    case Picture::Statistics:
    case Picture::StatisticsPressed:
        return button(normal, ratio, u"统计"_s, pressed);
    case Picture::Introduction:
    case Picture::IntroductionPressed:
        return button(slim, ratio, u"软件介绍"_s, pressed);
    case Picture::AddRecord:
        return button(slim, ratio, u"添加记录"_s, false, Tint::Add, Glyph::Plus);
    case Picture::AmendRecord:
        return button(slim, ratio, u"修改记录"_s, false, Tint::Amend, Glyph::Pencil);
    case Picture::BigWindow:
    case Picture::BigWindowPressed:
        return button(normal, ratio, u"查看报表"_s, pressed);
    case Picture::Instructions:
    case Picture::InstructionsPressed:
        return button(slim, ratio, u"使用说明"_s, pressed);
    case Picture::NewUser:
    case Picture::NewUserPressed:
        return button(slim, ratio, u"新建用户"_s, pressed);
    case Picture::ConfirmChange:
    case Picture::ConfirmChangePressed:
        return button(slim, ratio, u"确认修改"_s, pressed);
    case Picture::Today:
    case Picture::TodayPressed:
        return button(slim, ratio, u"当前日期"_s, pressed);
    case Picture::AnonymousLogin:
    case Picture::AnonymousLoginPressed:
        return button(normal, ratio, u"匿名登录"_s, pressed);
    case Picture::UserLogin:
    case Picture::UserLoginPressed:
        return button(normal, ratio, u"用户登录"_s, pressed);
    case Picture::LoginHint:
    case Picture::LoginHintPressed:
        return button(normal, ratio, u"提示"_s, pressed);
    case Picture::Shrink:
    case Picture::ShrinkPressed:
        return shrinkButton(ratio, pressed);
    default:
        // Unused numbers: a plain face.
        return button(normal, ratio, QString(), pressed);
    }
}

QPixmap backdrop(Backdrop which, qreal ratio)
{
    const QSize size = backdropSize(which);
    QPixmap pm = canvas(size, ratio);
    QPainter p(&pm);
    prepare(p);
    switch (which) {
    case Backdrop::Login:
        drawLogin(p);
        break;
    case Backdrop::Main:
        drawMain(p);
        break;
    case Backdrop::IncomeScreen:
        drawEntryScreen(p, kGreen, u"收入数据添加与修改"_s);
        break;
    case Backdrop::ExpenseScreen:
        drawEntryScreen(p, kAmber, u"支出数据添加与修改"_s);
        break;
    case Backdrop::CategoryEditor:
        drawCategoryEditor(p);
        break;
    case Backdrop::AccountEditor:
        drawAccountEditor(p);
        break;
    case Backdrop::Help:
        drawHelp(p);
        break;
    case Backdrop::Mini:
        drawMini(p);
        break;
    case Backdrop::Statistics:
        drawStatistics(p);
        break;
    case Backdrop::ReportWindow:
        drawReportWindow(p);
        break;
    case Backdrop::Finder:
        drawFinder(p);
        break;
    case Backdrop::Import:
        drawImport(p);
        break;
    case Backdrop::Budget:
        drawBudget(p);
        break;
    case Backdrop::Backup:
        drawBackup(p);
        break;
    }
    p.end();
    return pm;
}

QPixmap design(DesignPicture which, qreal ratio)
{
    switch (which) {
    case DesignPicture::CloseArrow:
        return closeArrow(ratio);
    case DesignPicture::CategoryButton:
        return button({72, 16}, ratio, u"修改类别"_s, false);
    case DesignPicture::ExitButton:
        return button({72, 18}, ratio, u"退出"_s, false);
    case DesignPicture::SaveButton:
        return button({68, 16}, ratio, u"保存"_s, false);
    case DesignPicture::FindButton:
    case DesignPicture::FindButtonPressed:
        return button({56, 18}, ratio, u"查找"_s, which == DesignPicture::FindButtonPressed, Tint::Green, Glyph::Lens);
    case DesignPicture::ImportButton:
    case DesignPicture::ImportButtonPressed:
        return button({58, 16}, ratio, u"导入账单"_s, which == DesignPicture::ImportButtonPressed);
    case DesignPicture::ConfirmImport:
    case DesignPicture::ConfirmImportPressed:
        return button({84, 22}, ratio, u"确认导入"_s, which == DesignPicture::ConfirmImportPressed);
    case DesignPicture::CancelImport:
    case DesignPicture::CancelImportPressed:
        return button({64, 22}, ratio, u"取消"_s, which == DesignPicture::CancelImportPressed, Tint::Amend);
    case DesignPicture::ExportButton:
    case DesignPicture::ExportButtonPressed:
        return button({70, 16}, ratio, u"导出表格"_s, which == DesignPicture::ExportButtonPressed);
    case DesignPicture::ChartButton:
    case DesignPicture::ChartButtonPressed:
        return button({70, 16}, ratio, u"分类图表"_s, which == DesignPicture::ChartButtonPressed);
    case DesignPicture::BudgetButton:
    case DesignPicture::BudgetButtonPressed:
        return button({36, 16}, ratio, u"预算"_s, which == DesignPicture::BudgetButtonPressed);
    case DesignPicture::BackupButton:
    case DesignPicture::BackupButtonPressed:
        return button({44, 16}, ratio, u"云备份"_s, which == DesignPicture::BackupButtonPressed);
    case DesignPicture::HelpMoreButton:
    case DesignPicture::HelpMoreButtonPressed:
        return button({72, 16}, ratio, u"新增功能"_s, which == DesignPicture::HelpMoreButtonPressed);
    }
    return {};
}

QPixmap handCursor()
{
    return hand();
}

QPixmap icon(int pixels)
{
    return programIcon(pixels);
}

QSize backdropSize(Backdrop which)
{
    switch (which) {
    case Backdrop::Login:
        return {375, 274};
    case Backdrop::Main:
        return {276, 274};
    case Backdrop::IncomeScreen:
    case Backdrop::ExpenseScreen:
    case Backdrop::CategoryEditor:
    case Backdrop::AccountEditor:
    case Backdrop::Statistics:
    case Backdrop::ReportWindow:
        return {373, 273};
    case Backdrop::Help:
        return {374, 273};
    case Backdrop::Import:
        return {760, 480};
    case Backdrop::Mini:
        return {255, 30};
    case Backdrop::Finder:
        return {520, 360};
    case Backdrop::Budget:
        return {600, 380};
    case Backdrop::Backup:
        return {520, 360};
    }
    return {};
}

} // namespace art
