#pragma once

#include <QLocale>

#include <clocale>
#include <string>

// A comma locale for numbers and dates while it lives, where the machine
// has one; en_GB again afterwards, as the reporting tests run under.
class TCommaLocale {
public:
    TCommaLocale()
    {
        FNumeric = std::setlocale(LC_NUMERIC, nullptr);
        FAvailable = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    ~TCommaLocale()
    {
        std::setlocale(LC_NUMERIC, FNumeric.c_str());
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    TCommaLocale(const TCommaLocale &) = delete;
    TCommaLocale &operator=(const TCommaLocale &) = delete;

    bool Available() const { return FAvailable; }

private:
    std::string FNumeric;
    bool FAvailable = false;
};
