#include "entry/entry_screen.h"

#include "base/clock.h"
#include "base/field_text.h"
#include "base/numeric_value.h"
#include "ui/click_label.h"
#include "ui/image_store.h"
#include "ui/keys.h"
#include "ui/look.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"
#include "ui/single_line_field.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// Where the two screens differ in their controls: names, captions, tool tips, a few
// positions. Everything else is common. A tip or hint left out of a table below is empty.
struct ScreenLayout
{
    QString window;
    Backdrop backdrop;
    QString dateCaptionName, dateCaption;
    QString dateName;
    QString exampleName, exampleTip;
    QString todayTip;
    QString amountCaptionName, amountCaption;
    double amountCaptionTop;
    QString amountName;
    QString unitName;
    double unitWidth, unitHeight;
    QStringList stepTips;
    QString categoryCaptionName, categoryCaption;
    QString categoryName;
    QString categoryButtonTip{};
    double categoryButtonTop;
    QString descriptionCaptionName, descriptionCaption;
    QString descriptionName;
    QString recordCaptionName;
    QString positionName;
    double positionLeft, positionWidth;
    QStringList navigationNames;
    QString hintName;
    QString modeHolderName;
    double modeHolderLeft;
    // Hints written by clicking a field; empty where the screen writes none.
    QString dateEmptyHint{}, dateFilledHint{}, dateEnterHint{};
    QString amountEmptyHint{}, amountFilledHint{};
    QString categoryEmptyHint{}, categoryPickedPrefix{};
    QString descriptionEmptyHint{}, descriptionFilledHint{};
};

const ScreenLayout& layoutOf(Side side)
{
    static const ScreenLayout income{
        .window = u"shouzhi"_s,
        .backdrop = Backdrop::IncomeScreen,
        .dateCaptionName = u"Label9"_s,
        .dateCaption = u"收支日期"_s,
        .dateName = u"Text2"_s,
        .exampleName = u"Label10"_s,
        .exampleTip = u"例如：２００２年９月３０日"_s,
        .todayTip = u"确定收入日期为当前日期"_s,
        .amountCaptionName = u"Label1"_s,
        .amountCaption = u"收支金额"_s,
        .amountCaptionTop = 1450,
        .amountName = u"Text1"_s,
        .unitName = u"Label2"_s,
        .unitWidth = 375,
        .unitHeight = 255,
        .stepTips = QStringList{QString(), QString(), QString(), QString()},
        .categoryCaptionName = u"Label17"_s,
        .categoryCaption = u"收支类别"_s,
        .categoryName = u"Combo1"_s,
        .categoryButtonTop = 1900,
        .descriptionCaptionName = u"Label11"_s,
        .descriptionCaption = u"收支说明"_s,
        .descriptionName = u"Text3"_s,
        .recordCaptionName = u"Label19"_s,
        .positionName = u"Label20"_s,
        .positionLeft = 1440,
        .positionWidth = 975,
        .navigationNames = QStringList{u"Command4"_s, u"Command5"_s, u"Command6"_s, u"Command7"_s},
        .hintName = u"Label3"_s,
        .modeHolderName = u"Command2"_s,
        .modeHolderLeft = 4320,
        .dateEmptyHint = u"您没有输入日期"_s,
        .dateFilledHint = u"请您注意日期输入格式的正确性"_s,
        .amountEmptyHint = u"请输入金额"_s,
        .amountFilledHint = u"千万不要使用全角输入金额"_s,
        .categoryEmptyHint = u"请您选择收入的类型"_s,
        .categoryPickedPrefix = u"您选择的收入类型为："_s,
        .descriptionEmptyHint = u"请尽量输入此项收支的说明"_s,
        .descriptionFilledHint = u"您已输入了此项收支的说明"_s,
    };
    static const ScreenLayout expense{
        .window = u"zhichu"_s,
        .backdrop = Backdrop::ExpenseScreen,
        .dateCaptionName = u"Label14"_s,
        .dateCaption = u"支出日期"_s,
        .dateName = u"Text5"_s,
        .exampleName = u"Label15"_s,
        .exampleTip = u"例如：２００２年８月３０日"_s,
        .todayTip = u"确定支出日期为当前日期"_s,
        .amountCaptionName = u"Label13"_s,
        .amountCaption = u"支出金额"_s,
        .amountCaptionTop = 1458,
        .amountName = u"Text4"_s,
        .unitName = u"Label12"_s,
        .unitWidth = 180,
        .unitHeight = 180,
        .stepTips = QStringList{u"支出金额加一元"_s, u"支出金额加10元"_s, u"支出金额加100元"_s, u"支出金额加1000元"_s},
        .categoryCaptionName = u"Label18"_s,
        .categoryCaption = u"支出类别"_s,
        .categoryName = u"Combo2"_s,
        .categoryButtonTip = u"进入类别修改窗口"_s,
        .categoryButtonTop = 1910,
        .descriptionCaptionName = u"Label16"_s,
        .descriptionCaption = u"支出说明"_s,
        .descriptionName = u"Text6"_s,
        .recordCaptionName = u"Label21"_s,
        .positionName = u"Label22"_s,
        .positionLeft = 1320,
        .positionWidth = 1095,
        .navigationNames = QStringList{u"Command8"_s, u"Command9"_s, u"Command10"_s, u"Command11"_s},
        .hintName = u"Label1"_s,
        .modeHolderName = u"Command3"_s,
        .modeHolderLeft = 5040,
        .dateEmptyHint = u"您还没有输入日期"_s,
        .dateFilledHint = u"请注意日期格式的正确性"_s,
        .dateEnterHint = u"日期输入完毕，正处于对金额的输入状态"_s,
        .categoryEmptyHint = u"请您选择支出的类型"_s,
        .categoryPickedPrefix = u"您选择的支出类型为："_s,
    };
    return side == Side::Income ? income : expense;
}

