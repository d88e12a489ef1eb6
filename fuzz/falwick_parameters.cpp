// The discharge report's parameter section "Falwick" read as the program
// reads it, and the pre-discharge file its text names.

#include "KroShare/uIniFile.h"
#include "fuzz/FuzzSupport.h"
#include "reports/falwick/uFalwick.h"
#include "reports/falwick/uFalwickParameters.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

using namespace kroshare;

// Each input becomes params.ini and is parsed into a parameter record, which is held to its
// invariants before its PreDataFile text is resolved against /data. Malformed settings must still
// yield a record, since no handler surrounds the reading; only the path step may refuse, with
// EPreDischargeFile.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const TFuzzFolder folder;
    const std::string fileName =
        folder.Write("params.ini", std::string_view(reinterpret_cast<const char *>(data), size));
    const TIniFile ini(fileName);
    const reports::TFalwickParameters values = reports::ReadFalwickParameters(ini);
    const reports::TFalwickLimits &limits = values.Limits;
    // Checked only while limits are enabled, so a disabled set may still hold UnreadableLimit. A
    // StrCurrentMax of 0 passes, 5 fails.
    if (values.UserLimitsEnabled)
        Require(limits.MBVoltageMin != reports::UnreadableLimit && limits.MBTempMax != reports::UnreadableLimit &&
                    limits.StrVoltageMin != reports::UnreadableLimit &&
                    limits.StrCurrentMax != reports::UnreadableLimit &&
                    limits.AmbTempMin != reports::UnreadableLimit && limits.AmbTempMax != reports::UnreadableLimit &&
                    limits.StrCurrentMax <= 0,
                "enabled limits are all set and the current limit is a discharge current");
    Require(values.ReportingDuration.Value >= 0 && values.ReportingDuration.Value < 1,
            "a reporting duration is a time of day");
    // This holds one way only: a duration that was read may itself be 0.
    Require(values.UseReportingDuration || values.ReportingDuration.Value == 0, "no duration unless one was read");
    try {
        const std::filesystem::path file(reports::PreDischargeFilePath("/data", values.PreDataFile));
        Require(file.parent_path() == "/data", "the pre-discharge file lies in the data folder");
        // The parent test alone would let "/data/.." through, since its parent is /data;
        // "/data/sub/x" already fails there.
        Require(file.filename() != "." && file.filename() != "..", "the pre-discharge file is a file");
    } catch (const reports::EPreDischargeFile &) {
        // A name part that names no file.
    }
    return 0;
}
