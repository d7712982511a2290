/*
 * A window for WebDAV cloud backup: it edits the server settings, tests the connection, uploads a
 * backup now or when one is due, and lists and restores copies. Each operation first passes
 * through withPassword, which reads the stored password from the keyring once per address and
 * account. It then hands the request to the DavClient and reacts once through whenFinished. busy()
 * combines the keyring read, the zip thread and the client, and each entry point returns early
 * while any of them runs. A restore downloads the copy, checks it with backup::readZip, asks the
 * person, saves pending edits through m_beforeRestore, and then calls backup::restore.
 */
#include "backup/backup_window.h"

#include "backup/dav_keyring.h"
#include "ui/image_store.h"
#include "ui/look.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"
#include "ui/single_line_field.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// The window: 520 x 360 pixels; positions below in pixels, 15 twips each.
constexpr double kWidth = 7800;
// 360 pixels times 15 twips.
constexpr double kHeight = 5400;
constexpr double kTwips = 15;

// Positions here are in pixels. Each value is scaled by 15 to the twips that placeTwips expects;
// for example, a left of 108 becomes 1620.
void place(QWidget* control, double left, double top, double width, double height)
{
    placeTwips(control, left * kTwips, top * kTwips, width * kTwips, height * kTwips);
}

// The caption sits at left 30, 3 pixels lower than the 22-pixel field at left 108, so the text
// lines up with the field's text.
QLineEdit* addField(QWidget* parent, const QString& name, const QString& caption, double top, double width,
                    const QString& tip)
{
    addCaption(parent, name + u"Caption"_s, caption, 30 * kTwips, (top + 3) * kTwips, 76 * kTwips, 18 * kTwips);
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setToolTip(tip);
    makeSingleLineField(field);
    place(field, 108, top, width, 22);
    return field;
}

// All three buttons share the row at top 174. Only their left edge and width differ.
QPushButton* addButton(QWidget* parent, const QString& name, const QString& text, const QString& tip, double left,
                       double width)
{
    QPushButton* button = makeTextButton(parent, name, text, tip);
    place(button, left, 174, width, 24);
    return button;
}

// A copy's line in the list: its time, size and record counts.
QString copyLine(const DavFile& file)
{
    // A name that is not one of the copy names is shown as it stands. A negative size or missing
    // counts show the "unknown" texts.
    const std::optional<QDateTime> when = backup::copyTime(file.name);
    return u"%1    %2    %3"_s.arg(
        when ? when->toString(u"yyyy-MM-dd HH:mm:ss"_s) : file.name,
        file.size >= 0 ? davSizeText(file.size) : u"大小未知"_s,
        file.counts ? u"收入 %1 条，支出 %2 条"_s.arg(file.counts->income).arg(file.counts->expense) : u"记录数未知"_s);
}

} // namespace