// A key that puts a character into a text box: a printable character, Enter or
// Backspace. Shift, Ctrl, the arrows, Tab (which moves the focus) and the like give
// none.
bool typesCharacter(const QKeyEvent* key)
{
    if (isEnter(key))
        return true;
    const QString text = key->text();
    if (text.isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return false;
    return text.front().isPrint() || text.front() == u'\b';
}

bool isLeftPress(const QEvent* event)
{
    return event->type() == QEvent::MouseButtonPress &&
           static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

} // namespace

EntryScreen::EntryScreen(Side side, LedgerStore& store, RecordEditor::SaveFn save, const ImageStore& images)
    : SkinnedWindow(layoutOf(side).window, 5595, 4095), m_editor(side, store, std::move(save)), m_images(images)
{
    setBackground(images.backdropSource(layoutOf(side).backdrop));
    setStyleSheet(kEditingScreenStyle);
    // In this order, the order of the Tab key.
    createDateRow(images);
    createAmountRow();
    createCategoryRow(images);
    createDescriptionRow();
    createRecordRow();
    createTitleButtons(images);
    connectControls();

    // First load: the start position of the table as loaded.
    apply(m_editor.start());
}

void EntryScreen::createDateRow(const ImageStore& images)
{
    const ScreenLayout& l = layoutOf(side());
    addCaption(this, l.dateCaptionName, l.dateCaption, 480, 990, 855, 255);
    m_date = new QLineEdit(this);
    m_date->setObjectName(l.dateName);
    placeTwips(m_date, 1320, 930, 1455, 270);
    QLabel* example = addCaption(this, l.exampleName, u"例：20020930"_s, 2880, 975, 1095, 255);
    example->setToolTip(l.exampleTip);
    example->setStyleSheet(u"font-size: 10px;"_s);
    m_todayButton = addPictureButton(this, u"Picture2"_s, images.pictureSource(Picture::Today),
                                     images.pictureSource(Picture::TodayPressed), 4040, 940, 1080, 240);
    m_todayButton->setToolTip(l.todayTip);
}

// The amount field and the four step labels that add to it.
void EntryScreen::createAmountRow()
{
    const ScreenLayout& l = layoutOf(side());
    addCaption(this, l.amountCaptionName, l.amountCaption, 480, l.amountCaptionTop, 1095, 255);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(l.amountName);
    placeTwips(m_amount, 1320, 1420, 1455, 270);
    addCaption(this, l.unitName, u"元"_s, 2880, 1450, l.unitWidth, l.unitHeight);
    struct Step
    {
        const char16_t* name;
        const char16_t* text;
        double left, width;
        double amount;
    };
    static const Step steps[] = {{u"Label4", u"+1", 3240, 180, 1},
                                 {u"Label5", u"+10", 3590, 270, 10},
                                 {u"Label6", u"+100", 4030, 360, 100},
                                 {u"Label7", u"+1000", 4560, 450, 1000}};
    for (int i = 0; i < 4; ++i) {
        const Step& s = steps[i];
        auto* label = new ClickLabel(QString::fromUtf16(s.name), QString::fromUtf16(s.text), this);
        label->setAttribute(Qt::WA_TranslucentBackground, false);
        label->setAttribute(Qt::WA_NoSystemBackground, false);
        label->setAttribute(Qt::WA_StyledBackground);
        label->setAutoFillBackground(true);
        label->setStyleSheet(u"background: white; border: 1px solid #a9c4a9; border-radius: 2px; font-size: 9px;"_s);
        label->setAlignment(Qt::AlignCenter);
        label->setToolTip(l.stepTips[i]);
        placeTwips(label, s.left, 1450, s.width, 180);
        const double step = s.amount;
        connect(label, &ClickLabel::clicked, this,
                [this, step] { m_amount->setText(figureText(numericValue(m_amount->text()) + step)); });
        m_stepLabels.append(label);
    }
}

void EntryScreen::createCategoryRow(const ImageStore& images)
{
    const ScreenLayout& l = layoutOf(side());
    addCaption(this, l.categoryCaptionName, l.categoryCaption, 480, 1940, 735, 255);
    m_category = new QComboBox(this);
    m_category->setObjectName(l.categoryName);
    m_category->setEditable(true);
    m_category->setInsertPolicy(QComboBox::NoInsert);
    m_category->setCompleter(nullptr);
    placeTwips(m_category, 1320, 1860, 2655, 300);
    m_categoryButton = addPictureButton(this, u"Picture3"_s, images.designSource(DesignPicture::CategoryButton), {},
                                        4040, l.categoryButtonTop, 1080, 240);
    m_categoryButton->setToolTip(l.categoryButtonTip);
}

void EntryScreen::createDescriptionRow()
{
    const ScreenLayout& l = layoutOf(side());
    addCaption(this, l.descriptionCaptionName, l.descriptionCaption, 480, 2400, 720, 180);
    m_description = new QLineEdit(this);
    m_description->setObjectName(l.descriptionName);
    m_description->setMouseTracking(true);
    placeTwips(m_description, 1320, 2360, 3735, 270);
}

// The position, the four record buttons, the commit button, the hint line and the
// mode holder.
void EntryScreen::createRecordRow()
{
    const ScreenLayout& l = layoutOf(side());
    addCaption(this, l.recordCaptionName, u"笔数记录号"_s, 480, 2860, 975, 255);
    m_position = addCaption(this, l.positionName, u"0"_s, l.positionLeft, 2865, l.positionWidth, 255);
    m_position->setAlignment(Qt::AlignCenter);
    static const char16_t* navCaptions[] = {u"|<", u"<", u">", u">|"};
    static const char16_t* navTips[] = {u"第一条记录", u"上一条记录", u"下一条记录", u"新纪录"};
    static const double navLefts[] = {2400, 2805, 3195, 3600};
    const std::function<EditorOutcome()> navigation[] = {
        [this] { return m_editor.first(); }, [this] { return m_editor.previous(); }, [this] { return m_editor.next(); },
        [this] { return m_editor.newRecord(); }};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::fromUtf16(navCaptions[i]), this);
        button->setObjectName(l.navigationNames[i]);
        button->setToolTip(QString::fromUtf16(navTips[i]));
        button->setAutoDefault(true); // Enter on the focused button presses it, as Space does
        placeTwips(button, navLefts[i], 2835, 375, 255);
        connect(button, &QPushButton::clicked, this, [this, op = navigation[i]] { apply(op()); });
    }
    m_commitButton = new PictureButton(u"Picture4"_s, this);
    placeTwips(m_commitButton, 4040, 2850, 1080, 240);

    m_hint = addCaption(this, l.hintName, u"修改或添加记录时，本软件将自动存盘"_s, 960, 3510, 4215, 255);
    m_modeHolder = new QPushButton(entryModeCaption(EntryMode::Add), this);
    m_modeHolder->setObjectName(l.modeHolderName);
    placeTwips(m_modeHolder, l.modeHolderLeft, 3360, 1215, 255);
    m_modeHolder->hide();
}

