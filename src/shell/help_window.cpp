/*
 * Builds the help window. Label1 shows either the introduction or the three instruction lines,
 * chosen by the `rrjmjmJX` and `CKZOUOMY` slots. A second label holds the page of what is new, set
 * by `showNewFeatures`. Both labels occupy the same place on the backdrop, so `showPage` shows
 * exactly one of them. `setLedgerFolder` stores the folder for that page and rebuilds the page at
 * once if it is on screen. Controls are placed in twips.
 */
#include "shell/help_window.h"

#include "base/text_lines.h"
#include "ui/image_store.h"
#include "ui/picture_button.h"

#include <QDir>
#include <QLabel>

using namespace Qt::StringLiterals;

const QString kHelpIntroduction =
    u"    一个简单、实用理财软件，特别适用于现金理财，统计功能较完善，软件体积小，使用方便，输入过程简便快捷，"
    u"具备建立多用户进入的功能，对于收支与支出的类别可随意更改，非常节省用户的时间，无需专门学习它。"
    u"对用户登录文件进行了加密，更加确保的使用者的安全性。"_s;

const QString kHelpInstructionLines[3] = {
    u"    1、第一次使用时可点击“登陆提示”按钮查看简要帮助，然后可先进行匿名登录。"_s,
    u"    2、无论何时进行添加或修改数据，软件都将自动保存。"_s,
    u"    3、用户可点击数据移动的四种按钮进行数据的修改，删除功能是完全不必要的。"_s,
};

// Lines are separated by \n; showNewFeatures may append one more line naming the ledger folder.
const QString kHelpNewFeatures = u"· 查找（Ctrl+F）：按文字、日期、金额查找记录。\n"
                                 u"· 导入账单：读入支付宝、微信账单，可拖到主窗口上。\n"
                                 u"· 导出表格、分类图表：在统计窗口中。\n"
                                 u"· 预算（Ctrl+B）：各类支出的每月预算与剩余。\n"
                                 u"· 键盘：Tab 移动焦点，空格或回车按下，Esc 隐藏窗口。"_s;

namespace {

// A page of plain text on the window's panel, wrapped, over the backdrop.
QLabel* addPageText(QWidget* window, const QString& name, int fontPixels, double height)
{
    // Both pages use this helper with the same left, top and width and differ only in height. They
    // overlap, which is why showPage hides one whenever it shows the other.
    auto* text = new QLabel(window);
    text->setObjectName(name);
    // Plain text, so a folder path or any other content is shown literally and never read as rich
    // text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Transparent so that the backdrop picture shows behind the text.
    text->setAttribute(Qt::WA_TranslucentBackground);
    text->setStyleSheet(u"color: #1f4a2a; font-size: %1px;"_s.arg(fontPixels));
    placeTwips(text, 615, 960, 4440, height);
    return text;
}

} // namespace

HelpWindow::HelpWindow(const ImageStore& images) : SkinnedWindow(u"help"_s, 5610, 4095)
{
    setBackground(images.backdropSource(Backdrop::Help));

    // Label1 stays empty until one of the two slots fills it.
    m_text = addPageText(this, u"Label1"_s, 12, 2295);

    m_introButton = addPictureButton(this, u"Picture2"_s, images.pictureSource(Picture::Introduction),
                                     images.pictureSource(Picture::IntroductionPressed), 360, 3560, 1080, 240);
    connect(m_introButton, &PictureButton::clicked, this, &HelpWindow::rrjmjmJX);

    m_instructionsButton = addPictureButton(this, u"Picture3"_s, images.pictureSource(Picture::Instructions),
                                            images.pictureSource(Picture::InstructionsPressed), 1600, 3560, 1080, 240);
    connect(m_instructionsButton, &PictureButton::clicked, this, &HelpWindow::CKZOUOMY);

    // The page of what is new covers Label1's place while it is shown.
    m_newFeatures = addPageText(this, u"HelpNewText"_s, 11, 2520);
    // Hidden at start so that Label1 is the visible page; the new-features button is what reveals
    // it.
    m_newFeatures->hide();

    m_newFeaturesButton =
        addPictureButton(this, u"HelpNew"_s, images.designSource(DesignPicture::HelpMoreButton),
                         images.designSource(DesignPicture::HelpMoreButtonPressed), 2840, 3560, 1080, 240);
    m_newFeaturesButton->setToolTip(u"本程序新增的功能和记账内容保存的位置"_s);
    connect(m_newFeaturesButton, &PictureButton::clicked, this, &HelpWindow::showNewFeatures);

    m_closeButton = addCloseArrow(this, u"Picture1"_s, images);
    m_closeButton->setToolTip(u"关闭帮助窗口"_s);
}

void HelpWindow::giveHandCursors(const QCursor& hand)
{
    // The four buttons are all created in the constructor, so none of these pointers is null here.
    for (PictureButton* button : {m_closeButton, m_introButton, m_instructionsButton, m_newFeaturesButton})
        button->setCursor(hand);
}

void HelpWindow::rrjmjmJX()
{
    m_text->setText(kHelpIntroduction);
    // Switching back to Label1 also hides the new-features page if it was showing.
    showPage(false);
}

void HelpWindow::CKZOUOMY()
{
    // Built anew on every click, so a second click shows the three lines once.
    QString text = kHelpInstructionLines[0] + lines::crlf;
    text += kHelpInstructionLines[1] + lines::crlf;
    text += kHelpInstructionLines[2] + lines::crlf;
    m_text->setText(text);
    showPage(false);
}

void HelpWindow::showNewFeatures()
{
    QString text = kHelpNewFeatures;
    // With no folder set the page shows only the feature list; the path is shown with the
    // platform's separators.
    if (!m_ledgerFolder.isEmpty())
        text += u"\n· 记账内容保存在："_s + QDir::toNativeSeparators(m_ledgerFolder);
    m_newFeatures->setText(text);
    showPage(true);
}

void HelpWindow::setLedgerFolder(const QString& folder)
{
    m_ledgerFolder = folder;
    // Only a page on screen is rebuilt. Otherwise the folder is just kept for the next
    // showNewFeatures.
    if (!m_newFeatures->isHidden())
        showNewFeatures();
}

void HelpWindow::showPage(bool newFeatures)
{
    // Exactly one of the two labels is visible after each call.
    m_text->setVisible(!newFeatures);
    m_newFeatures->setVisible(newFeatures);
}
