#include "import/bill_import.h"

#include "base/file_replace.h"
#include "base/gbk.h"

#include <QDir>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The exact amount at the end of a description.
QString exactAmount(qint64 fen)
{
    return fenText(fen);
}

QString sideKey(Side side, QStringView billCategory)
{
    QString key = side == Side::Income ? u"收入\t"_s : u"支出\t"_s;
    key += billCategory;
    return key;
}

// The lines of a memory file: one entry a line, UTF-8, empty lines ignored.
std::optional<QString> readLines(const QString& path, QStringList& lines)
{
    const FileRead read = readWholeFile(path);
    if (read.error)
        return read.error;
    QString text = QString::fromUtf8(read.bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines.append(line.toString());
    }
    return std::nullopt;
}

std::optional<QString> writeLines(const QString& path, QStringList lines)
{
    lines.sort();
    QByteArray bytes;
    for (const QString& line : std::as_const(lines)) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return replaceFile(path, bytes);
}

QString cleanForLedger(const QString& text, bool* replaced)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
    // Nearly every text is GBK already: one encode says so. Otherwise each character is
    // tried alone, a surrogate pair as one.
    if (!gbk::encode(out)) {
        QString kept;
        kept.reserve(out.size());
        for (qsizetype i = 0; i < out.size(); ++i) {
            const qsizetype len = out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate() ? 2 : 1;
            const QStringView piece = QStringView(out).mid(i, len);
            if (gbk::encode(piece)) {
                kept.append(piece);
            } else {
                kept.append(u'?');
                if (replaced)
                    *replaced = true;
            }
            i += len - 1;
        }
        out = kept;
    }
    return out.simplified();
}

} // namespace

std::optional<QString> ImportMemory::load(const QString& ledgerDir, ImportMemory& memory)
{
    memory = ImportMemory();
    QStringList numbers;
    if (auto error = readLines(QDir(ledgerDir).filePath(numbersFileName()), numbers))
        return u"已导入单号的文件无法读取，为避免重复导入，现在不能导入：\n%1"_s.arg(*error);
    for (const QString& n : std::as_const(numbers))
        memory.m_numbers.insert(n.trimmed());
    QStringList categories;
    if (auto error = readLines(QDir(ledgerDir).filePath(categoriesFileName()), categories))
        return u"导入类别的文件无法读取：\n%1"_s.arg(*error);
    for (const QString& line : std::as_const(categories)) {
        const QStringList parts = line.split(u'\t');
        if (parts.size() == 3)
            memory.m_categories.insert(parts[0] + u'\t' + parts[1], parts[2]);
    }
    return std::nullopt;
}

namespace {

const QString kDeducted = u"已扣退款"_s;

QString merchantEntry(QStringView merchant)
{
    QString entry = kDeducted + u"\t商户\t"_s;
    entry += merchant;
    return entry;
}

QString counterpartyEntry(bool paymentHadMerchant, QStringView counterparty, qint64 fen)
{
    QString entry = kDeducted + (paymentHadMerchant ? u"\t对方1\t"_s : u"\t对方0\t"_s);
    entry += counterparty;
    entry += u'\t';
    entry += QString::number(fen);
    return entry;
}

} // namespace

QStringList ImportMemory::deductionEntries(const BillRow& payment)
{
    if (payment.refundFen <= 0 || payment.refund)
        return {};
    QStringList entries;
    if (!payment.merchantOrder().isEmpty())
        entries.append(merchantEntry(payment.merchantOrder()));
    entries.append(counterpartyEntry(!payment.merchantOrder().isEmpty(), payment.counterparty(), payment.refundFen));
    return entries;
}

bool ImportMemory::hasDeduction(const BillRow& refund) const
{
    // By the merchant order number where both rows carry one, else by counterparty and amount.
    if (!refund.merchantOrder().isEmpty() && hasNumber(merchantEntry(refund.merchantOrder())))
        return true;
    if (hasNumber(counterpartyEntry(false, refund.counterparty(), refund.grossFen)))
        return true;
    return refund.merchantOrder().isEmpty() &&
           hasNumber(counterpartyEntry(true, refund.counterparty(), refund.grossFen));
}

