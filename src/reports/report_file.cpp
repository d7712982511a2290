#include "reports/report_file.h"

#include "base/clock.h"
#include "base/field_text.h"
#include "base/file_replace.h"
#include "base/gbk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <unistd.h>

using namespace Qt::StringLiterals;

QString defaultReportFileName()
{
    return Clock::dateText(Clock::today()) + u"统计结果.txt"_s;
}

ReportTarget reportTarget(const QString& programDir, const QString& name)
{
    if (fieldtext::hasControlCharacter(name))
        return {{}, u"文件名中不能含有换行、制表符等控制字符。"_s};
    const QString outside = u"统计结果只能保存在程序目录之内：文件名不能以 / 开头，也不能用 .. 走出程序目录。"_s;
    if (QDir::isAbsolutePath(name))
        return {{}, outside};
    const QDir folder(programDir);
    const QString path = QDir::cleanPath(folder.absolutePath() + u'/' + name);
    const QString relative = folder.relativeFilePath(path);
    if (relative == u".."_s || relative.startsWith(u"../"_s) || QDir::isAbsolutePath(relative))
        return {{}, outside};
    return {path, std::nullopt};
}

std::optional<QByteArray> reportFileBytes(const QString& text)
{
    QString lines;
    lines.reserve(text.size() + text.size() / 16 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            // CR LF ends a line; a lone CR inside a line would end it too in a text
            // viewer, so it is written as a space and the line stays one.
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
                lines += u"\r\n";
            } else {
                lines += u' ';
            }
        } else if (c == u'\n' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            lines += u"\r\n";
        } else {
            lines += c;
        }
    }
    lines += u"\r\n";
    return gbk::encode(lines);
}

std::optional<QString> appendReport(const QString& programDir, const QString& name, const QString& text)
{
    const ReportTarget target = reportTarget(programDir, name);
    if (target.refusal)
        return target.refusal;
    const std::optional<QByteArray> bytes = reportFileBytes(text);
    if (!bytes) {
        const char32_t bad = gbk::firstUnencodable(text).value_or(U'\uFFFD');
        return gbk::unencodableMessage(bad);
    }

    // Unbuffered: a full disk shows at the write that failed, not in a late flush.
    QFile file(target.path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return fileErrorText(u"写入文件"_s, target.path, errno, file.errorString());
    const qint64 before = file.size();
    std::optional<QString> reason = writeFully(file, *bytes);
    if (!reason) {
        errno = 0;
        if (::fsync(file.handle()) != 0)
            reason = fileErrorText(u"写入文件"_s, target.path, errno, file.errorString());
    } else {
        reason = u"写入文件 %1 失败：%2。"_s.arg(QDir::toNativeSeparators(target.path), *reason);
    }
    if (reason) {
        // Take back the part that was written, so the file holds what it held before.
        file.resize(before);
        return reason;
    }
    file.close();
    return std::nullopt;
}
