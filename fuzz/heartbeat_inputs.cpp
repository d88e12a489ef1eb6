// The monitoring server's files that the heartbeat reads, the first byte
// choosing the reader: a download log, a site file or the site inventory
// Sites.dat, each then put into the report.

#include "emaildispatcher/uDownloadEmailItem.h"
#include "emaildispatcher/uHeartbeatReport.h"
#include "KroShare/uIniFile.h"
#include "KroShare/uKroExceptions.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

using namespace kroshare;
using namespace emaildispatcher;

// Strips the selector byte, writes the rest under the file name of the chosen kind and checks what
// its reader returns. Only the inventory branch goes on to the report, whose lines are then
// searched for markup. EIniFileException and EConvertError count as refusals of the input; any
// other exception leaves the function.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Without a first byte there is no selector, and size - 1 below would wrap to a huge length.
    if (size == 0)
        return 0;
    static const TFuzzFolder folder;
    const std::string_view text(reinterpret_cast<const char *>(data) + 1, size - 1);
    THeartbeatReport report([](const std::string &) {});
    try {
        // A first byte of 7 gives 1, the site file; a remainder of 2 falls to default.
        switch (data[0] % 3) {
        case 0: {
            const std::string file = folder.Write("Download2.log", text);
            const TDownloadEmailItem item = TDownloadEmailItem::LoadFromFile(file);
            // A second read of the same file tells whether the key is there; a file that itself
            // says "?" passes too.
            const TMemIniFile ini(file);
            Require(ini.ValueExists("Download", "Sitename") || item.Sitename == "?", "a missing site name reads as \"?\"");
            Require(ini.ValueExists("Download", "Type") || item.DownloadType == "?", "a missing type reads as \"?\"");
            break;
        }
        case 1: {
            const std::string file = folder.Write("R3300_1.site", text);
            const TDownloadSiteItem site = TDownloadSiteItem::LoadFromFile(file);
            // The comparison is strict, so numbers 3, 3 fail as duplicates; an empty list or a
            // single string has nothing to compare.
            for (std::size_t i = 1; i < site.Strings.size(); ++i)
                Require(site.Strings[i - 1].Number < site.Strings[i].Number, "strings in rising order");
            break;
        }
        default: {
            const std::string file = folder.Write("Sites.dat", text);
            const std::vector<TSiteInventoryRow> rows = ReadSiteInventory(file);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                Require(rows[i].Cells.size() == SiteInventoryKeys.size(), "one cell per key");
                Require(i == 0 || rows[i - 1].Key < rows[i].Key, "controllers once each, in key order");
            }
            report.AddSites(file);
            for (const std::string &line : report.Lines())
                Require(line.find("<b>") == std::string::npos, "no markup from the file");
            break;
        }
        }
    } catch (const EIniFileException &) {
    } catch (const EConvertError &) {
    }
    return 0;
}