std::optional<QString> ImportMemory::category(Side side, QStringView billCategory) const
{
    const auto it = m_categories.constFind(sideKey(side, billCategory));
    if (it == m_categories.cend())
        return std::nullopt;
    return *it;
}

void ImportMemory::setCategory(Side side, const QString& billCategory, const QString& category)
{
    m_categories.insert(sideKey(side, billCategory), category);
}

std::optional<QString> ImportMemory::saveNumbers(const QString& ledgerDir) const
{
    return writeLines(QDir(ledgerDir).filePath(numbersFileName()), QStringList(m_numbers.cbegin(), m_numbers.cend()));
}

std::optional<QString> ImportMemory::saveCategories(const QString& ledgerDir) const
{
    QStringList lines;
    for (auto it = m_categories.cbegin(); it != m_categories.cend(); ++it)
        lines.append(it.key() + u'\t' + it.value());
    return writeLines(QDir(ledgerDir).filePath(categoriesFileName()), lines);
}

QString ImportRow::stateText() const
{
    switch (state) {
    case RowState::New: {
        QString text = u"新"_s;
        if (bill.refundFen > 0)
            text += u"（部分退款 %1，按 %2 导入）"_s.arg(exactAmount(bill.refundFen), exactAmount(bill.fen));
        if (replacedCharacters)
            text += u"（说明中有不能保存的字符，已换成“?”）"_s;
        return text;
    }
    case RowState::AlreadyImported:
        return u"已导入"_s;
    case RowState::Skipped:
        return reason;
    }
    return {};
}

namespace {

// Characters GBK holds, told without asking the codec: printable ASCII, the CJK
// ideographs of U+4E00 to U+9FA5, full-width forms and the yen sign, CJK punctuation.
bool surelyGbk(char16_t u)
{
    return (u >= 0x20 && u < 0x7F) || (u >= 0x4E00 && u <= 0x9FA5) || (u >= 0xFF01 && u <= 0xFF5E) || u == 0xFFE5 ||
           (u >= 0x3000 && u <= 0x3002) || (u >= 0x3008 && u <= 0x3011);
}

} // namespace

QString importDescription(const BillRow& row, bool* replaced, const QString& note)
{
    if (replaced)
        *replaced = false;
    const QString amount = exactAmount(row.fen);
    QStringView parts[3] = {row.counterparty(), QStringView(), note};
    if (!row.goods().isEmpty() && row.goods() != row.counterparty())
        parts[1] = row.goods();
    // Nearly every description is of characters GBK surely holds: control characters
    // become spaces and runs of spaces one, in one pass into the text kept. Any other
    // character leaves it to cleanForLedger, which tries each against GBK.
    QString text(row.counterparty().size() + row.goods().size() + note.size() + amount.size() + 3, Qt::Uninitialized);
    QChar* out = text.data();
    QChar* const begin = out;
    bool space = false;
    bool plain = true;
    for (const QStringView part : parts) {
        if (part.isEmpty())
            continue;
        space = out != begin; // the parts are joined by a space
        for (QChar c : part) {
            const char16_t u = c.unicode();
            if (u < 0x20 || u == 0x7F) {
                space = out != begin;
                continue;
            }
            if (!surelyGbk(u)) {
                plain = false;
                break;
            }
            if (isBlank(c)) {
                space = out != begin;
                continue;
            }
            if (space)
                *out++ = u' ';
            space = false;
            *out++ = c;
        }
        if (!plain)
            break;
    }
    if (plain) {
        if (out != begin)
            *out++ = u' ';
        for (QChar c : amount)
            *out++ = c;
        text.truncate(out - begin);
        return text;
    }
    QString joined = row.counterparty().toString();
    if (!parts[1].isEmpty()) {
        if (!joined.isEmpty())
            joined += u' ';
        joined += row.goods();
    }
    if (!note.isEmpty())
        joined += (joined.isEmpty() ? QString() : u" "_s) + note;
    joined = cleanForLedger(joined, replaced);
    return (joined.isEmpty() ? QString() : joined + u' ') + amount;
}

QString oneLineText(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
    return out.simplified();
}