// The saved settings fill the fields before the signals are connected, so filling them triggers no
// save.
BackupWindow::BackupWindow(const QString& programDir, const DavSettings& settings, SaveSettingsFn saveSettings,
                           BeforeRestoreFn beforeRestore, const ImageStore& images)
    : SkinnedWindow(u"beifen"_s, kWidth, kHeight), m_programDir(programDir), m_settings(settings),
      m_saveSettings(std::move(saveSettings)), m_beforeRestore(std::move(beforeRestore)), m_client(new DavClient(this)),
      m_keyring(new DavKeyring(this))
{
    setBackground(images.backdropSource(Backdrop::Backup));
    setStyleSheet(kEditingScreenStyle + uR"(
QListWidget { background: white; border: 1px solid #a9c6a4; color: #1f4a2a;
              selection-background-color: #cfe5c8; selection-color: #1f4a2a; }
QCheckBox { color: rgb(0,128,0); }
QLabel#DavPlain { color: #b35c00; }
QLabel#DavStatus[problem="true"] { color: #c0392b; }
QPushButton:disabled { color: #9aa89a; }
)"_s);

    m_url = addField(this, u"DavUrl"_s, u"服务器地址"_s, 56, 390,
                     u"WebDAV 服务器的地址；坚果云为 https://dav.jianguoyun.com/dav/"_s);
    m_user = addField(this, u"DavUser"_s, u"账号"_s, 84, 200, u"登录 WebDAV 服务器的账号（坚果云为注册邮箱）"_s);
    m_password = addField(this, u"DavPassword"_s, u"应用密码"_s, 112, 200,
                          u"在网盘的安全设置里生成的应用密码（不是登录密码）；保存在系统钥匙串中"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_folder = addField(this, u"DavFolder"_s, u"远程文件夹"_s, 140, 200, u"备份放在服务器上的这个文件夹里"_s);
    m_auto = new QCheckBox(u"每天自动备份"_s, this);
    m_auto->setObjectName(u"DavAuto"_s);
    m_auto->setToolTip(u"每天第一次保存后和退出时，当天还没有备份就在后台备份一次"_s);
    place(m_auto, 330, 140, 160, 22);

    m_test = addButton(this, u"DavTest"_s, u"测试连接"_s, u"用上面的地址、账号和密码连接服务器"_s, 108, 90);
    m_backupNow = addButton(this, u"DavBackupNow"_s, u"立即备份"_s, u"把全部数据打包上传到服务器"_s, 206, 90);
    m_restore =
        addButton(this, u"DavRestore"_s, u"从云端恢复…"_s, u"列出服务器上的备份；选中一份后再按此按钮恢复"_s, 304, 110);

    m_copies = new QListWidget(this);
    m_copies->setObjectName(u"DavCopies"_s);
    m_copies->setToolTip(u"服务器上的备份，最新的在上面；最多保留 30 份"_s);
    place(m_copies, 24, 206, 472, 92);

    m_plain = addCaption(this, u"DavPlain"_s, QString(), 24 * kTwips, 302 * kTwips, 472 * kTwips, 18 * kTwips);
    m_status = addCaption(this, u"DavStatus"_s, QString(), 62 * kTwips, 331 * kTwips, 432 * kTwips, 18 * kTwips);
    m_status->setWordWrap(false);

    m_closeButton = new PictureButton(u"Picture1"_s, this);
    m_closeButton->setPictures(images.designSource(DesignPicture::CloseArrow));
    place(m_closeButton, 484, 12, 23, 23);
    connect(m_closeButton, &PictureButton::clicked, this, &QWidget::hide);
    setCloseButton(m_closeButton);
    chainTabOrder({m_url, m_user, m_password, m_folder, m_auto, m_test, m_backupNow, m_restore, m_copies});

    m_url->setText(m_settings.url);
    m_user->setText(m_settings.user);
    m_folder->setText(m_settings.folder);
    m_auto->setChecked(m_settings.autoBackup);
    showAddressNote();
    showLast();

    connect(m_url, &QLineEdit::textChanged, this, &BackupWindow::showAddressNote);
    // The password is left out here: it is never saved with the settings and goes to the keyring
    // only after a server accepts it.
    for (QLineEdit* field : {m_url, m_user, m_folder})
        connect(field, &QLineEdit::editingFinished, this, &BackupWindow::takeFields);
    connect(m_auto, &QCheckBox::toggled, this, &BackupWindow::takeFields);
    connect(m_test, &QPushButton::clicked, this, &BackupWindow::testConnection);
    connect(m_backupNow, &QPushButton::clicked, this, [this] { backupNow(false); });
    connect(m_restore, &QPushButton::clicked, this, &BackupWindow::restoreClicked);
    connect(m_copies, &QListWidget::itemDoubleClicked, this, &BackupWindow::restoreClicked);
    connect(m_client, &DavClient::progress, this, [this](const QString& text) { say(text); });
}

// A running zip thread captures the program directory; waiting keeps the window from being
// destroyed while that thread still runs.
BackupWindow::~BackupWindow()
{
    // A field losing its focus while the window is taken down must not call back into it.
    for (QLineEdit* field : {m_url, m_user, m_folder})
        disconnect(field, nullptr, this, nullptr);
    // The zip's thread holds the folder's name: it ends before the window goes.
    if (m_worker)
        m_worker->wait();
}

void BackupWindow::giveHandCursor(const QCursor& hand)
{
    m_closeButton->setCursor(hand);
}

bool BackupWindow::busy() const
{
    // A new operation starts only when no keyring read, zip thread or client request is running.
    return m_asking || m_zipping || m_client->busy();
}

void BackupWindow::showEvent(QShowEvent* event)
{
    SkinnedWindow::showEvent(event);
    // The password stored for this address and account fills its field.
    if (m_password->text().isEmpty() && !m_passwordAsked)
        withPassword([] {}, true);
}

void BackupWindow::takeFields()
{
    // Fields are trimmed before comparing, and an unchanged result returns before saving, so
    // leaving a field without editing it writes nothing.
    DavSettings next = m_settings;
    next.url = m_url->text().trimmed();
    next.user = m_user->text().trimmed();
    next.folder = m_folder->text().trimmed();
    next.autoBackup = m_auto->isChecked();
    if (next.url == m_settings.url && next.user == m_settings.user && next.folder == m_settings.folder &&
        next.autoBackup == m_settings.autoBackup)
        return;
    // A new address or account has its own keyring key, so its password may be read again.
    if (next.url != m_settings.url || next.user != m_settings.user)
        m_passwordAsked = false;
    m_settings = next;
    if (const auto error = m_saveSettings(m_settings))
        say(u"设置未能保存：%1"_s.arg(*error), true);
}

void BackupWindow::showAddressNote()
{
    const DavAddress address = checkDavAddress(m_url->text());
    if (address.error)
        m_plain->setText(*address.error);
    else if (!address.encrypted)
        m_plain->setText(u"注意：这个连接没有加密（http），只应在自己的局域网中使用。"_s);
    else
        m_plain->clear();
}

void BackupWindow::say(const QString& text, bool problem)
{
    m_status->setText(text);
    m_status->setToolTip(text);
    // Re-polishing applies the stylesheet rule for the problem property to the new value.
    m_status->setProperty("problem", problem);
    m_status->style()->unpolish(m_status);
    m_status->style()->polish(m_status);
}

void BackupWindow::showLast()
{
    // An invalid lastTime means no backup has been recorded yet.
    if (!m_settings.lastTime.isValid()) {
        say(u"还没有备份过。填好服务器、账号和应用密码后按“测试连接”。"_s);
        return;
    }
    const QString when = m_settings.lastTime.toString(u"yyyy-MM-dd HH:mm"_s);
    if (m_settings.lastOk)
        say(u"上次备份：%1，%2"_s.arg(when, davSizeText(m_settings.lastSize)));
    else
        say(u"%1 的备份失败：%2"_s.arg(when, m_settings.lastStatus), true);
}

std::optional<DavConfig> BackupWindow::config()
{
    // Takes the fields first, so a request uses what is typed even when no field has lost its
    // focus. The password always comes from the field.
    takeFields();
    DavConfig config;
    config.url = m_settings.url;
    config.user = m_settings.user;
    config.password = m_password->text();
    config.folder = m_settings.folder;
    config.extraAuthorities = m_authorities;
    return config;
}

void BackupWindow::withPassword(const std::function<void()>& next, bool quiet)
{
    // The keyring is skipped when a password is already typed, when it was already asked for this
    // address and account, or when there is no account name to build the key from.
    if (!m_password->text().isEmpty() || m_passwordAsked || m_user->text().trimmed().isEmpty()) {
        next();
        return;
    }
    m_passwordAsked = true;
    // Until the keyring answers, no other operation starts, and the buttons say so.
    m_asking = true;
    setWorking(true);
    const QString key = DavKeyring::keyFor(m_url->text(), m_user->text());
    // next runs even when the keyring had no password, and a password typed meanwhile is not
    // overwritten. Callers must check the field themselves.
    m_keyring->read(key, [this, next, quiet](std::optional<QString> password, bool available) {
        m_asking = false;
        setWorking(false);
        m_keyringAvailable = available;
        if (password && m_password->text().isEmpty())
            m_password->setText(*password);
        if (!available && !quiet)
            say(u"系统没有可用的钥匙串：应用密码只在本次运行中记住。"_s);
        next();
    });
}

void BackupWindow::rememberPassword()
{
    const QString key = DavKeyring::keyFor(m_url->text(), m_user->text());
    // A write that fails marks the keyring unavailable.
    m_keyring->write(key, m_password->text(), [this](bool stored) { m_keyringAvailable = stored; });
}

void BackupWindow::whenFinished(const std::function<void(const DavResult&)>& then)
{
    setWorking(true);
    // The shared connection lets the slot disconnect itself, so then runs for the next finished
    // signal only.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_client, &DavClient::finished, this, [this, connection, then](const DavResult& result) {
        disconnect(*connection);
        setWorking(false);
        then(result);
    });
}

void BackupWindow::setWorking(bool working)
{
    for (QWidget* control :
         {static_cast<QWidget*>(m_test), static_cast<QWidget*>(m_backupNow), static_cast<QWidget*>(m_restore)})
        control->setEnabled(!working);
}

void BackupWindow::testConnection()
{
    // Returns while busy, so two requests never share the client's single finished slot.
    if (busy())
        return;
    withPassword(
        [this] {
            const auto settings = config();
            m_client->setConfig(*settings);
            whenFinished([this](const DavResult& result) {
                say(result.message, !result.ok);
                // The password is kept only after the server accepts it. The test's result also
                // refreshes the list of copies.
                if (result.ok) {
                    rememberPassword();
                    fillCopies(result.copies);
                }
            });
            m_client->testConnection();
        },
        false);
}

void BackupWindow::backupIfDue(const QDate& today)
{
    // Nothing happens when automatic backup is off or something else is running.
    if (!m_settings.autoBackup || busy())
        return;
    // Only a successful backup today counts. After a failed one, the next call tries again.
    if (m_settings.lastOk && m_settings.lastTime.date() == today)
        return;
    backupNow(true);
}

void BackupWindow::backupNow(bool automatic)
{
    if (busy())
        return;
    withPassword(
        [this, automatic] {
            if (m_password->text().isEmpty() || m_user->text().trimmed().isEmpty()) {
                say(u"请先在云备份窗口填写账号和应用密码。"_s, true);
                Q_EMIT backupEnded(false, automatic, u"没有填写账号或应用密码"_s);
                return;
            }
            // The zip is made beside the event loop, so no window waits for it.
            m_zipping = true;
            setWorking(true);
            say(u"正在打包数据…"_s);
            // The zip is shared by the thread's lambda and the finished slot, so it lives until
            // both are done.
            auto zip = std::make_shared<backup::Zip>();
            const QString dir = m_programDir;
            QThread* worker = QThread::create([zip, dir] { *zip = backup::makeZip(dir); });
            // The window is the context object, so this runs on the window's thread after the
            // worker ends. It names the copy by the time packing ended.
            connect(worker, &QThread::finished, this, [this, worker, zip, automatic] {
                worker->deleteLater();
                m_zipping = false;
                uploadZip(*zip, backup::copyName(QDateTime::currentDateTime()), automatic);
            });
            m_worker = worker;
            worker->start();
        },
        automatic);
}

void BackupWindow::uploadZip(const backup::Zip& zip, const QString& name, bool automatic)
{
    // Every outcome, whether a zip failure or a server result, is saved into the settings and
    // reported once through backupEnded.
    const auto record = [this, automatic](bool ok, qint64 size, const QString& message) {
        m_settings.lastTime = QDateTime::currentDateTime();
        m_settings.lastOk = ok;
        m_settings.lastSize = size;
        m_settings.lastStatus = message;
        if (const auto error = m_saveSettings(m_settings))
            say(u"%1（设置未能保存：%2）"_s.arg(message, *error), true);
        Q_EMIT backupEnded(ok, automatic, message);
    };
    // No client request is pending here, so the buttons are enabled again directly.
    if (zip.error) {
        setWorking(false);
        say(u"备份失败：%1"_s.arg(*zip.error), true);
        record(false, 0, *zip.error);
        return;
    }
    const auto settings = config();
    m_client->setConfig(*settings);
    whenFinished([this, record](const DavResult& result) {
        if (result.ok)
            rememberPassword();
        record(result.ok, result.size, result.message);
        if (result.ok)
            showLast();
        else
            say(result.message, true);
    });
    // The server-side steps (upload name, final name, keeping kKeptCopies) belong to the client.
    // This window only passes bytes and a name.
    m_client->upload(zip.bytes, name);
}

void BackupWindow::fillCopies(const QList<DavFile>& copies)
{
    m_copies->clear();
    for (const DavFile& file : copies) {
        auto* item = new QListWidgetItem(copyLine(file), m_copies);
        // The item keeps the exact server name for restoreCopy, because the displayed line may
        // show a formatted time instead.
        item->setData(Qt::UserRole, file.name);
    }
}

void BackupWindow::restoreClicked()
{
    if (busy())
        return;
    // A selected copy goes straight to restoreCopy. Otherwise the button fetches the list, and a
    // second press restores the chosen copy.
    if (QListWidgetItem* item = m_copies->currentItem(); item && item->isSelected()) {
        restoreCopy(item->data(Qt::UserRole).toString());
        return;
    }
    withPassword(
        [this] {
            m_client->setConfig(*config());
            whenFinished([this](const DavResult& result) {
                if (!result.ok) {
                    say(result.message, true);
                    return;
                }
                fillCopies(result.copies);
                say(result.copies.isEmpty() ? u"服务器上还没有备份。"_s
                                            : u"选中要恢复的一份备份，再按“从云端恢复…”。"_s);
            });
            m_client->listCopies();
        },
        false);
}

void BackupWindow::restoreCopy(const QString& name)
{
    // No withPassword here: a selection exists only after a list request has already passed
    // through it.
    m_client->setConfig(*config());
    whenFinished([this, name](const DavResult& result) {
        if (!result.ok) {
            say(result.message, true);
            return;
        }
        say(u"正在检查下载的备份…"_s);
        // The whole copy is checked before the question, so the person sees what it holds and a
        // damaged copy is never offered.
        const backup::Contents contents = backup::readZip(result.bytes);
        if (contents.error) {
            say(u"没有恢复：%1"_s.arg(*contents.error), true);
            return;
        }
        const std::optional<QDateTime> when = backup::copyTime(name);
        const QString question =
            u"用云端的备份 %1（%2）替换本机现在的全部数据吗？\n\n这份备份中有：%3。\n\n"
            u"现在的数据会先存一份到程序文件夹的 backup 文件夹中。恢复后程序会关闭，请重新打开。"_s.arg(
                when ? when->toString(u"yyyy-MM-dd HH:mm:ss"_s) : name, davSizeText(result.bytes.size()),
                backup::describe(contents));
        if (!askQuestion(question, u"取消"_s, u"恢复"_s, this)) {
            // Pending edits are saved first, so they are included in the before-restore zip. If
            // saving fails, the restore does not start.
            if (const auto error = m_beforeRestore()) {
                say(u"没有恢复：现有的修改未能保存（%1）。"_s.arg(*error), true);
                return;
            }
            // The message of a failed restore goes both to the status line and to a message box,
            // because files may have been put back.
            const backup::RestoreOutcome outcome =
                backup::restore(m_programDir, contents, QDateTime::currentDateTime());
            if (outcome.error) {
                say(*outcome.error, true);
                showMessage(*outcome.error, this);
                return;
            }
            const QString done =
                u"已从云端备份 %1 恢复数据。恢复前的数据保存在 %2。\n\n程序现在关闭，请重新打开。"_s.arg(
                    name, outcome.localCopy);
            say(u"已恢复。"_s);
            // The window only reports success; whoever receives restored closes the program with
            // the done text.
            Q_EMIT restored(done);
        } else {
            say(u"没有恢复。"_s);
        }
    });
    m_client->download(name);
}
