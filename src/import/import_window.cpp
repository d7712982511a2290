#include "import/import_window.h"

#include "ui/image_store.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

// The rows of the plan as the list shows them: check box, 日期, 收支, 金额, 类别, 说明, state.
class ImportModel : public QAbstractTableModel
{
public:
    ImportModel(ImportPlan& plan, const LedgerStore& store, QObject* parent)
        : QAbstractTableModel(parent), m_plan(plan), m_store(store)
    {
    }

    // Set by the window: whether a category change applies to the row's whole bill category.
    std::function<bool()> wholeGroup;
    // Called after a check or a category changed.
    std::function<void()> changed;

    void reload()
    {
        beginResetModel();
        endResetModel();
    }

    QStringList categoriesOf(int row) const { return m_store.categories(m_plan.rows()[size_t(row)].bill.side); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_plan.size(); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 7; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        static const char16_t* const names[] = {u"", u"日期", u"收支", u"金额", u"类别", u"说明", u"状态"};
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 7)
            return QString::fromUtf16(names[section]);
        if (orientation == Qt::Vertical && role == Qt::DisplayRole)
            return section + 1;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const ImportRow& r = m_plan.rows()[size_t(index.row())];
        if (r.state == RowState::New && index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        if (r.state == RowState::New && index.column() == ImportWindow::kCategoryColumn)
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const ImportRow& r = m_plan.rows()[size_t(index.row())];
        const bool active = r.state == RowState::New;
        switch (role) {
        case Qt::CheckStateRole:
            if (index.column() == 0 && active)
                return r.checked ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::DisplayRole:
        case Qt::EditRole:
            switch (index.column()) {
            case 1:
                return r.bill.date().isEmpty() ? u"—"_s : r.bill.date();
            case 2:
                return r.bill.skipReason.isEmpty() ? (r.bill.side == Side::Income ? u"收入"_s : u"支出"_s) : u"—"_s;
            case 3:
                if (!active)
                    return r.bill.grossFen > 0 ? fenText(r.bill.grossFen) : QString();
                return r.checked ? QString::number(r.yuan) : u"（%1）"_s.arg(fenText(r.bill.fen));
            case 4:
                return active ? r.category : QString();
            case 5:
                if (active)
                    return r.description;
                return oneLineText(r.bill.counterparty().toString() + u' ' + r.bill.goods().toString());
            case 6:
                return r.stateText();
            }
            return {};
        case Qt::ToolTipRole:
            if (index.column() == 3 && active)
                return u"账单金额 %1，记入账本 %2 元"_s.arg(fenText(r.bill.fen)).arg(r.yuan);
            if (index.column() == 3 && r.bill.grossFen > 0)
                return u"账单金额 %1"_s.arg(fenText(r.bill.grossFen));
            if (index.column() == 5 || index.column() == 6)
                return data(index, Qt::DisplayRole);
            return u"账单第 %1 行"_s.arg(r.bill.line);
        case Qt::ForegroundRole:
            if (!active)
                return QColor(0x80, 0x80, 0x80);
            if (index.column() == 2)
                return r.bill.side == Side::Income ? QColor(0x1b, 0x7a, 0x2e) : QColor(0xb3, 0x3a, 0x1a);
            return {};
        case Qt::BackgroundRole:
            if (active && r.replacedCharacters)
                return QColor(0xff, 0xf0, 0xb8);
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == 3)
                return int(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        }
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!(flags(index) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)))
            return false;
        if (role == Qt::CheckStateRole && index.column() == 0) {
            m_plan.setChecked(index.row(), value.toInt() == Qt::Checked);
            // Checking a row re-rounds the amounts of its side.
            Q_EMIT dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
        } else if (role == Qt::EditRole && index.column() == ImportWindow::kCategoryColumn) {
            const QString category = value.toString();
            if (!categoriesOf(index.row()).contains(category))
                return false;
            for (int row : m_plan.setCategory(index.row(), category, wholeGroup && wholeGroup()))
                Q_EMIT dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
        } else {
            return false;
        }
        if (changed)
            changed();
        return true;
    }

private:
    ImportPlan& m_plan;
    const LedgerStore& m_store;
};

