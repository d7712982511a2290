#include "base/gbk.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace gbk {

namespace {

bool isLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

bool isTrail(unsigned char c)
{
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

// True when the last byte is a lead byte still waiting for its trail byte.
bool endsInsideCharacter(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (isLead(data[i]) && i + 1 < n && isTrail(data[i + 1]))
            i += 2;
        else if (isLead(data[i]) && i + 1 == n)
            return true;
        else
            ++i;
    }
    return false;
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// Opening a converter is costly next to decoding one field, so each thread keeps one.
QStringDecoder& decoder()
{
    thread_local QStringDecoder gbkDecoder("GBK", QStringConverter::Flag::Stateless);
    return gbkDecoder;
}

// The codec reads the byte 0xFF, which no GBK text holds, as the private-use character
// U+F8F5, shown as a box or not at all; it is a byte that is no text like any other and
// shows as the replacement mark.
void markByteFF(QByteArrayView bytes, QChar* begin, QChar* end)
{
    if (!bytes.contains('\xFF'))
        return;
    std::replace(begin, end, QChar(0xF8F5), QChar(QChar::ReplacementCharacter));
}

QString decodeWithCodec(QByteArrayView bytes)
{
    QString text = decoder().decode(bytes);
    markByteFF(bytes, text.data(), text.data() + text.size());
    // A stateless decoder drops a lead byte that ends the bytes without its trail byte;
    // show it as a replacement mark like any other byte that is no text.
    if (endsInsideCharacter(bytes))
        text.append(QChar(QChar::ReplacementCharacter));
    return text;
}

// The codec's answer for every two-byte character, asked once and kept as a table, so
// that the bulk of the texts of a large ledger is decoded by looking characters up.
// Anything the table does not answer (a byte that is no GBK, a pair the codec does not
// turn into one character) is left to the codec itself.
class PairTable
{
public:
    PairTable() : m_chars(size_t(kLeads * kTrails), QChar(QChar::ReplacementCharacter))
    {
        // Every pair, each followed by a line feed, through the codec at once; a pair that
        // comes out as one character is held, any other answer is left to the codec.
        QByteArray pairs;
        pairs.reserve(kLeads * kTrails * 3);
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                pairs.append(char(lead));
                pairs.append(char(trail));
                pairs.append('\n');
            }
        }
        const QString all = decodeWithCodec(pairs);
        const QList<QStringView> answers = QStringView(all).split(u'\n');
        if (answers.size() != kLeads * kTrails + 1)
            return;
        for (qsizetype i = 0; i < kLeads * kTrails; ++i) {
            if (answers[i].size() == 1 && !answers[i].front().isSurrogate())
                m_chars[size_t(i)] = answers[i].front();
        }
        m_ready = true;
    }

    // Calls emit(character) for each character of the bytes; false when a byte is
    // neither ASCII nor part of a character the table holds (some may have been emitted).
    template <typename Emit> bool walk(QByteArrayView bytes, Emit&& emit) const
    {
        if (!m_ready)
            return false;
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        const qsizetype n = bytes.size();
        qsizetype i = 0;
        while (i < n) {
            const unsigned char c = in[i];
            if (c < 0x80) {
                emit(char16_t(c));
                ++i;
                continue;
            }
            if (!isLead(c) || i + 1 >= n || !isTrail(in[i + 1]))
                return false;
            const QChar ch = m_chars[size_t((c - 0x81) * kTrails + (in[i + 1] - 0x40))];
            if (ch == QChar(QChar::ReplacementCharacter))
                return false;
            emit(ch.unicode());
            i += 2;
        }
        return true;
    }

private:
    static constexpr int kLeads = 0xFE - 0x81 + 1;
    static constexpr int kTrails = 0xFE - 0x40 + 1;
    std::vector<QChar> m_chars;
    bool m_ready = false;
};

const PairTable& pairTable()
{
    static const PairTable table;
    return table;
}

} // namespace

QString decode(QByteArrayView bytes)
{
    // Dates, amounts and most short fields are ASCII: no converter needed.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    return decodeWithCodec(bytes);
}

