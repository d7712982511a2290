/*
 * Shows the month curve window. CurveArea keeps a scale and 31 twip points for each side, and
 * repaints them in pixels. It draws grid lines and labels only under a fitted scale, and
 * whole-pixel polylines under the fixed one. MonthCurveWindow lays out its fixed children in
 * twips: the area, 31 day labels and a legend. DrawMonthCurve sums the month, passes the totals to
 * the area, shows the window and retitles it. Closing the window emits closing, and the window is
 * then deleted.
 */
#include "reports/month_curve_window.h"

#include "ui/skinned_window.h"
#include "ui/twips.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

CurveArea::CurveArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"Picture1"_s);
    setAutoFillBackground(true);
    QPalette colours = palette();
    // The area's background takes the palette's Base colour, not Window, so it stands out from the
    // blue frame.
    colours.setColor(QPalette::Window, palette().color(QPalette::Base));
    setPalette(colours);
}

void CurveArea::setTotals(const DailyTotals& totals)
{
    // The scale must come first, because both point sets are computed through it.
    m_scale = curveScale(totals, kCurveAreaHeight);
    m_income = curvePoints(totals.income, m_scale);
    m_expense = curvePoints(totals.expense, m_scale);
    // Until the first setTotals, m_drawn stays false and paintEvent draws nothing.
    m_drawn = true;
    update();
}

void CurveArea::paintEvent(QPaintEvent*)
{
    if (!m_drawn)
        return;
    QPainter painter(this);
    painter.setClipRect(rect());
    if (m_scale.fitted) {
        // The fitted scale: a light zero line, the grid line of the largest magnitude
        // on each side with its value, so every day can be read off.
        QFont small = font();
        small.setPixelSize(10);
        painter.setFont(small);
        auto line = [&](qint64 value, bool labelled) {
            // The grid line is placed through the same scale as the curves, then divided into
            // pixels without rounding.
            const double y = m_scale.y(value) / kTwipsPerPixel;
            // The zero line is solid and the grid lines are dashed, all in light grey.
            painter.setPen(QPen(QColor(200, 200, 200), 1, value == 0 ? Qt::SolidLine : Qt::DashLine));
            painter.drawLine(QPointF(0, y), QPointF(width(), y));
            if (!labelled)
                return;
            painter.setPen(QColor(90, 90, 90));
            const QString text = QString::number(value) + u" 元"_s;
            // The value is right-aligned in a box that ends 4 pixels from the right edge, with its
            // bottom 1 pixel above the line.
            const QRectF box(width() - 124, y - 14, 120, 13);
            painter.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
        };
        // The zero line is drawn but never labelled.
        line(0, false);
        if (m_scale.topValue > 0)
            line(m_scale.topValue, true);
        if (m_scale.bottomValue < 0)
            line(m_scale.bottomValue, true);
        auto draw = [&](const std::array<QPointF, 31>& points, const QColor& colour) {
            QPointF pixels[31];
            for (size_t i = 0; i < points.size(); ++i)
                pixels[i] = points[i] / kTwipsPerPixel;
            painter.setPen(QPen(colour, 1));
            painter.drawPolyline(pixels, 31);
        };
        draw(m_income, QColor(0, 128, 0));
        draw(m_expense, QColor(255, 0, 0));
        return;
    }
    // The fixed scale of 2 twips a yuan: whole pixels, one-pixel lines without
    // smoothing, the same pixels the curve has always had.
    auto draw = [&](const std::array<QPointF, 31>& points, const QColor& colour) {
        QPoint pixels[31];
        for (size_t i = 0; i < points.size(); ++i)
            pixels[i] = QPoint(twipsToPixels(points[i].x()), twipsToPixels(points[i].y()));
        painter.setPen(QPen(colour, 1));
        painter.drawPolyline(pixels, 31);
    };
    draw(m_income, QColor(0, 128, 0));
    draw(m_expense, QColor(255, 0, 0));
}

// A tool window whose frame offers only a title and a close button.
MonthCurveWindow::MonthCurveWindow()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"quxm"_s);
    // Every close deletes the window, so each DrawMonthCurve needs a newly created window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"月度曲线显示"_s);
    setFixedSize(twipsToPixels(5505), twipsToPixels(3765));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(104, 165, 219));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    m_area = new CurveArea(this);
    // The area is 30 twips in from the left at the top; its height ends at 3375.
    placeTwips(m_area, 30, 0, kCurveAreaWidth, kCurveAreaHeight);

    // The day labels 1 to 31 under the drawing area.
    QFont small = font();
    small.setPixelSize(9);
    for (int i = 0; i < 31; ++i) {
        auto* day = new QLabel(QString::number(i + 1), this);
        day->setObjectName(u"Label1_%1"_s.arg(i));
        day->setAlignment(Qt::AlignCenter);
        day->setFont(small);
        day->setAutoFillBackground(true);
        QPalette p = day->palette();
        p.setColor(QPalette::Window, QColor(0, 0, 192));
        p.setColor(QPalette::WindowText, Qt::white);
        day->setPalette(p);
        // Each label starts at 3360, overlapping the area's last 15 twips. Labels are 176 twips
        // apart and 165 wide; created after the area, they lie on top of it.
        placeTwips(day, 30 + 176 * i, 3360, 165, 150);
    }

    QFont legend = font();
    legend.setPixelSize(11);
    struct Caption
    {
        const char16_t* name;
        const char16_t* text;
        double left;
    };
    static const Caption captions[] = {{u"Label2", u"坐标解释:横坐标为日期 纵坐标为金额 ", 30},
                                       {u"Label7", u"图例:", 3189},
                                       {u"Label4", u"收入曲线", 3837},
                                       {u"Label6", u"支出曲线", 4755}};
    for (const Caption& c : captions) {
        // The width is given as 0; adjustSize then fits each caption to its text in the 11-pixel
        // legend font.
        QLabel* label = addCaption(this, QString::fromUtf16(c.name), QString::fromUtf16(c.text), c.left, 3555, 0, 195);
        label->setFont(legend);
        label->adjustSize();
    }
    struct Swatch
    {
        const char16_t* name;
        QColor colour;
        double left;
    };
    // The swatches use the same green and red as the income and expense curves.
    const Swatch swatches[] = {{u"Label3", QColor(0, 128, 0), 3648}, {u"Label5", QColor(255, 0, 0), 4566}};
    for (const Swatch& s : swatches) {
        auto* swatch = new QLabel(this);
        swatch->setObjectName(QString::fromUtf16(s.name));
        swatch->setAutoFillBackground(true);
        QPalette p = swatch->palette();
        p.setColor(QPalette::Window, s.colour);
        swatch->setPalette(p);
        placeTwips(swatch, s.left, 3555, 180, 180);
    }
}

void MonthCurveWindow::closeEvent(QCloseEvent* event)
{
    // Receivers hear closing before the base class accepts the close that deletes the window.
    Q_EMIT closing();
    QWidget::closeEvent(event);
}

void MonthCurveWindow::keyPressEvent(QKeyEvent* event)
{
    // Only a plain Esc closes the window; Esc with any modifier goes on to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MonthCurveWindow::DrawMonthCurve(const LedgerStore& store, const QString& currentMonth, const QString& todayText)
{
    // The totals are kept so totals() can return what was drawn.
    m_totals = monthDailyTotals(store, currentMonth);
    m_area->setTotals(m_totals);
    show();
    // The caption replaces the title set in the constructor.
    setWindowTitle(monthCurveCaption(todayText));
}
