#include "export/export_runner.h"

#include "base/clock.h"
#include "export/record_export.h"
#include "reports/report_file.h"
#include "ui/image_store.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

SaveDialogHook& dialogHook()
{
    static SaveDialogHook hook;
    return hook;
}

const QString kXlsxFilter = u"Excel 工作簿 (*.xlsx)"_s;
const QString kCsvFilter = u"CSV 文件，UTF-8 (*.csv)"_s;

// The save dialog: it adds the suffix of the chosen type to a bare name and asks before
// it lets an existing file be chosen.
QString askForPath(QWidget* parent, const QString& suggested)
{
    if (dialogHook())
        return dialogHook()(suggested);
    QFileDialog dialog(parent, u"导出表格"_s, suggested);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kXlsxFilter, kCsvFilter});
    dialog.setDefaultSuffix(u"xlsx"_s);
    // The runner asks about replacing the file that will really be written, which may
    // not be the name chosen here (a .xlsx is added to another ending).
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter == kCsvFilter ? u"csv"_s : u"xlsx"_s);
        // The suggested name follows the type.
        const QStringList chosen = dialog.selectedFiles();
        if (!chosen.isEmpty()) {
            QString name = QFileInfo(chosen.first()).fileName();
            const QString wanted = filter == kCsvFilter ? u".csv"_s : u".xlsx"_s;
            const QString other = filter == kCsvFilter ? u".xlsx"_s : u".csv"_s;
            if (name.endsWith(other, Qt::CaseInsensitive)) {
                name.chop(other.size());
                dialog.selectFile(name + wanted);
            }
        }
    });
    dialog.selectFile(QFileInfo(suggested).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace

void setSaveDialogHook(SaveDialogHook hook)
{
    dialogHook() = std::move(hook);
}

struct ExportRunner::Job
{
    LedgerStore store; // a copy: the ledger may change while the file is written
    RecordPositions positions;
    QString path;
    std::atomic<qint64> done{0};
    qint64 total = 0;
    std::optional<QString> error;
};

ExportRunner::ExportRunner(QObject* parent) : QObject(parent), m_progress(new QTimer(this))
{
    m_progress->setInterval(250);
    connect(m_progress, &QTimer::timeout, this, [this] {
        if (!m_job)
            return;
        const qint64 total = std::max<qint64>(m_job->total, 1);
        const qint64 percent = std::min<qint64>(99, m_job->done.load() * 100 / total);
        Q_EMIT status(u"正在导出 %1 条记录… %2%"_s.arg(m_job->total).arg(percent));
    });
}

ExportRunner::~ExportRunner()
{
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

bool ExportRunner::busy() const
{
    return m_thread != nullptr;
}

bool ExportRunner::exportWithDialog(QWidget* dialogParent, const LedgerStore& store, const RecordPositions& positions,
                                    const QString& folder)
{
    if (busy()) {
        Q_EMIT status(u"上一次导出还没有完成，请稍候。"_s);
        return false;
    }
    const QString suggested = QDir(folder).filePath(defaultExportName(Clock::today()));
    const QString chosen = askForPath(dialogParent, suggested);
    if (chosen.isEmpty())
        return false;
    // Only .xlsx and .csv files are written: any other name gets .xlsx added. A name that
    // is, or leads through a link or ".." to, one of the installation's own files or
    // folders is refused; the person is asked about replacing the file that will be
    // written, and only that one.
    const QString path = exportPathFor(chosen);
    const ReportTarget target = chosenFileTarget(m_programDir, m_programFile, path);
    if (target.refusal) {
        Q_EMIT status(u"导出失败：%1"_s.arg(*target.refusal));
        return false;
    }
    if (QFileInfo::exists(target.path)) {
        const QString shown = QDir::toNativeSeparators(QDir(path).absolutePath());
        const QString real = QDir::toNativeSeparators(target.path);
        const QString question = shown == real
                                     ? u"%1 已经存在。要替换它吗？"_s.arg(shown)
                                     : u"%1 已经存在（它指向 %2，替换的将是 %2）。要替换它吗？"_s.arg(shown, real);
        if (askQuestion(question, u"取消"_s, u"替换"_s, dialogParent))
            return false;
    }
    start(path, store, positions);
    if (m_button)
        m_button->setEnabled(false);
    return true;
}

PictureButton* ExportRunner::addButton(QWidget* window, const QString& name, const ImageStore& images)
{
    auto* button = new PictureButton(name, window);
    button->setPictures(images.designSource(DesignPicture::ExportButton),
                        images.designSource(DesignPicture::ExportButtonPressed));
    connect(this, &ExportRunner::finished, button, [button] { button->setEnabled(true); });
    m_button = button;
    return button;
}

void ExportRunner::start(const QString& path, const LedgerStore& store, const RecordPositions& positions)
{
    m_job = std::make_shared<Job>();
    m_job->store = store;
    m_job->positions = positions;
    m_job->path = path;
    m_job->total = qint64(positions.size());
    std::shared_ptr<Job> job = m_job;
    m_thread = QThread::create([job] {
        job->error = exportRecords(job->path, job->store, job->positions,
                                   [&job](qint64 done, qint64) { job->done.store(done); });
    });
    connect(m_thread, &QThread::finished, this, &ExportRunner::finish);
    // A short export says only how it ended; a longer one shows its progress meanwhile.
    m_progress->start();
    m_thread->start();
}

void ExportRunner::finish()
{
    m_progress->stop();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    const std::shared_ptr<Job> job = std::move(m_job);
    if (job->error)
        Q_EMIT status(u"导出失败：%1"_s.arg(*job->error));
    else
        Q_EMIT status(u"已导出 %1 条记录到 %2"_s.arg(job->total).arg(QFileInfo(job->path).fileName()),
                      QDir::toNativeSeparators(job->path));
    Q_EMIT finished(!job->error);
}
