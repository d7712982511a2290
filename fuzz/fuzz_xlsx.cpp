// Any bytes as a bill's workbook: the input up to its first NUL byte is the sheet's XML,
// what follows it the shared strings (none without a NUL), both stored in a zip as a
// spreadsheet program would. Reading the sheet gives rows of at most 16384 cells or a
// reason, the same twice; the bill read from the workbook file keeps its rows' texts
// inside its one text.
#include "base/zip_memory.h"
#include "bill_checks.h"
#include "import/xlsx_sheet.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <unistd.h>

namespace {

QByteArray workbook(const QByteArray& sheet, const QByteArray& shared, bool withShared)
{
    ZipMemoryFile file(sheet.size() + shared.size() + 512);
    zipFile zip = zipOpen2_64("", APPEND_STATUS_CREATE, nullptr, file.functions());
    check(zip != nullptr);
    const auto add = [&](const char* name, const QByteArray& bytes) {
        const zip_fileinfo info{};
        check(zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1) == ZIP_OK);
        check(zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK);
        check(zipCloseFileInZip(zip) == ZIP_OK);
    };
    add("xl/worksheets/sheet1.xml", sheet);
    if (withShared)
        add("xl/sharedStrings.xml", shared);
    check(zipClose(zip, nullptr) == ZIP_OK);
    return file.takeWritten();
}

QStringList readRows(const QByteArray& bytes, std::optional<QString>& error)
{
    QStringList rows;
    error = readXlsxRows(bytes, [&](std::span<const QStringView> cells, int number) {
        check(cells.size() <= 16384 && number > 0);
        QString row = QString::number(number);
        for (QStringView c : cells)
            row += u'\x1f' + c.toString();
        rows.append(row);
    });
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const QByteArray bytes =
        workbook(nul < 0 ? input : input.left(nul), nul < 0 ? QByteArray() : input.mid(nul + 1), nul >= 0);
    std::optional<QString> error, again;
    const QStringList rows = readRows(bytes, error);
    check(!error || error->startsWith(QStringLiteral("这个 XLSX 文件")));
    check(readRows(bytes, again) == rows && again == error);

    // The workbook as a file, as the import reads it; the file goes when the run ends.
    static const struct WorkbookFile
    {
        QString path = QDir::temp().filePath(QStringLiteral("fuzz_xlsx_%1.xlsx").arg(::getpid()));
        ~WorkbookFile() { QFile::remove(path); }
    } workbookFile;
    const QString& path = workbookFile.path;
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    file.close();
    checkBillRead(readBillFile(path));
    return 0;
}
