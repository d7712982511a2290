/*
 * Builds the hub window. Seven transparent click areas each forward both a click and their own
 * keyboard shortcut to the same signal. Picture buttons cover the mini, import, budget and backup
 * actions. A red mark reports failed automatic backups, and a label carries the summary. A dropped
 * local file is re-emitted as `fileDropped` after the drop has finished, and `firstPainted` is
 * emitted once after the first paint. `centrePairWith` sets this window's Left so that it and one
 * other screen sit centred side by side.
 */
#include "shell/main_window.h"

#include "ui/click_label.h"
#include "ui/image_store.h"
#include "ui/picture_button.h"
#include "ui/tight_label.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QShortcut>

using namespace Qt::StringLiterals;

MainWindow::MainWindow(const ImageStore& images) : SkinnedWindow(u"main"_s, 4140, 4110)
{
    setBackground(images.backdropSource(Backdrop::Main));

    // One entry per click area. It holds the place in twips, the tip, the signal both the click
    // and the shortcut emit, and the key in QKeySequence text form.
    struct Area
    {
        const char16_t* name;
        double left, top, width, height;
        const char16_t* tip;
        void (MainWindow::*signal)();
        const char16_t* key;
    };
    static const Area areas[] = {
        {u"Label2", 360, 920, 1215, 975, u"点击这里对每日的收入情况进行添加和修改", &MainWindow::incomeClicked, u"1"},
        {u"Label3", 1680, 920, 1215, 975, u"点击这里对每日的支出情况进行添加和修改", &MainWindow::expenseClicked, u"2"},
        {u"Label4", 360, 1920, 1215, 975, u"点击这里的收入、支出、债权债务等情况进行统计",
         &MainWindow::statisticsClicked, u"3"},
        {u"Label5", 1680, 1920, 1215, 975, u"点击这里查看当前月份数据曲线", &MainWindow::monthCurveClicked, u"4"},
        {u"Label6", 2985, 870, 765, 640, u"点击这里完成新用户密码的添加修改", &MainWindow::accountClicked, u"5"},
        {u"Label7", 3000, 1557, 765, 645, u"点击这里查看软件的使用说明", &MainWindow::helpClicked, u"F1"},
        {u"Label8", 3000, 2250, 765, 640, u"点击这里将退出这个软件", &MainWindow::exitClicked, u"Ctrl+Q"},
    };
    for (const Area& a : areas) {
        auto* label = new ClickLabel(QString::fromUtf16(a.name), QString(), this);
        placeTwips(label, a.left, a.top, a.width, a.height);
        connect(label, &ClickLabel::clicked, this, a.signal);
        m_clickAreas.append(label);
        // Each area has a key of its own in this window, which its tool tip names.
        const QKeySequence key(QString::fromUtf16(a.key));
        // Parented to the window with the default context, so the key fires only while this window
        // is active.
        auto* shortcut = new QShortcut(key, this);
        shortcut->setObjectName(label->objectName() + u"Key"_s);
        // Holding the key down emits the signal once, not repeatedly.
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, a.signal);
        // The tip names the key in the platform's own notation, so it matches what the user
        // presses.
        label->setToolTip(u"%1（快捷键：%2）"_s.arg(QString::fromUtf16(a.tip), key.toString(QKeySequence::NativeText)));
    }

    m_miniButton = addPictureButton(this, u"Picture1"_s, images.pictureSource(Picture::Shrink),
                                    images.pictureSource(Picture::ShrinkPressed), 3540, 210, 315, 330);
    connect(m_miniButton, &PictureButton::clicked, this, &MainWindow::miniClicked);

    // Import of payment-app bills: a small button in the free space of the title row,
    // clear of every defined control, and a bill file dropped anywhere on the window.
    m_importButton = addPictureButton(this, u"ImportBill"_s, images.designSource(DesignPicture::ImportButton),
                                      images.designSource(DesignPicture::ImportButtonPressed), 2580, 255, 870, 240);
    m_importButton->setToolTip(u"导入支付宝或微信支付的账单（也可以把账单文件拖到这个窗口上）"_s);
    connect(m_importButton, &PictureButton::clicked, this, &MainWindow::importClicked);
    setAcceptDrops(true);
    // The budgets: a small button beside 导入账单, in the same free space of the title row.
    m_budgetButton = addPictureButton(this, u"BudgetButton"_s, images.designSource(DesignPicture::BudgetButton),
                                      images.designSource(DesignPicture::BudgetButtonPressed), 2580, 525, 540, 240);
    m_budgetButton->setToolTip(u"每月各类支出的预算（Ctrl+B）"_s);
    connect(m_budgetButton, &PictureButton::clicked, this, &MainWindow::budgetClicked);
    // The cloud backup: beside 预算, under the mini button, in the same free space.
    m_backupButton = new PictureButton(u"BackupButton"_s, this);
    m_backupButton->setPictures(images.designSource(DesignPicture::BackupButton),
                                images.designSource(DesignPicture::BackupButtonPressed));
    m_backupButton->setToolTip(u"把全部数据备份到坚果云等 WebDAV 网盘，或从云端恢复"_s);
    placeTwips(m_backupButton, 3180, 525, 660, 240);
    connect(m_backupButton, &PictureButton::clicked, this, &MainWindow::backupClicked);
    // The mark spans 3735 to 3870 across and 465 to 600 down. It overlaps the top-right corner of
    // the backup button, which spans 3180 to 3840 across and starts at 525.
    m_backupMark = new QLabel(this);
    m_backupMark->setObjectName(u"BackupMark"_s);
    m_backupMark->setStyleSheet(u"background: #d0342c; border: 1px solid white; border-radius: 4px;"_s);
    placeTwips(m_backupMark, 3735, 465, 135, 135);
    // Hidden until showBackupProblem receives a non-empty reason.
    m_backupMark->hide();

    m_summary = new TightLabel(u"Label1"_s, this, 13);
    m_summary->setStyleSheet(u"color: #1f4a2a; font-size: 11px;"_s);
    placeTwips(m_summary, 480, 3160, 3135, 615);
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    SkinnedWindow::paintEvent(event);
    // m_painted makes the signal fire only for the first paint; later repaints skip it.
    if (!m_painted) {
        m_painted = true;
        // Queued: the controls over the background are painted after this returns.
        QMetaObject::invokeMethod(this, &MainWindow::firstPainted, Qt::QueuedConnection);
    }
}

