#include "accounts/account_file.h"

#include "base/file_replace.h"
#include "base/gbk.h"
#include "base/text_lines.h"

using namespace Qt::StringLiterals;

QString ScrambleText(QStringView text, std::uint8_t lowKey, std::uint8_t highKey)
{
    const char16_t mask = char16_t((highKey << 8) | lowKey);
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(char16_t(text[i].unicode() ^ mask));
    return out;
}

AccountTable accountTableFromPlainText(QStringView plain)
{
    const QList<QStringView> lns = lines::split(plain);
    auto line = [&](qsizetype n) { return n < lns.size() ? lns[n].toString() : QString(); };
    AccountTable table;
    table.names[0] = line(0);
    table.passwords[0] = line(1);
    for (int k = 1; k < kAccountSlots; ++k) {
        table.names[size_t(k)] = line(2 * k);
        table.passwords[size_t(k)] = line(2 * k + 1);
    }
    return table;
}

QString plainAccountText(const AccountTable& table, const QString& anonymousPassword)
{
    QString text = kAnonymousName + lines::crlf + anonymousPassword + lines::crlf;
    for (int k = 1; k < kAccountSlots; ++k)
        text += table.names[size_t(k)] + lines::crlf + table.passwords[size_t(k)] + lines::crlf;
    return text;
}

AccountRead readAccountFile(const QString& path)
{
    const FileRead file = readWholeFile(path);
    AccountRead result;
    result.error = file.error;
    const QString plain = ScrambleText(gbk::decode(file.bytes), kScrambleLowKey, kScrambleHighKey);
    result.table = accountTableFromPlainText(plain);
    return result;
}

std::optional<QString> accountTextProblem(const QString& text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return u"名称和密码中不能含有控制字符。"_s;
    }
    if (gbk::encode(ScrambleText(text, kScrambleLowKey, kScrambleHighKey)))
        return std::nullopt;
    // Name the first character whose scrambled form GBK cannot hold.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, len);
        if (!gbk::encode(ScrambleText(piece, kScrambleLowKey, kScrambleHighKey)))
            return u"字符“%1”无法保存到用户文件中，请换用其他字符。"_s.arg(piece);
        i += len;
    }
    return u"名称或密码无法保存到用户文件中。"_s;
}

std::optional<QString> writeAccountFile(const QString& path, const AccountTable& table,
                                        const QString& anonymousPassword)
{
    for (int k = 1; k < kAccountSlots; ++k) {
        for (const QString* text : {&table.names[size_t(k)], &table.passwords[size_t(k)]}) {
            if (auto problem = accountTextProblem(*text))
                return problem;
        }
    }
    const QString stored =
        ScrambleText(plainAccountText(table, anonymousPassword), kScrambleLowKey, kScrambleHighKey) + lines::crlf;
    const std::optional<QByteArray> bytes = gbk::encode(stored);
    if (!bytes)
        return u"用户文件的内容无法以GBK编码保存。"_s;
    return replaceFile(path, *bytes);
}

AccountTable freshAccountTable(const QString& anonymousPassword)
{
    AccountTable table;
    table.names[0] = kAnonymousName;
    table.passwords[0] = anonymousPassword;
    for (int k = 1; k < kAccountSlots; ++k) {
        table.names[size_t(k)] = u"user"_s + QString::number(k);
        table.passwords[size_t(k)] = kFreePassword;
    }
    return table;
}
