// Any bytes as an account file: reading never fails, and a table whose texts can be
// stored is written so that reading it back gives the same named slots.
#include "accounts/account_file.h"
#include "base/gbk.h"

#include <QString>

#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const AccountTable table =
        accountTableFromPlainText(ScrambleText(gbk::decode(input), kScrambleLowKey, kScrambleHighKey));
    for (int k = 1; k < kAccountSlots; ++k) {
        if (accountTextProblem(table.names[size_t(k)]) || accountTextProblem(table.passwords[size_t(k)]))
            return 0;
    }
    const QString password = u"mirabolt"_s;
    const std::optional<QByteArray> stored =
        gbk::encode(ScrambleText(plainAccountText(table, password), kScrambleLowKey, kScrambleHighKey) + u"\r\n"_s);
    if (!stored)
        std::abort(); // every text passed the check, so the file can hold it
    const AccountTable reread =
        accountTableFromPlainText(ScrambleText(gbk::decode(*stored), kScrambleLowKey, kScrambleHighKey));
    for (int k = 1; k < kAccountSlots; ++k) {
        if (reread.names[size_t(k)] != table.names[size_t(k)] ||
            reread.passwords[size_t(k)] != table.passwords[size_t(k)])
            std::abort();
    }
    return 0;
}
