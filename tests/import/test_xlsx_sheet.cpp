// The workbook sheet's own reading: the XML a spreadsheet program may write beyond what a
// bill's workbook in test_bills.h holds, a sheet cut across the unpacked blocks, and the
// damaged sheets that must be refused.
#include "import/xlsx_sheet.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// A workbook of the sheet part alone (the reader then takes xl/worksheets/sheet1.xml) and,
// unless empty, its shared strings.
QByteArray workbook(const QByteArray& sheet, const QByteArray& shared)
{
    // The workbook is written to a temporary folder and read back into memory before the function
    // returns, because the folder is removed when dir goes out of scope. If the zip cannot be
    // created or the file cannot be read back, an empty array is returned.
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"w.xlsx"_s);
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    auto add = [&](const char* name, const QByteArray& data) {
        // Each part is deflated at default compression. The final 1 asks for zip64 headers.
        zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION,
                              1);
        zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zip);
    };
    add("xl/worksheets/sheet1.xml", sheet);
    // Cases that pass an empty array get a workbook without a shared string table, so cells of
    // type s must then be read without one.
    if (!shared.isEmpty())
        add("xl/sharedStrings.xml", shared);
    zipClose(zip, nullptr);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Wraps row elements in an unprefixed worksheet and sheetData, the plain form against which the
// prefixed case differs.
QByteArray inSheet(const QByteArray& rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows + "</sheetData></worksheet>";
}

// Wraps si items in an sst root, the form of xl/sharedStrings.xml.
QByteArray inTable(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
           items + "</sst>";
}

// A sheet whose first cell's text runs over the end of the first unpacked block of 64 KiB,
// cutting a character's UTF-8 bytes in two, and whose next tag is cut by the second
// block's end.
QByteArray sheetOverBlocks(QString& text)
{
    constexpr int kBlock = 65536;
    QByteArray sheet = inSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>");
    // Drops the closing tags, so the sheet now ends right after the opening t tag, where the long
    // text starts.
    sheet.chop(int(qstrlen("</sheetData></worksheet>")));
    // Pads with ASCII until the bytes left before the first block's end are 1 modulo 3. Each
    // three-byte character then keeps that remainder, so one character starts on the block's last
    // byte and has its other two bytes in the next block.
    while ((kBlock - sheet.size()) % 3 != 1)
        sheet += 'a';
    while (sheet.size() < kBlock + 30)
        sheet += "账";
    // The expected cell text is everything after the t tag: the ASCII padding and all the
    // three-byte characters.
    text = QString::fromUtf8(sheet.mid(sheet.indexOf("<t>") + 3));
    sheet += "</t></is></c></row>";
    // Spaces bring the size to exactly 2 * kBlock - 3. The next row's first three bytes end the
    // second block, and the rest of that tag begins the third.
    sheet += QByteArray(2 * kBlock - 3 - sheet.size(), ' ');
    return sheet + "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row></sheetData></worksheet>";
}

} // namespace

class TestXlsxSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sheetScan_data();
    void sheetScan();
};

