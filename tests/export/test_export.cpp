#include "base/gbk.h"
#include "export/record_export.h"
#include "file_size_limit.h"
#include "import/xlsx_sheet.h"
#include "ledger/ledger_store.h"
#include "reports/category_sums.h"
#include "reports/period_report.h"
#include "reports/report_file.h"
#include "test_files.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Line
{
    QString date;
    qint64 amount;
    QString category;
    QString description;
};

// A record table read from file bytes, as the loader reads it: a field may hold what a
// file can hold (a tab, a lone CR), which the program's own fields refuse.
RecordTable tableOf(const QList<Line>& lines)
{
    QString text;
    for (const Line& l : lines)
        text += l.date + u"\r\n"_s + QString::number(l.amount) + u"\r\n"_s + l.category + u"\r\n"_s + l.description +
                u"\r\n"_s;
    text += u"\r\n"_s;
    return RecordTable::fromFileBytes(gbk::encode(text).value());
}

// Odd dates, the largest amounts, cells a spreadsheet would take for formulas, and the
// characters CSV must quote.
LedgerStore fixtureStore()
{
    LedgerStore store;
    store.table(Side::Income) = tableOf({{u"20050312"_s, 500, u"工资"_s, u"三月, \"奖金\""_s},
                                         {u"2005021x"_s, -20, u"=1+1"_s, u"@SUM(A1)"_s},
                                         {u"18991231"_s, 2147483647, u"-负"_s, u"+正"_s}});
    store.table(Side::Expense) =
        tableOf({{u"20040229"_s, 20, u"餐饮"_s, u"\t午饭"_s}, {u"20040230"_s, -2147483648LL, u"\r回车"_s, u""_s}});
    return store;
}

// One file of an .xlsx (a zip) as text.
QString zipEntry(const QString& zip, const QString& entry)
{
    QProcess unzip;
    unzip.start(u"unzip"_s, {u"-p"_s, zip, entry});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0)
        return u"<unzip failed>"_s;
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The cell of that reference in a sheet's XML, whole: <c r="B2" ...>...</c>.
QString cell(const QString& sheet, const QString& ref)
{
    const QRegularExpression pattern(u"<c r=\"%1\"[^>]*(/>|>.*?</c>)"_s.arg(ref));
    return pattern.match(sheet).captured(0);
}

