// Any bytes as a category file: the list read is written back so that reading it again
// gives the same categories with the same bytes (for a file read as UTF-8, written back
// as GBK, the same number of categories).
#include "ledger/ledger_files.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const PreparedBytes prepared = prepareLedgerBytes(input);
    const CategorySource first = parseCategoryBytes(prepared.bytes);
    QByteArray saved;
    if (categoryFileBytes(first.texts, first, saved))
        std::abort(); // unchanged categories are written as read, never refused
    const CategorySource second = parseCategoryBytes(prepareLedgerBytes(saved).bytes);
    if (second.bytes.size() != first.bytes.size())
        std::abort();
    if (!prepared.wasUtf8 && (second.bytes != first.bytes || second.texts != first.texts))
        std::abort();
    return 0;
}
