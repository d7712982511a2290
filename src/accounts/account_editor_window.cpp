/*
 * Builds the account editor window from captions, two single-line fields and three picture
 * buttons, and routes the new-account and confirm buttons through the AccountEditor it owns. Each
 * press yields an outcome that apply writes back into the widgets. showCurrentAccount fills the
 * widgets from the editor's opening view, replacing the texts the constructor sets.
 */
#include "accounts/account_editor_window.h"

#include "ui/image_store.h"
#include "ui/look.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"
#include "ui/single_line_field.h"

#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;

AccountEditorWindow::AccountEditorWindow(AccountTable& table, CurrentAccount& account, AccountEditor::SaveFn save,
                                         const ImageStore& images)
    : SkinnedWindow(u"Mima"_s, 5595, 4095), m_editor(table, account, std::move(save))
{
    setBackground(images.backdropSource(Backdrop::AccountEditor));
    // Narrow asterisks, so that a password of a dozen characters fits the short field.
    setStyleSheet(kEditingScreenStyle + u"QLineEdit { lineedit-password-character: 42; }"_s);

    m_currentAccount = addCaption(this, u"Label6"_s, QString(), 3000, 1920, 2175, 255);

    // Placeholder text that showCurrentAccount overwrites with the opening view's name.
    m_nameField = new QLineEdit(u"user1"_s, this);
    m_nameField->setObjectName(u"Text3"_s);
    placeTwips(m_nameField, 1680, 1180, 3255, 270);

    m_passwordField = new QLineEdit(u"mirabolt"_s, this);
    m_passwordField->setObjectName(u"Text1"_s);
    m_passwordField->setEchoMode(QLineEdit::Password);
    placeTwips(m_passwordField, 1560, 1590, 975, 270);
    makeSingleLineField(m_nameField);
    makeSingleLineField(m_passwordField);

    m_slot = addCaption(this, u"Label1"_s, u"0"_s, 3600, 2890, 375, 255);
    m_slot->setAlignment(Qt::AlignCenter);
    m_loginState = addCaption(this, u"Label5"_s, u"软件登录状态：匿名登录"_s, 920, 3510, 4215, 255);

    m_newButton = addPictureButton(this, u"Picture2"_s, images.pictureSource(Picture::NewUser),
                                   images.pictureSource(Picture::NewUserPressed), 2697, 1600, 1080, 240);
    // The editor works on the shared table and account, so a slot taken here is the one a later
    // confirm stores into.
    connect(m_newButton, &PictureButton::clicked, this, [this] { apply(m_editor.newAccount()); });

    m_confirmButton = addPictureButton(this, u"Picture3"_s, images.pictureSource(Picture::ConfirmChange),
                                       images.pictureSource(Picture::ConfirmChangePressed), 3940, 1600, 1080, 240);
    // The texts are read at the moment of the press, so whatever the user typed since newAccount
    // goes to confirm.
    connect(m_confirmButton, &PictureButton::clicked, this,
            [this] { apply(m_editor.confirm(m_nameField->text(), m_passwordField->text())); });

    m_closeButton = addCloseArrow(this, u"Picture1"_s, images);
    m_closeButton->setToolTip(u"关闭用户管理窗口"_s);
}

void AccountEditorWindow::giveHandCursors(const QCursor& hand)
{
    for (PictureButton* button : {m_closeButton, m_newButton, m_confirmButton})
        button->setCursor(hand);
}

void AccountEditorWindow::showCurrentAccount()
{
    const AccountEditorView view = m_editor.opening();
    m_currentAccount->setText(view.currentAccount);
    m_passwordField->setText(view.password);
    m_nameField->setText(view.name);
    m_loginState->setText(view.loginState);
    // Only the anonymous view disables these; a newAccount that takes a slot enables them again
    // through apply.
    m_passwordField->setEnabled(view.passwordEnabled);
    m_confirmButton->setEnabled(view.confirmEnabled);
    m_slot->setText(view.slot);
}

void AccountEditorWindow::apply(const AccountEditorOutcome& outcome)
{
    if (outcome.name)
        m_nameField->setText(*outcome.name);
    if (outcome.password)
        m_passwordField->setText(*outcome.password);
    // Taking a slot also disables new account, so no second slot is taken from this window while
    // this one waits for confirm.
    if (outcome.slotTaken) {
        m_confirmButton->setEnabled(true);
        m_passwordField->setEnabled(true);
        m_newButton->setEnabled(false);
    }
    // Messages come before the focus change, each as a message box in the order the editor gave
    // them.
    for (const QString& message : outcome.messages)
        showMessage(message, this);
    // Stays leaves the focus where it is.
    if (outcome.focus == AccountFocus::Password)
        m_passwordField->setFocus();
    else if (outcome.focus == AccountFocus::Name)
        m_nameField->setFocus();
}