QString serial(int y, int m, int d)
{
    return QString::number(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

// A workbook's sheets as a reader independent of the program sees them: openpyxl, through
// read_workbook.py, which prints {"sheet": [[cell, ...], ...], "sheet:frozen": "A2"}.
QJsonObject openpyxlSheets(const QString& path)
{
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {QString::fromUtf8(TALLUMO_READ_WORKBOOK), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        qWarning("read_workbook.py: %s", python.readAllStandardError().constData());
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// The first sheet as the program's own workbook reader (the bill import's) reads it,
// each row padded to four cells.
QList<QStringList> ownReaderRows(const QString& path)
{
    SheetRead read = readXlsxFirstSheet(fileBytes(path));
    if (read.error)
        qWarning("own reader: %s", qPrintable(*read.error));
    for (QStringList& row : read.rows) {
        while (row.size() < 4)
            row.append(QString());
    }
    return read.rows;
}

QStringList dirEntries(const QString& path)
{
    return QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
}

} // namespace

class TestExport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formulaGuardAndNames();
    void csvByteForByte();
    void xlsxCellsReadBack();
    void failedExportsLeaveNothing();
    void reportRecords();
    void categorySums();
    void textsAsShown();
    void chosenNamesOfTheInstallation();
    void leftoversOfAKilledExport();
};

void TestExport::formulaGuardAndNames()
{
    const struct
    {
        QString text;
        bool formula;
    } cases[] = {{u"=A1"_s, true},  {u"+1"_s, true},    {u"-1"_s, true},  {u"@x"_s, true},
                 {u"\tx"_s, true},  {u"\rx"_s, true},   {u""_s, false},   {u"a=1"_s, false},
                 {u" =1"_s, false}, {u"工资"_s, false}, {u"'=1"_s, false}};
    for (const auto& c : cases)
        QVERIFY2(looksLikeFormula(c.text) == c.formula, qPrintable(c.text));

    QCOMPARE(defaultExportName(QDate(2026, 12, 19)), u"收支明细-20261219.xlsx"_s);
    const struct
    {
        QString chosen, written;
        ExportFormat format;
    } paths[] = {{u"/a/b.xlsx"_s, u"/a/b.xlsx"_s, ExportFormat::Xlsx},
                 {u"/a/b.CSV"_s, u"/a/b.CSV"_s, ExportFormat::Csv},
                 {u"/a/sz.ini"_s, u"/a/sz.ini.xlsx"_s, ExportFormat::Xlsx},
                 {u"/a/b"_s, u"/a/b.xlsx"_s, ExportFormat::Xlsx}};
    for (const auto& p : paths) {
        QCOMPARE(exportPathFor(p.chosen), p.written);
        QCOMPARE(exportFormatOf(p.written), p.format);
    }
}

void TestExport::csvByteForByte()
{
    const LedgerStore store = fixtureStore();
    const QByteArray expected = "\xEF\xBB\xBF"
                                "日期,收支,金额,类别,说明\r\n"
                                "20050312,收入,500,工资,\"三月, \"\"奖金\"\"\"\r\n"
                                "2005021x,收入,-20,'=1+1,'@SUM(A1)\r\n"
                                "18991231,收入,2147483647,'-负,'+正\r\n"
                                "20040229,支出,20,餐饮,'\t午饭\r\n"
                                "20040230,支出,-2147483648,\"'\r回车\",\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(u"导出.csv"_s);
    QCOMPARE(exportRecords(path, store, allPositions(store)), std::nullopt);
    QCOMPARE(fileBytes(path), expected);
    QCOMPARE(dirEntries(dir.path()), QStringList{u"导出.csv"_s});

    // Only the chosen records, in table order per side.
    RecordPositions some;
    some.expense = {0};
    QCOMPARE(csvExportBytes(store, some),
             QByteArray("\xEF\xBB\xBF日期,收支,金额,类别,说明\r\n20040229,支出,20,餐饮,'\t午饭\r\n"));

    // Many categories, each used again later, more than are kept decoded at once: every
    // record still gets its own category's text.
    QList<Line> lines;
    QByteArray many = "\xEF\xBB\xBF日期,收支,金额,类别,说明\r\n";
    for (int i = 0; i < 6000; ++i) {
        const QString category = u"类别%1"_s.arg(i * 7919 % 2500);
        lines.append({u"20050101"_s, i, category, u"说明"_s});
        many += "20050101,收入," + QByteArray::number(i) + ',' + category.toUtf8() + ",说明\r\n";
    }
    LedgerStore large;
    large.table(Side::Income) = tableOf(lines);
    QCOMPARE(csvExportBytes(large, allPositions(large)), many);
}

void TestExport::xlsxCellsReadBack()
{
    const LedgerStore store = fixtureStore();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"收支明细-20261219.xlsx"_s);
    QCOMPARE(exportRecords(path, store, allPositions(store)), std::nullopt);
    QCOMPARE(dirEntries(dir.path()), QStringList{u"收支明细-20261219.xlsx"_s});
    // The parts are deflated at zlib's fastest level: the zip's first local header
    // (signature PK\3\4) carries the flag bits 1 and 2 that say so.
    const QByteArray zip = fileBytes(path);
    QVERIFY(zip.startsWith("PK\x03\x04") && zip.size() > 8);
    QCOMPARE(zip[6] & 0x06, 0x06);

    const QString workbook = zipEntry(path, u"xl/workbook.xml"_s);
    QVERIFY2(workbook.indexOf(u"name=\"收入\""_s) >= 0 && workbook.indexOf(u"name=\"支出\""_s) > 0,
             qPrintable(workbook));
    QVERIFY(zipEntry(path, u"xl/styles.xml"_s).contains(u"formatCode=\"yyyy-mm-dd\""_s));

    const QString income = zipEntry(path, u"xl/worksheets/sheet1.xml"_s);
    // Header, a real date and a number.
    QVERIFY2(cell(income, u"A1"_s).contains(u"<t>日期</t>"_s), qPrintable(cell(income, u"A1"_s)));
    QVERIFY2(cell(income, u"A2"_s).contains(u"<v>%1</v>"_s.arg(serial(2005, 3, 12))),
             qPrintable(cell(income, u"A2"_s)));
    QVERIFY(!cell(income, u"A2"_s).contains(u"t=\""_s));
    QVERIFY2(cell(income, u"B2"_s).contains(u"<v>500</v>"_s), qPrintable(cell(income, u"B2"_s)));
    QVERIFY(cell(income, u"D2"_s).contains(u"<t>三月, \"奖金\"</t>"_s) ||
            cell(income, u"D2"_s).contains(u"<t>三月, &quot;奖金&quot;</t>"_s));
    // An invalid date and one before 1900 stay their text; formula-like texts are string
    // cells, never formulas.
    QVERIFY2(cell(income, u"A3"_s).contains(u"t=\"inlineStr\""_s) && cell(income, u"A3"_s).contains(u"2005021x"_s),
             qPrintable(cell(income, u"A3"_s)));
    QVERIFY(cell(income, u"A4"_s).contains(u"<t>18991231</t>"_s));
    for (const QString& ref : {u"C3"_s, u"D3"_s, u"C4"_s, u"D4"_s}) {
        QVERIFY2(cell(income, ref).contains(u"t=\"inlineStr\""_s), qPrintable(cell(income, ref)));
        QVERIFY(!cell(income, ref).contains(u"<f>"_s));
    }
    QVERIFY(cell(income, u"C3"_s).contains(u"<t>=1+1</t>"_s));
    QVERIFY2(cell(income, u"B4"_s).contains(u"<v>2147483647</v>"_s), qPrintable(cell(income, u"B4"_s)));
    // The totals row: a SUM formula with its true 64-bit value.
    QVERIFY(cell(income, u"A5"_s).contains(u"<t>合计</t>"_s));
    QVERIFY2(cell(income, u"B5"_s).contains(u"<f>SUM(B2:B4)</f><v>2147484127</v>"_s),
             qPrintable(cell(income, u"B5"_s)));
    QCOMPARE(income.count(u"<f>"_s), 1);

    const QString expense = zipEntry(path, u"xl/worksheets/sheet2.xml"_s);
    QVERIFY(cell(expense, u"A2"_s).contains(u"<v>%1</v>"_s.arg(serial(2004, 2, 29))));
    QVERIFY(cell(expense, u"A3"_s).contains(u"<t>20040230</t>"_s));
    QVERIFY(cell(expense, u"D2"_s).contains(u"t=\"inlineStr\""_s));
    QVERIFY2(cell(expense, u"B4"_s).contains(u"<f>SUM(B2:B3)</f><v>-2147483628</v>"_s),
             qPrintable(cell(expense, u"B4"_s)));

    // Read back whole by two readers: the program's own, and openpyxl.
    const QList<QStringList> incomeCells{{u"日期"_s, u"金额"_s, u"类别"_s, u"说明"_s},
                                         {serial(2005, 3, 12), u"500"_s, u"工资"_s, u"三月, \"奖金\""_s},
                                         {u"2005021x"_s, u"-20"_s, u"=1+1"_s, u"@SUM(A1)"_s},
                                         {u"18991231"_s, u"2147483647"_s, u"-负"_s, u"+正"_s},
                                         {u"合计"_s, u"2147484127"_s, QString(), QString()}};
    QCOMPARE(ownReaderRows(path), incomeCells);
    const QJsonObject sheets = openpyxlSheets(path);
    const QJsonObject expected = QJsonDocument::fromJson(R"json({
        "收入": [["日期", "金额", "类别", "说明"],
                 ["2005-03-12", 500, "工资", "三月, \"奖金\""],
                 ["2005021x", -20, "=1+1", "@SUM(A1)"],
                 ["18991231", 2147483647, "-负", "+正"],
                 ["合计", 2147484127, null, null]],
        "收入:frozen": "A2",
        "支出": [["日期", "金额", "类别", "说明"],
                 ["2004-02-29", 20, "餐饮", "\t午饭"],
                 ["20040230", -2147483648, "\r回车", ""],
                 ["合计", -2147483628, null, null]],
        "支出:frozen": "A2"})json")
                                     .object();
    QCOMPARE(sheets, expected);

    // Texts that the format would take for escaped characters, and control characters,
    // come back as they were written.
    LedgerStore escapes;
    escapes.table(Side::Income) = tableOf({{u"20050101"_s, 1, u"_x0041_"_s, u"a\u0001b_x00_ _X0041_ _x004a_"_s}});
    QCOMPARE(exportRecords(path, escapes, allPositions(escapes)), std::nullopt);
    const QString escaped = zipEntry(path, u"xl/worksheets/sheet1.xml"_s);
    QVERIFY2(cell(escaped, u"C2"_s).contains(u"<t>_x005F_x0041_</t>"_s), qPrintable(cell(escaped, u"C2"_s)));
    QVERIFY2(cell(escaped, u"D2"_s).contains(u"<t>a_x0001_b_x00_ _X0041_ _x005F_x004a_</t>"_s),
             qPrintable(cell(escaped, u"D2"_s)));
    const QJsonArray escapedRow = openpyxlSheets(path).value(u"收入"_s).toArray().at(1).toArray();
    QCOMPARE(escapedRow.at(2).toString(), u"_x0041_"_s);
    QCOMPARE(escapedRow.at(3).toString(), u"a\u0001b_x00_ _X0041_ _x004a_"_s);

    // A side without records still has its sheet, its header and a zero total.
    RecordPositions incomeOnly;
    incomeOnly.income = {0};
    QCOMPARE(exportRecords(path, store, incomeOnly), std::nullopt);
    const QString empty = zipEntry(path, u"xl/worksheets/sheet2.xml"_s);
    QVERIFY(cell(empty, u"A1"_s).contains(u"<t>日期</t>"_s));
    QVERIFY2(cell(empty, u"B2"_s).contains(u"<v>0</v>"_s), qPrintable(cell(empty, u"B2"_s)));

    // A sheet of several MiB is deflated in blocks on two threads: the zip still tests
    // whole (every CRC) and the sheet holds every row.
    QList<Line> lines;
    qint64 sum = 0;
    for (int i = 0; i < 20000; ++i) {
        lines.append({u"20050101"_s, i, u"类别%1"_s.arg(i % 40), u"第%1笔说明文字"_s.arg(i)});
        sum += i;
    }
    LedgerStore large;
    large.table(Side::Income) = tableOf(lines);
    QCOMPARE(exportRecords(path, large, allPositions(large)), std::nullopt);
    QProcess test;
    test.start(u"unzip"_s, {u"-tq"_s, path});
    QVERIFY(test.waitForFinished(30000));
    QVERIFY2(test.exitCode() == 0, test.readAllStandardOutput().constData());
    const QString big = zipEntry(path, u"xl/worksheets/sheet1.xml"_s);
    QVERIFY(big.size() > 3 * 1024 * 1024);
    QVERIFY(cell(big, u"D20001"_s).contains(u"<t>第19999笔说明文字</t>"_s));
    const QList<QStringList> bigRows = ownReaderRows(path);
    QCOMPARE(bigRows.size(), 20002);
    QCOMPARE(bigRows.at(20000), (QStringList{serial(2005, 1, 1), u"19999"_s, u"类别39"_s, u"第19999笔说明文字"_s}));
    QCOMPARE(openpyxlSheets(path).value(u"收入"_s).toArray().size(), 20002);
    QVERIFY2(cell(big, u"B20002"_s).contains(u"<f>SUM(B2:B20001)</f><v>%1</v>"_s.arg(sum)),
             qPrintable(cell(big, u"B20002"_s)));
}

