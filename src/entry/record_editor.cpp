#include "entry/record_editor.h"

#include "base/field_text.h"
#include "base/numeric_value.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kStartHint = u"修改或添加记录时，本软件将自动存盘"_s;
const QString kIncomplete = u"数据未输全，不能添加！"_s;
const QString kNoDescription = u"无说明"_s;
const QString kBadAmount =
    u"金额必须是整数（例如 120），不能含有小数、逗号或其他字符，且必须在-2147483648到2147483647之间。"_s;

QString tableFullMessage()
{
    return u"本表已存满%1笔记录，不能再添加新记录。"_s.arg(kLedgerSlots);
}

const QString kFullTableHint = u"本表已存满，现显示最后一笔记录，只能修改"_s;

QString overwriteQuestion(int position)
{
    return u"本表已存满%1笔记录，不能再添加新记录。\n\n现在显示的是最后一笔记录（记录号 %2）。"
           u"按“替换”将用您输入的内容替换这笔记录，它原来的内容不再保留。要替换吗？"_s.arg(kLedgerSlots)
               .arg(position);
}

// A description shorter than two characters gets the default; a character outside the
// basic plane counts as one.
bool tooShort(const QString& description)
{
    qsizetype characters = 0;
    for (QChar c : description) {
        if (!c.isLowSurrogate())
            ++characters;
    }
    return characters < 2;
}

} // namespace

const EntryTexts& entryTexts(Side side)
{
    static const EntryTexts income{
        .modifyHint = u"您处于收支类型的修改状态"_s,
        .nextModifyHint = std::nullopt,
        .addStateHint = std::nullopt,
        .refusedAddHint = std::nullopt,
        .addedHint = u"数据添加完成"_s,
        .modifiedHint = u"数据修改完成"_s,
        .descriptionDefaultOnEnter = false,
        .emptyDescriptionHint = std::nullopt,
        .startCategory = QString(),
        .fieldNames = {u"收支日期"_s, u"收支金额"_s, u"收支类别"_s, u"收支说明"_s},
    };
    static const EntryTexts expense{
        .modifyHint = u"您正处于数据修改状态"_s,
        .nextModifyHint = u"您正处于数据修改状态"_s,
        .addStateHint = u"您正处于数据添加状态"_s,
        .refusedAddHint = u"添加数据失败，检查数据输入的正确性"_s,
        .addedHint = u"您已成功地添加了该笔数据"_s,
        .modifiedHint = u"您已成功地修改了该笔数据"_s,
        .descriptionDefaultOnEnter = true,
        .emptyDescriptionHint = u"说明没内容，请您尽量输入说明"_s,
        .startCategory = u"购物"_s,
        .fieldNames = {u"支出日期"_s, u"支出金额"_s, u"支出类别"_s, u"支出说明"_s},
    };
    return side == Side::Income ? income : expense;
}

QString entryModeCaption(EntryMode mode)
{
    return mode == EntryMode::Add ? u"添加该笔记录"_s : u"修改该笔记录"_s;
}

RecordEditor::RecordEditor(Side side, LedgerStore& store, SaveFn save)
    : m_side(side), m_store(store), m_save(std::move(save))
{
    EditorOutcome ignored;
    startPosition(ignored);
}

// A table of kLedgerSlots records has no new-record position left.
bool RecordEditor::tableFull() const
{
    return m_store.table(m_side).count() >= kLedgerSlots;
}

// The last position the editor moves to. A hand-edited file may hold more records than
// the slots; those stay stored and counted but are not browsed.
int RecordEditor::lastReachable() const
{
    return std::min(m_store.table(m_side).count(), kLedgerSlots) - 1;
}

// Add mode belongs to the record count and modify mode to a stored record. Should the
// table have changed under the editor (a ledger read after the screen was made), the
// editor goes back to the start position rather than touch a slot that is not there.
void RecordEditor::keepInTable()
{
    const int count = m_store.table(m_side).count();
    const bool fits = m_mode == EntryMode::Add ? m_position == count : m_position < count;
    if (!fits) {
        EditorOutcome ignored;
        startPosition(ignored);
    }
}

