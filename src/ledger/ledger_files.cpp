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

// The number of lines that carry entries. The two closing empty lines of a well-formed
// text (groupSize lines an entry, then two more) are not entries; in any other text
// every trailing empty line is dropped, so a hand-edited file loses nothing typed.
qsizetype entryLineCount(QStringView text, int groupSize)
{
    if (text.isEmpty())
        return 0;
    qsizetype lineCount = 1;
    const char16_t* data = text.utf16();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (data[i] == u'\r' && data[i + 1] == u'\n') {
            ++lineCount;
            ++i;
        }
    }
    const bool closed = text == lines::crlf || text.endsWith(u"\r\n\r\n");
    if (closed && (lineCount - 2) % groupSize == 0)
        return lineCount - 2;
    qsizetype trailing = 0;
    QStringView rest = text;
    while (rest.endsWith(lines::crlf)) {
        rest.chop(2);
        ++trailing;
    }
    return rest.isEmpty() ? 0 : lineCount - trailing;
}

// Walks the lines of a text one at a time, without building a list of them.
class LineCursor
{
public:
    explicit LineCursor(QStringView text) : m_text(text) {}
    QStringView next()
    {
        const char16_t* data = m_text.utf16();
        const qsizetype n = m_text.size();
        const qsizetype start = m_pos;
        for (qsizetype i = start; i + 1 < n; ++i) {
            if (data[i] == u'\r' && data[i + 1] == u'\n') {
                m_pos = i + 2;
                return m_text.mid(start, i - start);
            }
        }
        m_pos = n;
        return m_text.mid(start);
    }

private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::vector<Record> parseRecordText(QStringView text)
{
    const qsizetype lineCount = entryLineCount(text, 4);
    std::vector<Record> records(static_cast<size_t>((lineCount + 3) / 4));
    LineCursor cursor(text);
    for (qsizetype i = 0; i < lineCount; ++i) {
        Record& rec = records[static_cast<size_t>(i / 4)];
        const QStringView line = cursor.next();
        switch (i % 4) {
        case 0:
            rec.date = line.toString();
            break;
        case 1:
            rec.amount = amountFromLine(line);
            break;
        case 2:
            rec.category = line.toString();
            break;
        default:
            rec.description = line.toString();
            break;
        }
    }
    return records;
}

QStringList parseCategoryText(QStringView text)
{
    const qsizetype lineCount = entryLineCount(text, 1);
    QStringList result;
    result.reserve(lineCount);
    LineCursor cursor(text);
    for (qsizetype i = 0; i < lineCount; ++i)
        result.append(cursor.next().toString());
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