void MainWindow::giveHandCursors(const QCursor& hand)
{
    for (ClickLabel* label : std::as_const(m_clickAreas))
        label->setCursor(hand);
    m_miniButton->setCursor(hand);
    m_importButton->setCursor(hand);
    m_budgetButton->setCursor(hand);
    m_backupButton->setCursor(hand);
}

void MainWindow::showBackupProblem(const QString& reason)
{
    m_backupMark->setToolTip(u"自动云备份没有成功：%1"_s.arg(reason));
    // The tip is updated even for an empty reason, but the mark only shows while the reason is
    // non-empty.
    m_backupMark->setVisible(!reason.isEmpty());
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepts a drag only when its first URL is a local file; other URLs in the same drag are not
    // checked.
    if (event->mimeData()->hasUrls() && event->mimeData()->urls().value(0).isLocalFile())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL is used, so extra dropped files are ignored. A first URL that is not a
    // local file drops the whole event.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    const QString path = urls.first().toLocalFile();
    // Handled after the drop has ended, so the program the file came from is not held.
    QMetaObject::invokeMethod(
        this, [this, path] { Q_EMIT fileDropped(path); }, Qt::QueuedConnection);
}

void MainWindow::showSummary(const QString& text)
{
    m_summary->showText(text);
}

// The parameter is the other screen's width; the screen's own width comes from
// SkinnedWindow::screenWidthTwips(). Example: screen 19200, this window 4140, other 5610. Left =
// 9600 − (5610 + 4140) / 2 = 4725, and the return is 8865. The other screen spans 8865 to 14475,
// so the pair is centred on 9600.
double MainWindow::centrePairWith(double screenWidthTwips)
{
    const double w = widthTwips();
    setLeftTwips(SkinnedWindow::screenWidthTwips() / 2 - (screenWidthTwips + w) / 2);
    return leftTwips() + w;
}
