#pragma once

#include "reports/period_report.h"
#include "ui/skinned_window.h"

#include <memory>

class CategoryChartWindow;
class ExportRunner;
class ImageStore;
class LedgerStore;
class PictureButton;
class QLabel;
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
    ~StatisticsScreen() override;

    // Puts the hand cursor onto the five picture buttons.
    void giveHandCursors(const QCursor& hand);
    // BuildPeriodReport: the report of the period chosen in that kind's list, shown in
    // Text10 at once; with no report asked for, Text10 keeps what it shows.
    void BuildPeriodReport(PeriodKind kind);
    // The text of the report box as it stands, with its paragraph and line separators,
    // ready to be shown in another box.
    QString reportText() const;
    const PeriodReportState& reportState() const { return m_state; }

    // The records of the current report (the ones it lists, as the ledger holds them
    // now); every record of the ledger while no report was made.
    RecordPositions currentRecords() const;
    // Words for those records: "03月份", "一季度", "2005年", or 全部记录.
    QString currentRecordsCaption() const;

    // Picture6: exports the current records to a spreadsheet file chosen in a save
    // dialog that starts in this folder (the program directory).
    // An export never replaces a file or folder of that installation (programFile is the
    // program's own file).
    void setExportFolder(const QString& folder, const QString& programFile);
    void exportTable();
    ExportRunner* exporter() const { return m_exporter; }
    // Picture7: opens the category chart fenlei of the current records.
    void showCategoryChart();
    CategoryChartWindow* categoryChart() const { return m_chart.get(); }
    // Shows a line in the status line (hidden while empty); its tool tip holds the
    // whole text and the detail (the whole path of a written file).
    void setStatus(const QString& text, const QString& detail = {});

Q_SIGNALS:
    // DCK: Picture5, or a double-click on the report box, asks for the big window.
    void bigWindowRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void createPeriodRows(const ImageStore& images);
    void createOptionsRow(const ImageStore& images);
    void createReportBox(const ImageStore& images);
    void createTitleBand(const ImageStore& images);

    const LedgerStore& m_store;
    PeriodReportState m_state;
    QComboBox* m_month;
    QComboBox* m_quarter;
    QComboBox* m_year;
    QCheckBox* m_income;
    QCheckBox* m_expense;
    QPlainTextEdit* m_report;
    QList<PictureButton*> m_buttons;

    // The report now in Text10, to select its records again for export and chart.
    struct ReportChoice
    {
        PeriodKind kind;
        QString key;
        ReportOptions options;
        std::array<QString, 3> quarterMonths;
    };
    std::optional<ReportChoice> m_lastReport;
    QString m_exportFolder;
    QLabel* m_status;
    ExportRunner* m_exporter;
    std::unique_ptr<CategoryChartWindow> m_chart;
};
