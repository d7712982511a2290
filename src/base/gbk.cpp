#include "base/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace gbk {

QString decode(const QByteArray& bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(bytes);
}

std::optional<QByteArray> encode(QStringView text)
{
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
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
