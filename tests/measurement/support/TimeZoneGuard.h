#pragma once
// Runs a test in another local time zone (a POSIX TZ value such as "UTC0" or "LOC-2:00") and
// puts the old one back at its end. Create it before anything that starts threads.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace yuf::test {

class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone) : old_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneGuard()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard&) = delete;
    TimeZoneGuard& operator=(const TimeZoneGuard&) = delete;

private:
    QByteArray old_;
    bool had_;
};

} // namespace yuf::test
