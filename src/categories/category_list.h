#pragma once

#include "ledger/ledger_store.h"

#include <QString>

#include <functional>
#include <optional>

// Add mode works on the free position after the last category; modify mode on a
// stored category.
enum class CategoryMode { Add, Modify };

// Where the keyboard focus goes after an operation of a list.
enum class CategoryFocus { Stays, TextBox, ActionButton };

// What the income list and the expense list of the category editor do differently.
struct CategoryTexts
{
    QString statePrefix;   // "您目前正处于收入类别的“"
    QString addCaption;    // action button caption in add mode
    QString modifyCaption; // action button caption in modify mode
    QString added;
    QString addFailed;
    QString modified;
    QString modifyFailed;
    QString enterHint;
    QString full;            // an add past the last slot
    QString fieldName;       // the list's name in a refusal
    int markerTop = 0;       // marker Shape1's Top (twips) when the list is used
    int openedMarkerTop = 0; // its Top when the entry screen opens the editor on the list
};

// One row per side: income (Text3, Command2, Label20) and expense (Text1, Command1, Label3).
const CategoryTexts& categoryTexts(Side side);

// What one operation of a list asks the category editor to show. The editor applies it
// in this order: text box, caption and record number, message box, status line, focus,
// marker.
struct CategoryOutcome
{
    std::optional<QString> text;    // new content of the list's text box
    QString actionCaption;          // the action button's caption, current after the operation
    int recordNumber = 0;           // the record number, current after the operation
    std::optional<QString> status;  // new text of the status line Label6
    std::optional<QString> message; // a modal message box
    CategoryFocus focus = CategoryFocus::Stays;
    std::optional<int> markerTop; // the marker moves to this list: its new Top in twips
    bool stored = false;          // the list changed and a save was attempted; the
                                  // entry screen's category choices need refilling
};

// One category list of the category editor: its record number and mode, navigation,
// and adding or renaming the category in the text box. Used twice, income and expense.
class CategoryList
{
public:
    // CUNPAN (income) or CUNPANa (expense): rewrites the list's file from the store;
    // returns the reason when the file could not be written.
    using SaveFn = std::function<std::optional<QString>()>;

    // The list starts in add mode at its category count.
    CategoryList(Side side, LedgerStore& store, SaveFn save);

    Side side() const { return m_side; }
    const CategoryTexts& texts() const { return categoryTexts(m_side); }
    int recordNumber() const { return m_recordNumber; }
    CategoryMode mode() const { return m_mode; }
    QString actionCaption() const;
    // VDTLA (income list) / VDTLB (expense list): the state text of the status line,
    // e.g. 您目前正处于收入类别的“修改收入类别”状态.
    QString stateText() const;

    // As the editor is created: add mode at the count, empty text box, the status
    // line's first text.
    CategoryOutcome start();
    // The entry screen opens the editor on this list: focus into the text box, marker
    // to the list. The list keeps its record number, mode and text.
    CategoryOutcome opened();
    // Navigation; each moves the marker to the list.
    CategoryOutcome first();
    CategoryOutcome previous();
    CategoryOutcome next();
    CategoryOutcome newCategory();
    // The action button with the text box's content: add or rename, by the mode.
    CategoryOutcome action(const QString& text);
    // Enter in the text box: focus to the action button and the Enter hint.
    CategoryOutcome enterPressed();
    // Click in the text box: the state text, and the marker moves to the list.
    CategoryOutcome clicked();

private:
    QStringList& list() { return m_store.categories(m_side); }
    void keepInList();
    void showPosition(int position, CategoryOutcome& out);
    void enterAddMode(CategoryOutcome& out);
    void moveMarker(CategoryOutcome& out) const;
    CategoryOutcome refuse(const QString& message, const QString& status);
    CategoryOutcome finish(CategoryOutcome out) const;

    Side m_side;
    LedgerStore& m_store;
    SaveFn m_save;
    int m_recordNumber = 0;
    CategoryMode m_mode = CategoryMode::Add;
};
