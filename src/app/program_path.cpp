#include "app/program_path.h"

#include "base/gbk.h"

#include <QCoreApplication>
#include <QFile>

#include <climits>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The bytes as a person would read them: each part of the path that is not UTF-8 is
// taken as GBK, the code page a Chinese Windows names its folders in.
QString readableName(const QByteArray& bytes)
{
    QStringList parts;
    for (const QByteArray& part : bytes.split('/')) {
        const QString text = QFile::decodeName(part);
        parts.append(QFile::encodeName(text) == part ? text : gbk::decode(part));
    }
    return parts.join(u'/');
}

} // namespace

ProgramPath programPathFromBytes(const QByteArray& bytes)
{
    const QString path = QFile::decodeName(bytes);
    if (!bytes.startsWith('/'))
        return {{}, u"无法确定本程序自己所在的位置，程序不能启动。"_s};
    if (QFile::encodeName(path) != bytes) {
        return {
            {},
            u"本程序所在的路径中有无法识别的文字编码，程序不能在那里保存记账内容，因此不会启动：\n\n%1\n\n"
            u"这常见于在 Windows 下压缩、在这里解压的中文文件夹名。"
            u"请把这个文件夹改名（例如重新输入中文名，或改用英文名），然后再启动本程序。"_s.arg(readableName(bytes))};
    }
    return {path, std::nullopt};
}

ProgramPath ownProgramPath()
{
    QByteArray bytes(PATH_MAX, Qt::Uninitialized);
    const ssize_t size = ::readlink("/proc/self/exe", bytes.data(), size_t(bytes.size()));
    if (size > 0 && size < bytes.size()) {
        bytes.truncate(size);
        return programPathFromBytes(bytes);
    }
    // Without /proc, Qt's own search is the next best; it still has to name a file.
    const QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty() || !QFile::exists(path))
        return programPathFromBytes({});
    return programPathFromBytes(QFile::encodeName(path));
}
