/*
 * Reads the report's own settings from the parameter file, with a default for each key that is
 * missing.
 */
#include "reports/gradwyn/uGradwynParameters.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroUtils.h"

using namespace kroshare;

namespace reports {

TGradwynParameters ReadGradwynParameters(const TIniFile &parameters)
{
    constexpr const char *Section = "Gradwyn";
    // Start, End and SiteName keep their initial values here. The defaults below repeat those of
    // the struct, so change both together.
    TGradwynParameters result;
    result.StringNumber = parameters.ReadInteger(Section, "MBString", 1);
    result.MonoblockNumber = parameters.ReadInteger(Section, "MBNumber", 1);
    result.DataSource = parameters.ReadInteger(Section, "Datasource", 2);
    result.TemperatureUnit = parameters.ReadInteger(Section, "Temperature type", 0);
    // Read as text, so that BoolFromString decides; its second argument is false.
    result.DisplayDischarge = BoolFromString(parameters.ReadString(Section, "Display discharge", "0"), false);
    result.Group = parameters.ReadInteger(Section, "Group", 1);
    result.ReportID = parameters.ReadInteger(Section, "Report ID", 0);
    return result;
}

} // namespace reports
