#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

// Switches the machine's time zone (TZ) for one test and back.
class TScopedZone {
public:
    explicit TScopedZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            FOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TScopedZone()
    {
        if (FOld.empty())
            unsetenv("TZ");
        else
            setenv("TZ", FOld.c_str(), 1);
        tzset();
    }
    TScopedZone(const TScopedZone &) = delete;
    TScopedZone &operator=(const TScopedZone &) = delete;

private:
    std::string FOld;
};