void TestExport::failedExportsLeaveNothing()
{
    const LedgerStore store = fixtureStore();
    const RecordPositions all = allPositions(store);
    QTemporaryDir dir;

    // A folder that cannot be: its place is taken by a file.
    writeFileBytes(dir.filePath(u"plain"_s), "x");
    for (const QString& name : {u"plain/out.xlsx"_s, u"plain/out.csv"_s}) {
        const std::optional<QString> error = exportRecords(dir.filePath(name), store, all);
        QVERIFY(error && !error->isEmpty());
    }

    // A full disk: an earlier file of that name keeps its bytes, no temporary file stays.
    writeFileBytes(dir.filePath(u"old.csv"_s), "old");
    writeFileBytes(dir.filePath(u"old.xlsx"_s), "old");
    const QStringList before = dirEntries(dir.path());
    {
        FileSizeLimit limit(64);
        for (const QString& name : {u"old.csv"_s, u"old.xlsx"_s}) {
            const std::optional<QString> error = exportRecords(dir.filePath(name), store, all);
            QVERIFY2(error.has_value(), qPrintable(name));
        }
    }
    QCOMPARE(fileBytes(dir.filePath(u"old.csv"_s)), QByteArray("old"));
    QCOMPARE(fileBytes(dir.filePath(u"old.xlsx"_s)), QByteArray("old"));
    QCOMPARE(dirEntries(dir.path()), before);

    // A cell longer than a spreadsheet cell can hold is refused by name, not cut.
    LedgerStore longText;
    longText.table(Side::Expense) = tableOf({{u"20050101"_s, 1, u"书"_s, QString(40000, u'长')}});
    const std::optional<QString> error = exportRecords(dir.filePath(u"long.xlsx"_s), longText, allPositions(longText));
    QVERIFY2(error && error->contains(u"32767"_s) && error->contains(u"说明"_s), qPrintable(error.value_or(QString())));
    QVERIFY(!QFile::exists(dir.filePath(u"long.xlsx"_s)));
}