std::vector<std::int32_t> roundCarrying(const std::vector<qint64>& fen)
{
    std::vector<std::int32_t> yuan;
    yuan.reserve(fen.size());
    qint64 sum = 0;
    qint64 roundedBefore = 0;
    for (qint64 f : fen) {
        sum += f;
        const qint64 rounded = (sum + 50) / 100;
        yuan.push_back(std::int32_t(rounded - roundedBefore));
        roundedBefore = rounded;
    }
    return yuan;
}

ImportPlan::ImportPlan(Bill bill, const LedgerStore& store, const ImportMemory& memory) : m_format(bill.format)
{
    // The order they are added in: by payment time (bills list the newest first), rows
    // without a time last. The positions are sorted by the time as a number (fourteen
    // digits), so each row is moved once and no row's text is touched while sorting.
    std::vector<std::pair<qint64, int>> order(bill.rows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        const qint64 time = bill.rows[i].time;
        order[i] = {time == 0 ? std::numeric_limits<qint64>::max() : time, int(i)};
    }
    std::stable_sort(order.begin(), order.end(), [](const std::pair<qint64, int>& a, const std::pair<qint64, int>& b) {
        return a.first < b.first;
    });
    const PerSide<QSet<QString>> categorySets{
        QSet<QString>(store.categories(Side::Income).cbegin(), store.categories(Side::Income).cend()),
        QSet<QString>(store.categories(Side::Expense).cbegin(), store.categories(Side::Expense).cend())};
    // The category each bill category of a side gets, found once per bill category.
    PerSide<QHash<QStringView, QString>> categoryOf;
    auto categoryFor = [&](Side side, QStringView billCategory) -> const QString& {
        QHash<QStringView, QString>& found = categoryOf[side];
        if (auto it = found.constFind(billCategory); it != found.cend())
            return *it;
        const QSet<QString>& inList = categorySets[side];
        QString category;
        if (!billCategory.isEmpty() && inList.contains(billCategory.toString()))
            category = billCategory.toString();
        else if (auto remembered = memory.category(side, billCategory); remembered && inList.contains(*remembered))
            category = *remembered;
        else
            category = store.categories(side).value(0);
        return *found.insert(billCategory, std::move(category));
    };
    // What a row that comes in as it stands gets, whatever its place: its description and
    // category, made in the file's order, where its texts lie one after another (in time
    // order they would be read from all over a large bill's text). A refund's description
    // names its payment and is made below; so is every decision that depends on order.
    // A row whose order number was imported before is that payment, whatever its status
    // says now: it is told here too.
    struct Prepared
    {
        QString description;
        QString category;
        bool replaced = false;
        bool importedBefore = false;
    };
    std::vector<Prepared> prepared(bill.rows.size());
    for (size_t i = 0; i < bill.rows.size(); ++i) {
        const BillRow& b = bill.rows[i];
        prepared[i].importedBefore = !b.orderNumber().isEmpty() && memory.hasNumber(b.orderNumber());
        if (!b.skipReason.isEmpty() || b.refund || prepared[i].importedBefore)
            continue;
        prepared[i].description = importDescription(b, &prepared[i].replaced);
        prepared[i].category = categoryFor(b.side, b.billCategory());
    }
    m_rows.reserve(order.size());
    for (const auto& [time, i] : order) {
        ImportRow& r = m_rows.emplace_back();
        r.bill = std::move(bill.rows[size_t(i)]);
        Prepared& p = prepared[size_t(i)];
        if (p.importedBefore) {
            r.state = RowState::AlreadyImported;
        } else {
            r.reason = r.bill.skipReason;
            r.state = r.bill.skipReason.isEmpty() ? RowState::New : RowState::Skipped;
        }
        r.description = std::move(p.description);
        r.category = std::move(p.category);
        r.replacedCharacters = p.replaced;
    }
    // The rows' texts stay where the bill read them.
    m_texts = std::move(bill.texts);

    qint64 first = 0, last = 0;
    // Order numbers of this bill's rows, as views of its text.
    QSet<QStringView> seen;
    seen.reserve(qsizetype(m_rows.size()));
    // Date and description of each side's records, for rows without an order number;
    // filled only when such a row comes.
    PerSide<std::optional<QSet<QString>>> existing;

    // Refund rows and the payments they give money back for. A payment of this bill that
    // is imported carries its refunds already (it comes in less them): those refund rows
    // are skipped. A refund of a payment imported from an earlier bill, or of one this
    // bill lacks, comes in as income naming what it refunds - unless the earlier import
    // already took it off.
    std::vector<bool> matchedByAmount(m_rows.size(), false);
    // Only payments that name a refund can be one's payment: they are listed once, in
    // order, so a bill of many refunds is not searched through for each.
    std::vector<size_t> refunded;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const ImportRow& p = m_rows[i];
        if (!p.bill.refund && p.bill.side == Side::Expense && p.bill.refundFen > 0)
            refunded.push_back(i);
    }
    auto paymentOf = [&](const ImportRow& refund) -> ImportRow* {
        for (size_t i : refunded) {
            ImportRow& p = m_rows[i];
            if (!p.bill.merchantOrder().isEmpty() && !refund.bill.merchantOrder().isEmpty()) {
                if (p.bill.merchantOrder() == refund.bill.merchantOrder())
                    return &p;
            } else if (!matchedByAmount[i] && p.bill.counterparty() == refund.bill.counterparty() &&
                       p.bill.refundFen == refund.bill.fen) {
                matchedByAmount[i] = true;
                return &p;
            }
        }
        return nullptr;
    };
    // The note of a refund row that comes in; empty when it is skipped (and so marked).
    auto refundNote = [&](ImportRow& refund) -> QString {
        ImportRow* payment = paymentOf(refund);
        const bool paymentImported =
            payment && !payment->bill.orderNumber().isEmpty() && memory.hasNumber(payment->bill.orderNumber());
        if ((payment && !paymentImported) || memory.hasDeduction(refund.bill)) {
            refund.state = RowState::Skipped;
            refund.reason = u"已从原付款中扣除"_s;
            if (payment && !paymentImported && !refund.bill.orderNumber().isEmpty())
                payment->deducted.append(refund.bill.orderNumber().toString());
            return {};
        }
        if (payment) {
            return u"退款（原付款 %1 %2）"_s.arg(payment->bill.date(), exactAmount(payment->bill.grossFen));
        }
        if (!refund.bill.merchantOrder().isEmpty())
            return u"退款（原付款商户单号 %1）"_s.arg(refund.bill.merchantOrder());
        return u"退款"_s;
    };
    for (ImportRow& r : m_rows) {
        if (r.bill.time != 0) {
            if (first == 0 || r.bill.time < first)
                first = r.bill.time;
            last = std::max(last, r.bill.time);
        }
        if (r.state != RowState::New)
            continue;
        const Side side = r.bill.side;
        if (r.bill.refund) {
            const QString note = refundNote(r);
            if (note.isEmpty())
                continue; // skipped: taken off its payment
            r.description = importDescription(r.bill, &r.replacedCharacters, note);
            r.category = categoryFor(side, r.bill.billCategory());
        }
        if (!r.bill.orderNumber().isEmpty()) {
            const qsizetype before = seen.size();
            seen.insert(r.bill.orderNumber());
            if (seen.size() == before) {
                r.state = RowState::Skipped;
                r.reason = u"同一单号在账单中重复"_s;
            }
        } else {
            std::optional<QSet<QString>>& set = existing[side];
            if (!set) {
                set.emplace();
                const RecordTable& t = store.table(side);
                set->reserve(t.count());
                for (int i = 0; i < t.count(); ++i)
                    set->insert(t.date(i) + u'\n' + t.description(i));
            }
            if (set->contains(r.bill.date() + u'\n' + r.description))
                r.state = RowState::AlreadyImported;
        }
        r.checked = r.state == RowState::New;
    }
    if (first != 0) {
        const QString from = QString::number(first / 1000000);
        const QString to = QString::number(last / 1000000);
        m_period = from == to ? from : u"%1 至 %2"_s.arg(from, to);
    }
    round();
}

