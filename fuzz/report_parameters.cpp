// A report program's parameter file: section "Report" read as the generator
// reads it, and the output's name made from its format.

#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "fuzz/FuzzSupport.h"
#include "reports/uReportParameters.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace kroshare;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const TFuzzFolder folder;
    const std::string fileName =
        folder.Write("params.ini", std::string_view(reinterpret_cast<const char *>(data), size));
    const TIniFile ini(fileName);
    const TDateTime now(45000.5);
    try {
        const reports::TReportParameters values = reports::ReadReportParameters(ini, now);
        const std::string format = reports::FileNamePart(values.Format);
        Require(format.find('/') == std::string::npos && format.find('\\') == std::string::npos,
                "a format never names another folder");
        if (ini.ReadString("Report", "End", "").empty())
            Require(values.End == now, "an empty End is now");
    } catch (const EConvertError &) {
        // A Start or End that is no date.
    }
    return 0;
}