void EntryScreen::createTitleButtons(const ImageStore& images)
{
    m_closeButton = addCloseArrow(this, u"Picture1"_s, images);
    // The finder's button sits in the title band, between the title and the close button,
    // where no control of the screen lies.
    m_findButton = addPictureButton(this, u"Picture5"_s, images.designSource(DesignPicture::FindButton),
                                    images.designSource(DesignPicture::FindButtonPressed), 4020, 210, 840, 270);
    m_findButton->setToolTip(u"查找记录（Ctrl+F）"_s);
}

// The fields' single-line keys and event filter, and what each button does.
void EntryScreen::connectControls()
{
    for (QLineEdit* field : {m_date, m_amount, m_description, m_category->lineEdit()})
        makeSingleLineField(field);
    for (QWidget* w : {static_cast<QWidget*>(m_date), static_cast<QWidget*>(m_amount),
                       static_cast<QWidget*>(m_description), static_cast<QWidget*>(m_category)})
        w->installEventFilter(this);
    m_category->lineEdit()->installEventFilter(this);
    m_category->view()->installEventFilter(this);
    // The list's own end-of-editing step looks the typed text up in the list and
    // reports a match as an entry picked; typing is not picking, so that step is left
    // out and only a pick from the list (mouse, arrow keys) writes the category hint.
    disconnect(m_category->lineEdit(), &QLineEdit::editingFinished, m_category, nullptr);
    connect(m_todayButton, &PictureButton::clicked, this, [this] {
        m_date->setFocus();
        fillToday();
    });
    connect(m_categoryButton, &PictureButton::clicked, this, &EntryScreen::categoryEditorRequested);
    connect(m_findButton, &PictureButton::clicked, this, &EntryScreen::findRequested);
    connect(m_commitButton, &PictureButton::clicked, this, [this] { commit(CommitBy::Button); });
    connect(m_category, &QComboBox::activated, this, &EntryScreen::categoryPicked);
}

