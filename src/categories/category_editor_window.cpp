/*
 * Builds the category editor window, with an income group above an expense group, and ties each
 * group to its own CategoryList. Each group has a text box, a record number label, four navigation
 * buttons and an action button. Every button press, Enter or left click in a text box asks the
 * group's list for a CategoryOutcome. apply then writes that outcome to the group's widgets, the
 * shared status line and the shared marker. Both groups must be built before start is applied,
 * since apply writes to the widgets buildList creates.
 */
#include "categories/category_editor_window.h"

#include "ui/image_store.h"
#include "ui/look.h"
#include "ui/message_box.h"
#include "ui/picture_button.h"
#include "ui/single_line_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// The marker's left edge in twips stays fixed; only its Top changes, taken from an outcome's
// markerTop.
constexpr double kMarkerLeft = 1800;

} // namespace

CategoryEditorWindow::CategoryEditorWindow(LedgerStore& store, CategoryList::SaveFn saveIncome,
                                           CategoryList::SaveFn saveExpense, const ImageStore& images)
    : SkinnedWindow(u"xglb"_s, 5595, 4095), m_lists{
                                                ListView{CategoryList(Side::Income, store, std::move(saveIncome))},
                                                ListView{CategoryList(Side::Expense, store, std::move(saveExpense))}}
{
    setBackground(images.backdropSource(Backdrop::CategoryEditor));
    setStyleSheet(kEditingScreenStyle);

    // Income list: Label11, Text3, Label19, Label20, Command4..7 and Command2.
    addCaption(this, u"Label11"_s, u"类别内容"_s, 600, 945, 1095, 255);
    addCaption(this, u"Label19"_s, u"类别记录号"_s, 600, 1395, 1095, 255);
    buildList(m_lists.income, 0,
              {u"Text3"_s, u"Label20"_s, u"Command4"_s, u"Command5"_s, u"Command6"_s, u"Command7"_s, u"Command2"_s});
    // Expense list, one group lower: Label1, Text1, Label2, Label3, Command3, 8, 9, 10 and Command1.
    addCaption(this, u"Label1"_s, u"类别内容"_s, 600, 2190, 1095, 255);
    addCaption(this, u"Label2"_s, u"类别记录号"_s, 600, 2640, 1095, 255);
    // The offset 1245 moves the whole expense group down, so its text box top of 900 becomes 2145
    // and its buttons' top of 1680 becomes 2925.
    buildList(m_lists.expense, 1245,
              {u"Text1"_s, u"Label3"_s, u"Command3"_s, u"Command8"_s, u"Command9"_s, u"Command10"_s, u"Command1"_s});

    m_status = addCaption(this, u"Label6"_s, u"修改或添加类别时，本软件将自动存盘"_s, 960, 3510, 4215, 255);

    m_marker = new QWidget(this);
    m_marker->setObjectName(u"Shape1"_s);
    m_marker->setAttribute(Qt::WA_StyledBackground);
    m_marker->setStyleSheet(u"#Shape1 { background: #d9822b; border-radius: 3px; }"_s);
    // The marker starts beside the income list.
    placeTwips(m_marker, kMarkerLeft, categoryTexts(Side::Income).markerTop, 105, 105);

    m_closeButton = addCloseArrow(this, u"Picture1"_s, images);
    m_closeButton->setToolTip(u"关闭类别修改窗口"_s);

    // Both lists start in add mode at their counts.
    for (ListView* v : {&m_lists.income, &m_lists.expense})
        apply(*v, v->logic.start());
}

void CategoryEditorWindow::buildList(ListView& v, double offset, const QStringList& names)
{
    v.text = new QLineEdit(this);
    v.text->setObjectName(names[0]);
    makeSingleLineField(v.text);
    placeTwips(v.text, 1980, 900 + offset, 3135, 270);
    v.text->installEventFilter(this);

    v.number = addCaption(this, names[1], u"0"_s, 1980, 1395 + offset, 735, 255);
    v.number->setAlignment(Qt::AlignCenter);

    static const char16_t* captions[] = {u"|<", u"<", u">", u">|"};
    static const double lefts[] = {600, 1005, 1410, 1815};
    // These lambdas point into v.logic, and the click handlers capture v by reference; both live
    // in the m_lists member, so they stay valid while the window exists.
    CategoryList* logic = &v.logic;
    const std::function<CategoryOutcome()> ops[] = {
        [logic] { return logic->first(); }, [logic] { return logic->previous(); }, [logic] { return logic->next(); },
        [logic] { return logic->newCategory(); }};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QPushButton(QString::fromUtf16(captions[i]), this);
        button->setObjectName(names[2 + i]);
        placeTwips(button, lefts[i], 1680 + offset, 375, 255);
        // Each click runs its operation and applies that operation's outcome to this group only.
        connect(button, &QPushButton::clicked, this, [this, &v, op = ops[i]] { apply(v, op()); });
    }
    v.action = new QPushButton(v.logic.actionCaption(), this);
    v.action->setObjectName(names[6]);
    v.action->setToolTip(u"添加或修改的类型会自动保存"_s);
    v.action->setAutoDefault(true); // Enter on the focused button presses it
    placeTwips(v.action, 2400, 1665 + offset, 2715, 285);
    // The action takes the text box's current content; the list decides by its mode whether to add
    // or to rename.
    connect(v.action, &QPushButton::clicked, this, [this, &v] { apply(v, v.logic.action(v.text->text())); });
    // Enter in the text box only moves the focus to the action button and shows a hint; with
    // autoDefault set, the next Enter presses that button.
    connect(v.text, &QLineEdit::returnPressed, this, [this, &v] { apply(v, v.logic.enterPressed()); });
}

void CategoryEditorWindow::giveHandCursor(const QCursor& hand)
{
    m_closeButton->setCursor(hand);
}

void CategoryEditorWindow::openOn(Side side)
{
    ListView& v = view(side);
    apply(v, v.logic.opened());
}

void CategoryEditorWindow::VDTLA()
{
    // VDTLA shows the income list's state text and VDTLB shows the expense list's.
    m_status->setText(m_lists.income.logic.stateText());
}

void CategoryEditorWindow::VDTLB()
{
    m_status->setText(m_lists.expense.logic.stateText());
}

// Optional parts of the outcome leave their widget untouched when empty, while the caption and
// record number are written every time. For example, next past the last of 3 categories empties
// the text box and shows the add caption with record number 3.
void CategoryEditorWindow::apply(ListView& v, const CategoryOutcome& outcome)
{
    if (outcome.text)
        v.text->setText(*outcome.text);
    v.action->setText(outcome.actionCaption);
    v.number->setText(QString::number(outcome.recordNumber));
    // A stored outcome tells listeners which side's choices changed.
    if (outcome.stored)
        Q_EMIT categoriesSaved(v.logic.side());
    if (outcome.message)
        showMessage(*outcome.message, this);
    if (outcome.status)
        m_status->setText(*outcome.status);
    if (outcome.focus == CategoryFocus::TextBox)
        v.text->setFocus();
    else if (outcome.focus == CategoryFocus::ActionButton)
        v.action->setFocus();
    if (outcome.markerTop)
        placeTwips(m_marker, kMarkerLeft, *outcome.markerTop, 105, 105);
}

bool CategoryEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The click hint comes from the left button only.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (ListView* v : {&m_lists.income, &m_lists.expense}) {
            // A left press in either text box asks that list for its state text and moves the
            // marker beside it.
            if (watched == v->text)
                apply(*v, v->logic.clicked());
        }
    }
    // The press is passed on rather than consumed, so the text box still gets the click.
    return SkinnedWindow::eventFilter(watched, event);
}