void appendDecoded(QByteArrayView bytes, QString& text)
{
    const qsizetype from = text.size();
    text.resize(from + bytes.size());
    QChar* out = text.data() + from;
    if (pairTable().walk(bytes, [&out](char16_t c) { *out++ = QChar(c); })) {
        text.truncate(out - text.constData());
        return;
    }
    text.truncate(from);
    text.append(decode(bytes));
}

void appendUtf8(QByteArrayView bytes, QByteArray& out)
{
    // ASCII bytes are their own UTF-8.
    if (isAscii(bytes)) {
        out.append(bytes);
        return;
    }
    // The bulk: characters looked up in the table and written as UTF-8 here (a GBK
    // character takes at most three UTF-8 bytes for its two).
    const qsizetype from = out.size();
    out.resize(from + bytes.size() * 3 / 2 + 1);
    char* put = out.data() + from;
    const bool looked = pairTable().walk(bytes, [&put](char16_t c) {
        if (c < 0x80) {
            *put++ = char(c);
        } else if (c < 0x800) {
            *put++ = char(0xC0 | (c >> 6));
            *put++ = char(0x80 | (c & 0x3F));
        } else {
            *put++ = char(0xE0 | (c >> 12));
            *put++ = char(0x80 | ((c >> 6) & 0x3F));
            *put++ = char(0x80 | (c & 0x3F));
        }
    });
    if (looked) {
        out.truncate(put - out.constData());
        return;
    }
    out.truncate(from);
    // Decoded into a buffer the thread keeps, then encoded straight onto the end of out.
    thread_local std::vector<QChar> text;
    QStringDecoder& gbkDecoder = decoder();
    text.resize(size_t(gbkDecoder.requiredSpace(bytes.size())) + 1);
    QChar* end = gbkDecoder.appendToBuffer(text.data(), bytes);
    markByteFF(bytes, text.data(), end);
    // As in decode(): a lead byte that ends the bytes is shown as a replacement mark.
    if (endsInsideCharacter(bytes))
        *end++ = QChar(QChar::ReplacementCharacter);
    const QStringView decoded(text.data(), end);
    thread_local QStringEncoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype at = out.size();
    out.resize(at + utf8.requiredSpace(decoded.size()));
    char* written = utf8.appendToBuffer(out.data() + at, decoded);
    out.resize(written - out.constData());
}

std::optional<QByteArray> encode(QStringView text)
{
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toLatin1();
    // Opening a converter is costly, so each thread keeps one; an encoder keeps its
    // error mark once set, so it is replaced after a refusal.
    thread_local std::optional<QStringEncoder> encoder;
    if (!encoder)
        encoder.emplace("GBK", QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder->encode(text);
    if (encoder->hasError()) {
        encoder.reset();
        return std::nullopt;
    }
    return bytes;
}

std::optional<char32_t> firstUnencodable(QStringView text)
{
    if (encode(text))
        return std::nullopt;
    // Slow path, only on failure: find the culprit one code point at a time.
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        QStringView piece = text.mid(i, len);
        if (!encode(piece)) {
            return len == 2 ? QChar::surrogateToUcs4(piece[0], piece[1]) : char32_t(piece[0].unicode());
        }
        i += len;
    }
    return std::nullopt;
}

QString unencodableMessage(char32_t codePoint)
{
    // U+FFFD stands for bytes of a file that were no text; the person never typed it.
    if (codePoint == 0xFFFD)
        return u"此处含有从文件读入的无法识别的字节（显示为替换符号），不能按原样保存。请将这部分文字重新输入后再试。"_s;
    QString shown = QString::fromUcs4(&codePoint, 1);
    if (QChar::isSurrogate(codePoint))
        shown.clear();
    const QString hex = QString::number(uint(codePoint), 16).toUpper().rightJustified(4, u'0');
    return u"字符“%1”（U+%2）无法保存到GBK文本文件中，请删除或换用其他字符。"_s.arg(shown, hex);
}

std::optional<QString> checkEncodable(std::initializer_list<QStringView> texts)
{
    for (QStringView text : texts) {
        if (auto bad = firstUnencodable(text))
            return unencodableMessage(*bad);
    }
    return std::nullopt;
}

} // namespace gbk
