/*
 * Runs the report three times, for lead-acid, lithium and raw data output, and copies each result
 * to a fixed folder under /tmp; only Run's own expectations check anything.
 */
#include "reports/falwick/tests/FalwickSeed.h"
#include <filesystem>
namespace fs = std::filesystem;
class FalwickProbe : public FalwickSeeded {};
TEST_F(FalwickProbe, Copy)
{
    std::vector<TReportPreDischargeRow> rows;
    for (int s = 1; s <= 2; ++s) for (int b = 1; b <= 4; ++b) rows.push_back({s, b, 2500.0 + b, 13.5 + b / 100.0, 24.5});
    FFolder.WritePreDischargeFile("pre.csv", rows);
    Run(Seed().LeadAcid, Seed().Discharge, "MBStrings=1,2\r\nAutomaticDuration=1\r\nPreDischargeData=pre.csv\r\n");
    // Copied before the next run reuses the output name. copy_file creates no folders and throws
    // if the target folder is absent.
    fs::copy_file(FWork / "Discharge.pdf", "/tmp/fwp/lead.pdf", fs::copy_options::overwrite_existing);
    Run(Seed().Lithium, Seed().Discharge, "MBStrings=1,2\r\nAutomaticDuration=1\r\n");
    fs::copy_file(FWork / "Discharge.pdf", "/tmp/fwp/lith.pdf", fs::copy_options::overwrite_existing);
    Run(Seed().LeadAcid, Seed().Discharge, "MBStrings=1,2,3\r\nRawDataFormat=1\r\n");
    fs::copy_file(FWork / "Discharge.csv", "/tmp/fwp/raw.csv", fs::copy_options::overwrite_existing);
}
