#pragma once

#include "budget/budget_view.h"
#include "ui/skinned_window.h"

#include <functional>
#include <optional>

class BudgetMonthModel;
class BudgetYearModel;
class ImageStore;
class PictureButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// yusuan: the budgets. BudgetMonth names the month shown (the current month at first),
// BudgetList has a row per expense category with its budget, what the month spent, what
// is left and a bar; BudgetTotal is the budget of the whole month; BudgetYear shows a
// year instead. A double-click or Enter on a category's budget edits it in place.
// Hidden, never destroyed, when closed.
class BudgetWindow : public SkinnedWindow
{
    Q_OBJECT
public:
    // Saves the budget file, returning the reason when it could not be written.
    using SaveFn = std::function<std::optional<QString>()>;
    // Why budgets cannot be changed in this run, if they cannot.
    using LockFn = std::function<std::optional<QString>()>;

    BudgetWindow(const LedgerStore& store, BudgetBook& book, SpendingTally& tally, SaveFn save, LockFn locked,
                 const ImageStore& images);

    void giveHandCursor(const QCursor& hand);
    // The ledger changed: a shown window shows the figures again, a hidden one when shown.
    void ledgerChanged();
    // Shows a month (yyyymm) in the month view.
    void showMonth(MonthKey month);
    MonthKey shownMonth() const { return m_month; }
    // Month or year view.
    void showYearView(bool year);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void step(int by);
    // Opens the editor over the budget cell of a category row.
    void editRow(int row);
    void finishEdit();
    void cancelEdit();
    void saveWhole();
    // Stores a change made in the book and says what happened in BudgetStatus.
    void saved(bool changed, const QString& what);
    void say(const QString& text, bool problem = false);
    void markBad(QLineEdit* field, bool bad);

    const LedgerStore& m_store;
    BudgetBook& m_book;
    SpendingTally& m_tally;
    SaveFn m_save;
    LockFn m_locked;
    MonthKey m_month = 0;
    bool m_yearView = false;
    bool m_stale = true;
    int m_editedRow = -1;
    BudgetMonthModel* m_monthModel;
    BudgetYearModel* m_yearModel;
    QLabel* m_monthLabel;
    QPushButton* m_previous;
    QPushButton* m_next;
    QPushButton* m_viewSwitch;
    QLabel* m_wholeCaption;
    QLineEdit* m_whole;
    QLabel* m_wholeUnit;
    QLabel* m_wholeLeft;
    QTableView* m_list;
    QTableView* m_year;
    QLineEdit* m_editor;
    QLabel* m_status;
    PictureButton* m_closeButton;
};

// The expense screen's line about the budget left (BudgetLine), a label of its own in the
// free band between the screen's last row and its hint frame, clear of every control.
QLabel* addBudgetLine(QWidget* expenseScreen);
// Shows the line, red when over budget; nothing empties it.
void showBudgetLineText(QLabel* label, const std::optional<BudgetLine>& line);
