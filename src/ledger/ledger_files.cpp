/*
 * Names the ledger's four files, maps each side to its files, finds a login's ledger directory,
 * and reads and writes category files. parseCategoryBytes keeps each category's raw bytes beside
 * its GBK-decoded text. categoryFileBytes later matches the edited list against those texts by
 * position, so an unchanged category is written back byte for byte and only a changed one is
 * encoded again.
 */
#include "ledger/ledger_files.h"

#include "base/gbk.h"
#include "base/text_lines.h"
#include "ledger/file_encoding.h"
#include "ledger/line_scanner.h"

#include <QDir>

#include <vector>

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

CategorySource parseCategoryBytes(const QByteArray& bytes)
{
    struct Span
    {
        qsizetype start;
        qsizetype end;
    };
    std::vector<Span> spans;
    EntryLines entryLines;
    forEachLine(bytes, [&](qsizetype start, qsizetype end) {
        spans.push_back({start, end});
        entryLines.add(start == end);
    });
    // EntryLines receives whether each line is empty, and its count decides how many leading lines
    // are categories; the spans after them are dropped.
    const qsizetype lineCount = entryLines.count(1);
    CategorySource source;
    source.texts.reserve(lineCount);
    source.bytes.reserve(lineCount);
    for (qsizetype i = 0; i < lineCount; ++i) {
        const Span& span = spans[size_t(i)];
        source.bytes.append(bytes.mid(span.start, span.end - span.start));
        source.texts.append(gbk::decode(source.bytes.constLast()));
    }
    return source;
}

std::optional<QString> categoryFileBytes(const QStringList& categories, const CategorySource& source, QByteArray& bytes)
{
    bytes.clear();
    for (qsizetype i = 0; i < categories.size(); ++i) {
        // A category is compared only with the text read at its own index, so one that differs
        // there goes through encodeField even if its text occurs elsewhere.
        if (i < source.texts.size() && categories[i] == source.texts[i]) {
            bytes += source.bytes[i];
        } else {
            QByteArray line;
            if (auto problem = encodeField(categories[i], u"类别"_s, line))
                return problem;
            bytes += line;
        }
        bytes += "\r\n";
    }
    // For categories A and B the file is A CR LF B CR LF CR LF.
    bytes += "\r\n";
    return std::nullopt;
}

QString categoryFileText(const QStringList& categories)
{
    QString text;
    for (const QString& c : categories)
        text += c + lines::crlf;
    text += lines::crlf;
    return text;
}
