#include "ledger/ledger_files.h"

#include "base/file_replace.h"
#include "base/gbk.h"
#include "base/numeric_value.h"
#include "base/text_lines.h"

#include <QDir>

using namespace Qt::StringLiterals;

QString ledgerFileName(LedgerFile file)
{
    switch (file) {
    case LedgerFile::Income:
        return u"sz.ini"_s;
    case LedgerFile::Expense:
        return u"zc.ini"_s;
    case LedgerFile::IncomeCategories:
        return u"szlb.ini"_s;
    case LedgerFile::ExpenseCategories:
        return u"zclb.ini"_s;
    }
    return {};
}

LedgerFile recordFileOf(Side side)
{
    return side == Side::Income ? LedgerFile::Income : LedgerFile::Expense;
}

LedgerFile categoryFileOf(Side side)
{
    return side == Side::Income ? LedgerFile::IncomeCategories : LedgerFile::ExpenseCategories;
}

QString LedgerDirectory(const QString& programDir, const QString& loginNameField, const QString& slotText)
{
    if (loginNameField == u"user")
        return programDir;
    return QDir(QDir(programDir).filePath(u"user"_s)).filePath(u"user"_s + slotText);
}

namespace {

// The lines that carry entries: the two closing empty lines of a well-formed text are
// removed; otherwise every trailing empty line is.
QList<QStringView> entryLines(QStringView text, int groupSize)
{
    QList<QStringView> all = lines::split(text);
    const qsizetype n = all.size();
    if (n >= 2 && all[n - 1].isEmpty() && all[n - 2].isEmpty() && (n - 2) % groupSize == 0) {
        all.resize(n - 2);
        return all;
    }
    while (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    return all;
}

} // namespace

std::vector<Record> parseRecordText(QStringView text)
{
    if (text.isEmpty())
        return {};
    const QList<QStringView> lns = entryLines(text, 4);
    const qsizetype count = (lns.size() + 3) / 4;
    std::vector<Record> records(static_cast<size_t>(count));
    for (qsizetype r = 0; r < count; ++r) {
        Record& rec = records[size_t(r)];
        const qsizetype base = r * 4;
        rec.date = lns[base].toString();
        if (base + 1 < lns.size())
            rec.amount = amountFromLine(lns[base + 1]);
        if (base + 2 < lns.size())
            rec.category = lns[base + 2].toString();
        if (base + 3 < lns.size())
            rec.description = lns[base + 3].toString();
    }
    return records;
}

QStringList parseCategoryText(QStringView text)
{
    QStringList result;
    if (text.isEmpty())
        return result;
    const QList<QStringView> lns = entryLines(text, 1);
    result.reserve(lns.size());
    for (QStringView line : lns)
        result.append(line.toString());
    return result;
}

QString recordFileText(const std::vector<Record>& records)
{
    qsizetype size = 2;
    for (const Record& r : records)
        size += r.date.size() + r.category.size() + r.description.size() + 20;
    QString text;
    text.reserve(size);
    for (const Record& r : records) {
        text += r.date;
        text += lines::crlf;
        text += QString::number(r.amount);
        text += lines::crlf;
        text += r.category;
        text += lines::crlf;
        text += r.description;
        text += lines::crlf;
    }
    text += lines::crlf;
    return text;
}

QString categoryFileText(const QStringList& categories)
{
    QString text;
    for (const QString& c : categories) {
        text += c;
        text += lines::crlf;
    }
    text += lines::crlf;
    return text;
}

std::optional<QString> writeLedgerText(const QString& path, const QString& text)
{
    const std::optional<QByteArray> bytes = gbk::encode(text);
    if (!bytes)
        return gbk::checkEncodable({text}).value_or(u"文本无法以GBK编码保存"_s);
    return replaceFile(path, *bytes);
}
