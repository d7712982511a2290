/*
 * The big report window shows a report in a tall text box and takes a file name, typed or filled
 * in with the default name, then appends the box's text to that file through appendReport. Save
 * reads the box as raw text, so its line and paragraph separators reach reportFileBytes, which
 * writes each as CR LF. Every outcome, success, refusal or a missing name, goes to the status
 * label, and clicking the name box shows a reminder about the .txt extension.
 */
#include "reports/report_window.h"

#include "reports/report_file.h"
#include "ui/image_store.h"
#include "ui/look.h"
#include "ui/picture_button.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

using namespace Qt::StringLiterals;

ReportWindow::ReportWindow(const QString& programDir, const QString& programFile, const ImageStore& images)
    : SkinnedWindow(u"chuli"_s, 5595, 4095), m_programDir(programDir), m_programFile(programFile)
{
    setBackground(images.backdropSource(Backdrop::ReportWindow));
    setStyleSheet(kEditingScreenStyle + u"QPlainTextEdit { color: rgb(0,128,0); }"_s);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(u"Text1"_s);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    placeTwips(m_text, 360, 750, 4875, 2280);

    m_name = new QLineEdit(this);
    m_name->setObjectName(u"Text2"_s);
    m_name->installEventFilter(this);
    placeTwips(m_name, 1050, 3135, 1920, 300);

    auto* defaultName = addPictureButton(this, u"Picture23"_s, images.pictureSource(Picture::Today),
                                         images.pictureSource(Picture::TodayPressed), 3030, 3165, 1080, 240);
    // This button only fills Text2 with defaultReportFileName(); nothing is written until Save is
    // pressed.
    connect(defaultName, &PictureButton::clicked, this, [this] { m_name->setText(defaultReportFileName()); });

    auto* saveButton = addPictureButton(this, u"Picture2"_s, images.designSource(DesignPicture::SaveButton), {}, 4170,
                                        3165, 1020, 240);
    connect(saveButton, &PictureButton::clicked, this, &ReportWindow::save);

    m_status = addCaption(this, u"Label1"_s, QString(), 420, 3555, 4755, 420);
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setStyleSheet(u"font-size: 11px;"_s);

    addCloseArrow(this, u"Picture1"_s, images);
}

void ReportWindow::showReport(const QString& text)
{
    m_text->setPlainText(text);
}

void ReportWindow::save()
{
    const QString name = m_name->text();
    // An empty name stops here, before appendReport, so reportTarget is never asked about it.
    if (name.isEmpty()) {
        m_status->setText(u"未命名文件名，不能保存。"_s);
        return;
    }
    // toRawText keeps the line and paragraph separators the box holds; reportFileBytes turns each
    // into CR LF, so the saved file has the box's lines.
    m_taken = m_text->document()->toRawText();
    const std::optional<QString> failure = appendReport(m_programDir, m_programFile, name, m_taken);
    m_status->setText(failure ? u"统计结果没有保存："_s + *failure : u"统计结果已成功保存。"_s);
    // The label shows a prefix plus the reason and may wrap or cut a long one, so the tool tip
    // keeps the reason alone; a success clears it.
    m_status->setToolTip(failure ? *failure : QString());
}

bool ReportWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event is still passed on below, so the press also places the cursor in the name box as
    // usual.
    if (watched == m_name && event->type() == QEvent::MouseButtonPress)
        m_status->setText(u"请注意文件名后加 .txt文本文件扩展名。"_s);
    return SkinnedWindow::eventFilter(watched, event);
}