void TestExport::reportRecords()
{
    LedgerStore store;
    store.table(Side::Income) = tableOf(
        {{u"20050312"_s, 1, u"a"_s, u""_s}, {u"20040401"_s, 2, u"a"_s, u""_s}, {u"20050301"_s, 3, u"a"_s, u""_s}});
    store.table(Side::Expense) = tableOf({{u"20050601"_s, 4, u"b"_s, u""_s}, {u"2005"_s, 5, u"b"_s, u""_s}});
    const std::array<QString, 3> none{};
    const std::array<QString, 3> second{u"04"_s, u"05"_s, u"06"_s};
    const struct
    {
        PeriodKind kind;
        QString key;
        ReportOptions options;
        std::array<QString, 3> quarter;
        std::vector<int> income, expense;
    } cases[] = {
        {PeriodKind::Month, u"03"_s, {1, 1}, none, {0, 2}, {}},
        {PeriodKind::Year, u"2005"_s, {1, 1}, none, {0, 2}, {0, 1}},
        {PeriodKind::Year, u"2005"_s, {0, 1}, none, {}, {0, 1}},
        {PeriodKind::Quarter, u"二季度"_s, {1, 0}, second, {1}, {}},
        // Before any quarter was chosen its months are empty, and so is the month of a
        // date too short to have one: the report lists that record, and so does this.
        {PeriodKind::Quarter, u"随便"_s, {1, 1}, none, {}, {1}},
    };
    for (const auto& c : cases) {
        const std::optional<RecordPositions> positions = periodPositions(c.kind, c.key, c.options, store, c.quarter);
        QVERIFY(positions.has_value());
        QCOMPARE(positions->income, c.income);
        QCOMPARE(positions->expense, c.expense);
    }
    // No report, no records: both boxes clear or one greyed.
    QVERIFY(!periodPositions(PeriodKind::Month, u"03"_s, {0, 0}, store, none));
    QVERIFY(!periodPositions(PeriodKind::Month, u"03"_s, {2, 1}, store, none));
    QCOMPARE(allPositions(store).income, (std::vector<int>{0, 1, 2}));
    QCOMPARE(allPositions(store).expense, (std::vector<int>{0, 1}));
}

