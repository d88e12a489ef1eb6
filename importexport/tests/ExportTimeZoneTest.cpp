#include "importexport/uDirectExporterWorkerThread.h"
#include "importexport/uExportFileTypes.h"
#include "importexport/uExportedFileInfo.h"
#include "model/events/uCvEvent.h"
#include "model/exports/uExportItem.h"
#include "model/exports/uItemXmlReader.h"
#include "server/engine/tests/EngineDataDatabase.h"
#include "testing/uFakeClock.h"
#include "testing/uScopedZone.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace model;
using namespace server;
using namespace importexport;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The server lowers events in its own local time; an alarm export shows
// the time in the site's zone. The process runs in New York's zone.
class ExportTimeZone : public EngineDataDatabase {
protected:
    ExportTimeZone() { RegisterExporterClasses(); }
    ~ExportTimeZone() override { UnRegisterExporterClasses(); }

    // The VeltoLowerTime of the one event of the day's alarm export of a
    // site in `zone`, lowered at `lowered` server time.
    TDateTime ExportedLowerTime(const std::string &siteName, const std::string &zone, TDateTime lowered)
    {
        const int site = Stored<TCvR3300>([&](TCvR3300 &controller) {
            controller.SetSiteName(siteName);
            controller.SetTimeZone(zone);
        });
        Stored<TCvEvent>([&](TCvEvent &event) {
            event.SetR3300ID(site);
            event.AppendState("A  ", lowered - 1.0 / 24);
            event.SetEventTime(lowered - 1.0 / 24);
            event.AppendState("N  ", lowered);
            event.SetVeltoLowerTime(lowered);
        });
        const fs::path output = FTemp / siteName;
        fs::create_directories(output);
        TDirectExporterWorkerThread worker(
            FServices, {.LogFolder = FTemp / "LOG", .ExportIDFilename = (FTemp / "ExportID.txt").string()});
        worker.ExportData({.RequestKey = 1, .FileTypes = "xml", .StartDate = lowered,
                           .MemoryType = TExportMemoryType::Alarm, .StringNumber = 1, .MonitorId = site,
                           .WorkingPath = output});
        const auto deadline = std::chrono::steady_clock::now() + 1min;
        while (worker.Status() == EXPORTER_THREAD_RUNNING && std::chrono::steady_clock::now() < deadline) {
            FClock.Advance(5s);
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_EQ(worker.Status(), EXPORTER_THREAD_WAITING);
        EXPECT_TRUE(worker.TakeFailures().empty());

        TExportItems items;
        TItemXmlReader().LoadItemsFromXmlFile(items, (output / (siteName + " - [Alarms][15-Jan-24].xml")).string());
        EXPECT_EQ(items.Count(), 1);
        if (items.Count() != 1 || items.GetItem(0)->GetCvEvents().Count() != 1) {
            ADD_FAILURE() << "no event exported";
            return {};
        }
        return items.GetItem(0)->GetCvEvents().GetItem(0)->GetVeltoLowerTime();
    }

    TScopedZone FZone{"America/New_York"};
    TFakeClock FClock{EncodeDateTime(2024, 1, 16, 12, 0, 0, 0)};
    TTempFolder FTemp;
};

// 10:00 in New York (15:00 UTC) is 16:00 in Berlin's zone, named by its
// Windows name; a zone name nobody knows leaves the server's time.
TEST_F(ExportTimeZone, AnAlarmExportShowsTheLoweringInTheSitesZone)
{
    const TDateTime lowered = EncodeDateTime(2024, 1, 15, 10, 0, 0, 0);
    const struct {
        const char *Site;
        const char *Zone;
        TDateTime Expected;
    } cases[] = {
        {"Berlin", "W. Europe Standard Time", EncodeDateTime(2024, 1, 15, 16, 0, 0, 0)},
        {"Nowhere", "Mars Standard Time", lowered},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Zone);
        EXPECT_EQ(DateTimeToStr(ExportedLowerTime(c.Site, c.Zone, lowered)), DateTimeToStr(c.Expected));
    }
}

} // namespace
