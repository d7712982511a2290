#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The program's own file, which names the program directory where every file of the
// installation lives. A run that does not know it exactly must not start: it would set
// up and use an installation somewhere else (the working folder), beside nothing.
struct ProgramPath
{
    QString path;                   // absolute; empty when refused
    std::optional<QString> refusal; // why the program cannot start from there
};

// The path from the bytes the system gives for it. Refused when the bytes are not an
// absolute path or have no exact text form (a folder name in GBK, as a Windows zip
// leaves a Chinese name): the refusal shows the name as well as it can and asks the
// person to rename the folder.
ProgramPath programPathFromBytes(const QByteArray& bytes);

// The running program's own file, as the kernel knows it (/proc/self/exe).
ProgramPath ownProgramPath();