namespace {

// The category column's editor: a list of the row's side's categories, nothing typed.
class CategoryDelegate : public QStyledItemDelegate
{
public:
    CategoryDelegate(ImportModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* box = new QComboBox(parent);
        box->addItems(m_model->categoriesOf(index.row()));
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    ImportModel* m_model;
};

} // namespace

QString droppedFilePath(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    return {};
}

namespace {

// Whether a row that may be imported has no order number.
bool needsLedger(const Bill& bill)
{
    return std::any_of(bill.rows.cbegin(), bill.rows.cend(),
                       [](const BillRow& r) { return r.skipReason.isEmpty() && r.orderNumber().isEmpty(); });
}

} // namespace

// One bill read on the worker thread, and its preview made there against copies of the
// ledger's tables and categories and of the import's memory: what it reads, how far it
// is, what it gave, and what the ledger was when copied, to tell whether it changed since.
struct ImportWindow::Reading
{
    QString path;
    ImportPlan shownBefore;
    LedgerStore store;
    ImportMemory memory;
    std::array<std::uint64_t, 2> identity{};
    std::array<std::size_t, 2> changes{};
    std::array<int, 2> count{};
    std::atomic<int> permille{0};
    BillRead read;
    std::optional<ImportPlan> plan;
    std::thread worker;

    // Whether the ledger is still what was copied.
    bool sameLedger(const LedgerStore& now) const
    {
        for (Side side : {Side::Income, Side::Expense}) {
            const size_t k = side == Side::Income ? 0 : 1;
            const RecordTable& t = now.table(side);
            if (t.identity() != identity[k] || t.changeCount() != changes[k] || t.count() != count[k] ||
                now.categories(side) != store.categories(side))
                return false;
        }
        return true;
    }

    // Notes what the ledger is as the copies are made.
    void noteLedger(const LedgerStore& now)
    {
        for (Side side : {Side::Income, Side::Expense}) {
            const size_t k = side == Side::Income ? 0 : 1;
            identity[k] = now.table(side).identity();
            changes[k] = now.table(side).changeCount();
            count[k] = now.table(side).count();
        }
    }

    // Makes the plan of the bill read and hands it to the window (on the worker).
    void planAndHandOver(ImportWindow* window, int id)
    {
        if (read.bill)
            plan.emplace(std::move(*read.bill), store, memory);
        QMetaObject::invokeMethod(
            window, [window, id] { window->billRead(id); }, Qt::QueuedConnection);
        // Once the new bill is on its way; the window takes nothing more of the job but
        // the bill and the plan.
        shownBefore = ImportPlan();
    }