void TestExport::categorySums()
{
    using Rows = std::vector<CategorySum>;
    QList<Line> many;
    for (int i = 0; i < 14; ++i)
        many.append({u"20050101"_s, 100 - i, u"类%1"_s.arg(i, 2, 10, QChar(u'0')), u""_s});
    many.append({u"20050101"_s, 5, u"类13"_s, u""_s});
    const struct
    {
        const char* name;
        QList<Line> lines;
        std::optional<std::vector<int>> positions; // nothing: all
        Rows rows;
        qint64 total;
    } cases[] = {
        {"empty", {}, std::nullopt, {}, 0},
        {"summed and sorted, equal sums by first appearance",
         {{u"1"_s, 30, u"餐饮"_s, u""_s},
          {u"2"_s, 50, u"住房"_s, u""_s},
          {u"3"_s, 20, u"餐饮"_s, u""_s},
          {u"4"_s, 50, u"交通"_s, u""_s},
          {u"5"_s, 7, u""_s, u""_s}},
         std::nullopt,
         {{u"餐饮"_s, 50, 2}, {u"住房"_s, 50, 1}, {u"交通"_s, 50, 1}, {u""_s, 7, 1}},
         157},
        {"beyond twelve as 其他",
         many,
         std::nullopt,
         // 类13 is 87 + 5 = 92, level with 类08 and after it by first appearance.
         {{u"类00"_s, 100, 1},
          {u"类01"_s, 99, 1},
          {u"类02"_s, 98, 1},
          {u"类03"_s, 97, 1},
          {u"类04"_s, 96, 1},
          {u"类05"_s, 95, 1},
          {u"类06"_s, 94, 1},
          {u"类07"_s, 93, 1},
          {u"类08"_s, 92, 1},
          {u"类13"_s, 92, 2},
          {u"类09"_s, 91, 1},
          {u"类10"_s, 90, 1},
          {u"其他"_s, 89 + 88, 2}},
         1314},
        {"past 32 bits and negative",
         {{u"1"_s, 2147483647, u"大"_s, u""_s},
          {u"2"_s, 2147483647, u"大"_s, u""_s},
          {u"3"_s, -2147483647, u"退"_s, u""_s},
          {u"4"_s, 2147483647, u"大"_s, u""_s}},
         std::nullopt,
         {{u"大"_s, 3LL * 2147483647, 3}, {u"退"_s, -2147483647LL, 1}},
         2LL * 2147483647},
        {"only the chosen positions",
         {{u"1"_s, 1, u"甲"_s, u""_s}, {u"2"_s, 2, u"乙"_s, u""_s}, {u"3"_s, 3, u"甲"_s, u""_s}},
         std::vector<int>{1, 2},
         {{u"甲"_s, 3, 1}, {u"乙"_s, 2, 1}},
         5},
    };
    for (const auto& c : cases) {
        const RecordTable table = tableOf(c.lines);
        std::vector<int> positions(size_t(table.count()));
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = int(i);
        const CategorySplit split = categorySplit(table, c.positions.value_or(positions));
        QVERIFY2(split.rows == c.rows, c.name);
        QVERIFY2(split.total == c.total, c.name);
    }
    QCOMPARE(shareText(25, 200), u"12.5%"_s);
    QCOMPARE(shareText(1, 3), u"33.3%"_s);
    QCOMPARE(shareText(5, 0), QString());
    QCOMPARE(shareText(5, -10), QString());
    QCOMPARE(shareText(-1, 100000), u"0.0%"_s);
    QCOMPARE(shareText(-1, 10), u"-10.0%"_s);

    // A real category named 其他 among the bars: the lumped rest is named as the sum it is.
    QList<Line> withOther = many;
    withOther[0].category = u"其他"_s;
    const RecordTable table = tableOf(withOther);
    std::vector<int> positions(size_t(table.count()));
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = int(i);
    const CategorySplit split = categorySplit(table, positions);
    QCOMPARE(split.rows.front().category, u"其他"_s);
    QCOMPARE(split.rows.back().category, u"其他（合计）"_s);
    QCOMPARE(split.rows.back().sum, 89 + 88);
}

