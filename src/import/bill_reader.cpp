#include "import/bill_reader.h"

#include "base/file_replace.h"
#include "import/xlsx_sheet.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The columns the import uses, by role; -1 where the format has no such column.
enum Role {
    Order,
    Time,
    SecondTime,
    Counterparty,
    Goods,
    Amount,
    Direction,
    Status,
    Category,
    Refund,
    Merchant,
    RoleCount
};

struct FormatColumns
{
    BillFormat format;
    // The header name of each role; empty when the format has none. Names are compared
    // after normalising (no spaces, half-width brackets).
    std::array<const char16_t*, RoleCount> names;
    // Roles whose column may be missing from the header.
    std::array<bool, RoleCount> optional;
};

// The payment's time: Alipay's computer export has the time of payment and, for rows
// without one, the time the trade was made.
const FormatColumns kFormats[] = {
    {BillFormat::AlipayComputer,
     {u"交易号", u"付款时间", u"交易创建时间", u"交易对方", u"商品名称", u"金额(元)", u"收/支", u"交易状态", u"",
      u"成功退款(元)", u"商家订单号"},
     {false, true, false, false, false, false, false, false, true, true, true}},
    {BillFormat::AlipayPhone,
     {u"交易订单号", u"交易时间", u"", u"交易对方", u"商品说明", u"金额", u"收/支", u"交易状态", u"交易分类", u"",
      u"商家订单号"},
     {false, false, true, false, false, false, false, false, false, true, true}},
    {BillFormat::WeChat,
     {u"交易单号", u"交易时间", u"", u"交易对方", u"商品", u"金额(元)", u"收/支", u"当前状态", u"交易类型", u"",
      u"商户单号"},
     {false, false, true, false, false, false, false, false, false, true, true}},
};

// trimmed(), without a call for the common cell that starts and ends with no space.
QStringView trimmedCell(QStringView cell)
{
    if (cell.isEmpty() || (!isBlank(cell.front()) && !isBlank(cell.back())))
        return cell;
    return cell.trimmed();
}

QString normaliseHeader(QStringView cell)
{
    QString out;
    out.reserve(cell.size());
    for (QChar c : cell) {
        if (c.isSpace() || c == QChar(0xFEFF))
            continue;
        if (c == u'（')
            c = u'(';
        else if (c == u'）')
            c = u')';
        out.append(c);
    }
    return out;
}

// The column of each role when the row is this format's header row.
std::optional<std::array<int, RoleCount>> matchHeader(const FormatColumns& f, const QStringList& normalised)
{
    std::array<int, RoleCount> col;
    col.fill(-1);
    for (int r = 0; r < RoleCount; ++r) {
        const QString name = QString::fromUtf16(f.names[size_t(r)]);
        if (name.isEmpty())
            continue;
        col[size_t(r)] = int(normalised.indexOf(name));
        if (col[size_t(r)] < 0 && !f.optional[size_t(r)])
            return std::nullopt;
    }
    return col;
}

// Statuses of payments that did not go through, or went back in full.
bool notCompleted(QStringView status)
{
    static constexpr QStringView words[] = {u"关闭",     u"失败",   u"全额退款", u"已退还", u"撤销",   u"未支付",
                                            u"等待付款", u"待付款", u"待支付",   u"取消",   u"已拒收", u"退回"};
    // Each word is looked for only where its first character stands: most statuses
    // ("支付成功") hold none of them.
    for (qsizetype i = 0; i < status.size(); ++i) {
        for (QStringView w : words) {
            if (status[i] == w.front() && status.sliced(i).startsWith(w))
                return true;
        }
    }
    return false;
}

// A partial refund written into WeChat's status, e.g. "已退款(￥5.00)" or "已退款￥5.00".
qint64 refundInStatus(QStringView status)
{
    // Most statuses ("支付成功") hold no "退款": looked for a character at a time.
    bool refunded = false;
    for (qsizetype i = 0; i + 1 < status.size() && !refunded; ++i)
        refunded = status[i] == u'退' && status[i + 1] == u'款';
    if (!refunded)
        return 0;
    qsizetype start = -1;
    for (qsizetype i = 0; i < status.size(); ++i) {
        if (status[i].isDigit()) {
            start = i;
            break;
        }
    }
    if (start < 0)
        return 0;
    qsizetype end = start;
    while (end < status.size() && (status[end].isDigit() || status[end] == u'.' || status[end] == u','))
        ++end;
    return parseFen(status.mid(start, end - start)).value_or(0);
}