    ~Reading()
    {
        if (worker.joinable())
            worker.join();
    }
};

ImportWindow::ImportWindow(LedgerStore& store, const QString& ledgerDir, SaveSideFn save, const ImageStore& images)
    : SkinnedWindow(u"daoru"_s, 760 * 15, 480 * 15), m_store(store), m_ledgerDir(ledgerDir), m_save(std::move(save))
{
    setBackground(images.backdropSource(Backdrop::Import));
    setWindowTitle(u"导入账单"_s);
    setAcceptDrops(true);

    m_format = new QLabel(this);
    m_format->setObjectName(u"ImportFormat"_s);
    m_format->setTextFormat(Qt::PlainText);
    m_format->setStyleSheet(u"color: #1f4a2a; font-size: 12px;"_s);
    m_format->setText(u"把支付宝或微信支付导出的账单文件拖到这里。"_s);
    placeTwips(m_format, 24 * 15, 50 * 15, 712 * 15, 18 * 15);

    m_model = new ImportModel(m_plan, m_store, this);
    m_list = new QTableView(this);
    m_list->setObjectName(u"ImportList"_s);
    m_list->setModel(m_model);
    m_list->setItemDelegateForColumn(kCategoryColumn, new CategoryDelegate(m_model, m_list));
    m_list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setAlternatingRowColors(true);
    m_list->setWordWrap(false);
    // Font, white ground and no frame set directly, not by a style sheet: a style sheet
    // has every cell of the list painted through its rules, and a preview shows hundreds.
    QFont listFont = m_list->font();
    listFont.setPixelSize(12);
    m_list->setFont(listFont);
    QPalette listColours = m_list->palette();
    listColours.setColor(QPalette::Base, Qt::white);
    m_list->setPalette(listColours);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->verticalHeader()->setDefaultSectionSize(20);
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->horizontalHeader()->setHighlightSections(false);
    // 金额 is wide enough for "（￥99999.99）" and "￥123456.78"; a longer one has its tool tip.
    const int widths[] = {26, 70, 40, 92, 84, 200, 0};
    for (int c = 0; c < 6; ++c)
        m_list->setColumnWidth(c, widths[c]);
    m_list->horizontalHeader()->setStretchLastSection(true);
    placeTwips(m_list, 22 * 15, 74 * 15, 716 * 15, 314 * 15);

    m_sameGroup = new QCheckBox(u"改一行的类别时，同一账单类别的新行一起改"_s, this);
    m_sameGroup->setObjectName(u"ImportSameGroup"_s);
    m_sameGroup->setChecked(true);
    m_sameGroup->setStyleSheet(u"color: #1f4a2a; font-size: 12px;"_s);
    placeTwips(m_sameGroup, 24 * 15, 394 * 15, 420 * 15, 20 * 15);
    m_model->wholeGroup = [this] { return m_sameGroup->isChecked(); };
    m_model->changed = [this] { refreshStatus(); };

    m_status = new QLabel(this);
    m_status->setObjectName(u"ImportStatus"_s);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(u"color: #1f4a2a; font-size: 12px;"_s);
    placeTwips(m_status, 30 * 15, 420 * 15, 524 * 15, 42 * 15);

    m_confirm = new PictureButton(u"ImportConfirm"_s, this);
    m_confirm->setPictures(images.designSource(DesignPicture::ConfirmImport),
                           images.designSource(DesignPicture::ConfirmImportPressed));
    placeTwips(m_confirm, 572 * 15, 430 * 15, 84 * 15, 22 * 15);
    connect(m_confirm, &PictureButton::clicked, this, &ImportWindow::confirm);

    m_cancel = new PictureButton(u"ImportCancel"_s, this);
    m_cancel->setPictures(images.designSource(DesignPicture::CancelImport),
                          images.designSource(DesignPicture::CancelImportPressed));
    placeTwips(m_cancel, 670 * 15, 430 * 15, 64 * 15, 22 * 15);
    connect(m_cancel, &PictureButton::clicked, this, &ImportWindow::cancel);
    // The window has no arrow: Esc leaves it as 取消 does, writing nothing.
    setCloseButton(m_cancel);

    m_progress = new QTimer(this);
    m_progress->setInterval(100);
    connect(m_progress, &QTimer::timeout, this, [this] {
        if (m_worker)
            m_format->setText(u"正在读取账单…… %1%"_s.arg(m_worker->permille.load(std::memory_order_relaxed) / 10));
    });

    refreshStatus();
}

ImportWindow::~ImportWindow()
{
    // A reading under way ends before the window goes; what it read is dropped.
    m_worker.reset();
}

bool ImportWindow::openBill(const QString& path)
{
    if (m_reading)
        return false; // one bill at a time
    // The rows shown before are let go on the worker: freeing 100,000 rows' texts takes
    // a while, and the window need not wait for it.
    ImportPlan shownBefore = std::move(m_plan);
    m_plan = ImportPlan();
    m_model->reload();
    refreshStatus();
    if (!finishJournal())
        return false;
    if (auto error = ImportMemory::load(m_ledgerDir, m_memory)) {
        showMessage(*error, this);
        return false;
    }
    // A reading 取消 cut short ends first; it reads one file of at most 50 MB.
    m_worker.reset();
    // The bill is read on a worker thread (a workbook of 100,000 rows takes a while);
    // meanwhile the window shows how far it is and nothing can be confirmed.
    m_reading = true;
    const int id = ++m_readingId;
    m_confirm->setEnabled(false);
    m_format->setText(u"正在读取账单……"_s);
    m_worker = std::make_unique<Reading>();
    Reading* job = m_worker.get();
    job->path = path;
    job->shownBefore = std::move(shownBefore);
    // The categories go with the bill; the tables only if a row needs them (below).
    for (Side side : {Side::Income, Side::Expense})
        job->store.categories(side) = m_store.categories(side);
    job->memory = m_memory;
    job->noteLedger(m_store);
    job->worker = std::thread([this, job, id] {
        job->read = readBillFile(job->path, [job](int p) { job->permille.store(p, std::memory_order_relaxed); });
        // A row without an order number is told apart from the ledger's records by its
        // date and description: the plan then needs the tables, which the window copies
        // for it (copying 100,001 records a side for every bill would hold the window).
        if (job->read.bill && needsLedger(*job->read.bill)) {
            QMetaObject::invokeMethod(
                this, [this, id] { ledgerNeeded(id); }, Qt::QueuedConnection);
            return;
        }
        job->planAndHandOver(this, id);
    });
    m_progress->start();
    return true;
}

bool ImportWindow::stale(int id)
{
    if (id == m_readingId)
        return false;
    // A reading 取消 cut short has ended: its worker is let go, its bill dropped.
    if (!m_reading)
        m_worker.reset();
    return true;
}

void ImportWindow::ledgerNeeded(int id)
{
    if (stale(id))
        return;
    // The reading thread has handed the bill over and ends; the plan is made on another
    // against copies of the tables as they are now.
    Reading* job = m_worker.get();
    job->worker.join();
    for (Side side : {Side::Income, Side::Expense})
        job->store.table(side) = m_store.table(side);
    job->noteLedger(m_store);
    job->worker = std::thread([this, job, id] { job->planAndHandOver(this, id); });
}

void ImportWindow::billRead(int id)
{
    if (stale(id))
        return;
    // The worker may still be letting go of the rows shown before: it is joined at the
    // next reading, or when the window goes.
    Reading* done = m_worker.get();
    m_progress->stop();
    m_reading = false;
    m_confirm->setEnabled(true);
    if (!done->plan) {
        m_format->setText(u"没有读入账单。"_s);
        const QString error = done->read.error; // the box lets another reading start
        showMessage(error, this);
        Q_EMIT billShown(false);
        return;
    }
    if (!done->sameLedger(m_store)) {
        // A record or a category changed while the bill was read: the rows are judged
        // again against the ledger as it is now.
        const QString path = done->path; // the new reading lets this one go
        openBill(path);
        return;
    }
    m_plan = std::move(*done->plan);
    m_billPath = done->path;
    showPlan(QFileInfo(done->path).fileName());
    Q_EMIT billShown(true);
}

void ImportWindow::showPlan(const QString& fileName)
{
    m_model->reload();
    m_list->setCurrentIndex(QModelIndex());
    m_list->scrollToTop();
    m_format->setText(u"%1    期间：%2    文件：%3"_s.arg(
        billFormatName(m_plan.format()), m_plan.period().isEmpty() ? u"—"_s : m_plan.period(), fileName));
    refreshStatus();
}

void ImportWindow::refreshStatus()
{
    m_status->setText(m_plan.size() == 0 ? u"勾选要导入的行，再按“确认导入”；按“取消”什么也不写。"_s
                                         : m_plan.statusText());
}

bool ImportWindow::finishJournal()
{
    const JournalFinish finish = finishImportJournal(m_ledgerDir, m_store, m_save);
    if (finish.error) {
        showMessage(*finish.error, this);
        return false;
    }
    if (finish.found) {
        Q_EMIT imported();
        showMessage(finish.message, this);
    }
    return true;
}

void ImportWindow::confirm()
{
    if (m_reading)
        return;
    // An import left unfinished is finished first; the preview is then read again, so the
    // rows it completed show as imported.
    if (QFileInfo::exists(QDir(m_ledgerDir).filePath(ImportJournal::fileName()))) {
        if (finishJournal() && !m_billPath.isEmpty())
            openBill(m_billPath);
        return;
    }
    const ImportOutcome out = commitImport(m_plan, m_store, m_memory, m_ledgerDir, m_save);
    if (out.error) {
        showMessage(*out.error, this);
        return;
    }
    m_plan.markImported(out.rows);
    m_model->reload();
    m_status->setText(u"已导入 收入 %1 笔，支出 %2 笔。"_s.arg(out.added[0]).arg(out.added[1]));
    Q_EMIT imported();
    if (out.warning)
        showMessage(*out.warning, this);
    hide();
}

void ImportWindow::cancel()
{
    if (m_reading) {
        // The reading's bill is dropped when it comes; its worker ends on its own.
        ++m_readingId;
        m_reading = false;
        m_progress->stop();
        m_confirm->setEnabled(true);
    }
    m_plan = ImportPlan();
    m_model->reload();
    m_format->setText(u"把支付宝或微信支付导出的账单文件拖到这里。"_s);
    refreshStatus();
    hide();
}

void ImportWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFilePath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void ImportWindow::dropEvent(QDropEvent* event)
{
    const QString path = droppedFilePath(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // Read after the drop has ended, so the program the file came from is not held.
    QMetaObject::invokeMethod(
        this, [this, path] { openBill(path); }, Qt::QueuedConnection);
}
