#pragma once

#include "finder/record_search.h"
#include "ui/skinned_window.h"

#include <QRect>

class ExportRunner;
class ImageStore;
class MatchListModel;
class PictureButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

// chazhao: the record finder. Words, a date range, an amount range and a side choose
// the records; the list shows them, read from the store as rows come into view, and a
// double-click or Enter on a row asks for that record on its entry screen. Hidden, never
// destroyed, when closed, so its fields and list stay as they were.
class FinderWindow : public SkinnedWindow
{
    Q_OBJECT
public:
    FinderWindow(const LedgerStore& store, const ImageStore& images);

    // Puts the hand cursor onto the picture buttons.
    void giveHandCursor(const QCursor& hand);
    // The side FindSide shows: the side of the screen the finder first opens from.
    void chooseSide(SideChoice side);

    // Decodes the texts the word search reads on a worker thread; a search made before
    // they are ready waits for them.
    void prepareTexts() { m_texts.prepare(m_store); }
    // Runs the search of the fields now and shows its list and status line.
    void search();
    // Records were added or changed: an open finder shows its list again with the change
    // (the texts of changed records are read again from the tables themselves).
    void recordsChanged();

    // The current matches: each side's record positions in table order, with their
    // counts and sums. Empty while the fields cannot be searched.
    const SearchResult& matches() const;
    // Where the two picture buttons of the title band go (导出表格, 导入账单), in twips
    // of the window, left to right.
    static QRect spareButtonTwips(int slot);
    // The folder the export's save dialog starts in: the program directory.
    // An export never replaces a file or folder of that installation (programFile is the
    // program's own file).
    void setExportFolder(const QString& folder, const QString& programFile);

Q_SIGNALS:
    // A double-click or Enter on a row: show this record on its entry screen.
    void recordChosen(Side side, int position);
    // After every search, with the new matches.
    void matchesChanged();
    // FindImport was clicked: open the bill import.
    void importRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createSearchFields();
    void createMatchList(const LedgerStore& store);
    void createTitleButtons(const ImageStore& images);
    void connectControls();
    SearchFields typedFields() const;
    void chooseRow(const QModelIndex& index);
    // FindExport: the matches to a spreadsheet file, the outcome in FindStatus.
    void exportMatches();

    const LedgerStore& m_store;
    RecordTextIndex m_texts;
    MatchListModel* m_model;
    QLineEdit* m_words;
    QLineEdit* m_from;
    QLineEdit* m_to;
    QLineEdit* m_minimum;
    QLineEdit* m_maximum;
    QComboBox* m_side;
    QTableView* m_list;
    QLabel* m_status;
    PictureButton* m_closeButton;
    PictureButton* m_exportButton;
    ExportRunner* m_exporter;
    QString m_exportFolder;
    // Typing waits for a pause before it searches.
    QTimer* m_typingPause;
    // No search has run yet, or the ledger changed while the finder was hidden: search
    // again when it is shown.
    bool m_stale = true;
    // The query of the list shown and the sizes of the tables it ran over: the same
    // fields again over an unchanged ledger (Enter after the typing pause has searched)
    // keep the list as it is. Cleared when a record changes.
    std::optional<RecordQuery> m_shownQuery;
    PerSide<int> m_shownCounts;
};