// Texts as the person sees them elsewhere: a byte that is no text (0xFF) is the
// replacement mark in CSV and xlsx, and a literal _xHHHH_ shows as typed in a cell.
void TestExport::textsAsShown()
{
    LedgerStore store;
    store.table(Side::Income) =
        RecordTable::fromFileBytes("20050101\r\n5\r\nK\xFF\r\n_x0041_ and _x00e9_ and _xZZ_\r\n\r\n");
    QTemporaryDir dir;
    const QString csv = dir.filePath(u"a.csv"_s);
    QCOMPARE(exportRecords(csv, store, allPositions(store)), std::nullopt);
    QCOMPARE(fileBytes(csv), QByteArray("\xEF\xBB\xBF日期,收支,金额,类别,说明\r\n"
                                        "20050101,收入,5,K\uFFFD,_x0041_ and _x00e9_ and _xZZ_\r\n"));
    const QString xlsx = dir.filePath(u"a.xlsx"_s);
    QCOMPARE(exportRecords(xlsx, store, allPositions(store)), std::nullopt);
    const QString sheet = zipEntry(xlsx, u"xl/worksheets/sheet1.xml"_s);
    QVERIFY2(cell(sheet, u"C2"_s).contains(u"<t>K\uFFFD</t>"_s), qPrintable(cell(sheet, u"C2"_s)));
    QVERIFY2(cell(sheet, u"D2"_s).contains(u"<t>_x005F_x0041_ and _x005F_x00e9_ and _xZZ_</t>"_s),
             qPrintable(cell(sheet, u"D2"_s)));
}