// Each case gives the sheet and shared-string XML, and either the rows expected or the exact error
// text. The two are never both set.
void TestXlsxSheet::sheetScan_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QByteArray>("shared");
    // Every row as "number:cell|cell", rows joined by ";"; or the error's words.
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("error");

    // A row's number comes from r when present, else it is one past the previous row. Likewise a
    // cell without r takes the next column, and a cell at B3 leaves an empty A before it.
    // Comments, other elements and a quoted '>' in an attribute are passed over.
    QTest::newRow("prefixed names, single quotes, missing r, other elements")
        << QByteArray("<?xml version='1.0'?><!-- made by hand --><x:worksheet xmlns:x='urn:m'><x:dimension ref='A1'/>"
                      "<x:sheetData><x:row r='3' spans='1:3'><x:c r='B3' t='s' s='2'><x:v>0</x:v></x:c>"
                      "<x:c t='n' foo='a>b'><x:v>5</x:v></x:c><!-- a comment --></x:row>"
                      "<x:row><x:c><x:v>7</x:v></x:c></x:row></x:sheetData>"
                      "<x:mergeCells count='1'><x:mergeCell ref='A1:B1'/></x:mergeCells></x:worksheet>")
        << inTable("<si><t>甲</t></si>") << u"3:|甲|5;4:7"_s << QString();
    // Runs are joined and phonetic rPh text is dropped. Shared indexes 1 (an empty si) and 9 (past
    // the table's end) both read as empty cells.
    QTest::newRow("rich text and phonetic hints, shared and inline")
        << inSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"inlineStr\"><is><r><t>上</t></r>"
                   "<r><rPr><b/></rPr><t>海</t></r><rPh sb=\"0\" eb=\"1\"><t>シャン</t></rPh></is></c>"
                   "<c r=\"C1\" t=\"s\"><v>1</v></c><c r=\"D1\" t=\"s\"><v>9</v></c></row>")
        << inTable("<si><r><rPr><b/></rPr><t>东</t></r><r><t xml:space=\"preserve\"> 京</t></r>"
                   "<rPh sb=\"0\" eb=\"1\"><t>とう</t></rPh><phoneticPr fontId=\"1\"/></si><si/>")
        << u"1:东 京|上海||"_s << QString();
    // CDATA is taken verbatim, so its &amp; stays. A literal CR LF becomes LF, while &#13; keeps
    // its CR.
    QTest::newRow("entities, character references, CDATA, line ends")
        << inSheet(
               "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&amp;b&lt;&gt;&quot;&apos;&#20013;&#x6587;&#x1F600;"
               "</t></is></c><c r=\"B1\" t=\"str\"><v><![CDATA[x<y&amp;]]></v></c>"
               "<c r=\"C1\" t=\"s\"><v>0</v></c></row>")
        << inTable("<si><t>第一行\r\n第二行&#13;</t></si>") << u"1:a&b<>\"'中文😀|x<y&amp;|第一行\n第二行\r"_s
        << QString();
    // _xHHHH_ escapes are decoded, including a surrogate pair. _x005F_ stands for the underscore,
    // so what follows it stays text. Escapes with fewer or non-hex digits, a capital X or no
    // closing underscore are kept as written.
    QTest::newRow("escapes of characters XML cannot hold, and what only looks like one")
        << inSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a_x000D_b_x0009_</t></is></c>"
                   "<c r=\"B1\" t=\"str\"><v>_x005F_x0041_</v></c><c r=\"C1\" t=\"s\"><v>0</v></c>"
                   "<c r=\"D1\" t=\"s\"><v>1</v></c></row>")
        << inTable("<si><r><t>c_x4e2D_</t></r><r><t>_xD83D__xDE00_</t></r></si><si><t>_x12_ _x00zz_ _X0041_ "
                   "_x0041</t></si>")
        << u"1:a\rb\t|_x0041_|c中😀|_x12_ _x00zz_ _X0041_ _x0041"_s << QString();
    // Booleans read as TRUE or FALSE, and a formula's cached value is kept. A shared index that is
    // not a number, with no table, reads as empty.
    QTest::newRow("self-closing cells and rows, formulas, booleans, errors")
        << inSheet("<row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" t=\"b\"><v>1</v></c><c r=\"C1\" t=\"b\"><f>1=2</f>"
                   "<v>0</v></c><c r=\"D1\"><f>SUM(A1:A2)</f><v>3</v></c><c r=\"E1\" t=\"e\"><v>#DIV/0!</v></c>"
                   "<c r=\"F1\" t=\"b\"/></row><row r=\"2\"/><row r=\"4\"><c r=\"B4\" t=\"s\"><v>x</v></c></row>")
        << QByteArray() << u"1:|TRUE|FALSE|3|#DIV/0!|;2:;4:|"_s << QString();
    QString longText;
    const QByteArray overBlocks = sheetOverBlocks(longText);
    QTest::newRow("a text and a tag cut by the unpacked blocks' ends")
        << overBlocks << QByteArray() << u"1:"_s + longText + u";2:1"_s << QString();

    const QString damaged = u"这个 XLSX 文件的工作表已损坏："_s;
    QTest::newRow("not XML") << QByteArray("交易时间,金额\n2026-11-01,5.00\n") << QByteArray() << QString()
                             << damaged + u"内容不是 XML"_s;
    QTest::newRow("empty sheet") << QByteArray("\n") << QByteArray() << QString() << damaged + u"工作表不完整"_s;
    // The document is cut off before its closing tags.
    QTest::newRow("sheet ending early") << inSheet("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>").left(150)
                                        << QByteArray() << QString() << damaged + u"工作表不完整"_s;
    QTest::newRow("tags not nesting") << inSheet("<row><c><v>1</c></v></row>") << QByteArray() << QString()
                                      << damaged + u"标签没有配对"_s;
    // Three hundred open x elements in one value.
    QTest::newRow("elements nested far deeper than any workbook's")
        << inSheet("<row><c t=\"str\"><v>" + QByteArray(300, '\0').replace('\0', "<x>") + "</v></c></row>")
        << QByteArray() << QString() << damaged + u"元素嵌套过深"_s;
    // nbsp is not one of the entities XML predefines.
    QTest::newRow("unknown entity") << inSheet("<row><c t=\"str\"><v>&nbsp;</v></c></row>") << QByteArray() << QString()
                                    << damaged + u"文字中有无法识别的 & 转义"_s;
    QTest::newRow("control character in a cell") << inSheet("<row><c t=\"str\"><v>1\x01</v></c></row>") << QByteArray()
                                                 << QString() << damaged + u"文字中有不允许的控制字符"_s;
    QTest::newRow("invalid UTF-8 in a cell") << inSheet("<row><c t=\"inlineStr\"><is><t>ab\xFF\xFE</t></is></c></row>")
                                             << QByteArray() << QString() << damaged + u"文字不是有效的 UTF-8"_s;
    // A fault in the shared string table is reported under its own heading, not the worksheet's.
    QTest::newRow("UTF-8 cut short in a shared string")
        << inSheet("<row><c t=\"s\"><v>0</v></c></row>") << inTable("<si><t>\xE8\xB4</t></si>") << QString()
        << u"这个 XLSX 文件的共享字符串表已损坏：文字不是有效的 UTF-8"_s;
}

void TestXlsxSheet::sheetScan()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QByteArray, shared);
    QFETCH(QString, rows);
    QFETCH(QString, error);
    QStringList read;
    // Each row's cell views are copied into strings at once, so the list holds its own text.
    const std::optional<QString> why =
        readXlsxRows(workbook(sheet, shared), [&](std::span<const QStringView> cells, int number) {
            QStringList texts;
            for (QStringView c : cells)
                texts.append(c.toString());
            read.append(QString::number(number) + u':' + texts.join(u'|'));
        });
    // An empty expected error means the read must succeed.
    QCOMPARE(why.value_or(QString()), error);
    // Rows are compared only on success. Rows passed before an error are not checked.
    if (error.isEmpty())
        QCOMPARE(read.join(u';'), rows);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestXlsxSheet)
#include "test_xlsx_sheet.moc"
