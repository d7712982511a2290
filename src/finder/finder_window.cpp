/*
 * Builds the finder window's controls and runs its search. The constructor lays out the fields,
 * the match list and the title buttons, then wires them so that a pause in typing, Enter or a side
 * change calls search. search parses the typed fields, frames the bad field in red, and then
 * either clears the model or hands the result of searchRecords to MatchListModel, keeping the
 * current record and scroll position. m_shownQuery and m_shownCounts let an identical search over
 * tables of unchanged size skip the reload. recordsChanged clears them and, while the window is
 * hidden, sets m_stale so that showEvent searches later.
 */
#include "finder/finder_window.h"

#include "export/export_runner.h"
#include "finder/match_list_model.h"
#include "ui/image_store.h"
#include "ui/keys.h"
#include "ui/look.h"
#include "ui/picture_button.h"
#include "ui/single_line_field.h"
#include "ui/twips.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The window: 520 x 360 pixels.
constexpr double kWidth = 7800;
constexpr double kHeight = 5400;
// How long typing must pause before the search runs.
constexpr int kTypingPauseMs = 150;
// Row height in pixels for every list row, given to the fixed vertical header below.
constexpr int kRowHeight = 19;

// Every field is 330 twips high, the same height as the side combo box placed beside the words
// field.
QLineEdit* addField(QWidget* parent, const QString& name, const QString& placeholder, double left, double top,
                    double width)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    makeSingleLineField(field);
    placeTwips(field, left, top, width, 330);
    return field;
}

// A field that holds what cannot be searched for gets a red frame until it is right.
void markBad(QLineEdit* field, bool bad)
{
    // Skips the restyle when the mark is unchanged, since search calls this for all five fields on
    // every run. Calling unpolish and then polish makes the style sheet's bad="true" rule read the
    // new property value; setting the property alone does not restyle the widget.
    if (field->property("bad").toBool() == bad)
        return;
    field->setProperty("bad", bad);
    field->style()->unpolish(field);
    field->style()->polish(field);
}

} // namespace

