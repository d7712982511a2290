// Any bytes as a record file: reading never fails, every record holds exactly the lines
// that a plain, line-by-line split of the file gives, and what is read is written back so
// that reading it again gives the same records, bytes and totals. A file read as UTF-8
// is written back as GBK, whose bytes may by chance read as UTF-8 again: there the
// records and amounts must stay, not the bytes.
#include "ledger/ledger_files.h"

#include <cstdlib>
#include <vector>

namespace {

// The records of a file, split the slow and obvious way: at CR LF when the file holds
// one (a lone LF then stays in its line), otherwise at LF; CRs before a line end are no
// part of the line. A well-formed file closes with two empty lines after its records;
// any other file drops its trailing empty lines, and a started record is padded with
// empty lines.
std::vector<RecordLines> referenceRecords(const QByteArray& bytes)
{
    const bool crLf = bytes.contains("\r\n");
    std::vector<QByteArray> lines;
    QByteArray line;
    const auto endLine = [&] {
        while (line.endsWith('\r'))
            line.chop(1);
        lines.push_back(line);
        line.clear();
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (!crLf || (i > 0 && bytes[i - 1] == '\r')))
            endLine();
        else
            line += bytes[i];
    }
    endLine();
    size_t n = lines.size();
    if (n >= 2 && lines[n - 1].isEmpty() && lines[n - 2].isEmpty() && (n - 2) % kRecordLines == 0) {
        n -= 2;
    } else {
        while (n > 0 && lines[n - 1].isEmpty())
            --n;
    }
    std::vector<RecordLines> records((n + kRecordLines - 1) / kRecordLines);
    for (size_t i = 0; i < n; ++i)
        records[i / kRecordLines][i % kRecordLines] = lines[i];
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const PreparedBytes prepared = prepareLedgerBytes(input);
    const RecordTable first = RecordTable::fromFileBytes(prepared.bytes);

    const std::vector<RecordLines> expected = referenceRecords(prepared.bytes);
    if (size_t(first.count()) != expected.size())
        std::abort();
    qint64 total = 0;
    for (int i = 0; i < first.count(); ++i) {
        for (int k = 0; k < kRecordLines; ++k) {
            if (first.lineBytes(i, RecordField(k)) != expected[size_t(i)][size_t(k)])
                std::abort();
        }
        const std::int32_t amount = amountFromLineBytes(expected[size_t(i)][size_t(RecordField::Amount)]);
        if (first.amount(i) != amount)
            std::abort();
        total += amount;
    }
    if (first.total() != total)
        std::abort();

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
