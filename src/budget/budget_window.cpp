/*
 * Runs the budget window and the expense screen's budget line. Controls are placed in twips, two
 * tables share one spot and only one is visible, and the month table gets an editor laid over its
 * budget cell. Navigation, view switches and ledger changes all end in refresh(), which syncs the
 * spending tally and then rebuilds the visible model from budgetMonthView or budgetYearView.
 * Budget edits go to the BudgetBook first, and then saved() writes them and refreshes. The shared
 * state is m_month (yyyymm, 0 until the first refresh), m_yearView, m_stale, and m_editedRow (-1
 * when no edit is open).
 */
#include "budget/budget_window.h"

#include "base/clock.h"
#include "budget/budget_models.h"
#include "ui/image_store.h"
#include "ui/keys.h"
#include "ui/look.h"
#include "ui/picture_button.h"
#include "ui/single_line_field.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

// The window: 600 x 380 pixels.
constexpr double kWidth = 9000;
// Twips at 15 to a pixel, which matches the comment's sizes: 9000 / 15 = 600 and 5700 / 15 = 380.
constexpr double kHeight = 5700;
// Used as both the minimum and the default section height, so every row is exactly 20 pixels.
constexpr int kRowHeight = 20;

// Shown in the status line at start, until a message or lock reason replaces it.
const QString kHelp =
    u"双击某一类别（或选中后按回车）填写每月预算，清空则取消；预算从所设的月份起每月有效，直到再次修改。"_s;

// Builds a read-only table whose rows can only be selected one at a time; editing happens through
// the window's own editor instead. widths needs at least `columns` entries. The stretched column's
// entry is never read, because that column fills the leftover width and is drawn by a
// BudgetBarDelegate.
QTableView* addList(QWidget* parent, const QString& name, QAbstractItemModel* model, const int* widths, int stretched,
                    int columns)
{
    auto* list = new QTableView(parent);
    list->setObjectName(name);
    list->setModel(model);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setAlternatingRowColors(true);
    list->setWordWrap(false);
    list->setShowGrid(false);
    list->setTextElideMode(Qt::ElideRight);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows a little lower than the font asks for, so that ten categories and the total
    // row fit without scrolling.
    list->verticalHeader()->setMinimumSectionSize(kRowHeight);
    list->verticalHeader()->setDefaultSectionSize(kRowHeight);
    QHeaderView* header = list->horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(stretched, QHeaderView::Stretch);
    header->setFixedHeight(22);
    for (int column = 0; column < columns; ++column) {
        if (column != stretched)
            list->setColumnWidth(column, widths[column]);
    }
    // The delegate is parented to the list, so it is deleted along with the list.
    list->setItemDelegateForColumn(stretched, new BudgetBarDelegate(list));
    // Every list gets the same rectangle, so the month and year tables overlap, and showYearView
    // picks which one is visible.
    placeTwips(list, 330, 1335, 8340, 3720);
    return list;
}

// Every button made here sits on the same strip, top 840 and height 330; only the left edge and
// width differ.
QPushButton* addButton(QWidget* parent, const QString& name, const QString& text, const QString& tip, double left,
                       double width)
{
    QPushButton* button = makeTextButton(parent, name, text, tip);
    placeTwips(button, left, 840, width, 330);
    return button;
}

} // namespace

