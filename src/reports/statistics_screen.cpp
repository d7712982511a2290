/*
 * The statistics screen builds its controls in Tab order, and each report button passes its period
 * kind to BuildPeriodReport. That method reads the kind's list and the two check boxes, calls the
 * free ::BuildPeriodReport with the ledger store and m_state, and puts the text into the report
 * box. The choice behind the shown report is kept in m_lastReport, so export and the category
 * chart select the same records again through periodPositions; with no such choice, or when that
 * selection yields nothing, every record is used. Export messages come back through
 * ExportRunner::status into the two-row status line of setStatus.
 */
#include "reports/statistics_screen.h"

#include "export/export_runner.h"
#include "reports/category_chart_window.h"

#include "ui/image_store.h"
#include "ui/look.h"
#include "ui/picture_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// A check box's value as the report reads it: 0 clear, 1 checked, 2 greyed.
int boxValue(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    // PartiallyChecked falls through to the return below, so any state other than clear or checked
    // reads as 2.
    case Qt::PartiallyChecked:
        break;
    }
    return 2;
}

} // namespace

StatisticsScreen::StatisticsScreen(const LedgerStore& store, const ImageStore& images)
    : SkinnedWindow(u"tongji"_s, 5595, 4095), m_store(store)
{
    setBackground(images.backdropSource(Backdrop::Statistics));
    setStyleSheet(kEditingScreenStyle + u"QCheckBox, QPlainTextEdit { color: rgb(0,128,0); }"_s);
    // In this order, the order of the Tab key.
    createPeriodRows(images);
    createOptionsRow(images);
    createReportBox(images);
    createTitleBand(images);
}

void StatisticsScreen::createPeriodRows(const ImageStore& images)
{
    // One row for each kind: caption, list, report button. The lists are filled here,
    // once, and then show their placeholder text.
    struct Row
    {
        const char16_t* captionName;
        const char16_t* caption;
        const char16_t* listName;
        QString placeholder;
        QStringList items;
        const char16_t* buttonName;
        PeriodKind kind;
    };
    QStringList months, years;
    // rightJustified pads to two digits, so 3 becomes "03" and 12 stays "12".
    for (int m = 1; m <= 12; ++m)
        months.append(QString::number(m).rightJustified(2, u'0'));
    // Both ends are included: 2003 through 2033, 31 entries.
    for (int y = 2003; y <= 2033; ++y)
        years.append(QString::number(y));
    const Row rows[] = {
        {u"Label28", u"请选择月份", u"Combo3", u"月度选择"_s, months, u"Picture1", PeriodKind::Month},
        {u"Label29",
         u"请选择季度",
         u"Combo4",
         u"季度选择"_s,
         {u"一季度"_s, u"二季度"_s, u"三季度"_s, u"四季度"_s},
         u"Picture2",
         PeriodKind::Quarter},
        {u"Label30", u"请选择年份", u"Combo5", u"年度选择"_s, years, u"Picture3", PeriodKind::Year},
    };
    QComboBox** lists[] = {&m_month, &m_quarter, &m_year};
    for (int i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        // Rows are 28 pixels apart, converted to twips at 15 per pixel: row 1 gets (50 + 28) * 15
        // = 1170.
        const double top = (50 + 28 * i) * 15.0;
        addCaption(this, QString::fromUtf16(r.captionName), QString::fromUtf16(r.caption), 540, top + 45, 1080, 285);
        auto* list = new QComboBox(this);
        list->setObjectName(QString::fromUtf16(r.listName));
        list->setEditable(true);
        // Editable with NoInsert and no completer: typed text stays as the current text without
        // being added to the list.
        list->setInsertPolicy(QComboBox::NoInsert);
        list->setCompleter(nullptr);
        list->setMaxVisibleItems(12);
        list->addItems(r.items);
        // No item is selected, so the placeholder written as edit text is what currentText()
        // returns until a choice is made.
        list->setCurrentIndex(-1);
        list->setEditText(r.placeholder);
        placeTwips(list, 1650, top + 38, 2100, 300);
        *lists[i] = list;

        auto* button =
            addPictureButton(this, QString::fromUtf16(r.buttonName), images.pictureSource(Picture::Statistics),
                             images.pictureSource(Picture::StatisticsPressed), 3960, top + 53, 1080, 270);
        // The kind is captured by value, so each of the three buttons reports its own period.
        connect(button, &PictureButton::clicked, this, [this, kind = r.kind] { BuildPeriodReport(kind); });
        m_buttons.append(button);
    }
}

