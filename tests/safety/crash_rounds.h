#pragma once

#include "accounts/account_file.h"
#include "ledger/ledger_files.h"

#include <QStringList>

// What the crash helper writes in each round; the test checks the files against it.
namespace crash {

// The income record added in round r (r from 1).
inline Record recordOfRound(int r)
{
    return {QStringLiteral("20060101"), r, QStringLiteral("工资"), QStringLiteral("第%1笔").arg(r)};
}

// The income categories after round r: two fixed ones and one naming the round.
inline QStringList categoriesOfRound(int r)
{
    return {QStringLiteral("工资"), QStringLiteral("奖金"), QStringLiteral("类别%1").arg(r)};
}

// The account table after round r: slot 1 carries the round in its name and password.
inline void setAccountsOfRound(AccountTable& table, int r)
{
    table.names[1] = QStringLiteral("用户%1").arg(r);
    table.passwords[1] = QStringLiteral("密码%1").arg(r);
}

} // namespace crash