void RecordEditor::startPosition(EditorOutcome& out)
{
    if (tableFull()) {
        // No new-record position is left: the last record is shown to be modified, and
        // the screen says so in red.
        showRecord(lastReachable(), out);
        out.hint = kFullTableHint;
        out.warning = true;
        m_askBeforeOverwrite = true;
        return;
    }
    m_position = m_store.table(m_side).count();
    m_mode = EntryMode::Add;
    out.show = EntryFields{QString(), QString(), texts().startCategory, QString()};
    out.hint = kStartHint;
}

EntryFields RecordEditor::recordFields(int position) const
{
    // The amount is shown as its line reads, so a hand-written amount can be seen and
    // is kept as it stands when the person leaves it alone.
    return {shownText(position, RecordField::Date), shownText(position, RecordField::Amount),
            shownText(position, RecordField::Category), shownText(position, RecordField::Description)};
}

// A stored field as its single-line field shows it: a TAB, a lone CR or another control
// character read from a file shows as a space. Typed fields are compared with this text,
// so a field the person left alone is known as such and keeps its stored bytes.
QString RecordEditor::shownText(int position, RecordField field) const
{
    return fieldtext::singleLine(m_store.table(m_side).text(position, field));
}

void RecordEditor::showRecord(int position, EditorOutcome& out)
{
    // A record the person moved to is one they mean to modify.
    m_askBeforeOverwrite = false;
    m_position = position;
    m_mode = EntryMode::Modify;
    out.show = recordFields(position);
}

EditorOutcome RecordEditor::start()
{
    EditorOutcome out;
    startPosition(out);
    return out;
}

EditorOutcome RecordEditor::first()
{
    keepInTable();
    EditorOutcome out;
    // An empty table has no record 0: the editor stays at the new-record position.
    if (table().count() == 0)
        return out;
    showRecord(0, out);
    out.hint = texts().modifyHint;
    return out;
}

EditorOutcome RecordEditor::previous()
{
    keepInTable();
    EditorOutcome out;
    if (m_position == 0)
        return out;
    showRecord(m_position - 1, out);
    out.hint = texts().modifyHint;
    return out;
}

EditorOutcome RecordEditor::goTo(int position)
{
    keepInTable();
    EditorOutcome out;
    if (position < 0 || position > lastReachable())
        return out;
    showRecord(position, out);
    out.hint = texts().modifyHint;
    return out;
}

EditorOutcome RecordEditor::next()
{
    keepInTable();
    EditorOutcome out;
    // The last slot of a full table has no new-record position after it.
    if (m_mode == EntryMode::Modify && tableFull() && m_position >= lastReachable())
        return out;
    if (m_position + 1 < table().count()) {
        showRecord(m_position + 1, out);
        out.hint = texts().nextModifyHint;
        return out;
    }
    // From the last record, or already at the new-record position: add mode with
    // empty fields, throwing away whatever was typed.
    enterAddMode(out);
    return out;
}

EditorOutcome RecordEditor::newRecord()
{
    keepInTable();
    EditorOutcome out;
    if (tableFull()) {
        out.message = tableFullMessage();
        return out;
    }
    enterAddMode(out);
    return out;
}

// Add mode at the new-record position, with empty fields.
void RecordEditor::enterAddMode(EditorOutcome& out)
{
    m_position = table().count();
    m_mode = EntryMode::Add;
    out.show = EntryFields{};
    out.hint = texts().addStateHint;
}

EditorOutcome RecordEditor::commit(const EntryFields& typed, CommitBy by)
{
    keepInTable();
    EditorOutcome out;
    if (by == CommitBy::EnterKey && m_askBeforeOverwrite && m_mode == EntryMode::Modify) {
        out.question = overwriteQuestion(m_position);
        return out;
    }
    EntryFields fields = typed;
    const bool applyDefault = by == CommitBy::Button || texts().descriptionDefaultOnEnter;
    if (applyDefault && tooShort(fields.description))
        fields.description = kNoDescription;
    out.show = fields;

    if (m_mode == EntryMode::Add)
        commitAdd(fields, out);
    else
        commitModify(fields, out);

    // The expense screen checks the description after the Enter key has been handled;
    // after a stored add the cleared field gets the advice instead of the success text.
    if (by == CommitBy::EnterKey && texts().emptyDescriptionHint && out.show->description.isEmpty())
        out.hint = texts().emptyDescriptionHint;
    return out;
}

