#pragma once

#include "backup/backup_archive.h"
#include "backup/dav_client.h"
#include "backup/dav_settings.h"
#include "ui/skinned_window.h"

#include <QPointer>
#include <QThread>

#include <functional>
#include <optional>

class DavKeyring;
class ImageStore;
class PictureButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// beifen: the cloud backup. DavUrl, DavUser, DavPassword (masked) and DavFolder say where
// the copies go, DavAuto turns on the daily backup; DavTest proves the connection,
// DavBackupNow uploads a copy now, DavRestore lists the copies on the server (DavCopies)
// and restores the one chosen. DavStatus tells the last backup or what went wrong,
// DavPlain warns when the connection is not encrypted. Hidden, never destroyed, when
// closed.
class BackupWindow : public SkinnedWindow
{
    Q_OBJECT
public:
    // Writes the settings, returning the reason when they could not be written.
    using SaveSettingsFn = std::function<std::optional<QString>(const DavSettings&)>;
    // Saves what the run has not saved yet, before a restore; the reason when it failed.
    using BeforeRestoreFn = std::function<std::optional<QString>()>;

    BackupWindow(const QString& programDir, const DavSettings& settings, SaveSettingsFn saveSettings,
                 BeforeRestoreFn beforeRestore, const ImageStore& images);
    ~BackupWindow() override;

    void giveHandCursor(const QCursor& hand);
    const DavSettings& settings() const { return m_settings; }
    // Certificates trusted besides the system's (a test's own authority).
    void trustAuthorities(const QList<QSslCertificate>& authorities) { m_authorities = authorities; }
    DavClient& client() { return *m_client; }
    bool busy() const;

    // With DavAuto on: a backup in the background when none succeeded today. Returns at
    // once.
    void backupIfDue(const QDate& today);

Q_SIGNALS:
    // A backup ended, with what the person was told; automatic when DavAuto started it
    // (a failed one is marked in the main window until one succeeds).
    void backupEnded(bool ok, bool automatic, const QString& message);
    // The data was replaced by a copy from the server: the run must end without saving.
    void restored(const QString& message);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void takeFields();
    void showAddressNote();
    void say(const QString& text, bool problem = false);
    void showLast();
    std::optional<DavConfig> config();
    // Runs next with a password: the field's, else the keyring's; else tells the person.
    void withPassword(const std::function<void()>& next, bool quiet);
    void rememberPassword();
    void testConnection();
    void backupNow(bool automatic);
    void uploadZip(const backup::Zip& zip, const QString& name, bool automatic);
    void restoreClicked();
    void restoreCopy(const QString& name);
    void fillCopies(const QList<DavFile>& copies);
    // The buttons off until the client's running operation finishes, then then.
    void whenFinished(const std::function<void(const DavResult&)>& then);
    void setWorking(bool working);

    QString m_programDir;
    DavSettings m_settings;
    SaveSettingsFn m_saveSettings;
    BeforeRestoreFn m_beforeRestore;
    QList<QSslCertificate> m_authorities;
    DavClient* m_client;
    DavKeyring* m_keyring;
    bool m_zipping = false;
    bool m_asking = false;      // the keyring is being asked for the password
    QPointer<QThread> m_worker; // making the zip
    bool m_keyringAvailable = true;
    bool m_passwordAsked = false; // the keyring was asked once this run
    QLineEdit* m_url;
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_folder;
    QCheckBox* m_auto;
    QPushButton* m_test;
    QPushButton* m_backupNow;
    QPushButton* m_restore;
    QListWidget* m_copies;
    QLabel* m_plain;
    QLabel* m_status;
    PictureButton* m_closeButton;
};
