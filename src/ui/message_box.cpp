#include "ui/message_box.h"

#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBoundaryFinder>

using namespace Qt::StringLiterals;

namespace {
MessageHook& hook()
{
    static MessageHook h;
    return h;
}

// The box's own look. It is a child of the window that opens it and would otherwise
// take that window's style sheet: the entry screens' green text, their small buttons.
const QString kBoxStyle = u"QLabel { color: #1f2a22; background: transparent; font-size: 12px; }"
                          u"QPushButton { color: #1f2a22; background: #f6f8f4; border: 1px solid #8aa88a;"
                          u" border-radius: 2px; padding: 3px 18px; min-width: 48px; font-size: 12px; }"
                          u"QPushButton:focus { border: 1px solid #2f6b3a; }"
                          u"QPushButton:pressed { background: #dfeedd; }"_s;

QuestionHook& questionHook()
{
    static QuestionHook h;
    return h;
}

// Longer stretches without a place to break (a long password, a path) would run past
// the edge of the screen, where the box cuts them off.
constexpr qsizetype kLongestUnbroken = 24;

// The text as the box lays it out: each stretch between two places where a line may
// break that is longer than kLongestUnbroken gets a zero-width space after every
// character, so the box wraps it at its edge and all of it can be read. Elsewhere the
// text is laid out as written.
QString breakableText(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    QString out;
    qsizetype from = 0;
    for (qsizetype to = finder.toNextBoundary(); to >= 0; to = finder.toNextBoundary()) {
        const QStringView stretch = QStringView(text).sliced(from, to - from);
        if (stretch.size() <= kLongestUnbroken) {
            out += stretch;
        } else {
            out.reserve(out.size() + 2 * stretch.size());
            for (qsizetype i = 0; i < stretch.size(); ++i) {
                out += stretch[i];
                const bool insidePair = stretch[i].isHighSurrogate() && i + 1 < stretch.size();
                if (!insidePair && i + 1 < stretch.size())
                    out += QChar(0x200B);
            }
        }
        from = to;
    }
    return out;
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
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, breakableText(text), QMessageBox::NoButton, parent);
    box.setObjectName(u"messageBox"_s);
    box.setTextFormat(Qt::PlainText);
    box.setStyleSheet(kBoxStyle);
    QPushButton* ok = box.addButton(kOkCaption, QMessageBox::AcceptRole);
    ok->setIcon(QIcon());
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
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
    QMessageBox box(QMessageBox::NoIcon, kProgramTitle, breakableText(text), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("messageBox"));
    QPushButton* first = box.addButton(firstAnswer, QMessageBox::AcceptRole);
    box.addButton(secondAnswer, QMessageBox::DestructiveRole);
    box.setDefaultButton(first);
    box.setEscapeButton(first);
    box.exec();
    return box.clickedButton() == first;
}
