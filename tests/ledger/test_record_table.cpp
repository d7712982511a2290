#include "ledger/record_table.h"

#include <QTest>

// The packed record table at the edges of its 20-byte entries: a line may end at most
// 65535 bytes from its record's start and at most 255 line-end bytes may lie between two
// lines; one byte more makes the record wide, and both kinds must read, change and write
// back alike.
class TestRecordTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void packingLimits_data();
    void packingLimits();
    void replacingWideRecords();
};

namespace {

using Lines = QList<QByteArray>; // four lines a record

QByteArray crLfFile(const QList<Lines>& records)
{
    QByteArray bytes;
    for (const Lines& r : records)
        bytes += r.join("\r\n") + "\r\n";
    return bytes + "\r\n";
}

void compareRecords(const RecordTable& table, const QList<Lines>& records)
{
    QCOMPARE(table.count(), records.size());
    for (int i = 0; i < table.count(); ++i)
        for (int k = 0; k < kRecordLines; ++k)
            QCOMPARE(table.lineBytes(i, RecordField(k)).toByteArray(), records[i][k]);
}

} // namespace

void TestRecordTable::packingLimits_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QList<Lines>>("records");
    const Lines plain{"20050101", "5", "K", "S"};
    // The description starts 9 bytes into the record ("a", "1", "K" and their CR LFs).
    for (const int end : {65535, 65536, 65537}) {
        const Lines last{"a", "1", "K", QByteArray(end - 9, 'x')};
        QTest::addRow("last line ends %d bytes in", end)
            << crLfFile({plain, last, plain}) << QList<Lines>{plain, last, plain};
        const Lines first{QByteArray(end, 'd'), "1", "K", "S"};
        QTest::addRow("first line ends %d bytes in", end) << crLfFile({first, plain}) << QList<Lines>{first, plain};
    }
    // Line ends of 255 and 256 bytes: CRs before the LF belong to the line end.
    for (const int gap : {254, 255, 256}) {
        const QByteArray lineEnd = QByteArray(gap - 1, '\r') + '\n';
        for (int after = 0; after < 3; ++after) {
            QByteArray file = crLfFile({plain});
            const Lines odd{"a", "2", "K", "S"};
            file.chop(2);
            file += odd[0] + (after == 0 ? lineEnd : "\r\n") + odd[1] + (after == 1 ? lineEnd : "\r\n") + odd[2] +
                    (after == 2 ? lineEnd : "\r\n") + odd[3] + "\r\n" + plain.join("\r\n") + "\r\n\r\n";
            QTest::addRow("%d line-end bytes after line %d", gap, after + 1) << file << QList<Lines>{plain, odd, plain};
        }
    }
}

void TestRecordTable::packingLimits()
{
    QFETCH(QByteArray, file);
    QFETCH(QList<Lines>, records);
    RecordTable table = RecordTable::fromFileBytes(file);
    compareRecords(table, records);
    QCOMPARE(table.fileBytes(), crLfFile(records));
    // Each record rewritten with its own lines, as typed, packs alike.
    for (int i = 0; i < table.count(); ++i) {
        const QByteArray amount = records[i][1];
        table.replace(i, {records[i][0], records[i][1], records[i][2], records[i][3]}, amount.toInt());
    }
    compareRecords(table, records);
    QCOMPARE(table.fileBytes(), crLfFile(records));
    QCOMPARE(RecordTable::fromFileBytes(table.fileBytes()).fileBytes(), crLfFile(records));
}

void TestRecordTable::replacingWideRecords()
{
    const auto wide = [](char c, int n) { return Lines{QByteArray(70000, c), QByteArray::number(n), "K", "S"}; };
    const Lines narrow{"20050101", "1", "K", "S"};
    QList<Lines> records{wide('a', 1), narrow, wide('b', 2), wide('c', 3), narrow};
    RecordTable table = RecordTable::fromFileBytes(crLfFile(records));
    compareRecords(table, records);
    const auto replace = [&](int i, const Lines& lines) {
        table.replace(i, {lines[0], lines[1], lines[2], lines[3]}, lines[1].toInt());
        records[i] = lines;
        compareRecords(table, records);
        QCOMPARE(table.fileBytes(), crLfFile(records));
    };
    // A wide record that is not the last wide one, replaced by a wide one and by a narrow one;
    // then the last wide one, and a narrow one made wide.
    replace(0, wide('d', 4));
    replace(2, narrow);
    replace(3, wide('e', 5));
    replace(1, wide('f', 6));
    replace(0, narrow);
    replace(3, narrow);
    table.removeLast();
    records.removeLast();
    table.append({QByteArray(70000, 'g'), "7", "K", "S"}, 7);
    records.append(wide('g', 7));
    compareRecords(table, records);
    QCOMPARE(table.total(), 1 + 6 + 1 + 1 + 7);
    QCOMPARE(table.fileBytes(), crLfFile(records));
}

QTEST_GUILESS_MAIN(TestRecordTable)
#include "test_record_table.moc"