void ImportPlan::round()
{
    for (Side side : {Side::Income, Side::Expense}) {
        std::vector<qint64> fen;
        std::vector<int> which;
        for (int i = 0; i < size(); ++i) {
            ImportRow& r = m_rows[size_t(i)];
            if (r.bill.side != side)
                continue;
            r.yuan = 0;
            if (r.checked) {
                fen.push_back(r.bill.fen);
                which.push_back(i);
            }
        }
        const std::vector<std::int32_t> yuan = roundCarrying(fen);
        for (size_t k = 0; k < which.size(); ++k)
            m_rows[size_t(which[k])].yuan = yuan[k];
    }
}

void ImportPlan::setChecked(int row, bool checked)
{
    ImportRow& r = m_rows[size_t(row)];
    const bool value = checked && r.state == RowState::New;
    if (r.checked == value)
        return;
    r.checked = value;
    round();
}

std::vector<int> ImportPlan::setCategory(int row, const QString& category, bool wholeGroup)
{
    std::vector<int> changed;
    const ImportRow& picked = m_rows[size_t(row)];
    const Side side = picked.bill.side;
    const QStringView group = picked.bill.billCategory();
    for (int i = 0; i < size(); ++i) {
        ImportRow& r = m_rows[size_t(i)];
        const bool inGroup = i == row || (wholeGroup && !group.isEmpty() && r.state == RowState::New &&
                                          r.bill.side == side && r.bill.billCategory() == group);
        if (!inGroup)
            continue;
        r.categoryChosen = true;
        if (r.category != category) {
            r.category = category;
            changed.push_back(i);
        }
    }
    return changed;
}

