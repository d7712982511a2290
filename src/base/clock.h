#pragma once

#include <QDate>
#include <QString>

#include <functional>

// Today's date for the whole program, from a clock that tests can replace.
class Clock
{
public:
    using Source = std::function<QDate()>;

    // The system's local date unless a source was set.
    static QDate today();
    // Replaces the source of today's date; an empty source restores the system clock.
    static void setSource(Source source);

    // "yyyymmdd", as the date fields take it.
    static QString dateText(const QDate& date);
    // "yyyy年mm月dd日", as the main window records it.
    static QString longDateText(const QDate& date);

private:
    static Source& source();
};