// A row of money going back for an earlier payment: WeChat Pay writes its type as the
// payment's type and "-退款", Alipay's phone export as "退款".
bool isRefundRow(Side side, QStringView billCategory)
{
    return side == Side::Income && (billCategory.endsWith(u"-退款") || billCategory == u"退款");
}

// The cells of one row as views into the text they were cut from (or into the strings
// that hold them).
using Cells = QVarLengthArray<QStringView, 16>;

// Where the texts a row keeps are put: a text that is part of the bill's decoded text is
// kept as its place there; any other (a sheet's cell, a field without its doubled
// quotes) is copied to the end of the extra texts, which follow the decoded text.
class TextKeeper
{
public:
    explicit TextKeeper(QString text = {}) : m_text(std::move(text)) {}

    const QString& text() const { return m_text; }

    BillRow::Place keep(QStringView t)
    {
        if (t.isEmpty())
            return {};
        // Compared as addresses: the view may lie in another string altogether.
        const quintptr begin = quintptr(m_text.constData());
        const quintptr at = quintptr(t.data());
        if (at >= begin && at + quintptr(t.size()) * sizeof(QChar) <= begin + quintptr(m_text.size()) * sizeof(QChar))
            return {qint32((at - begin) / sizeof(QChar)), qint32(t.size())};
        const BillRow::Place place{qint32(m_text.size() + m_extra.size()), qint32(t.size())};
        m_extra.append(t);
        return place;
    }

    // The one text every kept place lies in.
    std::shared_ptr<const QString> finish()
    {
        if (!m_extra.isEmpty())
            m_text += m_extra;
        m_extra = QString();
        return std::make_shared<const QString>(std::move(m_text));
    }

private:
    QString m_text;
    QString m_extra;
};

BillRow judgeRow(BillFormat format, const std::array<int, RoleCount>& col, int needed, const Cells& cells, int line,
                 TextKeeper& keeper)
{
    BillRow row;
    row.line = line;
    auto cell = [&](Role r) {
        const int c = col[size_t(r)];
        return c >= 0 && c < cells.size() ? trimmedCell(cells[c]) : QStringView();
    };
    // A text a row keeps; "/" is none.
    auto keep = [&](BillRow::Text t, Role r, bool slashIsNone = true) {
        const QStringView v = cell(r);
        row.places[size_t(t)] = slashIsNone && v == u"/" ? BillRow::Place() : keeper.keep(v);
    };
    keep(BillRow::OrderNumber, Order, false);
    keep(BillRow::MerchantOrder, Merchant);
    keep(BillRow::Counterparty, Counterparty);
    keep(BillRow::Goods, Goods);
    QStringView billCategory;
    if (format != BillFormat::AlipayComputer) {
        billCategory = cell(Category);
        if (billCategory == u"/")
            billCategory = QStringView();
        keep(BillRow::BillCategory, Category);
    }

    const QStringView timeText = cell(Time).isEmpty() ? cell(SecondTime) : cell(Time);
    row.time = parseTime(timeText).value_or(0);
    if (cells.size() < needed) {
        row.skipReason = u"缺少字段（本行 %1 个，应有 %2 个）"_s.arg(cells.size()).arg(needed);
        return row;
    }
    const auto fen = parseFen(cell(Amount));
    row.grossFen = fen.value_or(0);
    const QStringView direction = cell(Direction);
    if (direction == u"支出") {
        row.side = Side::Expense;
    } else if (direction == u"收入") {
        row.side = Side::Income;
    } else if (direction == u"不计收支") {
        row.skipReason = u"不计收支"_s;
        return row;
    } else if (direction.isEmpty() || direction == u"/") {
        row.skipReason = u"不计收支（收/支为“%1”）"_s.arg(direction);
        return row;
    } else {
        row.skipReason = u"收/支不明：%1"_s.arg(direction);
        return row;
    }
    row.refund = isRefundRow(row.side, billCategory);
    const QStringView status = cell(Status);
    if (status.isEmpty() || notCompleted(status)) {
        row.skipReason = status.isEmpty() ? u"没有交易状态"_s : status.toString();
        if (status.contains(u"全额退款") && !row.refund)
            row.refundFen = row.grossFen;
        return row;
    }
    if (row.time == 0) {
        row.skipReason = u"日期不是日期：%1"_s.arg(timeText);
        return row;
    }
    if (!fen) {
        row.skipReason = u"金额不是数字：%1"_s.arg(cell(Amount));
        return row;
    }
    qint64 refund = 0;
    if (row.refund) {
        // Its status ("已退款") tells of the row itself, not of money taken off it.
    } else if (col[Refund] >= 0 && !cell(Refund).isEmpty()) {
        const auto r = parseFen(cell(Refund));
        if (!r) {
            row.skipReason = u"退款金额不是数字：%1"_s.arg(cell(Refund));
            return row;
        }
        refund = *r;
    } else {
        refund = refundInStatus(status);
    }
    if (*fen == 0) {
        row.skipReason = u"金额为零"_s;
        return row;
    }
    row.refundFen = std::min(refund, *fen);
    if (refund >= *fen) {
        row.skipReason = u"已全额退款"_s;
        return row;
    }
    row.fen = *fen - refund;
    if (row.fen / 100 >= std::numeric_limits<std::int32_t>::max()) {
        row.skipReason = u"金额过大：%1"_s.arg(cell(Amount));
        return row;
    }
    return row;
}