// The store, book and tally are held by reference and are not owned, so they must outlive the
// window.
BudgetWindow::BudgetWindow(const LedgerStore& store, BudgetBook& book, SpendingTally& tally, SaveFn save, LockFn locked,
                           const ImageStore& images)
    : SkinnedWindow(u"yusuan"_s, kWidth, kHeight), m_store(store), m_book(book), m_tally(tally),
      m_save(std::move(save)), m_locked(std::move(locked))
{
    setBackground(images.backdropSource(Backdrop::Budget));
    setStyleSheet(kEditingScreenStyle + uR"(
QLineEdit[bad="true"] { border: 1px solid #c0392b; }
QTableView { background: white; alternate-background-color: #f3f8ee; border: 1px solid #a9c6a4;
             selection-background-color: #cfe5c8; selection-color: #1f4a2a; gridline-color: #e3ece0; }
QHeaderView::section { background: #e6f0e0; color: rgb(0,100,0); border: none;
                       border-right: 1px solid #c8dbc3; border-bottom: 1px solid #a9c6a4; padding: 0px 4px; }
QLabel#BudgetMonth { color: #1f4a2a; font-size: 14px; font-weight: bold; }
QLabel#BudgetTotalLeft[over="true"] { color: #c0392b; }
QLabel#BudgetStatus[problem="true"] { color: #c0392b; }
)"_s);

    m_previous = addButton(this, u"BudgetPrev"_s, u"<"_s, u"上个月"_s, 450, 360);
    m_monthLabel = addCaption(this, u"BudgetMonth"_s, QString(), 870, 840, 1440, 330);
    m_monthLabel->setAlignment(Qt::AlignCenter);
    m_next = addButton(this, u"BudgetNext"_s, u">"_s, u"下个月"_s, 2340, 360);
    m_viewSwitch = addButton(this, u"BudgetViewSwitch"_s, u"按年查看"_s, u"在一个月和全年之间切换"_s, 2880, 1080);

    m_wholeCaption = addCaption(this, u"Label1"_s, u"全月预算"_s, 4440, 870, 900, 270);
    m_whole = new QLineEdit(this);
    m_whole->setObjectName(u"BudgetTotal"_s);
    m_whole->setToolTip(u"这个月全部支出的预算，整数元，按回车保存；清空则取消"_s);
    m_whole->setAlignment(Qt::AlignRight);
    makeSingleLineField(m_whole);
    placeTwips(m_whole, 5340, 840, 1260, 330);
    m_wholeUnit = addCaption(this, u"Label2"_s, u"元"_s, 6660, 870, 240, 270);
    m_wholeLeft = addCaption(this, u"BudgetTotalLeft"_s, QString(), 6930, 870, 1710, 270);

    // The last entry belongs to the stretched bar column and is skipped by addList.
    static const int monthWidths[] = {120, 84, 100, 122, 0};
    m_monthModel = new BudgetMonthModel(this);
    m_list = addList(this, u"BudgetList"_s, m_monthModel, monthWidths, BudgetMonthModel::BarColumn,
                     BudgetMonthModel::ColumnCount);
    static const int yearWidths[] = {110, 96, 104, 116, 0};
    m_yearModel = new BudgetYearModel(this);
    m_year = addList(this, u"BudgetYear"_s, m_yearModel, yearWidths, BudgetYearModel::MonthsColumn,
                     BudgetYearModel::ColumnCount);
    // The window opens on the month view because m_yearView starts false.
    m_year->hide();

    // The in-place editor of a category's budget, over its cell.
    m_editor = new QLineEdit(m_list->viewport());
    m_editor->setObjectName(u"BudgetEdit"_s);
    m_editor->setAlignment(Qt::AlignRight);
    makeSingleLineField(m_editor);
    m_editor->hide();
    m_editor->installEventFilter(this);

    m_status = addCaption(this, u"BudgetStatus"_s, QString(), 930, 5235, 7710, 300);
    m_status->setWordWrap(false);

    m_closeButton = addCloseArrow(this, u"Picture1"_s, images, 8460);

    connect(m_previous, &QPushButton::clicked, this, [this] { step(-1); });
    connect(m_next, &QPushButton::clicked, this, [this] { step(1); });
    connect(m_viewSwitch, &QPushButton::clicked, this, [this] { showYearView(!m_yearView); });
    connect(m_list, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { editRow(index.row()); });
    connect(m_whole, &QLineEdit::returnPressed, this, &BudgetWindow::saveWhole);
    // Typing clears the red frame left by a rejected entry.
    connect(m_whole, &QLineEdit::textEdited, this, [this] { markBad(m_whole, false); });
    connect(m_editor, &QLineEdit::textEdited, this, [this] { markBad(m_editor, false); });
    // Lets Enter on a selected row open the editor, the same as a double-click.
    m_list->installEventFilter(this);
    say(kHelp);
}

void BudgetWindow::giveHandCursor(const QCursor& hand)
{
    m_closeButton->setCursor(hand);
}

// A hidden window only marks itself stale; showEvent does the refresh when it is shown.
void BudgetWindow::ledgerChanged()
{
    if (isVisible())
        refresh();
    else
        m_stale = true;
}

void BudgetWindow::showMonth(MonthKey month)
{
    m_month = month;
    refresh();
}

void BudgetWindow::showYearView(bool year)
{
    cancelEdit();
    m_yearView = year;
    m_viewSwitch->setText(year ? u"按月查看"_s : u"按年查看"_s);
    m_previous->setToolTip(year ? u"上一年"_s : u"上个月"_s);
    m_next->setToolTip(year ? u"下一年"_s : u"下个月"_s);
    m_list->setVisible(!year);
    m_year->setVisible(year);
    for (QWidget* w : std::initializer_list<QWidget*>{m_wholeCaption, m_whole, m_wholeUnit, m_wholeLeft})
        w->setVisible(!year);
    refresh();
}

// In the year view the step moves a whole year in yyyymm, so 202603 becomes 202703. The clamp
// keeps years between 1 and 9999; for example, 999912 + 100 = 1000012 is clamped back to 999912.
void BudgetWindow::step(int by)
{
    cancelEdit();
    // Another month shows its own whole-month budget, not a text typed for this one.
    markBad(m_whole, false);
    if (m_yearView)
        m_month += by * 100;
    else
        m_month = by < 0 ? previousMonth(m_month) : nextMonth(m_month);
    m_month = std::clamp(m_month, 101, 999912);
    refresh();
}

// Syncs the tally before building either view, because both views read their spent figures from
// it.
void BudgetWindow::refresh()
{
    m_stale = false;
    const QDate today = Clock::today();
    if (m_month == 0)
        m_month = monthOf(today);
    syncSpending(m_store, m_tally);
    if (m_yearView) {
        m_monthLabel->setText(u"%1年"_s.arg(m_month / 100));
        // The scroll position is saved before setView and put back after it, so replacing the
        // model does not jump the list.
        const int scrolled = m_year->verticalScrollBar()->value();
        m_yearModel->setView(budgetYearView(m_store, m_book, m_tally, m_month / 100));
        m_year->verticalScrollBar()->setValue(scrolled);
        return;
    }
    m_monthLabel->setText(monthText(m_month));
    // The row in view stays the current one, wherever its budget moves it.
    std::optional<std::pair<BudgetRowKind, QByteArray>> current;
    if (const int row = m_list->currentIndex().row(); row >= 0 && row < m_monthModel->rowCount())
        current = std::pair(m_monthModel->rowAt(row).kind, m_monthModel->rowAt(row).bytes);
    const int scrolled = m_list->verticalScrollBar()->value();
    m_monthModel->setView(budgetMonthView(m_store, m_book, m_tally, m_month, today));
    m_list->verticalScrollBar()->setValue(scrolled);
    for (int row = 0; current && row < m_monthModel->rowCount(); ++row) {
        const BudgetMonthRow& r = m_monthModel->rowAt(row);
        if (r.kind == current->first && r.bytes == current->second) {
            m_list->setCurrentIndex(m_monthModel->index(row, 0));
            break;
        }
    }

    const BudgetMonthView& view = m_monthModel->view();
    // The total row comes last, so its spent value is the month's whole spending; with no rows the
    // figure is 0.
    const qint64 spent = view.rows.empty() ? 0 : view.rows.back().spent;
    // A wrong input still being mended keeps its text and frame.
    if (!m_whole->hasFocus() || !m_whole->property("bad").toBool()) {
        m_whole->setText(view.wholeBudget ? QString::number(*view.wholeBudget) : QString());
        markBad(m_whole, false);
    }
    // With a whole budget of 3000, spending 2880 shows "剩余 120 元", while spending 3035 counts as
    // over and the text comes from leftText.
    const bool over = view.wholeBudget && spent > *view.wholeBudget;
    m_wholeLeft->setText(!view.wholeBudget ? QString()
                         : over            ? leftText(*view.wholeBudget, spent)
                                           : u"剩余 %1 元"_s.arg(*view.wholeBudget - spent));
    m_wholeLeft->setToolTip(m_wholeLeft->text());
    // The style is only re-polished when the flag actually flips, so the [over="true"] stylesheet
    // rule is applied again only then.
    if (m_wholeLeft->property("over").toBool() != over) {
        m_wholeLeft->setProperty("over", over);
        m_wholeLeft->style()->unpolish(m_wholeLeft);
        m_wholeLeft->style()->polish(m_wholeLeft);
    }
}

// A double-click or Enter on the total row moves focus to the whole-month field. The Other row
// cannot be edited, and a lock reason blocks editing before the editor opens.
void BudgetWindow::editRow(int row)
{
    if (m_yearView || row < 0 || row >= m_monthModel->rowCount())
        return;
    const BudgetMonthRow& r = m_monthModel->rowAt(row);
    if (r.kind == BudgetRowKind::Total) {
        m_whole->setFocus();
        m_whole->selectAll();
        return;
    }
    if (r.kind != BudgetRowKind::Category)
        return;
    if (const std::optional<QString> locked = m_locked ? m_locked() : std::nullopt) {
        say(*locked, true);
        return;
    }
    m_editedRow = row;
    m_list->setCurrentIndex(m_monthModel->index(row, 0));
    const QModelIndex cell = m_monthModel->index(row, BudgetMonthModel::BudgetColumn);
    // Scrolling to the cell first makes sure visualRect describes a visible cell.
    m_list->scrollTo(cell);
    m_editor->setGeometry(m_list->visualRect(cell));
    m_editor->setText(r.budget ? QString::number(*r.budget) : QString());
    markBad(m_editor, false);
    m_editor->show();
    m_editor->setFocus();
    m_editor->selectAll();
}

// Safe to call repeatedly, because it returns at once when no edit is open. Focus goes back to the
// list only if the editor had it, so focus that has already moved elsewhere is not taken away.
void BudgetWindow::cancelEdit()
{
    if (m_editedRow < 0)
        return;
    m_editedRow = -1;
    markBad(m_editor, false);
    const bool hadFocus = m_editor->hasFocus();
    m_editor->hide();
    if (hadFocus)
        m_list->setFocus();
}

// Bad input keeps the editor open with a red frame and reports the problem. Valid input closes the
// editor and sets the category budget from m_month onward; an empty yuan value cancels the budget.
void BudgetWindow::finishEdit()
{
    if (m_editedRow < 0 || m_editedRow >= m_monthModel->rowCount())
        return;
    const BudgetInput input = parseBudgetInput(m_editor->text());
    if (input.problem) {
        markBad(m_editor, true);
        say(*input.problem, true);
        return;
    }
    const BudgetMonthRow row = m_monthModel->rowAt(m_editedRow);
    cancelEdit();
    const bool changed = m_book.set(m_month, row.bytes, input.yuan);
    const QString from = u"从%1起，"_s.arg(monthText(m_month));
    saved(changed, input.yuan ? u"已保存：%1%2每月预算 %3 元。"_s.arg(from, row.category).arg(*input.yuan)
                              : u"已取消：%1%2不再有预算。"_s.arg(from, row.category));
}

// Parses first and checks the lock second, so a malformed entry gets marked even while budgets are
// locked.
void BudgetWindow::saveWhole()
{
    const BudgetInput input = parseBudgetInput(m_whole->text());
    if (input.problem) {
        markBad(m_whole, true);
        say(*input.problem, true);
        return;
    }
    if (const std::optional<QString> locked = m_locked ? m_locked() : std::nullopt) {
        say(*locked, true);
        return;
    }
    const bool changed = m_book.setWhole(m_month, input.yuan);
    const QString from = u"从%1起，"_s.arg(monthText(m_month));
    saved(changed, input.yuan ? u"已保存：%1全月预算 %2 元。"_s.arg(from).arg(*input.yuan)
                              : u"已取消：%1不再有全月预算。"_s.arg(from));
}

// An unchanged book is not written to disk, but the view still refreshes so the fields show the
// stored values again. A save error replaces the success message.
void BudgetWindow::saved(bool changed, const QString& what)
{
    if (!changed) {
        say(u"预算没有变化。"_s);
        refresh();
        return;
    }
    const std::optional<QString> error = m_save ? m_save() : std::nullopt;
    if (error)
        say(saveFailedMessage(*error), true);
    else
        say(what);
    refresh();
}

// The problem flag turns the line red through the BudgetStatus[problem="true"] rule, re-polished
// only when the flag changes.
void BudgetWindow::say(const QString& text, bool problem)
{
    m_status->setText(text);
    m_status->setToolTip(text);
    if (m_status->property("problem").toBool() != problem) {
        m_status->setProperty("problem", problem);
        m_status->style()->unpolish(m_status);
        m_status->style()->polish(m_status);
    }
}

void BudgetWindow::markBad(QLineEdit* field, bool bad)
{
    if (field->property("bad").toBool() == bad)
        return;
    field->setProperty("bad", bad);
    field->style()->unpolish(field);
    field->style()->polish(field);
}

// Each time the window is shown, a lock reason overwrites the help text in the status line.
void BudgetWindow::showEvent(QShowEvent* event)
{
    SkinnedWindow::showEvent(event);
    if (m_stale)
        refresh();
    if (const std::optional<QString> locked = m_locked ? m_locked() : std::nullopt)
        say(*locked, true);
}

bool BudgetWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Accepting ShortcutOverride for Esc keeps window shortcuts from firing on it, and the edit
    // itself is cancelled on the KeyPress that follows.
    if (watched == m_editor) {
        // Esc in the editor leaves the budget as it was; the window stays. Enter ends the
        // edit here, so that it does not go on to the list and open the editor again.
        if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                event->accept();
                if (type == QEvent::KeyPress)
                    cancelEdit();
                return true;
            }
            if (type == QEvent::KeyPress && isEnter(key)) {
                finishEdit();
                return true;
            }
        }
        // When the editor loses focus with valid text, it is cancelled after the focus change has
        // finished; a bad entry stays open instead. Once finishEdit has already closed the edit,
        // m_editedRow is -1, so the queued call does nothing.
        if (type == QEvent::FocusOut && m_editedRow >= 0 && !m_editor->property("bad").toBool())
            QMetaObject::invokeMethod(this, &BudgetWindow::cancelEdit, Qt::QueuedConnection);
    } else if (watched == m_list && type == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
        editRow(m_list->currentIndex().row());
        return true;
    }
    return SkinnedWindow::eventFilter(watched, event);
}

// The label starts hidden and only appears once showBudgetLineText is given a line.
QLabel* addBudgetLine(QWidget* expenseScreen)
{
    QLabel* label = addCaption(expenseScreen, u"BudgetLine"_s, QString(), 480, 3195, 4620, 225);
    label->setStyleSheet(
        u"QLabel { color: rgb(0,128,0); font-size: 11px; } QLabel[over=\"true\"] { color: #c0392b; }"_s);
    label->hide();
    return label;
}

// A missing line empties and hides the label, and the over flag is cleared, so the next line
// starts out green.
void showBudgetLineText(QLabel* label, const std::optional<BudgetLine>& line)
{
    const bool over = line && line->over;
    if (label->property("over").toBool() != over) {
        label->setProperty("over", over);
        label->style()->unpolish(label);
        label->style()->polish(label);
    }
    label->setText(line ? line->text : QString());
    label->setVisible(line.has_value());
}
