#pragma once

#include "reports/period_report.h"
#include "ui/skinned_window.h"

class ImageStore;
class LedgerStore;
class PictureButton;
class QCheckBox;
class QComboBox;
class QPlainTextEdit;

// tongji: the statistics screen. The month, quarter and year lists choose the period,
// the two check boxes what to include, and the report buttons put the period report
// into the report box Text10. Hidden, never destroyed, when closed, so its lists, boxes
// and report stay as they were.
class StatisticsScreen : public SkinnedWindow
{
    Q_OBJECT
public:
    StatisticsScreen(const LedgerStore& store, const ImageStore& images);

    // Puts the hand cursor onto the five picture buttons.
    void giveHandCursors(const QCursor& hand);
    // BuildPeriodReport: the report of the period chosen in that kind's list, shown in
    // Text10 at once; with no report asked for, Text10 keeps what it shows.
    void BuildPeriodReport(PeriodKind kind);
    // The text of the report box as it stands, with its paragraph and line separators,
    // ready to be shown in another box.
    QString reportText() const;
    const PeriodReportState& reportState() const { return m_state; }

Q_SIGNALS:
    // DCK: Picture5, or a double-click on the report box, asks for the big window.
    void bigWindowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const LedgerStore& m_store;
    PeriodReportState m_state;
    QComboBox* m_month;
    QComboBox* m_quarter;
    QComboBox* m_year;
    QCheckBox* m_income;
    QCheckBox* m_expense;
    QPlainTextEdit* m_report;
    QList<PictureButton*> m_buttons;
};