SideTotals ImportPlan::totals(Side side) const
{
    SideTotals t;
    for (const ImportRow& r : m_rows) {
        if (r.checked && r.bill.side == side) {
            ++t.count;
            t.fen += r.bill.fen;
            t.yuan += r.yuan;
        }
    }
    return t;
}

int ImportPlan::countIn(RowState state) const
{
    return int(std::count_if(m_rows.cbegin(), m_rows.cend(), [state](const ImportRow& r) { return r.state == state; }));
}

QString ImportPlan::statusText() const
{
    const SideTotals in = totals(Side::Income);
    const SideTotals out = totals(Side::Expense);
    return u"将导入  收入 %1 笔 %2（记 %3 元）   支出 %4 笔 %5（记 %6 元）\n已导入 %7 笔，跳过 %8 笔"_s.arg(in.count)
        .arg(exactAmount(in.fen))
        .arg(in.yuan)
        .arg(out.count)
        .arg(exactAmount(out.fen))
        .arg(out.yuan)
        .arg(countIn(RowState::AlreadyImported))
        .arg(countIn(RowState::Skipped));
}

void ImportPlan::markImported(const std::vector<int>& rows)
{
    for (int i : rows) {
        ImportRow& r = m_rows[size_t(i)];
        r.state = RowState::AlreadyImported;
        r.checked = false;
    }
    round();
}

