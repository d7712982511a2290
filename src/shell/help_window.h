#pragma once

#include "ui/skinned_window.h"

class ImageStore;
class PictureButton;
class QLabel;

// The introduction: one paragraph, beginning with four spaces.
extern const QString kHelpIntroduction;
// The three lines of the operating instructions, each beginning with four spaces.
extern const QString kHelpInstructionLines[3];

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

private:
    QLabel* m_text;
    PictureButton* m_introButton;
    PictureButton* m_instructionsButton;
    PictureButton* m_closeButton;
};
