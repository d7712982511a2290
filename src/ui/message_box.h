#pragma once

#include <QString>

#include <functional>

class QWidget;

// The one message box of the program: the text, one button "确定", no icon and the
// program's title, in the program's ordinary colours whichever window opens it. Long
// text wraps at the box's edge, also where it has no space to break at (a long
// password), so all of it can be read. Modal; returns when the person presses the button.
void showMessage(const QString& text, QWidget* parent = nullptr);

// Tests install a hook to capture messages instead of blocking on a modal dialog.
using MessageHook = std::function<void(const QString& text)>;
void setMessageHook(MessageHook hook);

// The same box with two buttons, for a question: the first answer is the default and
// the one Esc gives. Returns true when the person chose the first answer.
bool askQuestion(const QString& text, const QString& firstAnswer, const QString& secondAnswer,
                 QWidget* parent = nullptr);

// Tests answer questions through a hook: it gets the text and returns true for the
// first answer.
using QuestionHook = std::function<bool(const QString& text)>;
void setQuestionHook(QuestionHook hook);

inline const QString kProgramTitle = QStringLiteral("Tallumo软件");
inline const QString kOkCaption = QStringLiteral("确定");
