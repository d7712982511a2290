#pragma once

#include "entry/record_editor.h"
#include "ui/skinned_window.h"

class ClickLabel;
class ImageStore;
class PictureButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The income screen shouzhi and the expense screen zhichu: one class, configured by
// the side it keeps. The window shows fields and hints; the record editor decides.
class EntryScreen : public SkinnedWindow
{
    Q_OBJECT
public:
    // save is CUNPAN: it rewrites the table's file.
    EntryScreen(Side side, LedgerStore& store, RecordEditor::SaveFn save, const ImageStore& images);

    Side side() const { return m_editor.side(); }
    const RecordEditor& editor() const { return m_editor; }

    // Puts the hand cursor onto the close, today, category and find buttons and the step
    // labels.
    void giveHandCursors(const QCursor& hand);
    // Clears the category choices and offers the list (slot 0 even when it is empty).
    // What is typed in the field stays.
    void setCategoryChoices(const QStringList& categories);
    // Puts the keyboard focus into the date field.
    void focusDateField();
    // Shows a stored record in modify mode, as browsing to it does (the finder's jump).
    void showRecordAt(int position);

Q_SIGNALS:
    // After every record commit, whatever its outcome: the summary is rebuilt.
    void committed();
    // The category button: open the category editor on this screen's list.
    void categoryEditorRequested();
    // Picture5 (查找): open the record finder on this screen's side.
    void findRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createDateRow(const ImageStore& images);
    void createAmountRow();
    void createCategoryRow(const ImageStore& images);
    void createDescriptionRow();
    void createRecordRow();
    void createTitleButtons(const ImageStore& images);
    void connectControls();
    void apply(const EditorOutcome& outcome);
    void showPositionAndMode();
    void setHint(const QString& text, bool warning = false);
    EntryFields typedFields() const;
    void fillToday();
    void commit(CommitBy by);
    void categoryPicked(int index);

    RecordEditor m_editor;
    const ImageStore& m_images;
    QLineEdit* m_date;
    QLineEdit* m_amount;
    QComboBox* m_category;
    QLineEdit* m_description;
    QLabel* m_position;
    QPushButton* m_modeHolder;
    QLabel* m_hint;
    PictureButton* m_commitButton;
    PictureButton* m_todayButton;
    PictureButton* m_categoryButton;
    PictureButton* m_closeButton;
    PictureButton* m_findButton;
    QList<ClickLabel*> m_stepLabels;
    // Enter was pressed in the open category list: the pick it makes moves on.
    bool m_pickedByEnter = false;
};