// The time as the number yyyyMMddhhmmss.
qint64 timeNumber(int year, int month, int day, int hour, int minute, int second)
{
    return ((((qint64(year) * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

// Writes a number of `width` digits (with leading zeros) at `out`.
void putDigits(QChar* out, qint64 value, int width)
{
    for (int k = width - 1; k >= 0; --k) {
        out[k] = QChar(char16_t(u'0' + value % 10));
        value /= 10;
    }
}

bool isTrailer(const Cells& cells)
{
    return !cells.isEmpty() && trimmedCell(cells.front()).startsWith(u"---");
}

bool isEmptyRow(const Cells& cells)
{
    for (QStringView c : cells) {
        if (!trimmedCell(c).isEmpty())
            return false;
    }
    return true;
}

std::optional<QString> decodeStrict(const QByteArray& bytes, const char* encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString billFormatName(BillFormat format)
{
    switch (format) {
    case BillFormat::AlipayComputer:
        return u"支付宝账单（电脑导出）"_s;
    case BillFormat::AlipayPhone:
        return u"支付宝账单（手机导出）"_s;
    case BillFormat::WeChat:
        return u"微信支付账单"_s;
    }
    return {};
}

QString notABillMessage()
{
    return u"这个文件不是能导入的账单。\n\n本程序能读三种账单：支付宝电脑版导出的账单（CSV），"
           u"支付宝手机导出的账单（CSV），微信支付导出的账单（CSV 或 XLSX）。"_s;
}

QString cutRowReason()
{
    return u"文件在此行中断"_s;
}

namespace {

// Cuts CSV text into rows of cells, one row at a time (see splitCsv).
class CsvRows
{
public:
    CsvRows(const QString& text, bool oneRowALine)
        : m_data(text.constData()), m_size(text.size()), m_oneRowALine(oneRowALine)
    {
    }

    // The next row and its first line (1 = first); false after the last. The cells are
    // views into the text, except a quoted field with doubled quotes, whose text without
    // them is kept in unquoted (cleared for each row).
    bool next(Cells& cells, std::vector<QString>& unquoted, int& rowLine)
    {
        cells.clear();
        unquoted.clear();
        if (m_at >= m_size)
            return false;
        rowLine = m_line;
        const QChar* data = m_data;
        const qsizetype n = m_size;
        qsizetype& i = m_at;
        auto isPad = [](QChar c) { return c == u' ' || c == u'\t'; };
        // A comma or a line end; most characters lie above all three and take one test.
        auto endsField = [](QChar c) {
            const char16_t u = c.unicode();
            return u <= u',' && (u == u',' || u == u'\n' || u == u'\r');
        };
        while (i < n) {
            // One field: blanks, then a quoted part or plain text up to a comma or line end.
            while (i < n && isPad(data[i]))
                ++i;
            QStringView field;
            // A format that writes a row a line quotes nothing: a quote is part of the text.
            if (!m_oneRowALine && i < n && data[i] == u'"') {
                ++i;
                const qsizetype start = i;
                bool doubled = false;
                for (;;) {
                    // Up to the next quote, counting line breaks; "" is a quote inside
                    // the field. Most characters lie above both and take one test.
                    while (i < n) {
                        const char16_t c = data[i].unicode();
                        if (c <= u'"') {
                            if (c == u'"')
                                break;
                            if (c == u'\n')
                                ++m_line;
                        }
                        ++i;
                    }
                    if (i + 1 < n && data[i + 1] == u'"') {
                        doubled = true;
                        i += 2;
                        continue;
                    }
                    break;
                }
                field = QStringView(data + start, i - start);
                if (doubled) {
                    unquoted.push_back(field.toString().replace(u"\"\""_s, u"\""_s));
                    field = unquoted.back();
                }
                if (i < n)
                    ++i; // the closing quote
                // Anything after the closing quote up to the comma is not part of the field.
                while (i < n && !endsField(data[i]))
                    ++i;
            } else {
                const qsizetype start = i;
                while (i < n && !endsField(data[i]))
                    ++i;
                field = trimmedCell(QStringView(data + start, i - start));
            }
            cells.append(field);
            if (i < n && data[i] == u',') {
                ++i;
                if (i == n)
                    cells.append(QStringView());
                continue;
            }
            // The end of the row: CR LF, LF, CR, or the end of the text.
            if (i < n && data[i] == u'\r')
                ++i;
            if (i < n && data[i] == u'\n')
                ++i;
            ++m_line;
            return true;
        }
        return true; // the text ends inside the row
    }

    // How far the cutting is, in thousandths.
    int permille() const { return m_size > 0 ? int(m_at * 1000 / m_size) : 1000; }

private:
    const QChar* m_data;
    qsizetype m_size;
    bool m_oneRowALine;
    qsizetype m_at = 0;
    int m_line = 1; // the line the scan stands on
};

} // namespace

QList<QStringList> splitCsv(const QString& text, QList<int>* lineOf, bool oneRowALine)
{
    QList<QStringList> rows;
    CsvRows cutter(text, oneRowALine);
    Cells cells;
    std::vector<QString> unquoted;
    int line = 0;
    while (cutter.next(cells, unquoted, line)) {
        QStringList row;
        row.reserve(cells.size());
        for (QStringView c : cells)
            row.append(c.toString());
        rows.append(std::move(row));
        if (lineOf)
            lineOf->append(line);
    }
    return rows;
}

std::optional<qint64> parseFen(QStringView text)
{
    // The digits and the dot, without the yen sign, thousands commas and spaces.
    char t[64];
    int size = 0;
    for (QChar c : text) {
        if (c == u'¥' || c == u'￥' || c == u',' || isBlank(c))
            continue;
        if (size == int(sizeof t))
            return std::nullopt; // far longer than any amount
        t[size++] = c.unicode() < 0x80 ? char(c.unicode()) : '\x7f';
    }
    int from = 0;
    if (size > 0 && t[0] == '+')
        from = 1;
    if (from == size)
        return std::nullopt;
    const std::string_view number(t + from, size_t(size - from));
    const size_t dot = number.find('.');
    const std::string_view whole = dot == std::string_view::npos ? number : number.substr(0, dot);
    const std::string_view frac = dot == std::string_view::npos ? std::string_view() : number.substr(dot + 1);
    auto allDigits = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (whole.empty() || !allDigits(whole) || !allDigits(frac) || whole.size() > 15)
        return std::nullopt;
    if (frac.size() > 2) {
        // A workbook may store 23.5 as 23.499999999999996: rounded to the fen.
        bool ok = false;
        const double v = QByteArrayView(number.data(), qsizetype(number.size())).toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return qint64(std::llround(v * 100));
    }
    qint64 yuan = 0;
    for (char c : whole)
        yuan = yuan * 10 + (c - '0');
    qint64 fen = 0;
    for (char c : frac)
        fen = fen * 10 + (c - '0');
    if (frac.size() == 1)
        fen *= 10;
    return yuan * 100 + fen;
}

std::optional<qint64> parseTime(QStringView text)
{
    const QStringView t = trimmedCell(text);
    if (t.isEmpty())
        return std::nullopt;
    // Up to six runs of digits: year, month, day, hours, minutes, seconds, split by
    // anything else. A text of digits with one dot and nothing else is an Excel day
    // number (days since 1899-12-30, the time as the fraction).
    int parts[6] = {0, 0, 0, 0, 0, 0};
    int count = 0;
    int dots = 0;
    bool inDigits = false;
    bool onlyNumber = true;
    for (QChar c : t) {
        if (c >= u'0' && c <= u'9') {
            if (!inDigits) {
                if (count == 6)
                    break;
                ++count;
                inDigits = true;
            }
            int& part = parts[count - 1];
            if (part < 100000)
                part = part * 10 + (c.unicode() - u'0');
        } else {
            inDigits = false;
            if (c == u'.')
                ++dots;
            else
                onlyNumber = false;
        }
    }
    if (onlyNumber && dots <= 1 && count >= 1 && count <= 2) {
        bool ok = false;
        const double serial = t.toDouble(&ok);
        if (!ok || serial < 1 || serial > 2958465)
            return std::nullopt;
        const qint64 days = qint64(std::floor(serial));
        const QDate d = QDate(1899, 12, 30).addDays(days);
        const qint64 seconds = std::min<qint64>(std::llround((serial - double(days)) * 86400.0), 86399);
        const QTime time = QTime(0, 0).addSecs(int(seconds));
        return timeNumber(d.year(), d.month(), d.day(), time.hour(), time.minute(), time.second());
    }
    if (count < 3 || parts[0] < 1900 || parts[0] > 9999)
        return std::nullopt;
    // A day of the Gregorian calendar; a time that is no time of day is midnight.
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = parts[0];
    const int month = parts[1];
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || parts[2] < 1 || parts[2] > monthDays[month - 1] + (month == 2 && leap ? 1 : 0))
        return std::nullopt;
    const bool timeOfDay = parts[3] < 24 && parts[4] < 60 && parts[5] < 60;
    return timeOfDay ? timeNumber(year, month, parts[2], parts[3], parts[4], parts[5])
                     : timeNumber(year, month, parts[2], 0, 0, 0);
}

std::optional<QString> parseTimeKey(QStringView text)
{
    const std::optional<qint64> time = parseTime(text);
    if (!time)
        return std::nullopt;
    QString key(14, Qt::Uninitialized);
    putDigits(key.data(), *time, 14);
    return key;
}

QString BillRow::date() const
{
    if (time == 0)
        return QString();
    QString d(8, Qt::Uninitialized);
    putDigits(d.data(), time / 1000000, 8);
    return d;
}

QString fenText(qint64 fen)
{
    // Written directly: arg() is slow for every row of a large bill.
    char16_t text[32];
    int at = 32;
    const bool negative = fen < 0;
    quint64 v = negative ? quint64(0) - quint64(fen) : quint64(fen);
    text[--at] = char16_t(u'0' + v % 10);
    v /= 10;
    text[--at] = char16_t(u'0' + v % 10);
    v /= 10;
    text[--at] = u'.';
    do {
        text[--at] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (negative)
        text[--at] = u'-';
    text[--at] = u'￥';
    return QString(reinterpret_cast<const QChar*>(text + at), 32 - at);
}

namespace {

// Reads a bill a row at a time: rows before the header row are preamble, a line of
// dashes after it ends the payment rows. With padToHeader (a sheet, which leaves empty
// cells at the end of a row out), a payment row is as wide as the header.
class RowReader
{
public:
    // text: the decoded text the cells are cut from, if any; the rows keep places in it.
    explicit RowReader(bool padToHeader, QString text = {}) : m_pad(padToHeader), m_keeper(std::move(text)) {}

    const QString& text() const { return m_keeper.text(); }

    void add(Cells& cells, int line, bool cut = false)
    {
        if (m_ended)
            return;
        if (!m_bill) {
            findHeader(cells);
            return;
        }
        if (isTrailer(cells)) {
            m_ended = true;
            return;
        }
        if (isEmptyRow(cells))
            return;
        if (cut) {
            // Whatever the row holds may be cut short, its order number too.
            BillRow row;
            row.line = line;
            row.skipReason = cutRowReason();
            m_bill->rows.push_back(row);
            return;
        }
        while (m_pad && cells.size() < m_headerWidth)
            cells.append(QStringView());
        m_bill->rows.push_back(judgeRow(m_bill->format, m_col, m_needed, cells, line, m_keeper));
    }

    // Room for this many payment rows.
    void reserve(qsizetype rows) { m_reserve = rows; }

    BillRead finish()
    {
        if (!m_bill)
            return {std::nullopt, notABillMessage()};
        m_bill->texts = m_keeper.finish();
        for (BillRow& row : m_bill->rows)
            row.texts = m_bill->texts->constData();
        return {std::move(m_bill), QString()};
    }

private:
    void findHeader(const Cells& cells)
    {
        QStringList normalised;
        normalised.reserve(cells.size());
        for (QStringView c : cells)
            normalised.append(normaliseHeader(c));
        for (const FormatColumns& f : kFormats) {
            const auto col = matchHeader(f, normalised);
            if (!col)
                continue;
            m_col = *col;
            m_needed = 0;
            for (int c : m_col)
                m_needed = std::max(m_needed, c + 1);
            m_headerWidth = cells.size();
            m_bill.emplace();
            m_bill->format = f.format;
            m_bill->rows.reserve(size_t(m_reserve));
            return;
        }
    }

    bool m_pad;
    TextKeeper m_keeper;
    std::optional<Bill> m_bill;
    std::array<int, RoleCount> m_col{};
    int m_needed = 0;
    qsizetype m_headerWidth = 0;
    qsizetype m_reserve = 0;
    bool m_ended = false;
};

} // namespace

BillRead readBillRows(const QList<QStringList>& rows, const QList<int>& lineOf, bool lastRowCut)
{
    RowReader reader(false);
    Cells cells;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        cells.clear();
        for (const QString& c : rows[i])
            cells.append(c);
        reader.add(cells, i < lineOf.size() ? lineOf[i] : int(i + 1), lastRowCut && i == rows.size() - 1);
    }
    return reader.finish();
}

namespace {

// Room made at once for no more rows than this; a longer bill grows as it is read.
constexpr qsizetype kMaxReservedRows = 1'000'000;

// Reads decoded CSV text. The Alipay computer export writes its fields unquoted, one row a
// line, so its rows are split at every line end; the other formats quote their fields
// and a quoted field may hold a line break.
BillRead readCsvText(QString decoded, const ReadProgressFn& progress)
{
    // The rows keep places in the text, which the bill then holds.
    RowReader reader(false, std::move(decoded));
    const QString& text = reader.text();
    const bool cut = !text.isEmpty() && !text.endsWith(u'\n') && !text.endsWith(u'\r');
    // The header lies within the first lines: read them a row a line to find the format.
    qsizetype headEnd = 0;
    for (int k = 0; k < 64 && headEnd >= 0 && headEnd < text.size(); ++k) {
        headEnd = text.indexOf(u'\n', headEnd);
        if (headEnd >= 0)
            ++headEnd;
    }
    const BillRead head = readBillRows(splitCsv(headEnd < 0 ? text : text.left(headEnd), nullptr, true));
    const bool oneRowALine = head.bill && head.bill->format == BillFormat::AlipayComputer;
    // Each row is judged as it is cut; only the bill's rows are kept, room for them made
    // once (a payment row takes far more than 32 characters; a longer bill grows).
    reader.reserve(std::min<qsizetype>(text.size() / 32 + 16, kMaxReservedRows));
    CsvRows rows(text, oneRowALine);
    Cells cells, row;
    std::vector<QString> unquoted, rowUnquoted;
    int line = 0;
    bool more = rows.next(cells, unquoted, line);
    for (int count = 1; more; ++count) {
        // The row is judged once the next is cut, to know whether the text ends inside it.
        std::swap(row, cells);
        std::swap(rowUnquoted, unquoted);
        const int rowLine = line;
        more = rows.next(cells, unquoted, line);
        reader.add(row, rowLine, cut && !more);
        if (progress && count % 4096 == 0)
            progress(rows.permille());
    }
    return reader.finish();
}

} // namespace

BillRead readBillText(const QByteArray& bytes, const ReadProgressFn& progress)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom)) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        return readCsvText(utf8.decode(QByteArrayView(bytes).sliced(bom.size())), progress);
    }
    // Text that is valid UTF-8 is tried that way first; GBK text almost never is, and
    // when it happens to be, its header row is not found and GB18030 is tried next.
    BillRead read{std::nullopt, notABillMessage()};
    for (const char* encoding : {"UTF-8", "GB18030"}) {
        std::optional<QString> text = decodeStrict(bytes, encoding);
        if (!text && std::string_view(encoding) == "UTF-8")
            continue;
        read = readCsvText(text ? std::move(*text) : QStringDecoder(encoding).decode(bytes), progress);
        if (read.bill)
            return read;
    }
    return read;
}

namespace {

// A file whose name is not UTF-8 (GBK bytes, as a zip made on Windows unpacks) reaches
// the program with "�" in place of those bytes, and no file has that name. The one entry
// of its folder that reads as that name is the file meant: it is opened by its bytes and
// read through the open descriptor. Returns the descriptor, or -1.
int openByUndecodableName(const QString& path)
{
    if (!path.contains(QChar(QChar::ReplacementCharacter)))
        return -1;
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    if (folder.contains("\xEF\xBF\xBD"))
        return -1;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return -1;
    QByteArray found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) == info.fileName()) {
            found = name;
            ++matches;
        }
    }
    ::closedir(dir);
    if (matches != 1)
        return -1;
    return ::open((folder + '/' + found).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

BillRead readBillFile(const QString& path, const ReadProgressFn& progress)
{
    if (!QFileInfo::exists(path)) {
        const int fd = openByUndecodableName(path);
        if (fd >= 0) {
            BillRead read = readBillFile(u"/proc/self/fd/%1"_s.arg(fd), progress);
            ::close(fd);
            return read;
        }
    }
    const QFileInfo info(path);
    if (!info.exists())
        return {std::nullopt, u"文件不存在：%1"_s.arg(path)};
    if (info.isDir())
        return {std::nullopt, u"这是一个文件夹，不是账单文件：%1"_s.arg(path)};
    if (auto problem = fileKindProblem(path))
        return {std::nullopt, *problem};
    if (info.size() > kMaxBillBytes)
        return {std::nullopt,
                u"文件太大（%1 MB），账单文件最大 50 MB：%2"_s.arg(info.size() / (1024 * 1024)).arg(path)};
    const FileRead read = readWholeFile(path);
    if (read.error)
        return {std::nullopt, *read.error};
    if (read.bytes.startsWith("PK\x03\x04")) {
        // Each row is judged as the sheet unpacks; only the bill's rows are kept.
        RowReader reader(true);
        if (auto error = readXlsxRows(
                read.bytes,
                [&](std::span<const QStringView> cells, int number) {
                    Cells views(cells.begin(), cells.end());
                    reader.add(views, number);
                },
                progress))
            return {std::nullopt, *error};
        return reader.finish();
    }
    return readBillText(read.bytes, progress);
}
