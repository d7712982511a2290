/*
 * Checks and cleans text for single-line fields, treating every character of category
 * Other_Control as one a field may not hold.
 */
#include "base/field_text.h"

using namespace Qt::StringLiterals;

namespace fieldtext {

bool hasControlCharacter(QStringView text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

std::optional<QString> controlCharacterMessage(QStringView text, const QString& fieldName)
{
    if (!hasControlCharacter(text))
        return std::nullopt;
    return u"“%1”中含有换行符或其他控制字符，不能保存。请删除后再试。"_s.arg(fieldName);
}

QString singleLine(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // For "a\r\nb" the CR is skipped and the LF becomes the space, giving "a b"; a lone CR or
        // LF also becomes one space.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // CR LF is one line break: the LF becomes the space
        out.append(c.category() == QChar::Other_Control ? QChar(u' ') : c);
    }
    return out;
}

} // namespace fieldtext
