#include "accounts/login_screen.h"

#include "ui/click_label.h"
#include "ui/image_store.h"
#include "ui/picture_button.h"
#include "ui/single_line_field.h"
#include "ui/twips.h"

#include <QKeyEvent>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

const QString kAnonymousHintTip = u"点击这里可自动匿名登录"_s;

const QString kFirstRunHint =
    u"    很多用户初次使用这个软件的时候，常常遇到不知如何登陆的情况，不要着急。只要您在“user”和“mirabolt”上面"
    u"分别点一下，看看，是否出现“匿名登录”按钮了呢？将鼠标移动到那个按钮上面那上面，会有更进一步的提示。其实，"
    u"这种方便的“匿名登录”方式对很多希望直接登录的用户非常有好处。那么，请您开始使用它吧。"_s;

const QString kAnonymousButtonTip = u"当软件首次使用时，请先使用匿名登陆，添加新用户后重新启动软件，"
                                    u"\"用户登录\"按钮在正确输入用户名与密码后方可允许点击"_s;

constexpr double kProgressFrameWidth = 3855;
constexpr double kProgressStripStart = 135;

} // namespace

LoginScreen::LoginScreen(const AccountTable& accounts, CurrentAccount& account, const QString& anonymousPassword,
                         const ImageStore& images)
    : SkinnedWindow(u"dengLU"_s, 5625, 4110), m_accounts(accounts), m_account(account),
      m_anonymousPassword(anonymousPassword)
{
    setBackground(images.backdropSource(Backdrop::Login));
    // In this order, the order in which the controls lie over each other.
    createFields();
    createButtons(images);
    createFirstRunHint();
    createProgressBar();
    connectControls(images.handCursor());

    // Opening steps: centre on the screen and read the account table.
    centreOnScreen();
}

// The name and password fields, and beside each its anonymous hint that fills it in.
void LoginScreen::createFields()
{
    m_nameField = new QLineEdit(this);
    m_nameField->setObjectName(u"Text1"_s);
    placeTwips(m_nameField, 3240, 915, 1815, 270);

    m_passwordField = new QLineEdit(this);
    m_passwordField->setObjectName(u"Text2"_s);
    m_passwordField->setEchoMode(QLineEdit::Password);
    makeSingleLineField(m_nameField);
    makeSingleLineField(m_passwordField);
    placeTwips(m_passwordField, 3240, 1280, 1815, 270);

    m_nameHint = new ClickLabel(u"Label1"_s, kAnonymousName, this);
    m_nameHint->setToolTip(kAnonymousHintTip);
    placeTwips(m_nameHint, 2400, 960, 495, 255);

    m_nameHint->setStyleSheet(u"color: #2f6b3a; text-decoration: underline;"_s);

    m_passwordHint = new ClickLabel(u"Label2"_s, m_anonymousPassword, this);
    m_passwordHint->setToolTip(kAnonymousHintTip);
    m_passwordHint->setStyleSheet(u"color: #2f6b3a; text-decoration: underline;"_s);
    placeTwips(m_passwordHint, 2400, 1280, 735, 255);
}

void LoginScreen::createButtons(const ImageStore& images)
{
    struct Button
    {
        PictureButton** into;
        const char16_t* name;
        PictureSource normal, pressed;
        double left;
        QString tip;
    };
    const Button buttons[] = {
        {&m_anonymousButton, u"Picture1", images.pictureSource(Picture::AnonymousLogin),
         images.pictureSource(Picture::AnonymousLoginPressed), 570, kAnonymousButtonTip},
        {&m_userButton, u"Picture2", images.pictureSource(Picture::UserLogin),
         images.pictureSource(Picture::UserLoginPressed), 1713, u"密码正确，可以点击进入"_s},
        {&m_hintButton, u"Picture4", images.pictureSource(Picture::LoginHint),
         images.pictureSource(Picture::LoginHintPressed), 2856, u"对初次使用这个软件的用户进行的友好提示。"_s},
        {&m_exitButton, u"Picture3", images.designSource(DesignPicture::ExitButton), {}, 4000, u"退出软件"_s},
    };
    for (const Button& b : buttons) {
        *b.into = addPictureButton(this, QString::fromUtf16(b.name), b.normal, b.pressed, b.left, 1590, 1080, 270);
        (*b.into)->setToolTip(b.tip);
    }
    m_anonymousButton->hide();
    m_userButton->setEnabled(false);
}

void LoginScreen::createFirstRunHint()
{
    m_firstRunHint = new ClickLabel(u"Label3"_s, kFirstRunHint, this);
    m_firstRunHint->setToolTip(u"非常简单的提示，双击可消失。"_s);
    m_firstRunHint->setWordWrap(true);
    m_firstRunHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_firstRunHint->setStyleSheet(u"color: #1f4a2a; font-size: 10px;"_s);
    placeTwips(m_firstRunHint, 660, 2000, 4360, 1335);
    m_firstRunHint->hide();
    // The hint has only its double-click; from the keyboard, Space or Enter hides it.
    m_firstRunHint->setKeyDoubleClicks(true);
}

