#include "base/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

std::optional<QString> replaceFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    QDir folder = info.absoluteDir();
    if (!folder.exists() && !folder.mkpath(u"."_s))
        return u"无法创建文件夹 %1"_s.arg(QDir::toNativeSeparators(folder.absolutePath()));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return u"无法写入文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return u"写入文件 %1 失败：%2"_s.arg(QDir::toNativeSeparators(path), reason);
    }
    if (!file.commit())
        return u"保存文件 %1 失败：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
    return std::nullopt;
}

FileRead readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        return {{}, u"无法读取文件 %1：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString())};
    FileRead result;
    result.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        result.error = u"读取文件 %1 失败：%2"_s.arg(QDir::toNativeSeparators(path), file.errorString());
    return result;
}
