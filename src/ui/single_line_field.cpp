#include "ui/single_line_field.h"

#include "base/field_text.h"

#include <QLineEdit>
#include <QValidator>

#include <limits>

namespace {

// A validator that never refuses: it rewrites the text the field is about to take.
// The line edit runs it on every change, whichever way the text came in.
class SingleLineValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        if (!fieldtext::hasControlCharacter(input))
            return Acceptable;
        // The cursor keeps its place after the rewritten text before it.
        const qsizetype before = fieldtext::singleLine(QStringView(input).left(pos)).size();
        input = fieldtext::singleLine(input);
        pos = int(qMin(before, input.size()));
        return Acceptable;
    }
};

} // namespace

void makeSingleLineField(QLineEdit* field)
{
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setValidator(new SingleLineValidator(field));
}
