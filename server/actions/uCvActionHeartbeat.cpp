/*
 * Writes a sectioned text inventory of the controllers for other programs to pick up. The
 * constructor prepares the target folder once. Each run then fetches controllers and connection
 * records through the lent engine and the statistics through the services, joins the three lists
 * by id in memory, and hands the finished text to one atomic file write. Between runs only the
 * path is kept.
 */
#include "server/actions/uCvActionHeartbeat.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroStrings.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteCommStats.h"
#include "platform/uAtomicFile.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/state/uCommStatMgr.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <cmath>
#include <filesystem>

namespace server {

namespace {

// The fixed date form of the server's files; the time is left out at
// midnight exactly.
std::string DateText(TDateTime value)
{
    // The day fraction is rounded to whole milliseconds before the test, so floating-point noise
    // just above midnight still counts as midnight. For example, 45000.0 gives 0 and prints the
    // date alone, while 45000.5 gives 43200000 and prints the time too.
    const bool midnight = std::llround((value.Value - std::floor(value.Value)) * MSecsPerDay) == 0;
    return FormatDateTime(midnight ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss", value);
}

const char *BoolText(bool value)
{
    return value ? "true" : "false";
}

} // namespace

TCvActionHeartbeat::TCvActionHeartbeat(const TServerServices &services)
    : TCvActionControllerFlag(GetActionIdentifier()), FServices(services),
      FFilePath(services.Settings().ProgramFolder + "Emails/Interval")
{
    // The error code form keeps construction from failing on a file system error, and a folder
    // that already exists is no error. If the folder cannot be made, the action still exists and
    // each run logs its own failed write.
    std::error_code error;
    std::filesystem::create_directories(FFilePath, error);
    if (error)
        Log("[TCvActionHeartbeat.Create]Cannot create " + FFilePath + ": " + error.message(), ltError);
}

namespace {

// The inventory's lines, Windows-1252 with CR LF ends, of the engine's
// controllers and settings records and the statistics of the process's
// statistics manager.
std::string FormatSiteInventory(const TServerServices &services, TVeltoServerEngine &engine)
{
    // These three lists must live until the text is complete, because the loops below work with
    // pointers to their records.
    TSiteCommStatses statses;
    services.CommStats().GetSiteConnectionAllStatses(statses);
    TCvR3300s r3300s;
    engine.Sites().GetR3300sFromDB(r3300s, false);
    TConnectionInfoes infos;
    engine.Connections().GetConnectionInfos(infos);

    std::string text;
    const auto line = [&text](const std::string &part) {
        text += part;
        text += "\r\n";
    };
    line("[Meta]");
    line("Updated=" + DateText(Now()));
    for (const TCvR3300 *r3300 : r3300s.Records()) {
        const std::string id = std::to_string(r3300->GetR3300ID());
        line("");
        line("[Site_" + id + "]");
        // Control characters are taken out of free text because a line break inside a name would
        // split the entry and its rest could pass for another key or section.
        line("Sitename=" + WithoutControlCharacters(r3300->GetSiteName()));
        line("R3300.R3300ID=" + id);
        line("Hardware=" + WithoutControlCharacters(r3300->GetHardwareVersion()));
        line("Software=" + WithoutControlCharacters(r3300->GetSoftwareVersion()));
        line(std::string("R3300.ConnectionEnabled=") + BoolText(r3300->GetConnectionEnabled()));
        line(std::string("R3300.Deleted=") + BoolText(r3300->GetDeleted()));

        // The first record with the controller's connection id is used, then the loop ends. A
        // record that is neither a socket nor a COM port adds no lines, and a controller without a
        // matching record simply has no connection lines.
        for (const TConnectionInfo *info : infos.Records()) {
            if (info->GetConnectionInfoID() != r3300->GetConnectionInfoID())
                continue;
            if (const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(info)) {
                line("ConnectionInfo.Type=SOCKET");
                line(std::string("ConnectionInfo.Enabled=") + BoolText(socket->GetEnabled()));
                line("SocketInfo.Host=" + WithoutControlCharacters(socket->GetHost()));
                line("SocketInfo.Port=" + std::to_string(socket->GetPort()));
            } else if (const auto *port = dynamic_cast<const TConnectionInfoComPort *>(info)) {
                line("ConnectionInfo.Type=COMPORT");
                line(std::string("ConnectionInfo.Enabled=") + BoolText(port->GetEnabled()));
                line("ComPortInfo.Port=" + std::to_string(port->GetPort()));
                line("ComPortInfo.Baud=" + std::to_string(port->GetBaudRate()));
            }
            break;
        }

        // There is no early exit, so the last record with this id wins. Without one, the section
        // ends before the CommStat lines.
        const TSiteCommStats *stats = nullptr;
        for (const TSiteCommStats *s : statses.Records())
            if (s->GetR3300ID() == r3300->GetR3300ID())
                stats = s;
        if (stats) {
            line("CommStat.LastReset=" + DateText(stats->GetLastReset()));
            line("CommStat.LastTimeout=" + DateText(stats->GetLastTimeout()));
            line("CommStat.LastSuccessfulCon=" + DateText(stats->GetLastSuccessfulCon()));
            line("CommStat.CountModbusError=" + std::to_string(stats->GetCountModbusError()));
            line("CommStat.CountConnectionTimeout=" + std::to_string(stats->GetCountConnTimeout()));
            line("CommStat.CountModbusReads=" + std::to_string(stats->GetCountModBusReads()));
        }
    }
    // Converted once at the end, so everything appended above has to be UTF-8.
    return Utf8ToAnsi(text);
}

} // namespace

void TCvActionHeartbeat::DoTryAction()
{
    // The text is built completely before the write starts, so an exception while gathering the
    // data leaves the previous file untouched. The first handler can log the exception's own class
    // name; the second logs the fixed name "Exception" instead.
    try {
        platform::WriteFileAtomic(FFilePath + "/Sites.dat", FormatSiteInventory(FServices, *FEngine));
    } catch (const Exception &e) {
        Log(std::string("[TCvActionHeartbeat.DoTryAction:WriteSiteLogToFile]Exception:") + e.ClassName() + ":" +
                e.Message(),
            ltDebug);
    } catch (const std::exception &e) {
        Log(std::string("[TCvActionHeartbeat.DoTryAction:WriteSiteLogToFile]Exception:Exception:") + e.what(),
            ltDebug);
    }
}

} // namespace server