// The two check boxes of what to include, and the button to the big window.
void StatisticsScreen::createOptionsRow(const ImageStore& images)
{
    addCaption(this, u"Label1"_s, u"统计选项设定:"_s, 510, 2055, 1290, 270);
    m_income = new QCheckBox(u"收支统计"_s, this);
    m_income->setObjectName(u"Check1"_s);
    m_income->setChecked(true);
    placeTwips(m_income, 1800, 2040, 1140, 300);
    m_expense = new QCheckBox(u"支出统计"_s, this);
    m_expense->setObjectName(u"Check2"_s);
    m_expense->setChecked(true);
    placeTwips(m_expense, 2940, 2040, 1140, 300);
    auto* bigWindow = addPictureButton(this, u"Picture5"_s, images.pictureSource(Picture::BigWindow),
                                       images.pictureSource(Picture::BigWindowPressed), 4095, 2055, 1080, 270);
    connect(bigWindow, &PictureButton::clicked, this, &StatisticsScreen::bigWindowRequested);
    m_buttons.append(bigWindow);
}

// The report box and the close arrow.
void StatisticsScreen::createReportBox(const ImageStore& images)
{
    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(u"Text10"_s);
    m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_report->setToolTip(u"双击后进入大窗口查看"_s);
    // Mouse events of a plain text edit arrive at its viewport, not at the widget, so the
    // double-click filter must sit there.
    m_report->viewport()->installEventFilter(this);
    placeTwips(m_report, 360, 2445, 4875, 1515);

    auto* close = addCloseArrow(this, u"Picture4"_s, images);
    m_buttons.append(close);
}

void StatisticsScreen::createTitleBand(const ImageStore& images)
{
    // Beyond the defined controls, in the free space of the title band: the export and
    // chart buttons between the title and the close button, the status line over the
    // title's words (hidden while it has nothing to say).
    m_exporter = new ExportRunner(this);
    // Connected before the button exists so every status the runner sends reaches the status line.
    connect(m_exporter, &ExportRunner::status, this, &StatisticsScreen::setStatus);
    auto* exportButton = m_exporter->addButton(this, u"Picture6"_s, images);
    placeTwips(exportButton, 3885, 75, 1050, 240);
    connect(exportButton, &PictureButton::clicked, this, &StatisticsScreen::exportTable);
    m_buttons.append(exportButton);
    auto* chartButton = addPictureButton(this, u"Picture7"_s, images.designSource(DesignPicture::ChartButton),
                                         images.designSource(DesignPicture::ChartButtonPressed), 3885, 360, 1050, 240);
    connect(chartButton, &PictureButton::clicked, this, &StatisticsScreen::showCategoryChart);
    m_buttons.append(chartButton);

    m_status = new QLabel(this);
    m_status->setObjectName(u"statusLine"_s);
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_status->setStyleSheet(
        u"QLabel { color: rgb(0,96,0); background: rgb(250,252,246); border: 1px solid rgb(150,190,140); "
        u"border-radius: 3px; padding: 0 3px; }"_s);
    QFont small = m_status->font();
    small.setPixelSize(11);
    m_status->setFont(small);
    placeTwips(m_status, 675, 75, 3135, 525);
    // Stays hidden until setStatus receives non-empty text.
    m_status->hide();
}

StatisticsScreen::~StatisticsScreen() = default;

RecordPositions StatisticsScreen::currentRecords() const
{
    if (m_lastReport) {
        // The stored options and quarter months are applied to the ledger as it is now, so records
        // changed since the report are seen.
        if (auto positions = periodPositions(m_lastReport->kind, m_lastReport->key, m_lastReport->options, m_store,
                                             m_lastReport->quarterMonths))
            return *positions;
    }
    return allPositions(m_store);
}

QString StatisticsScreen::currentRecordsCaption() const
{
    if (!m_lastReport)
        return u"全部记录"_s;
    const ReportChoice& r = *m_lastReport;
    QString caption = r.kind == PeriodKind::Month  ? r.key + u"月份"_s
                      : r.kind == PeriodKind::Year ? r.key + u"年"_s
                                                   : r.key;
    // When the boxes differ, the suffix follows the income box alone: income 1 adds the
    // income-only words, any other income value the expense-only words; equal boxes add nothing.
    if (r.options.income != r.options.expense)
        caption += r.options.income == 1 ? u"（仅收入）"_s : u"（仅支出）"_s;
    return caption;
}

