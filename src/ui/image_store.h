#pragma once

#include <QCursor>
#include <QHash>
#include <QPixmap>

#include <functional>

// A picture that is drawn when it is first needed, not when a window is built: the
// windows created hidden at the login draw nothing until they are shown.
using PictureSource = std::function<QPixmap()>;

// The backgrounds of the skinned windows.
enum class Backdrop {
    Login,          // dengLU, 375 x 274 px
    Main,           // main, 276 x 274 px
    IncomeScreen,   // shouzhi, 373 x 273 px
    ExpenseScreen,  // zhichu, 373 x 273 px
    CategoryEditor, // xglb, 373 x 273 px
    AccountEditor,  // Mima, 373 x 273 px
    Help,           // help, 374 x 273 px
    Mini,           // MINI, 255 x 30 px
    Statistics,     // tongji, 373 x 273 px
    ReportWindow,   // chuli, 373 x 273 px
    Finder,         // chazhao, 520 x 360 px
    Import,         // daoru, 760 x 480 px
    Budget,         // yusuan, 600 x 380 px
    Backup,         // beifen, 520 x 360 px
};

// The numbered pictures of the store (Picture1 ... Picture32) that the windows show, by
// their number. A button's pressed face is the number after its face; a number with no
// name here draws a plain face.
enum class Picture {
    Statistics = 1, // 72 x 18 px: 统计, the statistics screen's report buttons
    StatisticsPressed = 2,
    Introduction = 5, // 72 x 16 px: 软件介绍 (help window)
    IntroductionPressed = 6,
    AddRecord = 9,    // 72 x 16 px: 添加记录, the entry screens' commit button in adding
    AmendRecord = 10, // 72 x 16 px: 修改记录, the same button in amending
    BigWindow = 11,   // 72 x 18 px: 查看报表 (statistics screen)
    BigWindowPressed = 12,
    Instructions = 15, // 72 x 16 px: 使用说明 (help window)
    InstructionsPressed = 16,
    NewUser = 19, // 72 x 16 px: 新建用户 (account editor)
    NewUserPressed = 20,
    ConfirmChange = 21, // 72 x 16 px: 确认修改 (account editor)
    ConfirmChangePressed = 22,
    Today = 23, // 72 x 16 px: 当前日期 (entry screens; the big window's default file name)
    TodayPressed = 24,
    AnonymousLogin = 25, // 72 x 18 px: 匿名登录
    AnonymousLoginPressed = 26,
    UserLogin = 27, // 72 x 18 px: 用户登录
    UserLoginPressed = 28,
    LoginHint = 29, // 72 x 18 px: 提示 (login screen)
    LoginHintPressed = 30,
    Shrink = 31, // 21 x 22 px: the main window's button to the mini window, and the mini window's way back
    ShrinkPressed = 32,
};

// Pictures that windows carry from their design rather than from the numbered set.
enum class DesignPicture {
    CloseArrow,     // 23 x 23 px: a yellow arrow pointing left on blue
    CategoryButton, // 72 x 16 px: 修改类别
    ExitButton,     // 72 x 18 px: 退出
    SaveButton,     // 68 x 16 px: 保存
    FindButton,     // 56 x 18 px: 查找 with a magnifier, and its pressed twin
    FindButtonPressed,
    ImportButton, // 58 x 16 px: 导入账单 (main window), and its pressed twin
    ImportButtonPressed,
    ConfirmImport, // 84 x 22 px: 确认导入, and its pressed twin
    ConfirmImportPressed,
    CancelImport, // 64 x 22 px: 取消, and its pressed twin
    CancelImportPressed,
    // The statistics screen's export and chart buttons, each with its pressed twin.
    ExportButton,        // 70 x 16 px: 导出表格
    ExportButtonPressed, // 70 x 16 px
    ChartButton,         // 70 x 16 px: 分类图表
    ChartButtonPressed,  // 70 x 16 px
    BudgetButton,        // 36 x 16 px: 预算 (main window), and its pressed twin
    BudgetButtonPressed,
    BackupButton, // 44 x 16 px: 云备份 (main window), and its pressed twin
    BackupButtonPressed,
    // The help window's button to the page of what the program adds, with its pressed twin.
    HelpMoreButton,        // 72 x 16 px: 新增功能
    HelpMoreButtonPressed, // 72 x 16 px
};

// Form2: the never-shown store of the program's pictures and its hand cursor.
// Every picture is drawn in code at the screen's device pixel ratio, once, on first use.
class ImageStore
{
public:
    explicit ImageStore(qreal devicePixelRatio = 0); // 0: the application's ratio

    QPixmap picture(Picture which) const;
    QPixmap backdrop(Backdrop which) const;
    QPixmap design(DesignPicture which) const;
    // The same pictures as sources, drawn (or taken from the cache) when first asked for.
    // The store must outlive what holds them.
    PictureSource pictureSource(Picture which) const;
    PictureSource backdropSource(Backdrop which) const;
    PictureSource designSource(DesignPicture which) const;
    // Image1: a 32 x 32 pointing hand whose hot spot is the tip of the index finger (5, 0).
    QCursor handCursor() const;
    // The program's icon for the desktop menu, as PNG bytes of pixels x pixels.
    QByteArray programIconPng(int pixels) const;

private:
    qreal m_ratio;
    mutable QHash<int, QPixmap> m_cache;
    mutable QCursor m_hand;
    mutable bool m_handReady = false;
};

// The drawing of each picture (image_store_art.cpp).
namespace art {
QPixmap numberedPicture(Picture which, qreal ratio);
QPixmap backdrop(Backdrop which, qreal ratio);
QPixmap design(DesignPicture which, qreal ratio);
QPixmap handCursor();
QPixmap icon(int pixels); // drawn at pixels x pixels device pixels
QSize backdropSize(Backdrop which);
} // namespace art
