#pragma once

#include "accounts/account_file.h"
#include "accounts/login_check.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the account editor shows when it opens, from the current account.
struct AccountEditorView
{
    QString currentAccount; // Label6: 当前用户：…
    QString name;           // Text3, the name field
    QString password;       // Text1, the password field
    QString slot;           // Label1: the slot number, "0" when no slot matched
    QString loginState;     // Label5
    bool passwordEnabled = true;
    bool confirmEnabled = true;
};

// Where the keyboard focus goes after a confirm.
enum class AccountFocus { Stays, Name, Password };

// What one press of the new-account or the confirm button asks the editor to show. The
// editor applies it in this order: fields, buttons, message boxes, focus.
struct AccountEditorOutcome
{
    std::optional<QString> name;     // new text of the name field
    std::optional<QString> password; // new text of the password field
    bool slotTaken = false;          // a free slot was taken: confirm and password field
                                     // become usable, new account is disabled
    QStringList messages;            // modal message boxes, in order
    AccountFocus focus = AccountFocus::Stays;
    bool stored = false; // the account table changed and user.ini was rewritten
};

// Mima's logic: takes a free account slot for a new account and stores a name and
// password in the slot given by the current account's slot number.
class AccountEditor
{
public:
    // Rewrites user.ini from the account table; returns the reason when it failed.
    using SaveFn = std::function<std::optional<QString>()>;

    AccountEditor(AccountTable& table, CurrentAccount& account, SaveFn save);

    // The opening texts and states; the anonymous login cannot confirm until it takes a slot.
    AccountEditorView opening() const;
    // Picture2: the first free slot becomes the slot the editor works on, its placeholder
    // name and "no" go into the fields. With no free slot the slot number ends at 20.
    AccountEditorOutcome newAccount();
    // Picture3: checks the password, then the name; a bad one empties the password field.
    // A sound pair is written into the slot and user.ini is rewritten at once.
    AccountEditorOutcome confirm(const QString& name, const QString& password);

private:
    AccountTable& m_table;
    CurrentAccount& m_account;
    SaveFn m_save;
};

// A name or password the editor accepts: at least four characters and not "no".
bool acceptableAccountText(const QString& text);
