#pragma once

#include "accounts/login_check.h"
#include "ui/skinned_window.h"

class ClickLabel;
class ImageStore;
class PictureButton;
class QLineEdit;

// dengLU: the first window. The person types a name and password, or clicks the two
// hint labels for the anonymous pair; PANDR decides which login button may be used.
class LoginScreen : public SkinnedWindow
{
    Q_OBJECT
public:
    // The screen checks against the account table and fixes the current account; the
    // anonymous password is the installation's setting. All three outlive the screen.
    LoginScreen(const AccountTable& accounts, CurrentAccount& account, const QString& anonymousPassword,
                const ImageStore& images);

    // PANDR: checks the two fields and sets the buttons, the fields and the current account.
    void PANDR();

    // The loading strip: grows with the bytes of the ledger read so far.
    void setProgress(qint64 done, qint64 total);

Q_SIGNALS:
    void anonymousLoginClicked();
    void userLoginClicked();
    void exitClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createFields();
    void createButtons(const ImageStore& images);
    void createFirstRunHint();
    void createProgressBar();
    void connectControls(const QCursor& hand);
    void nameReleased();
    void passwordReleased();
    // Enter in the password field: logs in when the check allows a login.
    void passwordEntered();

    const AccountTable& m_accounts;
    CurrentAccount& m_account;
    const QString& m_anonymousPassword;
    LoginView m_view;
    QLineEdit* m_nameField;
    QLineEdit* m_passwordField;
    ClickLabel* m_nameHint;
    ClickLabel* m_passwordHint;
    PictureButton* m_anonymousButton;
    PictureButton* m_userButton;
    PictureButton* m_hintButton;
    PictureButton* m_exitButton;
    ClickLabel* m_firstRunHint;
    QWidget* m_progressFrame;
    QWidget* m_progressStrip;
};