void EntryScreen::giveHandCursors(const QCursor& hand)
{
    for (QWidget* w : {static_cast<QWidget*>(m_closeButton), static_cast<QWidget*>(m_todayButton),
                       static_cast<QWidget*>(m_categoryButton), static_cast<QWidget*>(m_findButton)})
        w->setCursor(hand);
    for (ClickLabel* label : std::as_const(m_stepLabels))
        label->setCursor(hand);
}

void EntryScreen::setCategoryChoices(const QStringList& categories)
{
    const QString typed = m_category->currentText();
    m_category->clear();
    // Each choice reads as the single-line field will show it once picked.
    auto shown = [](const QString& c) { return fieldtext::hasControlCharacter(c) ? fieldtext::singleLine(c) : c; };
    m_category->addItem(shown(categories.value(0)));
    for (qsizetype i = 1; i < categories.size(); ++i)
        m_category->addItem(shown(categories[i]));
    m_category->setEditText(typed);
}

void EntryScreen::focusDateField()
{
    m_date->setFocus();
}

void EntryScreen::showRecordAt(int position)
{
    apply(m_editor.goTo(position));
}

void EntryScreen::apply(const EditorOutcome& outcome)
{
    if (outcome.show) {
        m_date->setText(outcome.show->date);
        m_amount->setText(outcome.show->amount);
        m_category->setEditText(outcome.show->category);
        m_description->setText(outcome.show->description);
    }
    showPositionAndMode();
    if (outcome.message)
        showMessage(*outcome.message, this);
    if (outcome.hint)
        setHint(*outcome.hint, outcome.warning);
    if (outcome.focus) {
        switch (*outcome.focus) {
        case EntryField::Date:
            m_date->setFocus();
            break;
        case EntryField::Amount:
            m_amount->setFocus();
            break;
        case EntryField::Category:
            m_category->setFocus();
            break;
        case EntryField::Description:
            m_description->setFocus();
            break;
        }
    }
}

