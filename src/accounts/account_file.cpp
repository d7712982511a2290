/*
 * Reads and writes the account file: lines alternate name and password for each slot, and each
 * line is XOR-scrambled, stored as GBK and ended by a scrambled line break. Reading keeps each
 * line's raw bytes and decoded text in the table's source. Writing always encodes slot 0 anew, but
 * reuses the raw bytes of any later line whose text is unchanged.
 */
#include "accounts/account_file.h"

#include "base/file_replace.h"
#include "base/gbk.h"

using namespace Qt::StringLiterals;

QString ScrambleText(QStringView text, std::uint8_t lowKey, std::uint8_t highKey)
{
    // Both keys form one 16-bit mask, and XOR is its own inverse, so the same call scrambles for
    // writing and unscrambles for reading.
    const char16_t mask = char16_t((highKey << 8) | lowKey);
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(char16_t(text[i].unicode() ^ mask));
    return out;
}

namespace {

// The line break of the plain account text as it stands in the file: CR LF scrambled
// (0x0D ^ 0x1D, 0x0A ^ 0x1D). GBK never uses these bytes inside a character, so the
// file's bytes split at them exactly where the plain text has its lines.
constexpr QByteArrayView kScrambledLineBreak("\x10\x17");
// The break constant is right only for these keys, so a key change stops the build instead of
// silently breaking the split.
static_assert(kScrambleLowKey == 0x1D && kScrambleHighKey == 0);

constexpr int kAccountLines = 2 * kAccountSlots;

} // namespace

AccountTable accountTableFromBytes(QByteArrayView bytes)
{
    AccountTable table;
    // An empty file gives a table with no source lines, so a later save encodes every line anew.
    if (bytes.isEmpty())
        return table;
    AccountSource source;
    QByteArrayView rest(bytes);
    // At most kAccountLines lines are taken; a tail without a break becomes the last line, and
    // bytes after the last line needed are ignored.
    while (source.bytes.size() < kAccountLines) {
        const qsizetype at = rest.indexOf(kScrambledLineBreak);
        const QByteArrayView line = at < 0 ? rest : rest.first(at);
        source.bytes.append(line.toByteArray());
        source.texts.append(ScrambleText(gbk::decode(line), kScrambleLowKey, kScrambleHighKey));
        if (at < 0)
            break;
        rest = rest.sliced(at + kScrambledLineBreak.size());
    }
    // Missing lines read as empty strings through value().
    table.names[0] = source.texts.value(0);
    table.passwords[0] = source.texts.value(1);
    for (int k = 1; k < kAccountSlots; ++k) {
        table.names[size_t(k)] = source.texts.value(2 * k);
        table.passwords[size_t(k)] = source.texts.value(2 * k + 1);
    }
    table.source = std::move(source);
    return table;
}

AccountRead readAccountFile(const QString& path)
{
    const FileRead file = readWholeFile(path);
    return {accountTableFromBytes(file.bytes), file.error};
}

std::optional<QString> accountTextProblem(const QString& text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return u"名称和密码中不能含有控制字符。"_s;
    }
    // When the whole text encodes, there is no need for the per-character search below.
    if (gbk::encode(ScrambleText(text, kScrambleLowKey, kScrambleHighKey)))
        return std::nullopt;
    // Name the first character whose scrambled form GBK cannot hold.
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is tried as one piece, so a character outside the BMP is named whole.
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString piece = text.mid(i, len);
        if (!gbk::encode(ScrambleText(piece, kScrambleLowKey, kScrambleHighKey)))
            return u"字符“%1”无法保存到用户文件中，请换用其他字符。"_s.arg(piece);
        i += len;
    }
    return u"名称或密码无法保存到用户文件中。"_s;
}

std::optional<QString> accountFileBytes(const AccountTable& table, const QString& anonymousPassword, QByteArray& bytes)
{
    bytes.clear();
    auto add = [&](int line, const QString& text, bool asRead) -> std::optional<QString> {
        const AccountSource& source = table.source;
        // A reused line keeps its exact bytes, even bytes that decoding could not round-trip.
        if (asRead && line < source.texts.size() && text == source.texts[line]) {
            bytes += source.bytes[line];
        } else {
            if (auto problem = accountTextProblem(text))
                return problem;
            const std::optional<QByteArray> encoded =
                gbk::encode(ScrambleText(text, kScrambleLowKey, kScrambleHighKey));
            if (!encoded)
                return u"用户文件的内容无法以GBK编码保存。"_s;
            bytes += *encoded;
        }
        // Every line, the last one included, ends with the scrambled break.
        bytes += kScrambledLineBreak;
        return std::nullopt;
    };
    // Slot 0 is always the anonymous pair; slots 1 to 19 follow.
    if (auto problem = add(0, kAnonymousName, false))
        return problem;
    if (auto problem = add(1, anonymousPassword, false))
        return problem;
    for (int k = 1; k < kAccountSlots; ++k) {
        if (auto problem = add(2 * k, table.names[size_t(k)], true))
            return problem;
        if (auto problem = add(2 * k + 1, table.passwords[size_t(k)], true))
            return problem;
    }
    // A plain CR LF follows the final break; the reader never gets to it, because it stops once
    // all kAccountLines lines are read.
    bytes += "\r\n";
    return std::nullopt;
}

std::optional<QString> writeAccountFile(const QString& path, const AccountTable& table,
                                        const QString& anonymousPassword, const BeforeRename& beforeRename)
{
    QByteArray bytes;
    if (auto problem = accountFileBytes(table, anonymousPassword, bytes))
        return problem;
    return replaceFile(path, bytes, beforeRename);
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
