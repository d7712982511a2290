#include "ledger/file_encoding.h"

#include "base/field_text.h"
#include "base/file_replace.h"
#include "base/gbk.h"

using namespace Qt::StringLiterals;

std::optional<QString> encodeField(QStringView text, const QString& fieldName, QByteArray& bytes)
{
    const QString name = fieldName.isEmpty() ? u"字段"_s : fieldName;
    if (auto problem = fieldtext::controlCharacterMessage(text, name))
        return problem;
    std::optional<QByteArray> encoded = gbk::encode(text);
    if (!encoded) {
        const QString message = gbk::checkEncodable({text}).value_or(u"文字无法以GBK编码保存。"_s);
        return u"“%1”：%2"_s.arg(name, message);
    }
    bytes = std::move(*encoded);
    return std::nullopt;
}

namespace {

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

// True when the bytes are well-formed UTF-8 with at least one character beyond ASCII.
bool isUtf8BeyondAscii(QByteArrayView bytes)
{
    bool beyondAscii = false;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        beyondAscii = true;
        int follow = 0;
        char32_t least = 0;
        char32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            follow = 1;
            least = 0x80;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            follow = 2;
            least = 0x800;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            follow = 3;
            least = 0x10000;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= follow; ++k) {
            if (i + k >= n || (data[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (data[i + k] & 0x3F);
        }
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += follow + 1;
    }
    return beyondAscii;
}

// True when the bytes read as GBK without a single byte that GBK does not know: single
// bytes up to 0x80, lead bytes 0x81-0xFE each followed by a trail byte 0x40-0x7E or
// 0x80-0xFE, and every such pair a character of the code page.
bool isReadableAsGbk(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = data[i];
        if (c <= 0x80)
            continue;
        if (c == 0xFF || i + 1 >= n)
            return false;
        const unsigned char t = data[++i];
        if (t < 0x40 || t == 0x7F || t == 0xFF)
            return false;
    }
    return !gbk::decode(bytes).contains(QChar::ReplacementCharacter);
}

// Whether a file is UTF-8 rather than GBK. A file that starts with a UTF-8 byte-order
// mark is. Otherwise only one that is valid UTF-8 and cannot be read as GBK is: bytes
// that read both ways are GBK, since many GBK texts are valid UTF-8 by chance (the GBK
// bytes of 璐鸿安 read as UTF-8 are 贺谲) and a file taken for UTF-8 is rewritten with
// other bytes at the next save. A UTF-8 file that also reads as GBK shows garbled text
// but keeps its bytes.
bool readsAsUtf8(QByteArrayView bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return true;
    return isUtf8BeyondAscii(bytes) && !isReadableAsGbk(bytes);
}

} // namespace

PreparedBytes prepareLedgerBytes(QByteArray bytes)
{
    PreparedBytes out;
    if (!readsAsUtf8(bytes)) {
        // GBK, possibly with foreign bytes, which are kept as they are.
        out.bytes = std::move(bytes);
        return out;
    }
    out.wasUtf8 = true;
    QByteArrayView rest(bytes);
    // Byte-order marks are no part of the first line.
    while (rest.startsWith(kUtf8Bom))
        rest = rest.sliced(3);
    out.bytes.reserve(rest.size());
    while (!rest.isEmpty()) {
        const qsizetype lf = rest.indexOf('\n');
        const qsizetype end = lf < 0 ? rest.size() : lf;
        const QByteArrayView line = rest.first(end);
        if (std::optional<QByteArray> gbkLine = gbk::encode(QString::fromUtf8(line)))
            out.bytes += *gbkLine;
        else
            out.bytes += line;
        if (lf < 0)
            break;
        out.bytes += '\n';
        rest = rest.sliced(lf + 1);
    }
    return out;
}

std::optional<QString> writeLedgerText(const QString& path, const QString& text)
{
    const std::optional<QByteArray> bytes = gbk::encode(text);
    if (!bytes)
        return gbk::checkEncodable({text}).value_or(u"文本无法以GBK编码保存"_s);
    return replaceFile(path, *bytes);
}
