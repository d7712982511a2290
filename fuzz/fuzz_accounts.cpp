// Any bytes as an account file: reading never fails, and the table read is written back
// without a refusal (every slot is as read) so that reading it again gives the same
// named slots and writing that again the same bytes.
#include "accounts/account_file.h"

#include <QString>

#include <cstdlib>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const AccountTable table = accountTableFromBytes(input);
    const QString password = u"mirabolt"_s;
    QByteArray stored;
    if (accountFileBytes(table, password, stored))
        std::abort(); // slots as read are written back as read, never refused
    const AccountTable reread = accountTableFromBytes(stored);
    for (int k = 1; k < kAccountSlots; ++k) {
        if (reread.names[size_t(k)] != table.names[size_t(k)] ||
            reread.passwords[size_t(k)] != table.passwords[size_t(k)])
            std::abort();
    }
    QByteArray again;
    if (accountFileBytes(reread, password, again) || again != stored)
        std::abort();
    return 0;
}
