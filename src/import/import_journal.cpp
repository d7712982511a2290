/*
 * Keeps the record of an import in progress as a text file in the ledger folder, and uses it to
 * complete that import after an interruption. toBytes writes the file as UTF-8 lines: a header,
 * one head line per side followed by that side's rows, the number and category entries, and an end
 * line giving the line count. fromBytes accepts only text that matches this layout exactly.
 * finishImportJournal parses the file and appends any rows a side lacks, saving that side. It then
 * saves the import memory's numbers and categories and removes the journal last, so any earlier
 * failure leaves the journal for a later attempt.
 */
#include "import/import_journal.h"

#include "base/file_replace.h"
#include "import/bill_import.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString kHeader = u"Tallumo 导入日志 1"_s;
const QString kSideNames[2] = {u"收入"_s, u"支出"_s};
const QString kNumber = u"单号"_s;
const QString kChoice = u"类别"_s;
const QString kEnd = u"完"_s;

// A field on a line: backslash, tab, CR and LF written as \\ \t \r \n (each character
// and the letter after its backslash).
constexpr std::pair<char16_t, char16_t> kEscapes[] = {{u'\\', u'\\'}, {u'\t', u't'}, {u'\r', u'r'}, {u'\n', u'n'}};

// Example: the three characters a, tab, b become the four characters a, backslash, t, b.
// Characters outside kEscapes are copied unchanged.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const auto e = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                    [c](const auto& pair) { return pair.first == c.unicode(); });
        if (e == std::end(kEscapes)) {
            out += c;
        } else {
            out += u'\\';
            out += QChar(e->second);
        }
    }
    return out;
}

std::optional<QString> unescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end of the text has no letter after it, so the field is
        // rejected.
        if (++i == text.size())
            return std::nullopt;
        const char16_t letter = text[i].unicode();
        const auto e = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                    [letter](const auto& pair) { return pair.second == letter; });
        // Only the four letters in kEscapes may follow a backslash; any other, such as x, rejects
        // the field.
        if (e == std::end(kEscapes))
            return std::nullopt;
        out += QChar(e->first);
    }
    return out;
}

QString journalPath(const QString& ledgerDir)
{
    return QDir(ledgerDir).filePath(ImportJournal::fileName());
}

// Whether the side's records from position `from` on are the journal's rows.
bool holdsAt(const RecordTable& table, int from, const std::vector<Record>& records)
{
    const int n = int(records.size());
    // A negative start, or rows that would run past the table's end, cannot match.
    if (from < 0 || from + n > table.count())
        return false;
    for (int k = 0; k < n; ++k) {
        if (table.record(from + k) != records[size_t(k)])
            return false;
    }
    return true;
}

} // namespace

QByteArray ImportJournal::toBytes() const
{
    QString text = kHeader + u'\n';
    int lines = 1;
    for (int s = 0; s < 2; ++s) {
        const SideRows& side = sides[s];
        // A head line has the side's name, its record count before the import, and the number of
        // rows that follow it.
        text += u"%1\t%2\t%3\n"_s.arg(kSideNames[s]).arg(side.before).arg(side.records.size());
        ++lines;
        for (const Record& r : side.records) {
            text += escaped(r.date) + u'\t' + QString::number(r.amount) + u'\t' + escaped(r.category) + u'\t' +
                    escaped(r.description) + u'\n';
            ++lines;
        }
    }
    for (const QString& n : numbers) {
        text += kNumber + u'\t' + escaped(n) + u'\n';
        ++lines;
    }
    for (const QString& c : choices) {
        text += kChoice + u'\t' + escaped(c) + u'\n';
        ++lines;
    }
    // Every line before this one is counted, including the header. With two empty sides and no
    // entries that makes 3, so the end line reads 完, tab, 3.
    text += u"%1\t%2\n"_s.arg(kEnd).arg(lines);
    return text.toUtf8();
}

std::optional<ImportJournal> ImportJournal::fromBytes(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    // The text must end in a newline; chopping it off keeps split from producing an empty last
    // element.
    if (!text.endsWith(u'\n'))
        return std::nullopt;
    const QList<QStringView> lines = QStringView(text).chopped(1).split(u'\n');
    // Four lines is the smallest journal: the header, two head lines and the end line.
    if (lines.size() < 4 || lines.first() != kHeader)
        return std::nullopt;
    ImportJournal journal;
    qsizetype i = 1;
    for (int s = 0; s < 2; ++s) {
        const QList<QStringView> head = lines[i++].split(u'\t');
        bool beforeOk = false, countOk = false;
        if (head.size() != 3 || head[0] != kSideNames[s])
            return std::nullopt;
        journal.sides[s].before = head[1].toInt(&beforeOk);
        const int count = head[2].toInt(&countOk);
        // A negative or unreadable count fails here. A count larger than the lines left also
        // fails, before anything is reserved for it.
        if (!beforeOk || !countOk || journal.sides[s].before < 0 || count < 0 || count > lines.size() - i)
            return std::nullopt;
        journal.sides[s].records.reserve(size_t(count));
        for (int k = 0; k < count; ++k) {
            const QList<QStringView> f = lines[i++].split(u'\t');
            if (f.size() != 4)
                return std::nullopt;
            bool amountOk = false;
            const int amount = f[1].toInt(&amountOk);
            const auto date = unescaped(f[0]), category = unescaped(f[2]), description = unescaped(f[3]);
            if (!amountOk || !date || !category || !description)
                return std::nullopt;
            journal.sides[s].records.push_back({*date, amount, *category, *description});
        }
    }
    // The last line is left for the end-line check below; every line between must be a number or
    // category entry.
    for (; i < lines.size() - 1; ++i) {
        const qsizetype tab = lines[i].indexOf(u'\t');
        // A line with no tab has no value and rejects the whole journal.
        const auto value = tab < 0 ? std::nullopt : unescaped(lines[i].mid(tab + 1));
        if (!value)
            return std::nullopt;
        if (lines[i].left(tab) == kNumber)
            journal.numbers.append(*value);
        else if (lines[i].left(tab) == kChoice)
            journal.choices.append(*value);
        else
            return std::nullopt;
    }
    // The last line counts the lines before it: a journal is whole or it is no journal.
    if (lines.last() != u"%1\t%2"_s.arg(kEnd).arg(lines.size() - 1))
        return std::nullopt;
    return journal;
}

