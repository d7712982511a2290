#include "ui/message_box.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
MessageHook& hook()
{
    static MessageHook h;
    return h;
}

QuestionHook& questionHook()
{
    static QuestionHook h;
    return h;
}
} // namespace

void setMessageHook(MessageHook h)
{
    hook() = std::move(h);
}

void showMessage(const QString& text, QWidget* parent)
{
    if (hook()) {
        hook()(text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

void setQuestionHook(QuestionHook h)
{
    questionHook() = std::move(h);
}

bool askQuestion(const QString& text, const QString& firstAnswer, const QString& secondAnswer, QWidget* parent)
{
    if (questionHook())
        return questionHook()(text);
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("messageBox"));
    QPushButton* first = box.addButton(firstAnswer, QMessageBox::AcceptRole);
    box.addButton(secondAnswer, QMessageBox::DestructiveRole);
    box.setDefaultButton(first);
    box.setEscapeButton(first);
    box.exec();
    return box.clickedButton() == first;
}
