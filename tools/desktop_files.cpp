// Writes what the package installs for the desktop, from the program's own code: the
// desktop entry and the icon at every size of the hicolor theme, drawn by the image
// store. Usage: tallumo_desktop_files <output folder>
#include "shell/program_group.h"
#include "ui/image_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: tallumo_desktop_files <output folder>" << Qt::endl;
        return 2;
    }
    const QString out = QFile::decodeName(argv[1]);
    // At one device pixel per pixel, whatever the screen of the build machine says.
    const ImageStore images(1.0);
    for (int pixels : kDesktopIconSizes) {
        if (!writeFile(desktopIconPath(out, pixels), images.programIconPng(pixels))) {
            QTextStream(stderr) << "cannot write the icon of " << pixels << " pixels under " << out << Qt::endl;
            return 1;
        }
    }
    // The package's entry starts the program found on the path.
    if (!writeFile(desktopEntryPath(out), desktopEntryForExec(u"Tallumo"_s, u"tallumo"_s).toUtf8())) {
        QTextStream(stderr) << "cannot write the desktop entry under " << out << Qt::endl;
        return 1;
    }
    return 0;
}
