#pragma once

#include "reports/period_report.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class ImageStore;
class PictureButton;
class QThread;
class QTimer;
class QWidget;

// Exports records to a spreadsheet file for a window: asks where in a save dialog, then
// writes from a copy of the ledger in a worker thread, so the windows stay responsive and
// a change made meanwhile cannot touch what is being written. Tells every step in
// Chinese through status(): progress when it takes longer than a moment, then the
// outcome or the reason of the failure. Any window can use it with the records it shows:
// the statistics screen with its report's records, a finder with its matches.
class ExportRunner : public QObject
{
    Q_OBJECT
public:
    explicit ExportRunner(QObject* parent = nullptr);
    // Waits for an export that is still being written.
    ~ExportRunner() override;

    // Asks for the file in a save dialog (in the folder, named 收支明细-yyyymmdd.xlsx for
    // today) and starts the export of the records at the positions. Returns false when
    // nothing was started: the dialog was cancelled, or an export is still running.
    bool exportWithDialog(QWidget* dialogParent, const LedgerStore& store, const RecordPositions& positions,
                          const QString& folder);
    // The window's 导出表格 picture button, named name: an export started from the save
    // dialog turns it off until the export ends.
    PictureButton* addButton(QWidget* window, const QString& name, const ImageStore& images);
    // Starts the export to that path (already chosen and confirmed).
    void start(const QString& path, const LedgerStore& store, const RecordPositions& positions);
    bool busy() const;
    // The installation whose own files and folders an export never replaces.
    void setInstallation(const QString& programDir, const QString& programFile)
    {
        m_programDir = programDir;
        m_programFile = programFile;
    }

Q_SIGNALS:
    // A line for the status line; detail, when given, says more (the whole path).
    void status(const QString& text, const QString& detail = {});
    void finished(bool succeeded);

private:
    struct Job;
    void finish();

    std::shared_ptr<Job> m_job;
    QThread* m_thread = nullptr;
    QTimer* m_progress;
    QPointer<PictureButton> m_button;
    QString m_programDir;
    QString m_programFile;
};

// Tests choose the file instead of a modal save dialog: the hook gets the suggested path
// and returns the chosen one, or an empty text to cancel.
using SaveDialogHook = std::function<QString(const QString& suggestedPath)>;
void setSaveDialogHook(SaveDialogHook hook);