void StatisticsScreen::setStatus(const QString& text, const QString& detail)
{
    // As much of the text as two wrapped rows hold, cut in the middle; the whole text is
    // the tool tip.
    const QFontMetrics metrics(m_status->font());
    // Six pixels less than the label's contents width, to leave room for the 3px padding on each
    // side; the height of 1000 is only a generous bound.
    const QRect room(0, 0, m_status->contentsRect().width() - 6, 1000);
    auto fits = [&](const QString& shown) {
        return metrics.boundingRect(room, Qt::TextWordWrap, shown).height() <= 2 * metrics.lineSpacing();
    };
    QString shown = text;
    // The whole text is tried first; if it needs more than two rows, it is cut in the middle to
    // twice the row width, then one average character narrower each time. With a 200-pixel row and
    // 6-pixel characters the widths tried are 400, 394, 388, and so on, until the text fits or the
    // width reaches 0.
    for (int width = 2 * room.width(); !fits(shown) && width > 0; width -= metrics.averageCharWidth())
        shown = metrics.elidedText(text, Qt::ElideMiddle, width);
    m_status->setText(shown);
    m_status->setToolTip(detail.isEmpty() ? text : text + u'\n' + detail);
    // An empty text hides the line again.
    m_status->setVisible(!text.isEmpty());
}

void StatisticsScreen::hideEvent(QHideEvent* event)
{
    // The status line covers the title while it speaks: closing the screen clears it.
    if (m_exporter && !m_exporter->busy())
        setStatus({});
    SkinnedWindow::hideEvent(event);
}

void StatisticsScreen::exportTable()
{
    m_exporter->exportWithDialog(this, m_store, currentRecords(), m_exportFolder);
}

void StatisticsScreen::showCategoryChart()
{
    // Created on first use and then kept, so later clicks reuse the same chart window.
    if (!m_chart)
        m_chart = std::make_unique<CategoryChartWindow>();
    m_chart->showChart(m_store, currentRecords(), currentRecordsCaption());
    // Over the statistics screen, where the big window would be, kept on the screen.
    QPoint place = pos();
    if (const QScreen* here = screen()) {
        const QRect room = here->availableGeometry();
        // Clamped so the chart stays inside the available area: with a right edge of 1919, a chart
        // 600 wide and x 1500, x becomes min(1500, 1320) = 1320.
        place.setX(std::max(room.left(), std::min(place.x(), room.right() + 1 - m_chart->width())));
        place.setY(std::max(room.top(), std::min(place.y(), room.bottom() + 1 - m_chart->height())));
    }
    m_chart->move(place);
    m_chart->show();
    m_chart->raise();
    m_chart->activateWindow();
}

void StatisticsScreen::giveHandCursors(const QCursor& hand)
{
    for (PictureButton* button : std::as_const(m_buttons))
        button->setCursor(hand);
}

void StatisticsScreen::BuildPeriodReport(PeriodKind kind)
{
    // Month and quarter pick their own lists; any other kind reads the year list.
    const QComboBox* list = kind == PeriodKind::Month ? m_month : kind == PeriodKind::Quarter ? m_quarter : m_year;
    const std::optional<QString> text = ::BuildPeriodReport(
        kind, list->currentText(), {boxValue(m_income), boxValue(m_expense)}, m_store, m_state, ReportLayout::Box);
    // The whole text at once: appending line by line would lay the box out again and
    // again.
    if (text) {
        m_report->setPlainText(*text);
        // Only a report that produced text replaces m_lastReport, so a failed request leaves the
        // earlier choice for export and chart. The quarter months are read from m_state after the
        // call.
        m_lastReport =
            ReportChoice{kind, list->currentText(), {boxValue(m_income), boxValue(m_expense)}, m_state.quarterMonths};
    }
}

QString StatisticsScreen::reportText() const
{
    // Raw: the line separators inside records stay, so the copy is as quick to show.
    return m_report->document()->toRawText();
}

bool StatisticsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_report->viewport() && event->type() == QEvent::MouseButtonDblClick)
        Q_EMIT bigWindowRequested();
    return SkinnedWindow::eventFilter(watched, event);
}

void StatisticsScreen::setExportFolder(const QString& folder, const QString& programFile)
{
    m_exportFolder = folder;
    // The folder is where the save dialog starts; the runner also gets it with the program file to
    // decide which targets belong to the installation.
    m_exporter->setInstallation(folder, programFile);
}
