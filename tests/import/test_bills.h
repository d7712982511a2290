#pragma once

// Bills written by the tests themselves, from the column lists of each format: preamble
// lines, the header row, the payment rows, and a closing line of dashes with notes.

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QTemporaryDir>

namespace testbills {

using namespace Qt::StringLiterals;

// One payment as the tests describe it; each format writes it in its own columns.
struct Payment
{
    QString time = u"2026-11-03 12:30:05"_s;
    QString direction = u"支出"_s; // 收/支
    QString amount = u"23.50"_s;
    QString counterparty = u"美团"_s;
    QString goods = u"外卖订单"_s;
    QString category = u"餐饮美食"_s; // 交易分类 / 交易类型
    QString status;                   // empty: the format's ordinary success status
    QString order = u"2026110322001"_s;
    QString refund;   // 成功退款（元）, Alipay computer export only
    QString merchant; // 商户单号 / 商家订单号; empty: "M" (WeChat Pay) or "T200P" and the order number
};

inline QString quoted(const QString& s)
{
    return u'"' + QString(s).replace(u'"', u"\"\""_s) + u'"';
}

// Alipay, computer export: a preamble, the 16 columns unquoted with spaces and tabs
// around the fields, a row a line, and the closing notes. Encoded as GBK by the caller.
inline QString alipayComputerText(const QList<Payment>& payments)
{
    QString t =
        u"支付宝交易记录明细查询\r\n账号:[test@example.com]\r\n起始日期:[2026-11-01 00:00:00]    终止日期:[2026-12-01 "
        u"00:00:00]\r\n"
        u"---------------------------------交易记录明细列表------------------------------------\r\n"
        u"交易号                  ,商家订单号               ,交易创建时间              ,付款时间                ,最近修改时间              ,交易来源地     ,类型              ,交易对方            ,商品名称                ,金额（元）   ,收/支     ,交易状态    ,服务费（元）   ,成功退款（元）  ,备注                  ,资金状态     ,\r\n"_s;
    for (const Payment& p : payments) {
        const QString status = p.status.isEmpty() ? u"交易成功"_s : p.status;
        t +=
            u"%1\t,T200P%1\t,%2\t,%2\t,%2\t,其他（包括阿里巴巴和外部商家）,即时到账交易  ,%3\t,%4\t,%5  ,%6  ,%7  ,0.00  ,%8  ,  ,已支出  ,\r\n"_s
                .arg(p.order, p.time, p.counterparty, p.goods, p.amount, p.direction, status,
                     p.refund.isEmpty() ? u"0.00"_s : p.refund);
    }
    t += u"------------------------------------------------------------------------------------\r\n"
         u"共%1笔记录\r\n导出时间:[2026-12-01 10:00:00]    用户:测试用户\r\n"_s.arg(payments.size());
    return t;
}

// Alipay, phone export: a preamble of notes, the 12 columns.
inline QString alipayPhoneText(const QList<Payment>& payments)
{
    QString t =
        u"------------------------------------------------------------------------------------\n"
        u"导出信息：\n姓名：测试用户\n支付宝账户：test@example.com\n起始时间：[2026-11-01 00:00:00]    "
        u"终止时间：[2026-11-30 23:59:59]\n"
        u"导出交易类型：[全部]\n共%1笔记录\n"
        u"特别提示：\n1.本明细仅展示当前账单中的交易，不包括已删除的记录；\n"
        u"------------------------支付宝（中国）网络技术有限公司  电子客户回单------------------------\n"
        u"交易时间,交易分类,交易对方,对方账号,商品说明,收/支,金额,收/付款方式,交易状态,交易订单号,商家订单号,备注,\n"_s
            .arg(payments.size());
    for (const Payment& p : payments) {
        const QString status = p.status.isEmpty() ? u"交易成功"_s : p.status;
        t += u"%1,%2,%3,test***@example.com,%4,%5,%6,余额宝,%7,%8\t,M%8\t,,\n"_s.arg(
            p.time, p.category, quoted(p.counterparty), quoted(p.goods), p.direction, quoted(p.amount), status,
            p.order);
    }
    return t;
}

// WeChat Pay: a preamble, the 11 columns, amounts with "¥", every field quoted in the
// newer exports.
inline QString weChatText(const QList<Payment>& payments)
{
    QString t = u"微信支付账单明细,,,,,,,,,,\n微信昵称：[测试],,,,,,,,,,\n起始时间：[2026-11-01 00:00:00] "
                u"终止时间：[2026-11-30 23:59:59],,,,,,,,,,\n"
                u"导出类型：[全部],,,,,,,,,,\n共%1笔记录,,,,,,,,,,\n"
                u"----------------------微信支付账单明细列表--------------------,,,,,,,,,,\n"
                u"交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"_s.arg(
                    payments.size());
    for (const Payment& p : payments) {
        const QString status = p.status.isEmpty() ? u"支付成功"_s : p.status;
        t += u"%1,%2,%3,%4,%5,%6,\"零钱\",%7,%8\t,%9\t,\"/\"\n"_s.arg(
            p.time, quoted(p.category), quoted(p.counterparty), quoted(p.goods), p.direction, quoted(u"¥"_s + p.amount),
            quoted(status), p.order, p.merchant.isEmpty() ? u"M"_s + p.order : p.merchant);
    }
    return t;
}

inline QByteArray encodeAs(const QString& text, QStringConverter::Encoding e)
{
    return QStringEncoder(e)(text);
}

inline QByteArray encodeAs(const QString& text, const char* name)
{
    QStringEncoder enc(name);
    return enc(text);
}

inline QByteArray withBom(const QByteArray& utf8)
{
    return QByteArray("\xEF\xBB\xBF") + utf8;
}

// The WeChat rows as an .xlsx workbook: shared strings for text, numbers as numbers,
// the first column as Excel day numbers when asked.
inline QByteArray weChatXlsx(const QList<Payment>& payments)
{
    QStringList shared;
    auto s = [&](const QString& text) {
        qsizetype i = shared.indexOf(text);
        if (i < 0) {
            shared.append(text);
            i = shared.size() - 1;
        }
        return i;
    };
    auto esc = [](QString t) { return t.replace(u'&', u"&amp;"_s).replace(u'<', u"&lt;"_s).replace(u'>', u"&gt;"_s); };
    QString sheet = u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                    u"<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"_s;
    int r = 0;
    auto row = [&](const QStringList& cells) {
        ++r;
        sheet += u"<row r=\"%1\">"_s.arg(r);
        for (int c = 0; c < cells.size(); ++c) {
            if (cells[c].isEmpty())
                continue; // a missing cell, as Excel leaves it out
            const QString ref = QChar(u'A' + c) + QString::number(r);
            sheet += u"<c r=\"%1\" t=\"s\"><v>%2</v></c>"_s.arg(ref).arg(s(cells[c]));
        }
        sheet += u"</row>"_s;
    };
    row({u"微信支付账单明细"_s});
    row({u"起始时间：[2026-11-01 00:00:00] 终止时间：[2026-11-30 23:59:59]"_s});
    row({});
    row({u"交易时间"_s, u"交易类型"_s, u"交易对方"_s, u"商品"_s, u"收/支"_s, u"金额(元)"_s, u"支付方式"_s,
         u"当前状态"_s, u"交易单号"_s, u"商户单号"_s, u"备注"_s});
    for (const Payment& p : payments) {
        ++r;
        sheet += u"<row r=\"%1\">"_s.arg(r);
        const QStringList cells = {p.time,         p.category,
                                   p.counterparty, p.goods,
                                   p.direction,    u"¥"_s + p.amount,
                                   u"零钱"_s,      p.status.isEmpty() ? u"支付成功"_s : p.status,
                                   p.order,        p.order.isEmpty() ? QString() : u"M"_s + p.order,
                                   QString()}; // 备注 left out, as Excel leaves out empty cells
        for (int c = 0; c < cells.size(); ++c) {
            if (cells[c].isEmpty())
                continue;
            const QString ref = QChar(u'A' + c) + QString::number(r);
            if (c == 0 && !cells[c].contains(u'-')) // an Excel day number
                sheet += u"<c r=\"%1\"><v>%2</v></c>"_s.arg(ref, cells[c]);
            else if (c == 2) // an inline string
                sheet += u"<c r=\"%1\" t=\"inlineStr\"><is><t>%2</t></is></c>"_s.arg(ref, esc(cells[c]));
            else
                sheet += u"<c r=\"%1\" t=\"s\"><v>%2</v></c>"_s.arg(ref).arg(s(cells[c]));
        }
        sheet += u"</row>"_s;
    }
    sheet += u"</sheetData></worksheet>"_s;
    QString strings =
        u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"_s;
    for (const QString& t : std::as_const(shared))
        strings += u"<si><t>"_s + esc(t) + u"</t></si>"_s;
    strings += u"</sst>"_s;
    const QString workbook = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
                             u"xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                             u"xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                             u"<sheet name=\"账单\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"_s;
    const QString rels = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                         u"xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         u"<Relationship Id=\"rId1\" "
                         u"Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                         u"Target=\"worksheets/bill.xml\"/>"
                         u"</Relationships>"_s;

    // minizip writes the workbook to a file, which then is read back as bytes.
    const QTemporaryDir dir;
    const QString path = dir.filePath(u"bill.xlsx"_s);
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return {};
    auto add = [&](const QString& name, const QString& text) {
        const QByteArray data = text.toUtf8();
        zipOpenNewFileInZip64(zip, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zip);
    };
    add(u"[Content_Types].xml"_s, u"<?xml version=\"1.0\"?><Types/>"_s);
    add(u"xl/workbook.xml"_s, workbook);
    add(u"xl/_rels/workbook.xml.rels"_s, rels);
    add(u"xl/sharedStrings.xml"_s, strings);
    add(u"xl/worksheets/bill.xml"_s, sheet);
    zipClose(zip, nullptr);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testbills
