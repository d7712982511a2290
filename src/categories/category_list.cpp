#include "categories/category_list.h"

#include "base/field_text.h"

using namespace Qt::StringLiterals;

namespace {

const QString kEditorStartStatus = u"修改或添加类别时，本软件将自动存盘"_s;
const QString kIncompleteAdd = u"数据未输全，不能添加！"_s;
const QString kIncompleteModify = u"数据未输全，不能修改！"_s;

} // namespace

const CategoryTexts& categoryTexts(Side side)
{
    static const CategoryTexts income{
        .statePrefix = u"您目前正处于收入类别的“"_s,
        .addCaption = u"添加收入类别"_s,
        .modifyCaption = u"修改收入类别"_s,
        .added = u"已完成对收入类别的添加"_s,
        .addFailed = u"添加收入类别失败"_s,
        .modified = u"已完成对收入类别的修改"_s,
        .modifyFailed = u"修改收入类别失败"_s,
        .enterHint = u"回车或点击按钮完成对收入类别的修改"_s,
        .full = u"收入类别已满%1个，不能再添加新类别。"_s.arg(kLedgerSlots),
        .fieldName = u"收入类别"_s,
        .markerTop = 920,
        .openedMarkerTop = 940,
    };
    static const CategoryTexts expense{
        .statePrefix = u"您目前正处于支出类别的“"_s,
        .addCaption = u"添加支出类别"_s,
        .modifyCaption = u"修改支出类别"_s,
        .added = u"已完成对支出类别的添加"_s,
        .addFailed = u"添加支出类别失败"_s,
        .modified = u"已完成对支出类别的修改"_s,
        .modifyFailed = u"修改支出类别失败"_s,
        .enterHint = u"回车或点击按钮完成对支出类别的修改"_s,
        .full = u"支出类别已满%1个，不能再添加新类别。"_s.arg(kLedgerSlots),
        .fieldName = u"支出类别"_s,
        .markerTop = 2190,
        .openedMarkerTop = 2190,
    };
    return side == Side::Income ? income : expense;
}

CategoryList::CategoryList(Side side, LedgerStore& store, SaveFn save)
    : m_side(side), m_store(store), m_save(std::move(save)), m_recordNumber(int(store.categories(side).size()))
{
}

QString CategoryList::actionCaption() const
{
    return m_mode == CategoryMode::Add ? texts().addCaption : texts().modifyCaption;
}

QString CategoryList::stateText() const
{
    return texts().statePrefix + actionCaption() + u"”状态"_s;
}

// Add mode belongs to the count and modify mode to a stored category. Should the list
// have changed under the editor (a ledger read after the editor was made), the list goes
// back to add mode at the count rather than touch a position that is not there.
void CategoryList::keepInList()
{
    const int count = int(list().size());
    const bool fits = m_mode == CategoryMode::Add ? m_recordNumber == count : m_recordNumber < count;
    if (!fits) {
        m_mode = CategoryMode::Add;
        m_recordNumber = count;
    }
}

void CategoryList::showPosition(int position, CategoryOutcome& out)
{
    m_recordNumber = position;
    m_mode = CategoryMode::Modify;
    out.text = fieldtext::singleLine(list()[position]);
    out.status = stateText();
}

// Add mode always stands at the count, the free position after the last category.
void CategoryList::enterAddMode(CategoryOutcome& out)
{
    m_recordNumber = int(list().size());
    m_mode = CategoryMode::Add;
    out.text = QString();
    out.focus = CategoryFocus::TextBox;
    out.status = stateText();
}

void CategoryList::moveMarker(CategoryOutcome& out) const
{
    out.markerTop = texts().markerTop;
}

CategoryOutcome CategoryList::finish(CategoryOutcome out) const
{
    out.actionCaption = actionCaption();
    out.recordNumber = m_recordNumber;
    return out;
}

CategoryOutcome CategoryList::start()
{
    m_mode = CategoryMode::Add;
    m_recordNumber = int(list().size());
    CategoryOutcome out;
    out.text = QString();
    out.status = kEditorStartStatus;
    return finish(out);
}

CategoryOutcome CategoryList::opened()
{
    keepInList();
    CategoryOutcome out;
    out.focus = CategoryFocus::TextBox;
    out.markerTop = texts().openedMarkerTop;
    return finish(out);
}

CategoryOutcome CategoryList::first()
{
    keepInList();
    CategoryOutcome out;
    // An empty list has no category 0 to show: add mode instead.
    if (list().isEmpty())
        enterAddMode(out);
    else
        showPosition(0, out);
    moveMarker(out);
    return finish(out);
}

CategoryOutcome CategoryList::previous()
{
    keepInList();
    CategoryOutcome out;
    if (m_recordNumber != 0)
        showPosition(m_recordNumber - 1, out);
    moveMarker(out);
    return finish(out);
}

CategoryOutcome CategoryList::next()
{
    keepInList();
    CategoryOutcome out;
    // Past the last category, or already in add mode: add mode with an empty text box,
    // throwing away a name typed but not added.
    if (m_recordNumber + 1 < int(list().size()))
        showPosition(m_recordNumber + 1, out);
    else
        enterAddMode(out);
    moveMarker(out);
    return finish(out);
}

CategoryOutcome CategoryList::newCategory()
{
    keepInList();
    CategoryOutcome out;
    enterAddMode(out);
    moveMarker(out);
    return finish(out);
}

CategoryOutcome CategoryList::refuse(const QString& message, const QString& status)
{
    CategoryOutcome out;
    out.message = message;
    out.status = status;
    out.focus = CategoryFocus::TextBox;
    moveMarker(out);
    return finish(out);
}

CategoryOutcome CategoryList::action(const QString& text)
{
    keepInList();
    const CategoryTexts& t = texts();
    const bool adding = m_mode == CategoryMode::Add;
    const QString& failed = adding ? t.addFailed : t.modifyFailed;
    // Any character counts, spaces included; duplicates and length are not checked.
    if (text.isEmpty())
        return refuse(adding ? kIncompleteAdd : kIncompleteModify, failed);
    if (adding && list().size() >= kLedgerSlots)
        return refuse(t.full, failed);
    // A name left as the text box shows it keeps its text and bytes, also when the box
    // shows a control character read from the file as a space; a new or changed one
    // must fit one line of the file, in GBK.
    const bool unchanged = !adding && text == fieldtext::singleLine(list()[m_recordNumber]);
    QByteArray bytes;
    if (!unchanged) {
        if (auto message = encodeField(text, t.fieldName, bytes))
            return refuse(*message, failed);
    }

    CategoryOutcome out;
    if (adding) {
        list().append(text);
        m_recordNumber = int(list().size());
        out.text = QString();
    } else {
        if (!unchanged)
            list()[m_recordNumber] = text;
        moveMarker(out);
    }
    out.focus = CategoryFocus::TextBox;
    out.stored = true;
    // A failed save keeps the change in memory, where the next save that succeeds
    // writes it with the rest of the list.
    if (std::optional<QString> saveMessage = saveFailure(m_save))
        out.message = saveMessage;
    else
        out.status = adding ? t.added : t.modified;
    return finish(out);
}

CategoryOutcome CategoryList::enterPressed()
{
    CategoryOutcome out;
    out.focus = CategoryFocus::ActionButton;
    out.status = texts().enterHint;
    return finish(out);
}

CategoryOutcome CategoryList::clicked()
{
    keepInList();
    CategoryOutcome out;
    out.status = stateText();
    moveMarker(out);
    return finish(out);
}