std::optional<QString> writeImportJournal(const QString& ledgerDir, const ImportJournal& journal)
{
    return replaceFile(journalPath(ledgerDir), journal.toBytes());
}

std::optional<QString> removeImportJournal(const QString& ledgerDir)
{
    const QString path = journalPath(ledgerDir);
    QFile file(path);
    // QFileInfo follows links, so a link whose target is gone would look absent. Checking
    // isSymLink means such a link is still removed.
    if (!QFileInfo(path).isSymLink() && !file.exists())
        return std::nullopt;
    // errno is cleared so that the error text reports the failure of this remove call.
    errno = 0;
    if (file.remove())
        return std::nullopt;
    return fileErrorText(u"导入日志无法删除"_s, path, errno, file.errorString());
}

JournalFinish finishImportJournal(const QString& ledgerDir, LedgerStore& store, const SaveSideFn& save)
{
    JournalFinish out;
    const QString path = journalPath(ledgerDir);
    // Same link rule as removeImportJournal: with no journal, found stays false and nothing is
    // done.
    if (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path))
        return out;
    out.found = true;
    const QString stays = u"上次确认导入账单时程序中断了，这次导入还没有补全，为避免重复记账，现在不能导入账单。\n\n"_s;
    const FileRead read = readWholeFile(path);
    if (read.error) {
        out.error = stays + *read.error;
        return out;
    }
    const std::optional<ImportJournal> journal = ImportJournal::fromBytes(read.bytes);
    if (!journal) {
        out.error = stays + u"导入日志已损坏：%1\n请检查这个文件，确认后删除它。"_s.arg(path);
        return out;
    }
    ImportMemory memory;
    if (auto error = ImportMemory::load(ledgerDir, memory)) {
        out.error = stays + *error;
        return out;
    }

    // rows holds the journal's row counts for the message, while out.added counts only the rows
    // actually appended.
    int rows[2] = {0, 0};
    for (Side side : {Side::Income, Side::Expense}) {
        const ImportJournal::SideRows& want = journal->sides[int(side)];
        const int n = int(want.records.size());
        rows[int(side)] = n;
        RecordTable& table = store.table(side);
        // Example: before 10, three rows and a count of 13 match at position 10. A count of 15
        // whose last three records are those rows also matches, so nothing is added twice.
        if (n == 0 || holdsAt(table, want.before, want.records) || holdsAt(table, table.count() - n, want.records))
            continue;
        if (table.count() + n > kLedgerSlots) {
            out.error = stays + u"%1记录最多 %2 笔，账本放不下这些行。"_s.arg(kSideNames[int(side)]).arg(kLedgerSlots);
            return out;
        }
        int appended = 0;
        std::optional<QString> problem;
        for (const Record& r : want.records) {
            // appendRecord returns a reason on failure; appending stops at that row.
            if ((problem = table.appendRecord(r)))
                break;
            ++appended;
        }
        if (!problem)
            problem = save(side);
        // Rows appended to this side are taken back out of the table. A side handled earlier keeps
        // its saved rows, and on the next attempt its holdsAt check finds them.
        if (problem) {
            for (int k = 0; k < appended; ++k)
                table.removeLast();
            out.error = stays + *problem;
            return out;
        }
        out.added[int(side)] = n;
    }

    // Numbers are learned even when both sides already held their rows.
    for (const QString& n : journal->numbers)
        memory.addNumber(n);
    QStringList warnings;
    // A failure here keeps the journal, so a later attempt repeats this step without adding
    // records again.
    if (auto error = memory.saveNumbers(ledgerDir)) {
        out.error = stays + u"记录已补全，但已导入单号的文件没有写成：\n%1"_s.arg(*error);
        return out;
    }
    // Each choice splits on tabs into three fields. A first field other than 收入 counts as expense,
    // and a choice with any other field count is skipped.
    if (!journal->choices.isEmpty()) {
        for (const QString& c : journal->choices) {
            const QStringList parts = c.split(u'\t');
            if (parts.size() == 3)
                memory.setCategory(parts[0] == u"收入"_s ? Side::Income : Side::Expense, parts[1], parts[2]);
        }
        // Failing to save categories only adds a warning; the import still counts as finished.
        if (auto error = memory.saveCategories(ledgerDir))
            warnings.append(u"这次选的类别没有记住：\n%1"_s.arg(*error));
    }
    // A journal that cannot be removed is reported as a warning, after all the ledger changes have
    // been made.
    if (auto error = removeImportJournal(ledgerDir))
        warnings.append(*error);

    out.message = u"上次确认导入账单时程序中断了，现已补全那次导入：\n"
                  u"收入 %1 笔（补记 %2 笔），支出 %3 笔（补记 %4 笔），已在账本中的不再重复记入；"
                  u"这些行的单号已记住，再导入同一份账单不会重复。"_s.arg(rows[0])
                      .arg(out.added[0])
                      .arg(rows[1])
                      .arg(out.added[1]);
    if (!warnings.isEmpty())
        out.message += u"\n\n"_s + warnings.join(u"\n\n"_s);
    return out;
}
