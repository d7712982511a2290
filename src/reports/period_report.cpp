/*
 * Builds the text of a month, quarter or year report from the ledger, and picks the same records
 * as table positions for other uses. BuildPeriodReport turns the check boxes into sides and
 * updates the quarter months kept in the shared state. A Selection then matches each record's date
 * text, read as year at characters 1–4 and month at 5–6. appendBlock writes each chosen record
 * through a ReportWriter, which picks line ends by layout, and the totals close the report.
 * periodPositions repeats the same selection without text, so it needs the quarter months the last
 * report left in the state.
 */
#include "reports/period_report.h"

using namespace Qt::StringLiterals;

namespace {

struct KindWords
{
    QString titleBoth, titleIncome, titleExpense;
    QString incomeTotal, expenseTotal;
};

// Any kind other than Month or Quarter gets the year words. Each title and total label is appended
// directly after the key as typed.
const KindWords& wordsOf(PeriodKind kind)
{
    static const KindWords month{u"月份个人理财情况统计"_s, u"月份个人理财收入情况统计"_s,
                                 u"月份个人理财支出情况统计"_s, u"月份总收入金额："_s, u"月份总支出金额："_s};
    static const KindWords quarter{u"个人理财情况统计"_s, u"个人理财收入情况统计"_s, u"个人理财支出情况统计"_s,
                                   u"总收入金额："_s, u"总支出金额："_s};
    static const KindWords year{u"年个人理财情况统计"_s, u"年个人理财收入情况统计"_s, u"年个人理财支出情况统计"_s,
                                u"年总收入金额："_s, u"年总支出金额："_s};
    switch (kind) {
    case PeriodKind::Month:
        return month;
    case PeriodKind::Quarter:
        return quarter;
    case PeriodKind::Year:
        break;
    }
    return year;
}

struct SideWords
{
    QString header, date, amount, category, description;
};

const SideWords& wordsOf(Side side)
{
    static const SideWords income{u"收入情况明细表："_s, u"收入日期："_s, u"收入金额："_s, u"收入类别："_s,
                                  u"收入说明："_s};
    static const SideWords expense{u"支出情况明细表："_s, u"支出日期："_s, u"支出金额："_s, u"支出类别："_s,
                                   u"支出说明："_s};
    return side == Side::Income ? income : expense;
}

// Forty-five hyphens close each record's five lines.
const QString kSeparator = QString(45, u'-');

// Writes the report's lines with the line ends of the layout.
class ReportWriter
{
public:
    // Keeps a reference to the output string, so the writer must not outlive it.
    ReportWriter(QString& out, ReportLayout layout) : m_out(out), m_box(layout == ReportLayout::Box) {}

    QString& out() { return m_out; }
    // Ends a line inside a paragraph.
    void endLine()
    {
        if (m_box)
            m_out += QChar(QChar::LineSeparator);
        else
            m_out += u"\r\n";
    }
    // Ends a record's separator line: in a box every kRecordsPerParagraph-th record
    // closes its paragraph.
    void endRecord()
    {
        // In a box with kRecordsPerParagraph 5, records 5, 10 and 15 end with LF and the others
        // with U+2028. In Text layout the counter is never incremented, because the && stops at
        // m_box.
        if (m_box && ++m_records % kRecordsPerParagraph == 0)
            m_out += u'\n';
        else
            endLine();
    }
    // Ends the last line of the report.
    void endLast()
    {
        if (m_box)
            m_out += u'\n';
        else
            m_out += u"\r\n";
    }

private:
    QString& m_out;
    bool m_box;
    int m_records = 0;
};

// Sets the quarter months from a quarter name; any other text leaves them as they were.
void takeQuarter(const QString& key, std::array<QString, 3>& months)
{
    static const QString names[] = {u"一季度"_s, u"二季度"_s, u"三季度"_s, u"四季度"_s};
    for (int q = 0; q < 4; ++q) {
        if (key == names[q]) {
            for (int m = 0; m < 3; ++m)
                months[size_t(m)] = QString::number(q * 3 + m + 1).rightJustified(2, u'0');
            return;
        }
    }
}

// Holds references to the key and the quarter months, so both must outlive the Selection.
class Selection
{
public:
    Selection(PeriodKind kind, const QString& key, const std::array<QString, 3>& quarterMonths)
        : m_kind(kind), m_key(key), m_quarter(quarterMonths)
    {
    }

