#pragma once

#include "import/xlsx_sheet.h"
#include "ledger/ledger_files.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

// QChar::isSpace() without a call into the library: tab to carriage return, U+0085 and
// the separators of Unicode's Z categories. A bill's 100,000 rows ask it of every cell.
inline bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u == u' ' || (u >= 9 && u <= 13);
    return u == 0x85 || u == 0xA0 || u == 0x1680 || (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 ||
           u == 0x202F || u == 0x205F || u == 0x3000;
}

// The payment-app bills the import reads. Each is told apart by its header row.
enum class BillFormat {
    AlipayComputer, // 支付宝, exported on a computer: GBK/GB18030 text
    AlipayPhone,    // 支付宝, exported on the phone: GB18030 text
    WeChat,         // 微信支付: UTF-8 text (often with a byte-order mark) or an .xlsx workbook
};

// The name of a format as the preview shows it.
QString billFormatName(BillFormat format);

// The largest bill file the import reads.
inline constexpr qint64 kMaxBillBytes = 50LL * 1024 * 1024;

// One payment row of a bill, read and judged. A row with a skip reason is never imported.
// Its texts are views into the text of the bill it was read from (Bill::texts), which
// whatever holds the row keeps alive: a bill of 100,000 rows is read without a string of
// its own for every cell.
struct BillRow
{
    int line = 0;    // the row's line in the file (1 = first), or its row in the sheet
    qint64 time = 0; // the payment's time as the number yyyyMMddhhmmss; 0 when it has none
    Side side = Side::Expense;
    qint64 fen = 0;       // what is imported, in fen: the amount less a partial refund
    qint64 grossFen = 0;  // the amount as the bill writes it (0 when it is no amount)
    qint64 refundFen = 0; // what the payment row says went back (the whole amount for a full refund)
    bool refund = false;  // a row of money going back for an earlier payment (交易类型 "…-退款")
    QString skipReason;   // why the row is not imported; empty for an importable row

    // The texts a row keeps, trimmed.
    enum Text {
        OrderNumber,   // 交易号 / 交易订单号 / 交易单号; may be empty
        MerchantOrder, // 商家订单号 / 商户单号; may be empty
        Counterparty,
        Goods,
        BillCategory, // 交易分类 / 交易类型; empty in the Alipay computer export
        TextCount
    };
    struct Place
    {
        qint32 at = 0;
        qint32 size = 0;
    };
    const QChar* texts = nullptr;          // the bill's texts; null while the row is read
    std::array<Place, TextCount> places{}; // where each text lies in them

    QStringView text(Text t) const
    {
        return texts ? QStringView(texts + places[size_t(t)].at, places[size_t(t)].size) : QStringView();
    }
    QStringView orderNumber() const { return text(OrderNumber); }
    QStringView merchantOrder() const { return text(MerchantOrder); }
    QStringView counterparty() const { return text(Counterparty); }
    QStringView goods() const { return text(Goods); }
    QStringView billCategory() const { return text(BillCategory); }
    // yyyymmdd of the payment's time; empty when it has none.
    QString date() const;
};

struct Bill
{
    BillFormat format = BillFormat::AlipayComputer;
    // The text the rows' texts lie in: shared by every copy of the bill and by the plan
    // made of it, never changed once the bill is read.
    std::shared_ptr<const QString> texts;
    std::vector<BillRow> rows; // in file order
};

// What reading a bill gives: the bill, or why the file is not one.
struct BillRead
{
    std::optional<Bill> bill;
    QString error;
};

// The message for a file of none of the formats; it names the three the import reads.
QString notABillMessage();

// Reads a bill file: CSV text in GBK/GB18030 or UTF-8 (with or without a byte-order
// mark), or an .xlsx workbook. A folder, a pipe or a device, and a file over
// kMaxBillBytes, are refused without being opened. A text is judged a row at a time as
// it is cut, a workbook's sheet as it unpacks, telling progress (thousandths) as it
// goes; it may run on a worker thread.
BillRead readBillFile(const QString& path, const ReadProgressFn& progress = {});

// Reads a bill from the bytes of a CSV file (the encoding is found from the bytes),
// judging each row as it is cut from the text, telling progress (thousandths) as it goes.
BillRead readBillText(const QByteArray& bytes, const ReadProgressFn& progress = {});

// Reads a bill from rows of cells, as a CSV text or a sheet gives them. The header row
// is found by its column names, wherever it stands; lines before it are preamble, and a
// line of dashes after it ends the payment rows. lineOf maps a row index to the line
// shown to the person (empty: index + 1).
// lastRowCut says that the file ended inside the last row (no line end after it): that
// row is skipped and nothing of it is kept.
BillRead readBillRows(const QList<QStringList>& rows, const QList<int>& lineOf = {}, bool lastRowCut = false);

// Why a last row is skipped when the file ends inside it.
QString cutRowReason();

// Splits CSV text into rows of cells: comma-separated, a field may be in double quotes
// (with "" for a quote, and line breaks inside), spaces and tabs around a field are
// dropped. Returns also each row's first line (1 = first). With oneRowALine (a format
// that quotes nothing), every line is a row of its own and a quote is an ordinary
// character, so it cannot join later lines to the row.
QList<QStringList> splitCsv(const QString& text, QList<int>* lineOf = nullptr, bool oneRowALine = false);

// Money as a bill writes it ("¥23.50", "23.5", "1,234.00", " 12 "), in fen; nothing
// when it is not a plain non-negative amount.
std::optional<qint64> parseFen(QStringView text);

// A payment time ("2026-11-03 12:30:05", "2026/11/3 12:30", an Excel day number) as the
// number yyyyMMddhhmmss; nothing when it is not a date.
std::optional<qint64> parseTime(QStringView text);
// The same as the text "yyyyMMddhhmmss".
std::optional<QString> parseTimeKey(QStringView text);

// Fen written as the exact amount, e.g. 2350 -> "￥23.50". The full-width yen sign,
// since GBK (the ledger files) holds it and not the narrow one.
QString fenText(qint64 fen);
