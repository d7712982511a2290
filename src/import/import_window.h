#pragma once

#include "import/bill_import.h"
#include "ui/skinned_window.h"

#include <memory>

class ImageStore;
class ImportModel;
class PictureButton;
class QCheckBox;
class QLabel;
class QMimeData;
class QTableView;
class QTimer;

// daoru: the preview of a payment-app bill. It lists every row with its state, lets the
// person uncheck rows and change categories, and writes nothing until ImportConfirm.
class ImportWindow : public SkinnedWindow
{
    Q_OBJECT
public:
    // ledgerDir is the folder of the current account's ledger, where the import keeps
    // its order numbers and remembered categories; save rewrites one side's file.
    ImportWindow(LedgerStore& store, const QString& ledgerDir, SaveSideFn save, const ImageStore& images);
    ~ImportWindow() override;

    // Starts reading a bill into the preview, on a worker thread: the window shows how
    // far it is and takes no confirm until the preview is shown (billShown). A file that
    // cannot be read or is no bill is refused with a message box, and the preview is
    // left empty. Returns false when no reading started: another bill is being read, or
    // an unfinished import or the import's memory could not be read (the person is told).
    bool openBill(const QString& path);
    // A bill is being read.
    bool reading() const { return m_reading; }
    const ImportPlan& plan() const { return m_plan; }

    // ImportConfirm: adds the checked rows and saves. ImportCancel: closes, writing nothing.
    void confirm();
    void cancel();

    // The column of the list that holds the category.
    static constexpr int kCategoryColumn = 4;

Q_SIGNALS:
    // Records were added: the summary of totals is rebuilt.
    void imported();
    // A reading started by openBill has ended: the preview shows the bill (read) or is
    // empty. Not sent for a reading that 取消 cut short.
    void billShown(bool read);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Reading;
    // The worker has read the bill of reading number `id`.
    void billRead(int id);
    // The bill of reading `id` has rows that the plan must look for in the ledger: the
    // tables are copied for it and the plan is made.
    void ledgerNeeded(int id);
    // Whether the worker's news is of a reading 取消 cut short (then let go).
    bool stale(int id);
    void showPlan(const QString& fileName);
    // Finishes an import a run ended in the middle of, telling the person; false when it
    // could not be finished (they have been told why).
    bool finishJournal();
    void refreshStatus();

    LedgerStore& m_store;
    QString m_ledgerDir;
    SaveSideFn m_save;
    ImportMemory m_memory;
    ImportPlan m_plan;
    QString m_billPath;
    bool m_reading = false; // a bill is being read on the worker thread
    // The reading under way (or one 取消 cut short whose worker has not ended yet); its
    // number, counted up at every reading and every 取消, tells a stale result.
    std::unique_ptr<Reading> m_worker;
    int m_readingId = 0;
    QTimer* m_progress;
    ImportModel* m_model;
    QLabel* m_format;
    QTableView* m_list;
    QCheckBox* m_sameGroup;
    QLabel* m_status;
    PictureButton* m_confirm;
    PictureButton* m_cancel;
};

// The first local file a drag carries, or an empty text.
QString droppedFilePath(const QMimeData* mime);
