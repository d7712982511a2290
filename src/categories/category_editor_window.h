#pragma once

#include "categories/category_list.h"
#include "ui/skinned_window.h"

#include <array>

class ImageStore;
class PictureButton;
class QLabel;
class QLineEdit;
class QPushButton;

// xglb: both category lists on one window, income above expense. Each list steps
// through its categories, renames the one shown or appends a new one.
class CategoryEditorWindow : public SkinnedWindow
{
    Q_OBJECT
public:
    // saveIncome is CUNPAN (szlb.ini), saveExpense is CUNPANa (zclb.ini).
    CategoryEditorWindow(LedgerStore& store, CategoryList::SaveFn saveIncome, CategoryList::SaveFn saveExpense,
                         const ImageStore& images);

    const CategoryList& list(Side side) const { return m_lists[side].logic; }

    void giveHandCursor(const QCursor& hand);
    // An entry screen opens the editor on its list: focus into the list's text box and
    // the marker beside it.
    void openOn(Side side);

    // VDTLA / VDTLB: the status line shows the list's state text.
    void VDTLA();
    void VDTLB();

Q_SIGNALS:
    // A list was saved: the matching entry screen offers the new choices.
    void categoriesSaved(Side side);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ListView
    {
        CategoryList logic;
        QLineEdit* text = nullptr;
        QLabel* number = nullptr;
        QPushButton* action = nullptr;
    };
    ListView& view(Side side) { return m_lists[side]; }
    void buildList(ListView& v, double top, const QStringList& names);
    void apply(ListView& v, const CategoryOutcome& outcome);

    PerSide<ListView> m_lists;
    QLabel* m_status;
    QWidget* m_marker;
    PictureButton* m_closeButton;
};
