/*
 * Supplies the program's today from a replaceable function held in one function-local static, and
 * formats dates as text.
 */
#include "base/clock.h"

using namespace Qt::StringLiterals;

Clock::Source& Clock::source()
{
    static Source s;
    return s;
}

QDate Clock::today()
{
    // An empty source, whether never set or set empty, falls back to the system's local date.
    return source() ? source()() : QDate::currentDate();
}

void Clock::setSource(Source s)
{
    source() = std::move(s);
}

QString Clock::dateText(const QDate& date)
{
    return date.toString(u"yyyyMMdd"_s);
}

QString Clock::longDateText(const QDate& date)
{
    return date.toString(u"yyyy年MM月dd日"_s);
}