void EntryScreen::showPositionAndMode()
{
    m_position->setText(QString::number(m_editor.position()));
    m_modeHolder->setText(entryModeCaption(m_editor.mode()));
    m_commitButton->setPictures(
        m_images.pictureSource(m_editor.mode() == EntryMode::Add ? Picture::AddRecord : Picture::AmendRecord));
}

void EntryScreen::setHint(const QString& text, bool warning)
{
    m_hint->setText(text);
    // A warning is red until the next hint takes its place.
    m_hint->setStyleSheet(warning ? u"QLabel { color: rgb(255,0,0); }"_s : QString());
}

EntryFields EntryScreen::typedFields() const
{
    return {m_date->text(), m_amount->text(), m_category->currentText(), m_description->text()};
}

void EntryScreen::fillToday()
{
    m_date->setText(Clock::dateText(Clock::today()));
}

void EntryScreen::commit(CommitBy by)
{
    EditorOutcome outcome = m_editor.commit(typedFields(), by);
    if (outcome.question) {
        // Nothing is stored unless the person chooses to replace the record shown.
        if (askQuestion(*outcome.question, u"不替换"_s, u"替换"_s, this))
            return;
        m_editor.confirmOverwrite();
        outcome = m_editor.commit(typedFields(), by);
    }
    apply(outcome);
    Q_EMIT committed();
}

void EntryScreen::categoryPicked(int)
{
    const ScreenLayout& l = layoutOf(side());
    const QString text = m_category->currentText();
    setHint(text.isEmpty() ? l.categoryEmptyHint : l.categoryPickedPrefix + text + u"。"_s);
    if (m_pickedByEnter) {
        // Enter in the open list picks the entry and goes on as Enter in the field does.
        m_pickedByEnter = false;
        m_description->setFocus();
    }
}

bool EntryScreen::eventFilter(QObject* watched, QEvent* event)
{
    const ScreenLayout& l = layoutOf(side());
    const QEvent::Type type = event->type();
    if (watched == m_category->view()) {
        // Enter in the open list: the list picks its current entry right after this
        // (already as the key is offered as a shortcut, before it is pressed; the press
        // itself then reaches the closed list and picks nothing).
        if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) && isEnter(static_cast<QKeyEvent*>(event))) {
            const QModelIndex current = m_category->view()->currentIndex();
            m_pickedByEnter =
                m_category->view()->isVisible() && current.isValid() && current.flags().testFlag(Qt::ItemIsEnabled);
        }
    } else if (isLeftPress(event)) {
        // Click hints come from the left button only.
        if (watched == m_date)
            setHint(m_date->text().isEmpty() ? l.dateEmptyHint : l.dateFilledHint);
        else if (watched == m_amount && !l.amountEmptyHint.isEmpty())
            setHint(m_amount->text().isEmpty() ? l.amountEmptyHint : l.amountFilledHint);
        else if (watched == m_description && !l.descriptionEmptyHint.isEmpty())
            setHint(m_description->text().isEmpty() ? l.descriptionEmptyHint : l.descriptionFilledHint);
    } else if (type == QEvent::MouseMove && watched == m_description) {
        m_description->setToolTip(m_description->text());
    } else if (type == QEvent::KeyRelease && watched == m_date) {
        // The R key, in either case and with any modifier, fills in today's date.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_R)
            fillToday();
    } else if (type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_date && isEnter(key)) {
            if (!l.dateEnterHint.isEmpty() && !m_date->text().isEmpty())
                setHint(l.dateEnterHint);
            m_amount->setFocus();
        } else if (watched == m_amount && isEnter(key)) {
            m_category->setFocus();
        } else if ((watched == m_category || watched == m_category->lineEdit()) && isEnter(key)) {
            m_description->setFocus();
            // Taken here: the choice list would otherwise treat Enter as picking the typed
            // text from the list, which writes the picked-category hint.
            return true;
        } else if (watched == m_description) {
            if (isEnter(key))
                commit(CommitBy::EnterKey);
            // After the Enter handling: an empty description gets its hint, at keys that
            // type a character (the text tested is the one before the character goes in).
            if (m_editor.texts().emptyDescriptionHint && typesCharacter(key) && m_description->text().isEmpty())
                setHint(*m_editor.texts().emptyDescriptionHint);
        }
    }
    return SkinnedWindow::eventFilter(watched, event);
}
