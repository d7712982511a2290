#pragma once

#include "accounts/account_file.h"

#include <QString>

// Who is logged in, as the login check leaves it.
struct CurrentAccount
{
    QString name; // "匿名登录用户" for the anonymous login
    QString password;
    int slotNumber = kNoSlot; // 1 to 19; 20 when the last check matched no slot
    QString slotText;         // the last matched slot in decimal; names the account directory
    QString loginName;        // the name field's text at a user login
    QString nameField;        // the login screen's name field at the login
};

inline const QString kAnonymousAccountName = QStringLiteral("匿名登录用户");

// What the login screen shows after a check.
struct LoginView
{
    bool anonymousButtonVisible = false;
    bool fieldsEnabled = true;
    bool userLoginEnabled = false; // once enabled it stays enabled
};

// PANDR: checks the two fields against the anonymous pair and the named slots, in
// that order, and updates the screen state and the current account.
void PANDR(const QString& nameField, const QString& passwordField, const AccountTable& table,
           const QString& anonymousPassword, LoginView& view, CurrentAccount& account);
