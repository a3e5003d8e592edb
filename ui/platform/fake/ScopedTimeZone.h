#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace tovik {

// Sets the process's local time zone (a POSIX TZ text such as "JST-9", which needs no zone
// database) for as long as this object lives, so that tests of local dates and times do not
// depend on the machine they run on.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_previous = old;
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_previous)
            ::setenv("TZ", m_previous->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_previous;
};

}