    bool matches(QStringView date) const
    {
        switch (m_kind) {
        case PeriodKind::Month:
            // Compares characters 5–6 exactly, so a month key must be typed as two characters,
            // such as 03. A date shorter than five characters gives an empty part.
            return textPart(date, 5, 2) == m_key;
        case PeriodKind::Quarter: {
            const QStringView month = textPart(date, 5, 2);
            return month == m_quarter[0] || month == m_quarter[1] || month == m_quarter[2];
        }
        case PeriodKind::Year:
            break;
        }
        // A year report compares characters 1–4 with the key.
        return textPart(date, 1, 4) == m_key;
    }

private:
    PeriodKind m_kind;
    const QString& m_key;
    const std::array<QString, 3>& m_quarter;
};

// The block of one side: its header line and five lines for each record of the period.
// A field's text as part of one line of the report. A field holds no LF, but a lone CR
// read from a file would end the line in the report box and in a saved report: it reads
// as a space, as in the entry screens' single-line fields.
QString oneLine(const QString& field)
{
    // A field without CR is returned unchanged and is not copied.
    if (!field.contains(u'\r'))
        return field;
    QString line = field;
    line.replace(u'\r', u' ');
    return line;
}

// Returns the sum of the listed amounts.
qint64 appendBlock(ReportWriter& writer, const RecordTable& table, Side side, const Selection& selection)
{
    const SideWords& w = wordsOf(side);
    QString& out = writer.out();
    out += w.header;
    writer.endLine();
    qint64 sum = 0;
    const int count = table.count();
    for (int i = 0; i < count; ++i) {
        const QString date = table.date(i);
        if (!selection.matches(date))
            continue;
        // Amounts are 32-bit but the sum is 64-bit, so many large amounts cannot overflow it.
        const std::int32_t amount = table.amount(i);
        sum += amount;
        // The date is matched in its raw form and only cleaned for display. The same 1-based parts
        // then split it into year, month and day.
        const QString shownDate = oneLine(date);
        out += w.date;
        out += textPart(shownDate, 1, 4);
        out += u'年';
        out += textPart(shownDate, 5, 2);
        out += u'月';
        out += textPart(shownDate, 7, 2);
        out += u'日';
        writer.endLine();
        out += w.amount;
        out += QString::number(amount);
        out += u" 元";
        writer.endLine();
        out += w.category;
        out += oneLine(table.category(i));
        writer.endLine();
        out += w.description;
        out += oneLine(table.description(i));
        writer.endLine();
        out += kSeparator;
        writer.endRecord();
    }
    return sum;
}

} // namespace

QStringView textPart(QStringView text, qsizetype from, qsizetype length)
{
    // from counts from 1. For "abcdef" with from 5 and length 4, start is 4 and the length is cut
    // to min(4, 2), giving "ef". from 0 or a start past the end gives an empty view.
    const qsizetype start = from - 1;
    if (start < 0 || start >= text.size())
        return {};
    return text.sliced(start, qMin(length, text.size() - start));
}

namespace {

// Which sides a report of these options lists; nothing when it lists none.
struct ReportSides
{
    bool income = false;
    bool expense = false;
};
std::optional<ReportSides> sidesOf(ReportOptions options)
{
    // Only the value 1 counts as checked. With income 1 and expense 2 (greyed), none of the three
    // cases holds and no sides are returned.
    const bool both = options.income == 1 && options.expense == 1;
    const bool incomeOnly = options.income == 1 && options.expense == 0;
    const bool expenseOnly = options.expense == 1 && options.income == 0;
    if (!both && !incomeOnly && !expenseOnly)
        return std::nullopt;
    return ReportSides{both || incomeOnly, both || expenseOnly};
}

} // namespace

RecordPositions allPositions(const LedgerStore& store)
{
    RecordPositions positions;
    for (Side side : {Side::Income, Side::Expense}) {
        std::vector<int>& list = positions[side];
        // Each side's list holds every position, 0 to count−1, in table order.
        list.resize(size_t(store.table(side).count()));
        for (size_t i = 0; i < list.size(); ++i)
            list[i] = int(i);
    }
    return positions;
}

std::optional<RecordPositions> periodPositions(PeriodKind kind, const QString& key, ReportOptions options,
                                               const LedgerStore& store, const std::array<QString, 3>& quarterMonths)
{
    const std::optional<ReportSides> sides = sidesOf(options);
    if (!sides)
        return std::nullopt;
    // Unlike BuildPeriodReport, this does not call takeQuarter. The caller must pass the months
    // the report stored in its state.
    const Selection selection(kind, key, quarterMonths);
    RecordPositions positions;
    for (Side side : {Side::Income, Side::Expense}) {
        if (side == Side::Income ? !sides->income : !sides->expense)
            continue;
        const RecordTable& table = store.table(side);
        std::vector<int>& list = positions[side];
        const int count = table.count();
        for (int i = 0; i < count; ++i) {
            if (selection.matches(table.date(i)))
                list.push_back(i);
        }
    }
    return positions;
}

std::optional<QString> BuildPeriodReport(PeriodKind kind, const QString& key, ReportOptions options,
                                         const LedgerStore& store, PeriodReportState& state, ReportLayout layout)
{
    const std::optional<ReportSides> sides = sidesOf(options);
    if (!sides)
        return std::nullopt;
    const bool withIncome = sides->income;
    const bool withExpense = sides->expense;
    const bool both = withIncome && withExpense;

    // Runs before the Selection is built, so a recognised quarter name takes effect in this
    // report. Any other key leaves the previous months in place.
    if (kind == PeriodKind::Quarter)
        takeQuarter(key, state.quarterMonths);
    // Only the included sides are reset; a side that is left out keeps its total from the last
    // report.
    if (withIncome)
        state.incomeTotal = 0;
    if (withExpense)
        state.expenseTotal = 0;

    const KindWords& words = wordsOf(kind);
    const Selection selection(kind, key, state.quarterMonths);
    QString out;
    ReportWriter writer(out, layout);
    out += key;
    out += both ? words.titleBoth : withIncome ? words.titleIncome : words.titleExpense;
    // The title line is followed by one empty line.
    writer.endLine();
    writer.endLine();
    if (withIncome)
        state.incomeTotal = appendBlock(writer, store.table(Side::Income), Side::Income, selection);
    if (withExpense)
        state.expenseTotal = appendBlock(writer, store.table(Side::Expense), Side::Expense, selection);
    if (withIncome) {
        out += key + words.incomeTotal + QString::number(state.incomeTotal) + u'元';
        // When both sides are listed, the income total ends with a plain line end. The expense
        // total then ends the report, so only one final end is written.
        if (withExpense)
            writer.endLine();
        else
            writer.endLast();
    }
    if (withExpense) {
        out += key + words.expenseTotal + QString::number(state.expenseTotal) + u'元';
        writer.endLast();
    }
    return out;
}
