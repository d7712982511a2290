/*
 * Splits text into lines at CR LF only, either all at once as views into the text or one line by
 * index as a copied string. Both treat the text after the last CR LF as a final line.
 */
#include "base/text_lines.h"

namespace lines {

QList<QStringView> split(QStringView text)
{
    QList<QStringView> result;
    result.reserve(text.size() / 16 + 1);
    const char16_t* data = text.utf16();
    const qsizetype n = text.size();
    qsizetype start = 0;
    // Stops one short of the end so data[i + 1] stays in range.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (data[i] == u'\r' && data[i + 1] == u'\n') {
            result.append(QStringView(data + start, i - start));
            start = i + 2;
            ++i;
        }
    }
    result.append(text.mid(start));
    return result;
}

QString TB_GetLine(QStringView text, qsizetype n)
{
    if (n < 0)
        return {};
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        qsizetype at = text.indexOf(crlf, start);
        if (at < 0)
            return {};
        start = at + 2;
    }
    qsizetype end = text.indexOf(crlf, start);
    return (end < 0 ? text.mid(start) : text.mid(start, end - start)).toString();
}

} // namespace lines
