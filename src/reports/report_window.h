#pragma once

#include "ui/skinned_window.h"

class ImageStore;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// chuli: the big window. Shows the report of the statistics screen in a taller box and
// appends it to a text file in the program directory, never to a file of the
// installation itself (programFile is the program's own file). All feedback goes to the status
// label Label1; the window shows no message box.
class ReportWindow : public SkinnedWindow
{
    Q_OBJECT
public:
    ReportWindow(const QString& programDir, const QString& programFile, const ImageStore& images);

    // Replaces the text of Text1 with the report (as the statistics screen's box holds it).
    void showReport(const QString& text);
    // Saves the text of Text1 under the name in Text2 and says how it went.
    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_programDir;
    QString m_programFile;
    QPlainTextEdit* m_text;
    QLineEdit* m_name;
    QLabel* m_status;
    // The report text most recently taken from Text1 for saving.
    QString m_taken;
};
