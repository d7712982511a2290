#include "accounts/login_check.h"

void PANDR(const QString& nameField, const QString& passwordField, const AccountTable& table,
           const QString& anonymousPassword, LoginView& view, CurrentAccount& account)
{
    const bool anonymousPair = nameField == kAnonymousName && passwordField == anonymousPassword;
    view.anonymousButtonVisible = anonymousPair;
    view.fieldsEnabled = !anonymousPair;
    if (anonymousPair) {
        account.name = kAnonymousAccountName;
        account.password = anonymousPassword;
    }

    account.slotNumber = kNoSlot;
    if (passwordField == kFreePassword)
        return;
    for (int slot = 1; slot < kAccountSlots; ++slot) {
        const QString& name = table.names[size_t(slot)];
        const QString& password = table.passwords[size_t(slot)];
        // A slot without a name or a password holds no account (a missing or short
        // user.ini leaves such slots); it must never let an empty field log in.
        if (name.isEmpty() || password.isEmpty())
            continue;
        if (name == nameField && password == passwordField) {
            view.userLoginEnabled = true;
            view.fieldsEnabled = false;
            account.name = table.names[size_t(slot)];
            account.password = table.passwords[size_t(slot)];
            account.slotNumber = slot;
            account.slotText = QString::number(slot);
            return;
        }
    }
}
