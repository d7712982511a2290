/*
 * Turns the text of figures into numbers and back. numericValue scans loosely, skipping blanks
 * anywhere, and gathers an ASCII string that parseAscii reads with std::from_chars. amountFromLine
 * and strictWholeAmount both trim spaces and try plainInteger first, checking the 32-bit range;
 * only amountFromLine then falls back to a full decimal parse rounded half to even. figureText
 * goes the other way, printing whole values as integers. The helpers keep no state between calls.
 */
#include "base/numeric_value.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool isSkipped(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Empty or unreadable text is worth 0, matching numericValue's rule for text that holds no number.
double parseAscii(const std::string& number)
{
    if (number.empty())
        return 0.0;
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range)
        return number.find('-') == 0 ? -std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::infinity();
    if (ec != std::errc())
        return 0.0;
    return value;
}

// Both 32-bit bounds are exact in a double, so a rounded value on either bound still counts as in
// range.
bool inInt32(double v)
{
    return v >= double(std::numeric_limits<std::int32_t>::min()) &&
           v <= double(std::numeric_limits<std::int32_t>::max());
}

// Parses optional sign then ASCII digits only; nothing else in the view. Leading zeros
// count for nothing, however many there are: 00000000000000000000005 is 5, as the
// file reader reads it.
std::optional<std::int64_t> plainInteger(QStringView s)
{
    if (s.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    bool negative = false;
    if (s[0] == u'-' || s[0] == u'+') {
        negative = s[0] == u'-';
        i = 1;
    }
    if (i == s.size())
        return std::nullopt;
    // Stops before the last character, so "000" keeps one zero and reads 0; "-007" skips two zeros
    // and reads -7.
    while (i + 1 < s.size() && s[i] == u'0')
        ++i;
    // Up to 18 significant digits always fit in 64 bits; more are out of every range used here.
    if (s.size() - i > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (; i < s.size(); ++i) {
        if (!isAsciiDigit(s[i]))
            return std::nullopt;
        value = value * 10 + (s[i].unicode() - u'0');
    }
    return negative ? -value : value;
}

QStringView trimSpaces(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

} // namespace

// Example: " - 1 2 . 5 e 3x" gathers "-12.5e3" and is worth 12500; a second point or any other
// character ends the digits.
double numericValue(QStringView text)
{
    std::string number;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto skip = [&] {
        while (i < n && isSkipped(text[i]))
            ++i;
    };
    skip();
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            number.push_back('-');
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (;; ++i) {
        skip();
        if (i >= n)
            break;
        QChar c = text[i];
        if (isAsciiDigit(c)) {
            number.push_back(char(c.unicode()));
            digits = true;
        } else if (c == u'.' && !point) {
            number.push_back('.');
            point = true;
        } else {
            break;
        }
    }
    if (!digits)
        return 0.0;
    // An exponent counts only when at least one digit follows it.
    skip();
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        std::string exponent = "e";
        // A separate index j lets a dangling "e" be dropped without moving i: "1e" and "1e+" both
        // read as 1.
        qsizetype j = i + 1;
        auto skipJ = [&] {
            while (j < n && isSkipped(text[j]))
                ++j;
        };
        skipJ();
        if (j < n && (text[j] == u'-' || text[j] == u'+')) {
            exponent.push_back(char(text[j].unicode()));
            ++j;
        }
        bool expDigits = false;
        for (;; ++j) {
            skipJ();
            if (j >= n || !isAsciiDigit(text[j]))
                break;
            exponent.push_back(char(text[j].unicode()));
            expDigits = true;
        }
        if (expDigits)
            number += exponent;
    }
    return parseAscii(number);
}

QString figureText(double value)
{
    // Below 1e15 the conversion to a 64-bit integer is exact, so 3.0 prints "3", while 2.5 and
    // 1e20 go through 'g' with 15 significant digits.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(std::int64_t(value));
    return QString::number(value, 'g', 15);
}

std::int32_t amountFromLine(QStringView line)
{
    const QStringView s = trimSpaces(line);
    if (auto whole = plainInteger(s)) {
        if (*whole < std::numeric_limits<std::int32_t>::min() || *whole > std::numeric_limits<std::int32_t>::max())
            return 0;
        return std::int32_t(*whole);
    }
    // Not a plain integer: accept a full decimal number (sign, digits, point, exponent)
    // and nothing after it.
    std::string ascii;
    ascii.reserve(size_t(s.size()));
    for (QChar c : s) {
        if (c.unicode() > 0x7f)
            return 0;
        ascii.push_back(char(c.unicode()));
    }
    if (ascii.empty())
        return 0;
    const char* begin = ascii.data();
    // std::from_chars takes a minus sign but not a plus, so a single plus is stripped here.
    if (*begin == '+')
        ++begin;
    // One sign only: the reader below takes a minus of its own, so +-5 is no number.
    if (begin != ascii.data() && (*begin == '-' || *begin == '+'))
        return 0;
    double value = 0.0;
    // The end pointer must reach the last character, so "5abc" gives 0 instead of 5.
    auto [ptr, ec] = std::from_chars(begin, ascii.data() + ascii.size(), value, std::chars_format::general);
    if (ec != std::errc() || ptr != ascii.data() + ascii.size() || !std::isfinite(value))
        return 0;
    // Example: "2.5" gives 2, "3.5" gives 4.
    const double rounded = std::nearbyint(value); // default rounding mode: halves to even
    // Example: "1e10" parses but lies outside the 32-bit range, so it gives 0.
    if (!inInt32(rounded))
        return 0;
    return std::int32_t(rounded);
}

// Unlike amountFromLine, no point or exponent is accepted: " +12 " gives 12, "2.5" gives nothing.
std::optional<std::int32_t> strictWholeAmount(QStringView text)
{
    auto whole = plainInteger(trimSpaces(text));
    if (!whole || *whole < std::numeric_limits<std::int32_t>::min() ||
        *whole > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(*whole);
}
