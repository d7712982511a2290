// Any bytes as a record file: reading never fails, and what is read is written back so
// that reading it again gives the same records, bytes and totals. A file read as UTF-8
// is written back as GBK, whose bytes may by chance read as UTF-8 again: there the
// records and amounts must stay, not the bytes.
#include "ledger/ledger_files.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const PreparedBytes prepared = prepareLedgerBytes(input);
    const RecordTable first = RecordTable::fromFileBytes(prepared.bytes);
    const QByteArray saved = first.fileBytes();
    const RecordTable second = RecordTable::fromFileBytes(prepareLedgerBytes(saved).bytes);
    if (second.count() != first.count() || second.total() != first.total())
        std::abort();
    for (int i = 0; i < first.count(); ++i) {
        for (int k = 0; k < kRecordLines; ++k) {
            if (!prepared.wasUtf8 && first.lineBytes(i, RecordField(k)) != second.lineBytes(i, RecordField(k)))
                std::abort();
        }
        if (first.amount(i) != second.amount(i))
            std::abort();
        (void)first.record(i);
    }
    if (!prepared.wasUtf8 && second.fileBytes() != saved)
        std::abort();
    return 0;
}