void RecordEditor::commitAdd(const EntryFields& f, EditorOutcome& out)
{
    const double value = numericValue(f.amount);
    if (value == 0 || f.category.isEmpty() || f.description.isEmpty() || f.date.isEmpty()) {
        refuseAdd(kIncomplete, EntryField::Date, out);
        return;
    }
    // A negative amount is neither incomplete nor addable: nothing happens.
    if (!(value > 0))
        return;
    if (tableFull()) {
        refuseAdd(tableFullMessage(), EntryField::Date, out);
        return;
    }
    // The stored amount is a 32-bit whole number and the total its exact sum, so an
    // amount that is not plainly such a number is refused rather than rounded.
    const std::optional<std::int32_t> amount = strictWholeAmount(f.amount);
    if (!amount) {
        refuseAdd(kBadAmount, EntryField::Amount, out);
        return;
    }
    RecordLines lines;
    QString problem;
    if (auto field = encodeChanged(f, -1, lines, problem)) {
        refuseAdd(problem, *field, out);
        return;
    }
    lines[size_t(RecordField::Amount)] = QByteArray::number(*amount);

    RecordTable& t = table();
    t.append(lines, *amount);
    out.show = EntryFields{};
    out.focus = EntryField::Date;
    m_position = t.count();
    save(texts().addedHint, out);
}

// Encodes the fields into the lines of a record. With keepFrom a stored record, a field
// whose text is still the one shown for that record keeps its bytes as they are, so a
// field the person did not touch is written back exactly as read. A category that is
// one of the list's, as shown, is stored as the list holds it. Returns the field at
// fault, with the problem, when a changed field cannot be stored.
std::optional<EntryField> RecordEditor::encodeChanged(const EntryFields& f, int keepFrom, RecordLines& lines,
                                                      QString& problem) const
{
    const RecordTable& t = m_store.table(m_side);
    const std::pair<const QString*, RecordField> fields[] = {{&f.date, RecordField::Date},
                                                             {&f.amount, RecordField::Amount},
                                                             {&f.category, RecordField::Category},
                                                             {&f.description, RecordField::Description}};
    for (const auto& [text, field] : fields) {
        const size_t k = size_t(field);
        if (keepFrom >= 0 && *text == shownText(keepFrom, field)) {
            lines[k] = t.lineBytes(keepFrom, field).toByteArray();
            continue;
        }
        if (field == RecordField::Category) {
            if (std::optional<QByteArray> listed = m_store.listedCategoryBytes(m_side, *text)) {
                lines[k] = std::move(*listed);
                continue;
            }
        }
        if (auto message = encodeField(*text, texts().fieldNames[k], lines[k])) {
            problem = *message;
            return EntryField(int(k));
        }
    }
    return std::nullopt;
}

void RecordEditor::commitModify(const EntryFields& f, EditorOutcome& out)
{
    // Zero, negative amounts and empty texts are stored as typed; only what the
    // table or its file cannot hold is refused. An amount left as its line reads keeps
    // its line and the value it was read as.
    RecordTable& t = table();
    const bool amountKept = f.amount == shownText(m_position, RecordField::Amount);
    std::optional<std::int32_t> amount = amountKept ? t.amount(m_position) : strictWholeAmount(f.amount);
    if (!amount) {
        out.message = kBadAmount;
        out.focus = EntryField::Amount;
        return;
    }
    RecordLines lines;
    QString problem;
    if (auto field = encodeChanged(f, m_position, lines, problem)) {
        out.message = problem;
        out.focus = *field;
        return;
    }
    if (!amountKept)
        lines[size_t(RecordField::Amount)] = QByteArray::number(*amount);
    t.replace(m_position, lines, *amount);
    save(texts().modifiedHint, out);
}

void RecordEditor::refuseAdd(const QString& message, EntryField focus, EditorOutcome& out) const
{
    out.message = message;
    if (texts().refusedAddHint)
        out.hint = texts().refusedAddHint;
    out.focus = focus;
}

// CUNPAN after the store has changed. A failed save keeps the change in memory, where
// the next save that succeeds writes it with the rest of the table.
void RecordEditor::save(const QString& successHint, EditorOutcome& out)
{
    out.stored = true;
    if (std::optional<QString> failed = saveFailure(m_save))
        out.message = failed;
    else
        out.hint = successHint;
}