// m_store is kept as a reference, so the store must outlive the window and the model built from
// it.
FinderWindow::FinderWindow(const LedgerStore& store, const ImageStore& images)
    : SkinnedWindow(u"chazhao"_s, kWidth, kHeight), m_store(store)
{
    setBackground(images.backdropSource(Backdrop::Finder));
    // The [bad="true"] rule matches the dynamic property that markBad sets and clears.
    setStyleSheet(kEditingScreenStyle + uR"(
QLineEdit[bad="true"] { border: 1px solid #c0392b; }
QTableView { background: white; alternate-background-color: #f3f8ee; border: 1px solid #a9c6a4;
             selection-background-color: #3d7a4a; selection-color: white; gridline-color: #e3ece0; }
QHeaderView::section { background: #e6f0e0; color: rgb(0,100,0); border: none;
                       border-right: 1px solid #c8dbc3; border-bottom: 1px solid #a9c6a4; padding: 0px 4px; }
)"_s);

    // In this order, the order of the Tab key.
    createSearchFields();
    createMatchList(store);
    createTitleButtons(images);
    connectControls();
}

void FinderWindow::createSearchFields()
{
    // The words row: the words, then the side.
    addCaption(this, u"Label1"_s, u"字词"_s, 510, 885, 540, 255);
    m_words = addField(this, u"FindText"_s, u"类别或说明中的字词，多个字词以空格分开"_s, 1050, 840, 4350);
    addCaption(this, u"Label2"_s, u"收支"_s, 5580, 885, 480, 255);
    m_side = new QComboBox(this);
    m_side->setObjectName(u"FindSide"_s);
    // typedFields and chooseSide cast the index straight to and from SideChoice, so these three
    // items must stay in SideChoice's order.
    m_side->addItems({u"全部"_s, u"收入"_s, u"支出"_s});
    placeTwips(m_side, 6060, 840, 1260, 330);

    // The bounds row: dates from and to, amounts from and to.
    addCaption(this, u"Label3"_s, u"日期"_s, 510, 1365, 540, 255);
    m_from = addField(this, u"FindFrom"_s, u"如 2005"_s, 1050, 1320, 1230);
    addCaption(this, u"Label4"_s, u"至"_s, 2340, 1365, 210, 255);
    m_to = addField(this, u"FindTo"_s, u"如 200512"_s, 2580, 1320, 1230);
    addCaption(this, u"Label5"_s, u"金额"_s, 4050, 1365, 540, 255);
    m_minimum = addField(this, u"FindMin"_s, u"最小（元）"_s, 4560, 1320, 1230);
    addCaption(this, u"Label6"_s, u"至"_s, 5850, 1365, 210, 255);
    m_maximum = addField(this, u"FindMax"_s, u"最大（元）"_s, 6090, 1320, 1230);
}

// The list of matches and, under it, the status line.
void FinderWindow::createMatchList(const LedgerStore& store)
{
    // The window is the model's parent and owns it. The model reads each cell from the store when
    // the view asks for it.
    m_model = new MatchListModel(store, this);
    m_list = new QTableView(this);
    m_list->setObjectName(u"FindList"_s);
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setAlternatingRowColors(true);
    m_list->setWordWrap(false);
    m_list->setShowGrid(false);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every row is as high as the next, so the view never measures a row: a list of
    // every record scrolls as lightly as one of ten.
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = m_list->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Every column is fixed except the description, which takes whatever width the others leave.
    header->setSectionResizeMode(MatchListModel::DescriptionColumn, QHeaderView::Stretch);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFixedHeight(21);
    // Indexed by the Column enum; the 0 for the description is never used because that column
    // stretches. The fixed widths add up to 68+38+62+84+50 = 302 pixels. The list is 7080 twips,
    // about 472 pixels, so the description gets about 170 pixels less the frame and any vertical
    // scroll bar.
    const int widths[] = {68, 38, 62, 84, 0, 50};
    for (int column = 0; column < MatchListModel::ColumnCount; ++column) {
        if (column != MatchListModel::DescriptionColumn)
            m_list->setColumnWidth(column, widths[column]);
    }
    // Ledger order until a column header is clicked.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    m_list->setSortingEnabled(true);
    placeTwips(m_list, 360, 1860, 7080, 2910);

    // The status line shows the search summary, a parse problem, or the exporter's messages,
    // whichever came last.
    m_status = addCaption(this, u"FindStatus"_s, QString(), 990, 4935, 6360, 270);
}

void FinderWindow::createTitleButtons(const ImageStore& images)
{
    m_closeButton = addCloseArrow(this, u"Picture1"_s, images, 7260);

    // The matches to a spreadsheet, and the bill import, in the title band.
    m_exporter = new ExportRunner(this);
    // When the exporter gives no detail, the tooltip repeats the text. A later search that finds
    // the same query rewrites this line with the summary again.
    connect(m_exporter, &ExportRunner::status, this, [this](const QString& text, const QString& detail) {
        m_status->setText(text);
        m_status->setToolTip(detail.isEmpty() ? text : detail);
    });
    m_exportButton = m_exporter->addButton(this, u"FindExport"_s, images);
    m_exportButton->setToolTip(u"把找到的记录导出为表格（xlsx 或 csv）"_s);
    // Only the slot's x and y are used; the button gets its own 1050 x 240 size instead of the
    // rect's 1080 x 270.
    const QRect exportPlace = spareButtonTwips(0);
    placeTwips(m_exportButton, exportPlace.x(), exportPlace.y(), 1050, 240);
    connect(m_exportButton, &PictureButton::clicked, this, &FinderWindow::exportMatches);

    const QRect importPlace = spareButtonTwips(1);
    auto* importButton = addPictureButton(this, u"FindImport"_s, images.designSource(DesignPicture::ImportButton),
                                          images.designSource(DesignPicture::ImportButtonPressed), importPlace.x(),
                                          importPlace.y(), 870, 240);
    importButton->setToolTip(u"导入支付宝、微信支付的账单"_s);
    // The window only forwards the click; whoever connects importRequested opens the import.
    connect(importButton, &PictureButton::clicked, this, &FinderWindow::importRequested);
}

// A search runs when typing pauses, at Enter in a field and when the side changes; a
// double-click or Enter on a row shows that record.
void FinderWindow::connectControls()
{
    // Each textChanged restarts this single-shot timer, so search runs kTypingPauseMs after the
    // last keystroke. search stops the timer, so a pending timeout does not search a second time
    // after Enter.
    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(kTypingPauseMs);
    connect(m_typingPause, &QTimer::timeout, this, &FinderWindow::search);
    for (QLineEdit* field : {m_words, m_from, m_to, m_minimum, m_maximum}) {
        connect(field, &QLineEdit::textChanged, m_typingPause, qOverload<>(&QTimer::start));
        connect(field, &QLineEdit::returnPressed, this, &FinderWindow::search);
    }
    // A side change searches at once, with no typing pause. chooseSide blocks this signal.
    connect(m_side, &QComboBox::currentIndexChanged, this, &FinderWindow::search);
    connect(m_list, &QAbstractItemView::doubleClicked, this, &FinderWindow::chooseRow);
    // Catches Enter on the list (see eventFilter); a double-click arrives through doubleClicked
    // above.
    m_list->installEventFilter(this);
}

void FinderWindow::exportMatches()
{
    // A click while an export is still running does nothing.
    if (m_exporter->busy())
        return;
    // The positions come from the search result, not from the list's rows, so the export follows
    // table order per side whatever column the list is sorted by. They are empty while the fields
    // cannot be searched.
    RecordPositions positions;
    positions.income = matches().of(Side::Income);
    positions.expense = matches().of(Side::Expense);
    m_exporter->exportWithDialog(this, m_store, positions, m_exportFolder);
}

const SearchResult& FinderWindow::matches() const
{
    return m_model->matches();
}

// Slot 0 is the left place; any other slot number gives the right one.
QRect FinderWindow::spareButtonTwips(int slot)
{
    // In the title band, between the title and the close button.
    return QRect(slot == 0 ? 4890 : 6060, 225, 1080, 270);
}

void FinderWindow::giveHandCursor(const QCursor& hand)
{
    // The buttons are found by the object names given when they were created; a renamed button
    // would silently keep its cursor.
    for (const char* name : {"Picture1", "FindExport", "FindImport"}) {
        if (auto* button = findChild<PictureButton*>(QLatin1StringView(name)))
            button->setCursor(hand);
    }
}

void FinderWindow::chooseSide(SideChoice side)
{
    // The blocker keeps this change from running search, so the caller decides when the search
    // happens.
    const QSignalBlocker quiet(m_side);
    m_side->setCurrentIndex(int(side));
}

SearchFields FinderWindow::typedFields() const
{
    return {m_words->text(),   m_from->text(),    m_to->text(),
            m_minimum->text(), m_maximum->text(), SideChoice(m_side->currentIndex())};
}

void FinderWindow::search()
{
    // Stopping the timer means a search started by Enter or a side change is not followed by one
    // more from the pause.
    m_typingPause->stop();
    m_stale = false;
    const ParsedSearch parsed = parseSearch(typedFields());
    const QLineEdit* bad = nullptr;
    // Only one field is reported as bad; every other field loses its red frame in the loop below.
    if (!parsed.query) {
        switch (parsed.badField) {
        case SearchField::Words:
            bad = m_words;
            break;
        case SearchField::From:
            bad = m_from;
            break;
        case SearchField::To:
            bad = m_to;
            break;
        case SearchField::Minimum:
            bad = m_minimum;
            break;
        case SearchField::Maximum:
            bad = m_maximum;
            break;
        }
    }
    for (QLineEdit* field : {m_words, m_from, m_to, m_minimum, m_maximum})
        markBad(field, field == bad);

    // Resetting m_shownQuery makes the next valid search reload the list, even if it asks the same
    // thing as before the error.
    if (!parsed.query) {
        m_shownQuery.reset();
        m_model->clear();
        m_status->setText(parsed.problem);
        m_status->setToolTip(parsed.problem);
        Q_EMIT matchesChanged();
        return;
    }

    // Table sizes are a cheap way to notice added or removed records. An edit that keeps the sizes
    // is caught instead by recordsChanged, which resets m_shownQuery.
    const PerSide<int> counts{m_store.table(Side::Income).count(), m_store.table(Side::Expense).count()};
    if (m_shownQuery == parsed.query && m_shownCounts == counts) {
        // The list already shows this search; only the status line may have been used
        // for something else since (an export's outcome).
        m_status->setText(searchSummary(matches(), parsed.query->side));
        m_status->setToolTip(QString());
        return;
    }
    m_shownQuery = parsed.query;
    m_shownCounts = counts;

    // The record in view stays in view when the list is shown again.
    std::optional<MatchListModel::Row> current;
    // The current row is saved as a side and position before setMatches resets the model, because
    // the reset invalidates every index.
    if (const QModelIndex index = m_list->currentIndex(); index.isValid())
        current = m_model->row(index.row());
    // The scroll position is put back only when a current row existed, so a list with nothing
    // selected starts again from the top.
    const int scrolled = m_list->verticalScrollBar()->value();

    m_model->setMatches(searchRecords(m_store, *parsed.query, m_texts));
    const QString summary = searchSummary(matches(), parsed.query->side);
    m_status->setText(summary);
    m_status->setToolTip(QString());

    if (current) {
        // rowOf gives -1 when the record no longer matches. In that case nothing is made current,
        // but the old scroll value is still restored.
        if (const int row = m_model->rowOf(*current); row >= 0)
            m_list->setCurrentIndex(m_model->index(row, 0));
        m_list->verticalScrollBar()->setValue(scrolled);
    }
    Q_EMIT matchesChanged();
}

void FinderWindow::recordsChanged()
{
    // Clearing the shown query forces a reload even when the fields and table sizes are the same,
    // which is the case for an edit made in place.
    m_shownQuery.reset();
    if (isVisible())
        search();
    else
        m_stale = true;
}

void FinderWindow::chooseRow(const QModelIndex& index)
{
    // Enter on a list with no current row gives an invalid index and does nothing.
    if (!index.isValid())
        return;
    const MatchListModel::Row r = m_model->row(index.row());
    Q_EMIT recordChosen(r.side, r.position);
}

void FinderWindow::showEvent(QShowEvent* event)
{
    SkinnedWindow::showEvent(event);
    // m_stale starts out true, so the first show runs the first search.
    if (m_stale)
        search();
}

bool FinderWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the list is consumed and opens the current row; every other key and object goes to
    // the base filter.
    if (watched == m_list && event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
        chooseRow(m_list->currentIndex());
        return true;
    }
    return SkinnedWindow::eventFilter(watched, event);
}

void FinderWindow::setExportFolder(const QString& folder, const QString& programFile)
{
    // The folder is kept as the save dialog's start and also passed to the exporter along with the
    // program file.
    m_exportFolder = folder;
    m_exporter->setInstallation(folder, programFile);
}
