#include "reports/statistics_screen.h"

#include "ui/image_store.h"
#include "ui/look.h"
#include "ui/picture_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// A check box's value as the report reads it: 0 clear, 1 checked, 2 greyed.
int boxValue(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Unchecked:
        return 0;
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        break;
    }
    return 2;
}

} // namespace

StatisticsScreen::StatisticsScreen(const LedgerStore& store, const ImageStore& images)
    : SkinnedWindow(u"tongji"_s, 5595, 4095), m_store(store)
{
    setBackground(images.backdropSource(Backdrop::Statistics));
    setStyleSheet(kEditingScreenStyle + u"QCheckBox, QPlainTextEdit { color: rgb(0,128,0); }"_s);

    // One row for each kind: caption, list, report button. The lists are filled here,
    // once, and then show their placeholder text.
    struct Row
    {
        const char16_t* captionName;
        const char16_t* caption;
        const char16_t* listName;
        QString placeholder;
        QStringList items;
        const char16_t* buttonName;
        PeriodKind kind;
    };
    QStringList months, years;
    for (int m = 1; m <= 12; ++m)
        months.append(QString::number(m).rightJustified(2, u'0'));
    for (int y = 2003; y <= 2033; ++y)
        years.append(QString::number(y));
    const Row rows[] = {
        {u"Label28", u"请选择月份", u"Combo3", u"月度选择"_s, months, u"Picture1", PeriodKind::Month},
        {u"Label29",
         u"请选择季度",
         u"Combo4",
         u"季度选择"_s,
         {u"一季度"_s, u"二季度"_s, u"三季度"_s, u"四季度"_s},
         u"Picture2",
         PeriodKind::Quarter},
        {u"Label30", u"请选择年份", u"Combo5", u"年度选择"_s, years, u"Picture3", PeriodKind::Year},
    };
    QComboBox** lists[] = {&m_month, &m_quarter, &m_year};
    for (int i = 0; i < 3; ++i) {
        const Row& r = rows[i];
        const double top = (50 + 28 * i) * 15.0;
        addCaption(this, QString::fromUtf16(r.captionName), QString::fromUtf16(r.caption), 540, top + 45, 1080, 285);
        auto* list = new QComboBox(this);
        list->setObjectName(QString::fromUtf16(r.listName));
        list->setEditable(true);
        list->setInsertPolicy(QComboBox::NoInsert);
        list->setCompleter(nullptr);
        list->setMaxVisibleItems(12);
        list->addItems(r.items);
        list->setCurrentIndex(-1);
        list->setEditText(r.placeholder);
        placeTwips(list, 1650, top + 38, 2100, 300);
        *lists[i] = list;

        auto* button = new PictureButton(QString::fromUtf16(r.buttonName), this);
        button->setPictures(images.pictureSource(1), images.pictureSource(2));
        placeTwips(button, 3960, top + 53, 1080, 270);
        connect(button, &PictureButton::clicked, this, [this, kind = r.kind] { BuildPeriodReport(kind); });
        m_buttons.append(button);
    }

    addCaption(this, u"Label1"_s, u"统计选项设定:"_s, 510, 2055, 1290, 270);
    m_income = new QCheckBox(u"收支统计"_s, this);
    m_income->setObjectName(u"Check1"_s);
    m_income->setChecked(true);
    placeTwips(m_income, 1800, 2040, 1140, 300);
    m_expense = new QCheckBox(u"支出统计"_s, this);
    m_expense->setObjectName(u"Check2"_s);
    m_expense->setChecked(true);
    placeTwips(m_expense, 2940, 2040, 1140, 300);
    auto* bigWindow = new PictureButton(u"Picture5"_s, this);
    bigWindow->setPictures(images.pictureSource(11), images.pictureSource(12));
    placeTwips(bigWindow, 4095, 2055, 1080, 270);
    connect(bigWindow, &PictureButton::clicked, this, &StatisticsScreen::bigWindowRequested);
    m_buttons.append(bigWindow);

    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(u"Text10"_s);
    m_report->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_report->setToolTip(u"双击后进入大窗口查看"_s);
    m_report->viewport()->installEventFilter(this);
    placeTwips(m_report, 360, 2445, 4875, 1515);

    auto* close = new PictureButton(u"Picture4"_s, this);
    close->setPictures(images.designSource(DesignPicture::CloseArrow));
    placeTwips(close, 5040, 180, 345, 345);
    connect(close, &PictureButton::clicked, this, &QWidget::hide);
    m_buttons.append(close);
}

void StatisticsScreen::giveHandCursors(const QCursor& hand)
{
    for (PictureButton* button : std::as_const(m_buttons))
        button->setCursor(hand);
}

void StatisticsScreen::BuildPeriodReport(PeriodKind kind)
{
    const QComboBox* list = kind == PeriodKind::Month ? m_month : kind == PeriodKind::Quarter ? m_quarter : m_year;
    const std::optional<QString> text = ::BuildPeriodReport(
        kind, list->currentText(), {boxValue(m_income), boxValue(m_expense)}, m_store, m_state, ReportLayout::Box);
    // The whole text at once: appending line by line would lay the box out again and
    // again.
    if (text)
        m_report->setPlainText(*text);
}

QString StatisticsScreen::reportText() const
{
    // Raw: the line separators inside records stay, so the copy is as quick to show.
    return m_report->document()->toRawText();
}

bool StatisticsScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_report->viewport() && event->type() == QEvent::MouseButtonDblClick)
        Q_EMIT bigWindowRequested();
    return SkinnedWindow::eventFilter(watched, event);
}
