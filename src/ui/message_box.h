#pragma once

#include <QString>

#include <functional>

class QWidget;

// The one message box of the program: the text, one OK button, no icon and the
// program's title. Modal; returns when the person presses OK.
void showMessage(const QString& text, QWidget* parent = nullptr);

// Tests install a hook to capture messages instead of blocking on a modal dialog.
using MessageHook = std::function<void(const QString& text)>;
void setMessageHook(MessageHook hook);

inline const QString kProgramTitle = QStringLiteral("Tallumo软件");
