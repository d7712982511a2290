#include "accounts/account_editor.h"

#include "base/field_text.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kShortest = 4;
constexpr int kLastSlot = kAccountSlots - 1;

const QString kBadPassword = u"密码不可以是no或者为空，也不可以小于四个数字或字符，请重新输入！"_s;
const QString kBadName = u"登陆名称不可以是no或者为空，也不可以小于四个数字或字符，请重新输入！"_s;
const QString kLimit = u"您已使用或更改了19个用户的名称和密码，如需要更多的用户同时在一台机器上使用这一个软件，"
                       u"请与作者联系！"_s;

// Why a typed text cannot go into user.ini: a control character (a line break would shift
// every later slot of the file), or a character whose scrambled form GBK cannot hold.
std::optional<QString> storageProblem(const QString& text, const QString& fieldName)
{
    if (auto message = fieldtext::controlCharacterMessage(text, fieldName))
        return message;
    return accountTextProblem(text);
}

} // namespace

bool acceptableAccountText(const QString& text)
{
    return text.size() >= kShortest && text != kFreePassword;
}

AccountEditor::AccountEditor(AccountTable& table, CurrentAccount& account, SaveFn save)
    : m_table(table), m_account(account), m_save(std::move(save))
{
}

AccountEditorView AccountEditor::opening() const
{
    AccountEditorView view;
    view.currentAccount = u"当前用户："_s + m_account.name;
    view.password = m_account.password;
    view.name = m_account.loginName;
    view.loginState = u"软件登录状态：用户登录"_s;
    if (m_account.name == kAnonymousAccountName) {
        view.passwordEnabled = false;
        view.confirmEnabled = false;
        view.name = kAnonymousName;
        view.loginState = u"软件登录状态：匿名登录"_s;
    }
    view.slot = m_account.slotNumber == kNoSlot ? u"0"_s : QString::number(m_account.slotNumber);
    return view;
}

AccountEditorOutcome AccountEditor::newAccount()
{
    AccountEditorOutcome out;
    for (int slot = 1; slot <= kLastSlot; ++slot) {
        m_account.slotNumber = slot;
        if (m_table.isFree(slot)) {
            // A slot left empty by a short user.ini gets the placeholders of a new
            // installation's free slot.
            const QString& name = m_table.names[size_t(slot)];
            const QString& password = m_table.passwords[size_t(slot)];
            out.name = name.isEmpty() ? u"user"_s + QString::number(slot) : name;
            out.password = password.isEmpty() ? kFreePassword : password;
            out.slotTaken = true;
            out.messages.append(u"已取得新的用户名称："_s + *out.name + u"，"_s + u"请修改密码并确认。"_s);
            return out;
        }
        if (slot == kLastSlot)
            out.messages.append(kLimit);
    }
    m_account.slotNumber = kNoSlot;
    return out;
}

AccountEditorOutcome AccountEditor::confirm(const QString& name, const QString& password)
{
    AccountEditorOutcome out;
    QString typedPassword = password;
    if (!acceptableAccountText(typedPassword)) {
        out.messages.append(kBadPassword);
        typedPassword.clear();
        out.password = QString();
        out.focus = AccountFocus::Password;
    }
    // A bad name empties the password field too, so nothing is stored below.
    if (!acceptableAccountText(name)) {
        out.messages.append(kBadName);
        typedPassword.clear();
        out.password = QString();
        out.focus = AccountFocus::Password;
    }
    if (!acceptableAccountText(typedPassword))
        return out;

    // After a new-account step that found no free slot the slot number is 20, which
    // names no slot of the table: nothing can be stored.
    if (m_account.slotNumber < 1 || m_account.slotNumber > kLastSlot) {
        out.messages.append(u"所有19个用户位置都已使用，没有可以保存的位置，名称和密码没有保存。"_s);
        return out;
    }
    if (auto problem = storageProblem(name, u"用户名称"_s)) {
        out.messages.append(*problem);
        out.focus = AccountFocus::Name;
        return out;
    }
    if (auto problem = storageProblem(typedPassword, u"密码"_s)) {
        out.messages.append(*problem);
        out.focus = AccountFocus::Password;
        return out;
    }

    // The table changes only when user.ini holds the change.
    const size_t slot = size_t(m_account.slotNumber);
    const QString oldName = m_table.names[slot];
    const QString oldPassword = m_table.passwords[slot];
    m_table.names[slot] = name;
    m_table.passwords[slot] = typedPassword;
    if (auto error = m_save()) {
        m_table.names[slot] = oldName;
        m_table.passwords[slot] = oldPassword;
        out.messages.append(u"用户文件无法保存，名称和密码没有改变。\n\n"_s + *error);
        return out;
    }
    out.stored = true;
    out.messages.append(u"密码修改完成，目前密码为："_s + typedPassword + u"，已自动保存，不要忘记您输入的密码。"_s);
    out.messages.append(u"建议重新启动该软件，让您使用新的用户名与密码登录。"_s);
    return out;
}
