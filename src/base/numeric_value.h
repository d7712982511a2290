#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

// The numeric value of a text: the number read from its start. Spaces, tabs and line
// feeds are skipped wherever they stand; an optional sign, ASCII digits, one decimal
// point and an exponent are read; reading stops at the first character that cannot
// continue the number. A text that does not start with a number is worth 0.
double numericValue(QStringView text);

// Decimal text of a figure: whole numbers without point or grouping, "-" before
// negative ones; a fraction is kept.
QString figureText(double value);

// An amount line of a record file as a 32-bit integer: surrounding spaces ignored, a
// fraction rounded half to even; not a number or out of range gives 0.
std::int32_t amountFromLine(QStringView line);

// A whole number in the 32-bit range as typed by a person: optional sign, ASCII digits,
// surrounding spaces ignored. Nothing else is accepted.
std::optional<std::int32_t> strictWholeAmount(QStringView text);
