#pragma once

#include "accounts/account_editor.h"
#include "ui/skinned_window.h"

class ImageStore;
class PictureButton;
class QLabel;
class QLineEdit;

// Mima: shows who is logged in and how, takes a free slot for a new account and stores
// a name and password for the slot it works on. The close button only hides it.
class AccountEditorWindow : public SkinnedWindow
{
    Q_OBJECT
public:
    AccountEditorWindow(AccountTable& table, CurrentAccount& account, AccountEditor::SaveFn save,
                        const ImageStore& images);

    void giveHandCursors(const QCursor& hand);
    // The opening texts: the current account, the fields, the slot and the login state.
    void showCurrentAccount();

private:
    void apply(const AccountEditorOutcome& outcome);

    AccountEditor m_editor;
    QLabel* m_currentAccount;
    QLineEdit* m_nameField;
    QLineEdit* m_passwordField;
    QLabel* m_slot;
    QLabel* m_loginState;
    PictureButton* m_newButton;
    PictureButton* m_confirmButton;
    PictureButton* m_closeButton;
};
