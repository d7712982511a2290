#pragma once

#include "ui/skinned_window.h"

class ClickLabel;
class ImageStore;
class PictureButton;
class QLabel;
class TightLabel;

// main: the hub. Shows the summary of totals and opens every screen from its click
// areas, which lie transparent over the buttons painted in its background.
class MainWindow : public SkinnedWindow
{
    Q_OBJECT
public:
    explicit MainWindow(const ImageStore& images);

    // Puts the hand cursor onto the seven click areas and the mini button.
    void giveHandCursors(const QCursor& hand);
    // Label1: the summary text.
    void showSummary(const QString& text);

    // BackupMark: a small red mark on the 云备份 button while the automatic backups fail;
    // the tip tells the last reason. An empty reason takes it away.
    void showBackupProblem(const QString& reason);

    // Places the main window and a screen of the given width so that the pair is
    // centred across the screen; returns the Left, in twips, for the screen beside it.
    double centrePairWith(double screenWidthTwips);

Q_SIGNALS:
    void incomeClicked();
    void expenseClicked();
    void statisticsClicked();
    void monthCurveClicked();
    void accountClicked();
    void helpClicked();
    void exitClicked();
    void miniClicked();
    // The 导入账单 button, and a file dropped on the window (a bill to import).
    void importClicked();
    void fileDropped(const QString& path);
    // The 预算 button: open the budgets.
    void budgetClicked();
    // The 云备份 button: open the cloud backup.
    void backupClicked();
    // Once, after the first paint of the window and all its controls: the summary is
    // on the screen.
    void firstPainted();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_painted = false;
    QList<ClickLabel*> m_clickAreas;
    PictureButton* m_miniButton;
    PictureButton* m_importButton;
    PictureButton* m_budgetButton;
    PictureButton* m_backupButton;
    QLabel* m_backupMark;
    TightLabel* m_summary;
};