ImportOutcome commitImport(const ImportPlan& plan, LedgerStore& store, ImportMemory& memory, const QString& ledgerDir,
                           const SaveSideFn& save)
{
    ImportOutcome out;
    PerSide<std::vector<int>> rows;
    for (int i = 0; i < plan.size(); ++i) {
        const ImportRow& r = plan.rows()[size_t(i)];
        if (r.checked && r.state == RowState::New)
            rows[r.bill.side].push_back(i);
    }
    if (rows.income.empty() && rows.expense.empty()) {
        out.error = u"没有勾选要导入的行。"_s;
        return out;
    }
    for (Side side : {Side::Income, Side::Expense}) {
        if (store.table(side).count() + int(rows[side].size()) > kLedgerSlots) {
            out.error =
                u"%1记录最多 %2 笔，账本放不下这些行，没有导入。"_s.arg(side == Side::Income ? u"收入"_s : u"支出"_s)
                    .arg(kLedgerSlots);
            return out;
        }
    }

    // The whole import, written down before the first ledger file is replaced.
    ImportJournal journal;
    bool remembered = false;
    for (Side side : {Side::Income, Side::Expense}) {
        ImportJournal::SideRows& j = journal.sides[int(side)];
        j.before = store.table(side).count();
        for (int i : rows[side]) {
            const ImportRow& r = plan.rows()[size_t(i)];
            j.records.push_back({r.bill.date(), r.yuan, r.category, r.description});
            if (!r.bill.orderNumber().isEmpty())
                journal.numbers.append(r.bill.orderNumber().toString());
            journal.numbers.append(r.deducted);
            journal.numbers.append(ImportMemory::deductionEntries(r.bill));
            // Only a category the person picked is remembered for the bill category.
            if (r.categoryChosen && !r.bill.billCategory().isEmpty() &&
                !store.categories(side).contains(r.bill.billCategory().toString())) {
                journal.choices.append(sideKey(side, r.bill.billCategory()) + u'\t' + r.category);
            }
        }
    }
    if (auto reason = writeImportJournal(ledgerDir, journal)) {
        out.error = u"账单没有导入，账本保持原样：导入日志无法写入。\n\n%1"_s.arg(*reason);
        return out;
    }

    auto takeBack = [&](Side side, size_t appended) {
        for (size_t k = 0; k < appended; ++k)
            store.table(side).removeLast();
    };
    PerSide<size_t> appended;
    for (Side side : {Side::Income, Side::Expense}) {
        for (int i : rows[side]) {
            const ImportRow& r = plan.rows()[size_t(i)];
            if (auto problem = store.table(side).appendRecord({r.bill.date(), r.yuan, r.category, r.description})) {
                takeBack(Side::Income, appended.income);
                takeBack(Side::Expense, appended.expense);
                (void)removeImportJournal(ledgerDir);
                out.error = u"第 %1 行无法记入账本，没有导入：%2"_s.arg(r.bill.line).arg(*problem);
                return out;
            }
            ++appended[side];
        }
    }

    // Each changed side is saved once. Should the second save fail, the first side is
    // taken back and saved again, so the ledger is as before rather than half imported;
    // only then does the journal go. Should that fail too, the journal stays and the
    // import is finished at the next start (or before the next import).
    bool savedIncome = false;
    for (Side side : {Side::Income, Side::Expense}) {
        if (rows[side].empty())
            continue;
        if (auto reason = save(side)) {
            takeBack(Side::Income, appended.income);
            takeBack(Side::Expense, appended.expense);
            QString text = u"账单没有导入，账本保持原样。\n\n%1"_s.arg(*reason);
            bool asBefore = true;
            if (savedIncome) {
                if (auto again = save(Side::Income)) {
                    asBefore = false;
                    text += u"\n\n收入记录也未能恢复：%1\n下次启动（或下次导入前）会补全这次导入。"_s.arg(*again);
                }
            }
            if (asBefore)
                (void)removeImportJournal(ledgerDir);
            out.error = text;
            return out;
        }
        if (side == Side::Income)
            savedIncome = true;
    }

    out.added[0] = int(rows.income.size());
    out.added[1] = int(rows.expense.size());
    for (Side side : {Side::Income, Side::Expense}) {
        for (int i : rows[side])
            out.rows.push_back(i);
    }
    std::sort(out.rows.begin(), out.rows.end());
    for (const QString& n : std::as_const(journal.numbers))
        memory.addNumber(n);
    for (const QString& c : std::as_const(journal.choices)) {
        const QStringList parts = c.split(u'\t');
        memory.setCategory(parts[0] == u"收入"_s ? Side::Income : Side::Expense, parts[1], parts[2]);
        remembered = true;
    }
    QStringList warnings;
    if (auto reason = memory.saveNumbers(ledgerDir)) {
        // The journal stays: the order numbers are written when it is finished.
        warnings.append(u"记录已导入并保存，但已导入单号的文件没有写成：\n%1\n"
                        u"下次启动（或下次导入前）会再写一次，在那之前不会重复导入。"_s.arg(*reason));
    } else {
        if (remembered) {
            if (auto failed = memory.saveCategories(ledgerDir))
                warnings.append(u"这次选的类别没有记住：\n%1"_s.arg(*failed));
        }
        if (auto failed = removeImportJournal(ledgerDir))
            warnings.append(*failed);
    }
    if (!warnings.isEmpty())
        out.warning = warnings.join(u"\n\n"_s);
    return out;
}
