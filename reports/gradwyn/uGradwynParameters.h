#pragma once

#include "KroShare/uKroDateTime.h"

#include <string>

namespace kroshare {
class TIniFile;
} // namespace kroshare

using namespace kroshare;

namespace reports {

// What the single monoblock report reports on: section "Gradwyn" of the
// parameter file, with the period of the report item and the site's name.
struct TGradwynParameters {
    std::string SiteName;
    int StringNumber = 1;  // "MBString"
    int MonoblockNumber = 1;  // "MBNumber"
    TDateTime Start;
    TDateTime End;
    int DataSource = 2;       // "Datasource": 0 test data, 1 the data files, 2 the database
    int TemperatureUnit = 0;  // "Temperature type": 0 Celsius, any other Fahrenheit
    bool DisplayDischarge = false;  // read, not used
    int Group = 1;                  // read, not used
    int ReportID = 0;  // the number of the data files; 0 for the report item's key
};

// Section "Gradwyn"; the period and site name are left to the caller. Any
// thread.
TGradwynParameters ReadGradwynParameters(const TIniFile &parameters);

} // namespace reports