// Picture5 and its strip Picture6, which grows while the ledger loads.
void LoginScreen::createProgressBar()
{
    m_progressFrame = new QWidget(this);
    m_progressFrame->setObjectName(u"Picture5"_s);
    m_progressFrame->setAttribute(Qt::WA_StyledBackground);
    m_progressFrame->setStyleSheet(u"#Picture5 { background: #f4f8f1; border: 1px solid #9db59d; }"_s);
    placeTwips(m_progressFrame, 1560, 3720, kProgressFrameWidth, 255);
    m_progressStrip = new QWidget(m_progressFrame);
    m_progressStrip->setObjectName(u"Picture6"_s);
    m_progressStrip->setAttribute(Qt::WA_StyledBackground);
    m_progressStrip->setStyleSheet(
        u"#Picture6 { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7fc48a, stop:1 #3f8f4e); }"_s);
    placeTwips(m_progressStrip, 0, 0, kProgressStripStart, 255);
}

void LoginScreen::connectControls(const QCursor& hand)
{
    for (QWidget* w : {static_cast<QWidget*>(m_anonymousButton), static_cast<QWidget*>(m_userButton),
                       static_cast<QWidget*>(m_exitButton), static_cast<QWidget*>(m_hintButton),
                       static_cast<QWidget*>(m_nameHint), static_cast<QWidget*>(m_passwordHint)})
        w->setCursor(hand);

    m_nameField->installEventFilter(this);
    m_passwordField->installEventFilter(this);
    connect(m_nameField, &QLineEdit::returnPressed, m_passwordField, [this] { m_passwordField->setFocus(); });
    connect(m_passwordField, &QLineEdit::returnPressed, this, &LoginScreen::passwordEntered);
    // Tab goes through the fields, then the buttons left to right, then the hint labels.
    // The check disables the fields at a match: the focus then moves on to the next
    // control, which is the login button the check has just made usable.
    chainTabOrder({m_nameField, m_passwordField, m_anonymousButton, m_userButton, m_hintButton, m_exitButton,
                   m_nameHint, m_passwordHint, m_firstRunHint});
    connect(m_nameHint, &ClickLabel::clicked, this, [this] {
        m_nameField->setText(kAnonymousName);
        m_nameHint->setText(u"ok"_s);
        PANDR();
    });
    connect(m_passwordHint, &ClickLabel::clicked, this, [this] {
        m_passwordField->setText(m_anonymousPassword);
        m_passwordHint->setText(u"ok"_s);
        PANDR();
    });
    connect(m_anonymousButton, &PictureButton::clicked, this, &LoginScreen::anonymousLoginClicked);
    connect(m_userButton, &PictureButton::clicked, this, &LoginScreen::userLoginClicked);
    connect(m_exitButton, &PictureButton::clicked, this, &LoginScreen::exitClicked);
    connect(m_hintButton, &PictureButton::clicked, m_firstRunHint, &QWidget::show);
    connect(m_firstRunHint, &ClickLabel::doubleClicked, m_firstRunHint, &QWidget::hide);
}

bool LoginScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        if (watched == m_nameField)
            nameReleased();
        else if (watched == m_passwordField)
            passwordReleased();
    }
    return SkinnedWindow::eventFilter(watched, event);
}

void LoginScreen::nameReleased()
{
    m_nameHint->setText(m_nameField->text() == kAnonymousName ? u"ok"_s : kAnonymousName);
    PANDR();
}

void LoginScreen::passwordReleased()
{
    m_passwordHint->setText(m_passwordField->text() == m_anonymousPassword ? u"ok"_s : m_anonymousPassword);
    PANDR();
}

void LoginScreen::PANDR()
{
    ::PANDR(m_nameField->text(), m_passwordField->text(), m_accounts, m_anonymousPassword, m_view, m_account);
    m_account.nameField = m_nameField->text();
    // The buttons before the fields, so that the focus leaving a field as it is disabled
    // finds the login button ready.
    m_anonymousButton->setVisible(m_view.anonymousButtonVisible);
    if (m_view.userLoginEnabled)
        m_userButton->setEnabled(true);
    m_nameField->setEnabled(m_view.fieldsEnabled);
    m_passwordField->setEnabled(m_view.fieldsEnabled);
}

void LoginScreen::passwordEntered()
{
    // Enter can come before the release of the last key typed, which runs the check:
    // the check runs here too, and the login goes ahead when it allows one now.
    passwordReleased();
    if (m_account.slotNumber != kNoSlot && m_userButton->isEnabled())
        m_userButton->click();
    else if (m_view.anonymousButtonVisible)
        m_anonymousButton->click();
}

void LoginScreen::setProgress(qint64 done, qint64 total)
{
    const double fraction = total > 0 ? double(done) / double(total) : 1.0;
    const int full = twipsToPixels(kProgressFrameWidth);
    m_progressStrip->resize(qMax(1, qRound(full * fraction)), m_progressStrip->height());
}
