// Any bytes as a category file: the list read is written back so that reading it again
// gives the same categories with the same bytes.
#include "ledger/ledger_files.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const CategorySource first = parseCategoryBytes(prepareLedgerBytes(input).bytes);
    QByteArray saved;
    if (categoryFileBytes(first.texts, first, saved))
        std::abort(); // unchanged categories are written as read, never refused
    const CategorySource second = parseCategoryBytes(prepareLedgerBytes(saved).bytes);
    if (second.bytes != first.bytes || second.texts != first.texts)
        std::abort();
    return 0;
}