// Where an export may write: a name that is, or leads by a link or "..", to one of the
// installation's own files or folders is refused; what it really writes is named.
void TestExport::chosenNamesOfTheInstallation()
{
    QTemporaryDir install;
    QTemporaryDir elsewhere;
    const QDir p(install.path());
    const QString programFile = p.filePath(u"tallumo"_s);
    writeFileBytes(p.filePath(u"sz.ini"_s), "\r\n");
    writeFileBytes(programFile, "program");
    QVERIFY(QDir().mkpath(p.filePath(u"user/user3"_s)));
    const QDir e(elsewhere.path());
    QVERIFY(QFile::link(p.filePath(u"sz.ini"_s), e.filePath(u"link.csv"_s)));
    QVERIFY(QFile::link(p.filePath(u"user/user3"_s), e.filePath(u"account"_s)));
    QVERIFY(QFile::link(e.filePath(u"real.csv"_s), e.filePath(u"other.csv"_s)));
    const struct
    {
        QString path;
        bool refused;
        QString written;
    } cases[] = {
        {e.filePath(u"link.csv"_s), true, {}},
        {e.filePath(u"account/x.xlsx"_s), true, {}},
        {p.filePath(u"user/user3/../x.xlsx"_s), true, {}},
        {p.filePath(u"backup/x.xlsx"_s), true, {}},
        {p.filePath(u"SZ.INI"_s), true, {}},
        {programFile, true, {}},
        {install.path(), true, {}},
        {e.filePath(u"account/../../"_s) + QFileInfo(install.path()).fileName() + u"/表.xlsx"_s, false,
         p.filePath(u"表.xlsx"_s)},
        {p.filePath(exportPathFor(u"sz.ini"_s)), false, p.filePath(u"sz.ini.xlsx"_s)},
        {e.filePath(u"other.csv"_s), false, e.filePath(u"real.csv"_s)},
    };
    for (const auto& c : cases) {
        const ReportTarget target = chosenFileTarget(install.path(), programFile, c.path);
        QVERIFY2(target.refusal.has_value() == c.refused, qPrintable(c.path));
        if (!c.refused)
            QCOMPARE(target.path, QFileInfo(c.written).absoluteFilePath());
    }
}

// A killed export leaves its hidden save files beside the target; the next export into
// that folder removes them (and nothing else), and no export needs the system's
// temporary folder.
void TestExport::leftoversOfAKilledExport()
{
    const LedgerStore store = fixtureStore();
    QTemporaryDir dir;
    const QStringList leftovers{u".a.xlsx.tallumo-save-a1B2c3"_s, u".b.CSV.tallumo-save-zzzzzz"_s};
    const QStringList kept{u".sz.ini.tallumo-save-a1B2c3"_s, u".a.xlsx.tallumo-save-a1B2c"_s,
                           u".a.xlsx.tallumo-save-a1B2c3d"_s, u"a.xlsx.tallumo-save-a1B2c3"_s, u"mine.xlsx"_s};
    for (const QString& name : leftovers + kept)
        writeFileBytes(dir.filePath(name), "x");
    qputenv("TMPDIR", dir.filePath(u"no such folder"_s).toUtf8());
    const std::optional<QString> error = exportRecords(dir.filePath(u"new.xlsx"_s), store, allPositions(store));
    qunsetenv("TMPDIR");
    QCOMPARE(error, std::nullopt);
    QStringList expected = kept;
    expected.append(u"new.xlsx"_s);
    expected.sort(Qt::CaseInsensitive);
    QCOMPARE(dirEntries(dir.path()), expected);
}

QTEST_MAIN(TestExport)
#include "test_export.moc"
