#pragma once

#include "ui/skinned_window.h"

class ImageStore;
class PictureButton;
class QLabel;

// The introduction: one paragraph, beginning with four spaces.
extern const QString kHelpIntroduction;
// The three lines of the operating instructions, each beginning with four spaces.
extern const QString kHelpInstructionLines[3];

// The page of what the program adds to the defined functions, one line each.
extern const QString kHelpNewFeatures;

// help: shows the introduction or the operating instructions; two picture buttons switch
// between them and the close button hides the window.
class HelpWindow : public SkinnedWindow
{
    Q_OBJECT
public:
    explicit HelpWindow(const ImageStore& images);

    void giveHandCursors(const QCursor& hand);

    // rrjmjmJX: Label1 shows the introduction.
    void rrjmjmJX();
    // CKZOUOMY: Label1 shows the three lines of the instructions, each ended by CR LF.
    void CKZOUOMY();
    // The page of what the program adds and of the folder that holds the ledger, in
    // place of Label1 until one of the two texts is asked for again.
    void showNewFeatures();
    // The folder that holds the ledger, as the page names it.
    void setLedgerFolder(const QString& folder);

private:
    // Shows one of the two texts of Label1 or the page of what is new.
    void showPage(bool newFeatures);

    QLabel* m_text;
    QLabel* m_newFeatures;
    PictureButton* m_newFeaturesButton;
    QString m_ledgerFolder;
    PictureButton* m_introButton;
    PictureButton* m_instructionsButton;
    PictureButton* m_closeButton;
};
